#include "native/src/tools/realtime_gex/answers/live_chain.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.h"
#include "native/src/tools/realtime_gex/answers/parse_answer.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {
namespace {

constexpr std::string_view kLivePath = "live:zqfchain?symbol=SPXW,SPX";

std::vector<boost::json::value> live_rows(std::string_view json) {
  const boost::json::value doc = *json::parse_strict(json);
  return {doc.get_array().begin(), doc.get_array().end()};
}

std::string live_row(const char* type, double strike, double bid, double ask, double delta) {
  return fmt::format(R"({{"Strike":{},"Expiry Date":"2025-01-17","Option Type":"{}","Bid Volume accumelated":{},"Ask Volume accumulated":{},"Delta accumelated":{}}})",
                     strike, type, bid, ask, delta);
}

TEST(GexLiveChain, ParseGivesEmptyLiveBooksAndFoldsBackups) {
  const ParsedAnswer live = realtime_gex_parse_answer(kLivePath, *json::parse_strict(R"({"data":[1]})"));
  const GexZqfChain* book = std::get<PaneModel>(live).get<GexZqfChain>();
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->live);
  EXPECT_TRUE(book->volume_by_contract.empty());

  const std::string data = "{\"data\":[" + live_row("C", 5800, 1, 2, 3) + "]}";
  for (const char* path : {"/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=200",
                           "/api/accumulated-data?source=zqf_legacy&underlyings=SPXW"}) {
    SCOPED_TRACE(path);
    const ParsedAnswer parsed = realtime_gex_parse_answer(path, *json::parse_strict(data));
    const GexZqfChain* backup = std::get<PaneModel>(parsed).get<GexZqfChain>();
    ASSERT_TRUE(backup);
    EXPECT_FALSE(backup->live);
    EXPECT_EQ(backup->volume_by_contract.size(), 1u);
  }
}

TEST(GexLiveChain, BatchesFoldIntoANewBookOrNothing) {
  const PaneModel empty = std::get<PaneModel>(realtime_gex_parse_answer(kLivePath, boost::json::value()));
  const auto first = realtime_gex_apply_frame(
      kLivePath, empty, live_rows("[" + live_row("C", 5800, 1, 2, 10) + "," + live_row("P", 5800, 4, 0, 5) + "]"));
  ASSERT_TRUE(first);
  const GexZqfChain& a = *first->get<GexZqfChain>();
  EXPECT_TRUE(a.live);
  EXPECT_TRUE(empty.get<GexZqfChain>()->volume_by_contract.empty());  // the held model is never changed
  ASSERT_EQ(a.net_delta_by_strike.size(), 1u);
  EXPECT_EQ(a.net_delta_by_strike.begin()->second, 5);  // 10 for the call, −5 for the put

  EXPECT_FALSE(realtime_gex_apply_frame(kLivePath, *first, live_rows("[" + live_row("C", 5800, 1, 2, 10) + "]")));
  const auto second = realtime_gex_apply_frame(
      kLivePath, *first, live_rows("[" + live_row("C", 5800, 1, 2, 12) + "," + live_row("P", 5800, 4, 0, 6) + "]"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get<GexZqfChain>()->net_delta_by_strike.begin()->second, 6);  // +2, then −1 for the put

  // A new contract with delta 0 adds its volume, not to the net.
  const auto third = realtime_gex_apply_frame(kLivePath, *second, live_rows("[" + live_row("C", 5810, 3, 3, 0) + "]"));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->get<GexZqfChain>()->volume_by_contract.size(), 3u);
  EXPECT_EQ(third->get<GexZqfChain>()->net_delta_by_strike.size(), 1u);

  EXPECT_FALSE(realtime_gex_apply_frame(kLivePath, PaneModel::make(GexStableChain{}), live_rows("[" + live_row("C", 1, 1, 1, 1) + "]")));
  EXPECT_FALSE(realtime_gex_apply_frame("/api/zqf2/x", empty, live_rows("[" + live_row("C", 1, 1, 1, 1) + "]")));
}

TEST(GexLiveChain, HeldContractsDropTheBackupRead) {
  ResponseCache cache;
  const Answers answers{"realtime-gex", &cache};
  EXPECT_FALSE(live_chain_has_contracts(answers, kLivePath));
  GexZqfChain book;
  cache[ReadKey{"realtime-gex", std::string(kLivePath)}].model = PaneModel::make(book);
  EXPECT_FALSE(live_chain_has_contracts(answers, kLivePath));
  book.volume_by_contract[ContractKey{20'000, 5800, true}] = 1;
  cache[ReadKey{"realtime-gex", std::string(kLivePath)}].model = PaneModel::make(book);
  EXPECT_TRUE(live_chain_has_contracts(answers, kLivePath));
}

}  // namespace
}  // namespace kova::tools::realtime_gex
