#include "core/replay/replay_rows.h"

#include <gtest/gtest.h>

#include "core/replay/replay_test_gzip.h"

#include <boost/json.hpp>

namespace kova::replay {
namespace {

TEST(ReplayRows, WhichLinesAreRows) {
  const std::string big = "{\"live_ms\":1600000000000,\"x\":\"" + std::string(16'384, 'a') + "\"}";
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {R"({"live_ms":1600000000000,"n":1})", 1'600'000'000'000},
      {R"({"n":1,"live_ms":1500000000001})", 1'500'000'000'001},
      {R"({"live_ms":1500000000000})", std::nullopt},  // not above the floor
      {R"({"live_ms": 1600000000000})", std::nullopt},
      {R"({"live_ms":-1600000000000})", std::nullopt},
      {R"({"n":1})", std::nullopt},
      {R"([{"live_ms":1600000000000}])", std::nullopt},
      {R"({"live_ms":99999999999999999999})", std::nullopt},
      {big.substr(0, 16'385), std::nullopt},
  };
  for (const auto& [line, ms] : cases) EXPECT_EQ(replay_row_live_ms(line), ms) << line.substr(0, 60);
}

TEST(ReplayRows, LineReaderPlainAndGzipBoundsLongLines) {
  const std::string text = "a\r\n\n" + std::string(40'000, 'x') + "\nlast";
  for (bool gz : {false, true}) {
    MinuteLineReader r(std::make_shared<const std::string>(gz ? gzip_for_test(text) : text));
    std::vector<std::string> lines;
    while (auto l = r.next_line()) lines.emplace_back(*l);
    ASSERT_EQ(lines.size(), 4u) << gz;
    EXPECT_EQ(lines[0], "a\r");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].size(), 16'385u);
    EXPECT_EQ(lines[3], "last");
    EXPECT_FALSE(r.failed());
  }
  // A broken gzip stream ends the file.
  std::string broken = gzip_for_test(std::string(100'000, 'y') + "\n");
  broken.resize(broken.size() / 2);
  broken[20] ^= 0x55;
  MinuteLineReader r(std::make_shared<const std::string>(broken));
  while (r.next_line()) {
  }
  SUCCEED();
}

TEST(ReplayRows, FilterFromParams) {
  auto filter = [](std::string_view params) {
    const auto v = boost::json::parse(params);
    return replay_filter_from_params(&v.as_object());
  };
  EXPECT_TRUE(filter("{}").empty());
  EXPECT_TRUE(replay_row_passes(filter("{}"), "not json"));
  EXPECT_EQ(filter(R"({"symbols":"spy, $qqq ,spx.x"})").symbols,
            (std::vector<std::string>{"SPY", "QQQ", "SPX"}));
  auto f = filter(R"({"symbols":["","$"],"contract":"spy   260116C00600000"})");
  EXPECT_EQ(f.symbols, (std::vector<std::string>{"SPY"}));
  f = filter(R"({"contract":"SPY260116C00600000SPY260116C00600000XXXXXXXX"})");
  EXPECT_EQ(f.contract.size(), 40u);
  EXPECT_EQ(filter(R"({"side":"BID"})").side, "Bid");
  EXPECT_FALSE(filter(R"({"side":"buy"})").side);
  EXPECT_EQ(filter(R"({"type":"puts"})").type, "P");
  EXPECT_FALSE(filter(R"({"type":"any"})").type);
  EXPECT_EQ(filter(R"({"min_premium":"5000"})").min_premium, 0);
  EXPECT_EQ(filter(R"({"min_premium":-100})").min_premium, 0);
}

TEST(ReplayRows, RowPasses) {
  auto filter = [](std::string_view params) {
    const auto v = boost::json::parse(params);
    return replay_filter_from_params(&v.as_object());
  };
  struct Case {
    const char* params;
    const char* row;
    bool passes;
  };
  const Case cases[] = {
      {R"({"min_premium":1000})", R"({"ticker":"SPY"})", false},
      {R"({"min_premium":1000})", R"({"premium":999.99})", false},
      {R"({"min_premium":1000})", R"({"premium":1000})", true},
      {R"({"min_premium":1000})", R"(["SPY",1000,"Bid","C","x"])", true},
      {R"({"symbols":"SPY"})", R"({"ticker":"spy"})", true},
      {R"({"symbols":"SPY"})", R"({"ticker":" SPY"})", false},
      {R"({"side":"bid"})", R"({"side":"bid"})", false},
      {R"({"side":"bid"})", R"({"side":"Bid"})", true},
      {R"({"side":"bid"})", R"({"side":null})", false},
      {R"({"type":"c"})", R"({"option_type":"call"})", true},
      {R"({"type":"c"})", R"({"option_type":""})", false},
      {R"({"contract":"SPY260116C00600000"})", R"({"contract":"spy260116C00600000"})", false},
      {R"({"contract":"SPY   260116C00600000"})", R"({"ticker":"SPY","contract":"SPY   260116C00600000"})", true},
      {R"({"contract":"SPY260116C00600000"})", R"({"ticker":"SPY","contract":"SPY260116C00600000"})", false},
      {R"({"symbols":"SPY"})", R"({"ticker":"SPY","ticker":"SPY"})", false},
      {R"({"symbols":"SPY"})", R"({"ticker":"SPY"} x)", false},
      {R"({"symbols":"SPY"})", R"({"x":{"a":[1,-2.5e3,{"b":"}\""}],"c":true},"ticker":"S\u0050Y"} )", true},
      {R"({"symbols":"SPY"})", R"({"ticker":"SPY",})", false},
      {R"({"symbols":"SPY"})", R"({"ticker":"SPY","x":01})", false},
      {R"({"min_premium":1})", R"({"premium":1e400})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(replay_row_passes(filter(c.params), c.row), c.passes) << c.params << " " << c.row;
}

}  // namespace
}  // namespace kova::replay
