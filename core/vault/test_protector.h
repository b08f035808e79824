#pragma once
// For tests and the crash-test child: a key protector over an explicit
// sealing key (another key stands for another user or machine).

#include <cstdint>
#include <span>
#include <vector>

#include "core/vault/key_file.h"
#include "platform/seal.h"

namespace kova::vault::testing {

class TestProtector final : public KeyProtector {
 public:
  explicit TestProtector(uint8_t fill = 7, uint8_t kind = 2) : kind_(kind) { key_.bytes.fill(fill); }
  Result<std::vector<uint8_t>> protect(std::span<const uint8_t> bytes) override {
    if (fail_protect) return fail("refused");
    return seal_with_key(key_, 1000, day_vault_seal_label, bytes);
  }
  Result<std::vector<uint8_t>> unprotect(std::span<const uint8_t> wrapped) override {
    return unseal_with_key(key_, 1000, day_vault_seal_label, wrapped);
  }
  uint8_t protection_kind() const override { return kind_; }
  bool fail_protect = false;

 private:
  SealKey key_;
  uint8_t kind_;
};

}  // namespace kova::vault::testing
