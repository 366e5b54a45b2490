#pragma once
// SHA-256 with the system's cryptographic provider, fed piece by piece: an archive is
// checked without being held in memory.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quorix::platform {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything given so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorix::platform
