#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/levels/device_levels.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

// Fake sources over a map of documents and a list of live expiry keys.
struct FakePush {
  std::map<std::string, std::pair<uint64_t, PushedJson>> docs;
  std::vector<std::string> keys;
  bool refused = false;
  int64_t now = (int64_t{20'000} * 86'400 + 15 * 3600) * 1000;
  std::map<std::string, DeviceQuote> quotes;

  DeviceLevelsSources sources() {
    DeviceLevelsSources s;
    s.doc_get = [this](std::string_view p) -> PushedJson {
      auto it = docs.find(std::string(p));
      return it == docs.end() ? nullptr : it->second.second;
    };
    s.doc_exists = [this](std::string_view p) { return docs.contains(std::string(p)); };
    s.doc_version = [this](std::string_view p) -> uint64_t {
      auto it = docs.find(std::string(p));
      return it == docs.end() ? 0 : it->second.first;
    };
    s.chain_books_refused = [this] { return refused; };
    s.live_sub_keys = [this](std::string_view) -> std::optional<std::vector<std::string>> { return keys; };
    s.now_ms = [this] { return now; };
    s.quote = [this](std::string_view sym) -> std::optional<DeviceQuote> {
      auto it = quotes.find(std::string(sym));
      if (it == quotes.end()) return std::nullopt;
      return it->second;
    };
    return s;
  }
  int64_t today() const { return now / 86'400'000; }
};

TEST(DeviceLevelsPaths, ParseAndRefuseUnsafeTexts) {
  const auto r = parse_local_levels_path("local:levels/futures?symbol=SPX&root=ES");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dte, "all");
  EXPECT_FALSE(r->consolidated);
  EXPECT_EQ(parse_local_levels_path("local:levels/consolidated?symbol=&root=NG&dte=0dte")->symbol, "");
  for (const char* bad : {
           "local:levels/futures/x?symbol=SPX&root=ES",      // the kind ends at the first "?"
           "local:levels/futures?symbol=SPX",                // no root
           "local:levels/spot?symbol=SPX&root=ES",           // unknown kind
           "local:levels/futures?symbol=SPX&root=ZZ",        // not a known root
           "local:levels/futures?symbol=SP%26X&root=ES",      // not a symbol
           "local:levels/futures?symbol=SPX&root=ES&dte=a=b",
           "local:levels/futures?symbol=SPX&root=ES#frag",
           "local:levels/futures?symbol=SPX&root=ES&dte=all\n",
           "local:levels/futures?symbol=ABCDEFGHIJKLM&root=ES",  // 13 characters
       })
    EXPECT_FALSE(parse_local_levels_path(bad)) << bad;
  EXPECT_EQ(query_value("symbolx=1&symbol=2&symbol=3", "symbol"), "2");
  EXPECT_FALSE(query_value("symbolx=1", "symbol"));
}

TEST(DeviceLevelsWants, TheRecordKeepsWantsSelectionAndGroupSymbols) {
  auto store = std::make_shared<DeviceLevelsStore>();
  FakePush push;
  DeviceLevelsSources sources = push.sources();
  sources.switch_on = [] { return true; };
  sources.store = store;
  DeviceLevels dl(sources);
  // A pane's want reaches the record with its set normalised; nothing is
  // read until the hold pass selects the root.
  EXPECT_TRUE(dl.device_levels_for_pane(false, "ES", "ES", "monthly", {}).reads.empty());
  want_device_levels(*store, "NQ", "0dte");
  EXPECT_EQ(store->with([](const DeviceLevelsState& s) { return s.pending; }),
            (std::vector<DeviceLevelsRequest>{{"ES", "all"}, {"NQ", "0dte"}}));
  store->with([](DeviceLevelsState& s) {
    s.selected_roots = {"ES"};
    s.one_book = true;
  });
  EXPECT_TRUE(device_levels_wanted(*store, "ES"));
  EXPECT_FALSE(device_levels_wanted(*store, "NQ"));
  EXPECT_TRUE(dl.selection().one_book);
  EXPECT_EQ(dl.selection().roots, std::vector<std::string>{"ES"});
  EXPECT_FALSE(dl.device_levels_for_pane(false, "ES", "ES", "all", {}).reads.empty());
  // Group symbols: no repeats, at most 16 waiting; a pass takes the list the
  // previous one moved aside.
  for (int i = 0; i < 20; ++i) want_level_group_symbol(*store, "F" + std::to_string(i % 18));
  want_level_group_symbol(*store, "F0");
  EXPECT_TRUE(take_level_group_symbols(*store).empty());
  EXPECT_EQ(take_level_group_symbols(*store).size(), 16u);
  EXPECT_TRUE(take_level_group_symbols(*store).empty());
  // An engine without a record keeps one of its own.
  DeviceLevels own(push.sources());
  EXPECT_TRUE(own.selection().roots.empty());
}

TEST(DeviceLevelsInputs, ExpiryWindowsAndSets) {
  FakePush push;
  const int64_t t = push.today();
  push.keys = {day_text(t - 1), day_text(t), day_text(t + 3), day_text(t + 9), day_text(t + 45), day_text(t + 46),
               day_text(t + 3), "not a date"};
  DeviceLevels dl(push.sources());
  EXPECT_EQ(dl.futures_option_expiries("ES"), (std::vector<int64_t>{t, t + 3, t + 9, t + 45}));
  EXPECT_EQ(dl.device_levels_expiry_paths("ES", "0dte"), std::vector<std::string>{chain_expiry_path("ES", t)});
  EXPECT_EQ(dl.device_levels_expiry_paths("ES", "weekly").size(), 2u);
  EXPECT_EQ(dl.device_levels_expiry_paths("ES", "all").size(), 4u);
  EXPECT_TRUE(dl.futures_option_expiries("E&S").empty());
  // Only 6 and 9 days out: "0dte" picks nothing and the answer waits for expiries.
  push.keys = {day_text(t + 6), day_text(t + 9)};
  EXPECT_TRUE(dl.device_levels_expiry_paths("ES", "0dte").empty());
  EXPECT_EQ(dl.answer_device_levels("local:levels/futures?symbol=ES&root=ES&dte=0dte").error(),
            "Waiting for the list of futures options expiries…");
  EXPECT_EQ(dl.answer_device_levels("local:levels/bad").error(), "Not a device levels path.");
  // A revision stamp that follows every chain document; 0 for a bad path.
  const std::string p = "local:levels/futures?symbol=ES&root=ES&dte=all";
  const uint64_t r0 = dl.local_levels_inputs_revision(p);
  push.docs[chain_expiry_path("ES", t + 9)] = {3, nullptr};
  EXPECT_NE(dl.local_levels_inputs_revision(p), r0);
  EXPECT_EQ(dl.local_levels_inputs_revision("local:levels/x"), 0u);
  // A consolidated request of a futures-only root reads no family book and keeps its set.
  const auto ng = dl.device_levels_read_list(true, "NG", "NG", "0dte");
  ASSERT_EQ(ng.size(), 2u);
  EXPECT_EQ(ng[0], (LevelsReadRequest{"push:/chainbook?root=NG&max_dte=45", 3}));
  EXPECT_EQ(ng[1], (LevelsReadRequest{"local:levels/consolidated?symbol=NG&root=NG&dte=0dte", 2}));
  EXPECT_TRUE(dl.device_levels_read_list(true, "N&G", "NG", "all").empty());
}

TEST(DeviceLevelsInputs, SpotAliasesAndCloses) {
  FakePush push;
  push.quotes["SPX"] = DeviceQuote{5000, push.now - 10'000, 0, false, 0, std::nullopt};
  push.quotes["QQQ"] = DeviceQuote{500, push.now - 3'600'000, 2, false, 0, std::nullopt};
  push.quotes["IWM"] = DeviceQuote{200, push.now - 10'000, 1, false, 9'000, std::nullopt};
  DeviceLevels dl(push.sources());
  const auto xsp = dl.device_levels_spot("XSP");
  ASSERT_TRUE(xsp);
  EXPECT_EQ(xsp->price, 500);
  EXPECT_FALSE(xsp->label);
  const auto qqq = dl.device_levels_spot("QQQ");
  ASSERT_TRUE(qqq);
  EXPECT_EQ(qqq->label, "close");
  EXPECT_EQ(qqq->close_date, day_text(ny_day_from_ms(push.now - 3'600'000)));
  EXPECT_FALSE(dl.device_levels_spot("IWM")->label);  // a quiet stream older than the quote counts as live
  EXPECT_FALSE(dl.device_levels_spot("DIA"));
}

TEST(DeviceLevelsInputs, FamilyBookSetNeedsOkTrue) {
  FakePush push;
  const std::string path = familybook_path("SPX");
  push.docs[path] = {1, std::make_shared<const boost::json::value>(boost::json::parse(R"({"ok":"true","members":[]})"))};
  DeviceLevels dl(push.sources());
  EXPECT_FALSE(dl.read_family_book_set("SPX"));
  push.docs[path] = {2, std::make_shared<const boost::json::value>(
                            boost::json::parse(R"({"ok":true,"family":"SPX","max_dte":1.5,"t":-4,"members":[]})"))};
  const auto set = dl.read_family_book_set("SPX");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->max_dte, 45);
  EXPECT_EQ(set->t, -4);
  EXPECT_EQ(dl.read_family_book_set("SPX").get(), set.get());  // cached for the same revision
  push.docs[path].second = std::make_shared<const boost::json::value>(
      boost::json::parse(R"({"ok":true,"members":[{"root":"SPY"}]})"));
  push.docs[path].first = 3;
  EXPECT_FALSE(dl.read_family_book_set("SPX"));  // one bad book fails the set
}

}  // namespace
}  // namespace kova
