#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_store.h"
#include "native/src/charts/option_chain.h"

namespace kova::charts {
namespace {

TEST(OptionChainLoader, ReadPathBySourceRangeAndStrikes) {
  struct Case {
    const char* symbol;
    PaneParams params;
    std::optional<ReadRequest> want;
  } cases[] = {
      {"spx", {}, ReadRequest{"/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=20&expiry_range=weekly", 60}},
      {"SPX", {{"range", "month"}, {"strikes", "100"}},
       ReadRequest{"/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=20&expiry_range=weekly", 60}},
      {"QQQ", {{"range", "this-week"}, {"strikes", "60"}, {"csrc", ""}},
       ReadRequest{"/api/accumulated-data?source=stable&underlyings=QQQ&strike_range=60&expiry_range=this-week", 60}},
      {"spx", {{"csrc", "zqf2"}, {"strikes", "40"}}, ReadRequest{"/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=40", 10}},
      {"ndx", {{"csrc", "legacy"}, {"strikes", "40"}}, ReadRequest{"/api/accumulated-data?source=zqf_legacy&underlyings=NDXP", 30}},
      {"spx", {{"csrc", "Legacy"}}, ReadRequest{"/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=20&expiry_range=weekly", 60}},
      {"SPY&x=1", {}, std::nullopt},
      {"", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(chain_read_path(ReadParams{c.symbol, &c.params}), c.want);
    const std::vector<ReadRequest> greeks = vsg_greeks_reads(ReadParams{c.symbol, &c.params});
    if (!c.want) {
      EXPECT_TRUE(greeks.empty());
      continue;
    }
    ASSERT_EQ(greeks.size(), 2u);
    char seed[24];
    std::snprintf(seed, sizeof seed, "%llx", static_cast<unsigned long long>(text_fingerprint(c.want->path)));
    const std::string ticker = std::string(c.symbol) == "QQQ" ? "QQQ" : std::string(c.symbol) == "ndx" ? "NDX" : "SPX";
    EXPECT_EQ(greeks[0], (ReadRequest{"core:greeks?symbol=" + ticker, 5}));
    EXPECT_EQ(greeks[1], (ReadRequest{"core:greeks?symbol=" + ticker + "&seed=" + seed, 5}));
  }
}

TEST(OptionChainLoader, ExpiryAndSideChoices) {
  const std::vector<std::string> expiries{"2025-01-17", "2025-01-24"};
  EXPECT_EQ(vsg_expiry_param({{"exp", "2025-01-24"}}, expiries), "2025-01-24");
  EXPECT_EQ(vsg_expiry_param({{"exp", "2025-01-10"}}, expiries), "all");  // no longer held
  EXPECT_EQ(vsg_expiry_param({}, expiries), "all");
  for (const auto& [side, want] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"C", "C"}, {"P", "P"}, {"c", std::nullopt}, {"all", std::nullopt}}) {
    const PaneParams params{{"side", side}};
    ViewCtx ctx;
    ctx.symbol = "SPX";
    ctx.params = &params;
    const ChainClickContext click = vsg_side_choice(ctx, "all");
    EXPECT_EQ(click.side, want) << side;
    EXPECT_EQ(click.symbol, "SPX");
    EXPECT_EQ(click.expiry, "");
    EXPECT_EQ(vsg_side_choice(ctx, "2025-01-17").expiry, "2025-01-17");
  }
}

TEST(OptionChainLoader, StatusLineTimesAndLoadingSuffix) {
  OptionChainModel chain;
  chain.partial = true;
  chain.timestamp = "2025-01-17T14:32:05Z";
  const ChainStatusLine live = vsg_chain_status_line(Lang::en, chain, nullptr, true, 1'737'124'400'000, std::nullopt);
  EXPECT_EQ(live.text, "14:32 · loading expiries");
  EXPECT_EQ(live.colour, ui::Color::rgb8(149, 152, 161));
  chain.partial = false;
  chain.timestamp = "14:32";
  EXPECT_EQ(vsg_chain_status_line(Lang::ar, chain, nullptr, true, 0, std::nullopt).text, "");
}

TEST(OptionChainLoader, AnswerModelRegistersTheLiveRefresh) {
  const std::string path = "/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=20&expiry_range=weekly";
  const PaneModel model = chain_answer_model(path, boost::json::parse(R"({"data": [
      {"Strike": 6000, "Option Type": "C", "Expiry Date": "2099-01-16", "Gamma": 0.01, "Underlying Price": 6010}]})"),
                                             "detailed-options");
  const OptionChainModel* chain = model.get<OptionChainModel>();
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->spot, 6010);
  const std::vector<uint64_t> keys = chain_derivation_keys(chain_store());
  // Keyed by the asking tool too, so another pane on the same chain path
  // never receives this pane's model.
  EXPECT_NE(std::find(keys.begin(), keys.end(), chain_derivation_key("detailed-options", text_fingerprint(path))),
            keys.end());
}

}  // namespace
}  // namespace kova::charts
