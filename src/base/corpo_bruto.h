// The arguments of one call: a JSON object, or for midia_receber a raw byte body with request headers.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quorla {

struct CorpoBruto {
  std::vector<unsigned char> bytes;
  std::map<std::string, std::string> cabecalhos;  // names in lower case

  const std::string* cabecalho(const std::string& nome) const {
    auto it = cabecalhos.find(nome);
    return it == cabecalhos.end() ? nullptr : &it->second;
  }
};

// JSON arguments travel as their text; the dispatcher parses them.
struct ArgumentosJson {
  std::string texto;
};

using Argumentos = std::variant<ArgumentosJson, CorpoBruto>;

}  // namespace quorla
