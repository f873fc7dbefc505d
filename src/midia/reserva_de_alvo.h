// One transfer per target path in the whole process: two downloads of the same file (in one call or in
// separate calls) take turns instead of writing the same download-in-progress file at once.
//
// Thread safety: any thread. A holder only ever waits while it holds no reservation, so turns cannot form
// a cycle.
#pragma once

#include <filesystem>
#include <string>

namespace quorla::midia {

class ReservaDeAlvo {
 public:
  // Waits until no other holder has `alvo`, then holds it until destruction.
  explicit ReservaDeAlvo(const std::filesystem::path& alvo);
  ~ReservaDeAlvo();
  ReservaDeAlvo(const ReservaDeAlvo&) = delete;
  ReservaDeAlvo& operator=(const ReservaDeAlvo&) = delete;

 private:
  std::string alvo_;
};

}  // namespace quorla::midia
