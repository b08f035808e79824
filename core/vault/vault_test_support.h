#pragma once
// For the vault tests: a key protector over an explicit sealing key (another
// key stands for another user or machine), a private root folder, and a
// digest of the tape's figures to compare a replayed tape with the original.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/tape/store.h"
#include "core/vault/key_file.h"
#include "core/vault/test_protector.h"
#include "testing/temp_folder.h"

namespace kova::vault::testing {

class VaultFolderTest : public ::testing::Test {
 public:
  kova::testing::TempFolder folder_{"kova-vault"};
  std::filesystem::path base_ = folder_.path();
  std::filesystem::path root_ = base_ / "dayvault";
};

// Every figure a replay must bring back, as one text.
inline std::string tape_digest(const tape::TapeStore& store) {
  std::string out = fmt::format("day {} newest {} applied {} stored {}\n", store.day.load(),
                                store.newest_us.load(), store.counters.prints_applied.load(),
                                store.counters.prints_stored.load());
  for (const tape::SharedTicker& t : tape::tape_all_tickers(store)) {
    auto g = tape::lock_ticker(*t);
    const tape::TickerData& d = t->data;
    out += fmt::format("{} prints {} stored {} contracts {} prem {} size {}", *t->name,
                       d.print_count, d.stored_prints, d.contract_stats.size(),
                       fmt::join(d.premium_by_right_side, ","), fmt::join(d.size_by_right_side, ","));
    for (const tape::ContractStats& c : d.contract_stats)
      out += fmt::format(" [{} {} {}]", c.prints, c.premium_by_side[0], c.size_by_side[0]);
    out += "\n";
  }
  return out;
}

}  // namespace kova::vault::testing
