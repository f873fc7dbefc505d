// TCP keep-alive for every connection the program opens: a peer gone silent (a network change, a NAT mapping
// dropped) is noticed within about a minute even while nothing is asked of it, instead of holding the next
// request that reuses the connection.
#pragma once

#include <curl/curl.h>

namespace quorla::http {

inline void manter_conexao_viva(CURL* c) {
  constexpr long ocioso_s = 15;    // idle before the first probe
  constexpr long intervalo_s = 5;  // between the kernel's probes
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPIDLE, ocioso_s);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPINTVL, intervalo_s);
}

}  // namespace quorla::http
