// SHA-256 (FIPS 180-4): the digest the journal names every saved file by.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace prunex::backup {

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest; the object is spent afterwards.
  std::array<uint8_t, 32> Finish();

 private:
  void Block(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes added
};

// A digest as 64 lower-case hex digits.
std::string DigestHex(const std::array<uint8_t, 32>& digest);
// The digest of `bytes` so written.
std::string Sha256Hex(std::string_view bytes);

}  // namespace prunex::backup
