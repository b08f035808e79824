#include "native/src/market/market_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string market_read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(MarketStrip, WordsFromTheEditor) {
  using V = std::vector<std::string>;
  const std::pair<std::string, V> cases[] = {
      {"spx, es  nq,BTC,,spx", V{"SPX", "ES", "NQ", "BTC"}},
      {"a b c d e f g h i j k l", V{"A", "B", "C", "D", "E", "F", "G", "H"}},
      {" , ,\t,", V{}},
      {"spx\u3000qqq\u00a0iwm", V{"SPX", "QQQ", "IWM"}},  // Unicode white space parts words
      {"", V{}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(strip_from_text(text), want) << text;
  EXPECT_EQ(strip_edit_text(std::string(100, 'a')), std::string(80, 'a'));
  EXPECT_EQ(strip_edit_text("\u00e9" + std::string(90, 'b')).size(), 2u + 79u);
}

class MarketFileTest : public ::testing::Test {
 protected:
  MarketStore store_;
  testing::TempFolder folder_{"kova-market"};
};

TEST_F(MarketFileTest, CommitWritesTheCompactFileAndTheRecord) {
  MarketStoreState fresh;
  EXPECT_EQ(market_file_text(fresh), R"({"prefer_broker":false,"strip":["SPX","NDX","ES","NQ","BTC"]})");

  // Without a settings folder the strip changes in memory only.
  EXPECT_TRUE(strip_commit(store_, "qqq"));
  EXPECT_EQ(store_.with([](MarketStoreState& s) { return s.strip; }), std::vector<std::string>{"QQQ"});

  const fs::path dir = folder_.path() / "settings";
  store_.with([&](MarketStoreState& s) { s.settings_dir = dir; s.prefer_broker = true; });
  EXPECT_FALSE(strip_commit(store_, " , "));
  EXPECT_FALSE(fs::exists(dir / "market.json"));
  EXPECT_TRUE(strip_commit(store_, "spx,es"));
  EXPECT_EQ(market_read_all(dir / "market.json"), R"({"prefer_broker":true,"strip":["SPX","ES"]})");
  EXPECT_TRUE(fs::exists(dir / kMarketStripRecord));
  EXPECT_FALSE(fs::exists(dir / "market.tmp"));
}

TEST(MarketFile, TheOldDefaultIsTheBuiltInStripOnlyWithoutTheRecord) {
  const std::string text = R"({"prefer_broker":true,"strip":["SPX","ES","NQ","BTC"]})";
  EXPECT_FALSE(market_settings_from_json(text, false).strip.has_value());
  EXPECT_EQ(market_settings_from_json(text, true).strip, old_default_market_strip());
  EXPECT_TRUE(market_settings_from_json(text, true).prefer_broker);
}

}  // namespace
}  // namespace kova
