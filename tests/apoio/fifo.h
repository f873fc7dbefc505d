// FIFOs where the program expects regular files, and a guard that turns a call blocked on one into a test
// failure instead of a hung test run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

namespace quorla::testes {

inline void criar_fifo(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}

// Runs `chamada`; when it has not returned after a few seconds it is blocked on one of `fifos`: the test
// fails, and the FIFOs are opened at both ends so that the call can end.
template <class F>
auto sem_travar(const std::vector<std::filesystem::path>& fifos, F chamada) {
  auto futuro = std::async(std::launch::async, std::move(chamada));
  if (futuro.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return futuro.get();
  ADD_FAILURE() << "a chamada ficou presa num FIFO";
  std::vector<int> abertos;
  for (const auto& f : fifos) abertos.push_back(::open(f.c_str(), O_RDWR | O_NONBLOCK));
  auto r = futuro.get();
  for (int fd : abertos)
    if (fd >= 0) ::close(fd);
  return r;
}

}  // namespace quorla::testes
