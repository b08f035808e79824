// Feeds arbitrary bytes to the day vault's readers: as a segment file under a
// fixed key, each opened record inflated and decoded as a journal block, and
// directly as an inflated journal block.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vault/journal_block.h"
#include "core/vault/vault_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::vault;
  static const auto key = [] {
    std::array<uint8_t, 32> b{};
    b.fill(0x11);
    return *DayKey::create(b);
  }();
  const std::span<const uint8_t> in(data, size);
  (void)decode_journal_block(in);
  auto seg = read_vault_segment_bytes(in, *key, 20'521, 1, 0, KeepRecords::all);
  if (seg) {
    for (const auto& plain : seg->plaintexts)
      if (auto block = inflate_vault_record(plain)) (void)decode_journal_block(*block);
  }
  return 0;
}
