#include <cmath>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/levels/device_levels.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/push/device_levels_push.h"
#include "native/src/push/push_store.h"
#include "testing/family_book_columns.h"

namespace kova {
namespace {

constexpr int64_t kDlDay = 86'400'000;

// A pushed futures chain of one expiry: strikes every 25 around 6000.
boost::json::object es_chain_json(int64_t expiry_day, const std::string& ts = "2026-12-14T14:59:00Z") {
  boost::json::object doc;
  doc["expiry"] = day_text(expiry_day);
  doc["multiplier"] = 50;
  boost::json::array rows;
  for (int i = -12; i <= 12; ++i) {
    const double k = 6000 + 25.0 * i;
    for (const char* right : {"C", "P"}) {
      const bool call = right[0] == 'C';
      const double intrinsic = std::max(0.0, call ? 6000 - k : k - 6000);
      boost::json::object r;
      r["underlying"] = boost::json::object{{"symbol", "ESZ6"}, {"last", 6000}, {"settle", 5990}};
      r["settle_date"] = "2026-12-11";
      r["strike"] = k;
      r["right"] = right;
      r["bid"] = intrinsic + 20 - std::abs(i) * 0.5;
      r["ask"] = intrinsic + 21 - std::abs(i) * 0.5;
      r["oi"] = 1000 + 10 * i;
      r["volume"] = 50;
      r["ts"] = ts;
      rows.push_back(std::move(r));
    }
  }
  doc["rows"] = std::move(rows);
  return doc;
}

class DeviceLevelsPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_store();
    push_store_hello();
    now = (today * 86'400 + 15 * 3600) * 1000;
    DeviceLevelsHooks h;
    h.quote = [this](std::string_view s) -> std::optional<DeviceQuote> {
      auto it = quotes.find(std::string(s));
      if (it == quotes.end()) return std::nullopt;
      return DeviceQuote{it->second, now - 1000, 0, false, 0, std::nullopt};
    };
    h.now_ms = [this] { return now; };
    h.monotonic_ms = [this] { return mono; };
    h.switch_on = [] { return true; };
    h.replay_running = [] { return false; };
    h.live_stream_recent = [] { return false; };
    DeviceLevelsSources sources = push_device_levels_sources(std::move(h));
    sources.store = record;
    levels = std::make_unique<DeviceLevels>(std::move(sources));
  }
  void TearDown() override { reset_store(); }
  static void reset_store() {
    with_push_store([](PushStore& s) { s = PushStore{}; });
  }

  void push(const std::string& key, boost::json::object doc) {
    push_store_subscribe("id:" + key, key);
    push_store_apply_document(PushHeader{"id:" + key, key, ++version, now},
                              std::make_shared<const boost::json::value>(std::move(doc)), 1000, mono);
  }
  // The chain book of ES with these expiries, each with its document.
  void put_book(const std::vector<int64_t>& days) {
    PushChainBook b;
    b.v = ++version;
    b.checked_ms = now;
    for (int64_t d : days) {
      b.expiries.push_back(day_text(d));
      b.by_expiry[day_text(d)] =
          ChainExpiryDoc{std::make_shared<const boost::json::value>(es_chain_json(d)), now - 500, now - 200};
    }
    push_store_put_chain_book("/chainbook?root=ES&max_dte=45", std::move(b));
  }
  void push_family_books(bool with_xsp = true) {
    std::vector<boost::json::object> members;
    const std::vector<std::pair<std::string, double>> roots = {{"SPXW", 6000}, {"SPY", 600}, {"XSP", 600}, {"SPX", 6000}};
    for (const auto& [root, spot] : roots) {
      if (root == "XSP" && !with_xsp) continue;
      std::vector<BookContract> contracts;
      const double step = spot / 1200;
      for (int i = -15; i <= 15; ++i)
        for (bool put : {false, true}) contracts.push_back({spot + step * i, put, static_cast<uint32_t>(500 + 7 * i), 0.18});
      members.push_back(family_book_json(root, {{day_text(today + 1), contracts}, {day_text(today + 3), contracts}}));
    }
    push("/familybook?family=SPX&max_dte=45", family_book_doc("SPX", members));
  }

  const int64_t today = *parse_date_epoch_day("2026-12-14");
  int64_t now = 0;
  int64_t mono = 1'000'000;
  uint64_t version = 0;
  std::map<std::string, double> quotes;
  std::shared_ptr<DeviceLevelsStore> record = std::make_shared<DeviceLevelsStore>();
  std::unique_ptr<DeviceLevels> levels;
};

const char* const kEsFutures = "local:levels/futures?symbol=ES&root=ES&dte=all";
const char* const kSpyFamily = "local:levels/consolidated?symbol=SPY&root=ES&dte=all";

TEST_F(DeviceLevelsPushTest, FuturesRequestGivesLevelsAndReusesWithinTheWindow) {
  EXPECT_EQ(levels->answer_device_levels(kEsFutures).error(), "Waiting for the list of futures options expiries…");
  put_book({today + 1, today + 3, today + 9});
  mono += 2000;
  auto a = levels->answer_device_levels(kEsFutures);
  ASSERT_TRUE(a) << a.error();
  const LevelsAnswer& ans = **a;
  EXPECT_EQ(ans.mode, "futures");
  EXPECT_EQ(ans.source_symbol, "ES");
  EXPECT_EQ(ans.price_of, "ESZ6");
  EXPECT_EQ(ans.spot, 6000);
  EXPECT_EQ(ans.contract_size, 50);
  EXPECT_EQ(ans.as_of, "2026-12-14T14:59:00+00:00");
  EXPECT_EQ(ans.age_sec, 60);
  EXPECT_FALSE(ans.stale);
  EXPECT_EQ(ans.volume_date, "2026-12-11");
  ASSERT_EQ(ans.groups.size(), 4u);
  EXPECT_EQ(ans.groups[0].dte, "all");
  EXPECT_EQ(ans.groups[1].dte, "1");
  EXPECT_EQ(ans.groups[3].expiry, day_text(today + 9));
  EXPECT_TRUE(ans.groups[0].net_gex);

  // 179.96 s old shows 180.0 and is not stale; past 180 s it is.
  now += 119'960;
  mono += 2000;
  EXPECT_EQ((*levels->answer_device_levels(kEsFutures))->age_sec, 180.0);
  EXPECT_FALSE((*levels->answer_device_levels(kEsFutures))->stale);
  now += 100;
  mono += 2000;
  EXPECT_TRUE((*levels->answer_device_levels(kEsFutures))->stale);
  now -= 120'060;
  mono += 2000;
  const auto fresh = levels->answer_device_levels(kEsFutures);
  ASSERT_TRUE(fresh);
  a = fresh;
  // Within 1.5 s and no pushed change: the same record.
  mono += 1400;
  EXPECT_EQ(levels->answer_device_levels(kEsFutures)->get(), a->get());
  // A re-pushed chain book bumps the revision: computed again at once.
  const uint64_t before = levels->local_levels_inputs_revision(kEsFutures);
  put_book({today + 1, today + 3, today + 9});
  EXPECT_NE(levels->local_levels_inputs_revision(kEsFutures), before);
  EXPECT_NE(levels->answer_device_levels(kEsFutures)->get(), a->get());
  // Past the window the answer is computed again too.
  const auto again = levels->answer_device_levels(kEsFutures);
  mono += 1600;
  EXPECT_NE(levels->answer_device_levels(kEsFutures)->get(), again->get());
  // "0dte" picks the nearest expiry only.
  const auto zero = levels->answer_device_levels("local:levels/futures?symbol=ES&root=ES&dte=0dte");
  ASSERT_TRUE(zero);
  ASSERT_EQ((*zero)->groups.size(), 2u);
  EXPECT_EQ((*zero)->groups[1].dte, "1");
}

TEST_F(DeviceLevelsPushTest, RefusedChainBooksReadTheExpiriesDocument) {
  with_push_store([](PushStore& s) { s.chain_refused = true; });
  boost::json::array list;
  for (int64_t d : {today - 1, today + 1, today + 3, today + 45, today + 46})
    list.push_back(boost::json::object{{"expiry", day_text(d) + "T00:00:00Z"}});
  push("/expiries?root=ES", boost::json::object{{"expiries", list}});
  const auto paths = levels->device_levels_expiry_paths("ES", "all");
  ASSERT_EQ(paths.size(), 3u);  // yesterday and 46 days out are never listed
  EXPECT_EQ(paths[0], "push:/chain?root=ES&expiry=" + day_text(today + 1));
  EXPECT_EQ(levels->device_levels_expiry_paths("ES", "0dte").size(), 1u);
  // One expiry of three not yet pushed.
  push("/chain?root=ES&expiry=" + day_text(today + 1), es_chain_json(today + 1));
  push("/chain?root=ES&expiry=" + day_text(today + 3), es_chain_json(today + 3));
  EXPECT_EQ(levels->answer_device_levels(kEsFutures).error(), "Waiting for every expiry of the futures options chain…");
  EXPECT_FALSE(levels->device_levels_inputs_ready("ES", "all"));
  push("/chain?root=ES&expiry=" + day_text(today + 45), es_chain_json(today + 45));
  EXPECT_TRUE(levels->device_levels_inputs_ready("ES", "all"));
  mono += 2000;
  EXPECT_TRUE(levels->answer_device_levels(kEsFutures));
  const auto state = levels->local_levels_path_state(kEsFutures);
  EXPECT_TRUE(state.first);
  // A refused chain book reads one path per expiry, then the request.
  const auto reads = levels->device_levels_read_list(false, "ES", "ES", "weekly");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads.back(), (LevelsReadRequest{"local:levels/futures?symbol=ES&root=ES&dte=weekly", 2}));
}

TEST_F(DeviceLevelsPushTest, SpxFamilyRequestAndEachMissingInput) {
  put_book({today + 1, today + 3});
  EXPECT_EQ(levels->answer_device_levels(kSpyFamily).error(), "Waiting for the family's index and ETF option books…");
  quotes["SPX"] = 6000;
  quotes["SPY"] = 600;
  push_family_books(false);
  mono += 2000;
  EXPECT_EQ(levels->answer_device_levels(kSpyFamily).error(), "Waiting for the XSP options book…");
  push_family_books(true);
  quotes.erase("SPX");
  mono += 2000;
  EXPECT_EQ(levels->answer_device_levels(kSpyFamily).error(), "Waiting for a price of SPXW…");
  quotes["SPX"] = 6000;
  quotes.erase("SPY");
  mono += 2000;
  EXPECT_EQ(levels->answer_device_levels(kSpyFamily).error(), "Waiting for a price of SPY…");
  quotes["SPY"] = 600;
  mono += 2000;
  const auto a = levels->answer_device_levels(kSpyFamily);
  ASSERT_TRUE(a) << a.error();
  const LevelsAnswer& ans = **a;
  EXPECT_EQ(ans.mode, "consolidated");
  EXPECT_EQ(ans.source_symbol, "SPY");
  EXPECT_EQ(ans.spot, 600);
  ASSERT_EQ(ans.members.size(), 5u);
  EXPECT_EQ(ans.members[4].kind, "futures");
  EXPECT_EQ(ans.members[4].price_of, "ESZ6");
  for (const LevelGroup& g : ans.groups) EXPECT_FALSE(g.zero_gamma);  // no platform answer remembered
  // A platform answer's zero gamma is lent to the same symbol and set.
  LevelGroup platform;
  platform.dte = "all";
  platform.zero_gamma = 598.5;
  levels->remember_platform_zero_gamma("spy", "all", {platform});
  mono += 2000;
  const auto with_zero = levels->answer_device_levels(kSpyFamily);
  ASSERT_TRUE(with_zero);
  EXPECT_EQ((*with_zero)->groups[0].zero_gamma, 598.5);
  // The next New York day forgets it.
  now += kDlDay;
  mono += 2000;
  const auto next_day = levels->answer_device_levels(kSpyFamily);
  if (next_day) EXPECT_FALSE((*next_day)->groups[0].zero_gamma);
  // The family request is ready only with every input.
  now -= kDlDay;
  EXPECT_TRUE(levels->local_levels_path_state(kSpyFamily).first);
  quotes.erase("SPY");
  EXPECT_FALSE(levels->local_levels_path_state(kSpyFamily).first);
}

TEST_F(DeviceLevelsPushTest, PaneReadsFollowTheSwitchAndTheHoldPass) {
  put_book({today + 1});
  const auto ready = [](std::string_view) { return true; };
  // The first call registers the want; reads appear once the hold pass selects the root.
  EXPECT_TRUE(levels->device_levels_for_pane(false, "ES1!", "ES", "0dte", ready).reads.empty());
  const auto wants = record->with([](DeviceLevelsState& s) { return std::exchange(s.pending, {}); });
  ASSERT_EQ(wants, (std::vector<DeviceLevelsRequest>{{"ES", "0dte"}}));
  record->with([](DeviceLevelsState& s) { s.selected_roots = {"ES"}; });
  const auto r = levels->device_levels_for_pane(false, "ES1!", "ES", "0dte", ready);
  ASSERT_EQ(r.reads.size(), 2u);
  EXPECT_EQ(r.reads[0], (LevelsReadRequest{"push:/chainbook?root=ES&max_dte=45", 3}));
  EXPECT_EQ(r.reads[1].path, "local:levels/futures?symbol=ES&root=ES&dte=0dte");
  EXPECT_EQ(r.ready_path, r.reads[1].path);
  EXPECT_EQ(r.interval, 2u);
  // A family pane adds its family book and lists the family for the hold pass.
  const auto fam = levels->device_levels_for_pane(true, "SPY", "ES", "all", ready);
  ASSERT_EQ(fam.reads.size(), 3u);
  EXPECT_EQ(fam.reads[1].path, "push:/familybook?family=SPX&max_dte=45");
  EXPECT_EQ(record->with([](const DeviceLevelsState& s) { return s.pending_groups; }),
            std::vector<std::string>{"SPX"});
  // Live chain books list their expiries for the root.
  EXPECT_EQ(live_sub_keys_for_symbol("ES"), std::vector<std::string>{day_text(today + 1)});
  EXPECT_FALSE(live_sub_keys_for_symbol("NQ"));
}

}  // namespace
}  // namespace kova
