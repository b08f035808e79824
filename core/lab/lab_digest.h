#pragma once
// SHA-256 for the lab's fingerprints and answer ids.

#include <array>
#include <cstdint>
#include <string_view>

namespace kova::lab {

class LabDigest {
 public:
  LabDigest();
  ~LabDigest();
  LabDigest(const LabDigest&) = delete;
  LabDigest& operator=(const LabDigest&) = delete;
  void update(std::string_view bytes);
  // The digest; the object is then spent.
  std::array<uint8_t, 32> finish();

 private:
  void* ctx_;
};

std::array<uint8_t, 32> lab_sha256(std::string_view bytes);

}  // namespace kova::lab
