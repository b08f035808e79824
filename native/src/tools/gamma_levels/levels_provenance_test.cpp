// The levels table's provenance line over the device levels of the pushed
// documents and the hold pass's selection in the device-levels record.
#include <gtest/gtest.h>

#include <memory>

#include "core/json/json.h"
#include "core/levels/device_levels.h"
#include "core/time/market_calendar.h"
#include "native/src/push/device_levels_push.h"
#include "native/src/push/push_store.h"
#include "native/src/tools/gamma_levels/levels_table.h"
#include "testing/fakes/device_levels_fixture.h"

namespace kova::tools::gamma_levels {
namespace {

constexpr int64_t kProvDay = 20'469;  // the synthetic day, 2026-01-16
constexpr int64_t kProvNowMs = (kProvDay * 86'400 + 15 * 3600) * 1000 + 1'500;  // 15:00:01.5 UTC
constexpr int64_t kProvReceivedMs = kProvNowMs - 61'500;                            // the documents' arrival

SharedJson prov_doc(const std::string& text) {
  return std::make_shared<const boost::json::value>(*json::parse_strict(text));
}

class LevelsProvenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    with_push_store([](PushStore& s) { s = PushStore{}; });
    push_store_hello();
    DeviceLevelsHooks h;
    h.now_ms = [] { return kProvNowMs; };
    h.monotonic_ms = [] { return int64_t{5'000'000}; };
    h.switch_on = [] { return true; };
    h.replay_running = [] { return false; };
    h.live_stream_recent = [] { return false; };
    DeviceLevelsSources sources = push_device_levels_sources(std::move(h));
    sources.store = record_;
    levels_ = std::make_unique<DeviceLevels>(std::move(sources));
  }
  void TearDown() override {
    with_push_store([](PushStore& s) { s = PushStore{}; });
  }

  void select(bool one_book, std::vector<std::string> roots) {
    record_->with([&](DeviceLevelsState& s) {
      s.one_book = one_book;
      s.selected_roots = std::move(roots);
    });
  }
  // ES's chain book (one live key).
  void push_chain_book() {
    PushChainBook b;
    b.v = 1;
    b.checked_ms = kProvReceivedMs;
    for (int64_t d : days_) {
      b.expiries.push_back(day_text(d));
      b.by_expiry[day_text(d)] = ChainExpiryDoc{prov_doc(testing::futures_chain_doc(d)), kProvReceivedMs, kProvReceivedMs};
    }
    push_store_put_chain_book("/chainbook?root=ES&max_dte=45", std::move(b));
  }
  // Chain books refused: the expiries document and one chain document each.
  void push_chain_documents() {
    with_push_store([](PushStore& s) { s.chain_refused = true; });
    push("/expiries?root=ES", testing::futures_expiries_doc(days_));
    for (int64_t d : days_) push("/chain?root=ES&expiry=" + day_text(d), testing::futures_chain_doc(d));
  }
  void push(const std::string& key, const std::string& text) {
    push_store_subscribe("id:" + key, key);
    push_store_apply_document(PushHeader{"id:" + key, key, ++version_, kProvReceivedMs}, prov_doc(text), 1000, 5'000'000);
  }

  std::string line(std::string_view symbol, std::string_view path, Lang lang) {
    ViewCtx ctx{"gamma-levels", &cache_, &params_, symbol, nullptr, lang};
    ctx.device_levels = levels_.get();
    return levels_provenance(ctx, path, kProvNowMs).first;
  }

  const std::vector<int64_t> days_ = {kProvDay, kProvDay + 3, kProvDay + 7};
  std::shared_ptr<DeviceLevelsStore> record_ = std::make_shared<DeviceLevelsStore>();
  std::unique_ptr<DeviceLevels> levels_;
  ResponseCache cache_;
  PaneParams params_;
  uint64_t version_ = 0;
};

constexpr const char* kEsLocal = "local:levels/futures?symbol=ES&root=ES&dte=all";
constexpr const char* kNqPlatform = "/api/levels?symbol=NQ&mode=futures&dte=all";

TEST_F(LevelsProvenanceTest, PlatformLinesFollowTheSelection) {
  struct Case {
    bool one_book;
    std::vector<std::string> roots;
    const char* en;
    const char* ar;
  };
  const Case cases[] = {
      {true, {"ES"},
       "platform levels: this device computes one futures options book at a time within the live keys (ES now: the "
       "pane clicked last, else by name); click this pane to compute NQ here",
       "مستويات المنصة: يحسب هذا الجهاز دفتر خيارات عقود آجلة واحداً في كل مرة ضمن مفاتيح البث (ES الآن: آخر لوحة "
       "نُقر عليها، وإلا بالاسم)؛ انقر هذه اللوحة لحساب NQ هنا"},
      {true, {"ES", "CL"},
       "platform levels: this device computes one futures options book at a time within the live keys (ES, CL now: "
       "the pane clicked last, else by name); click this pane to compute NQ here",
       "مستويات المنصة: يحسب هذا الجهاز دفتر خيارات عقود آجلة واحداً في كل مرة ضمن مفاتيح البث (ES، CL الآن: آخر "
       "لوحة نُقر عليها، وإلا بالاسم)؛ انقر هذه اللوحة لحساب NQ هنا"},
      {true, {"ES", "NQ"}, "platform levels until every expiry of the NQ options book has arrived on this device",
       "مستويات المنصة حتى تصل كل آجال دفتر خيارات NQ إلى هذا الجهاز"},
      // Selection by chain documents is not one-book mode.
      {false, {"ES"}, "platform levels: NQ's options book does not fit in this connection's live keys now",
       "مستويات المنصة: دفتر خيارات NQ لا يتسع في مفاتيح هذا الاتصال الآن"},
      {true, {}, "platform levels: NQ's options book does not fit in this connection's live keys now",
       "مستويات المنصة: دفتر خيارات NQ لا يتسع في مفاتيح هذا الاتصال الآن"},
  };
  for (const Case& c : cases) {
    select(c.one_book, c.roots);
    EXPECT_EQ(line("NQ", kNqPlatform, Lang::en), c.en);
    EXPECT_EQ(line("NQ", kNqPlatform, Lang::ar), c.ar);
  }
  // A symbol without a futures book, or any other path: plain platform levels.
  EXPECT_EQ(line("AAPL", "/api/levels?symbol=AAPL", Lang::en), "platform levels");
  EXPECT_EQ(line("NQ", "/api/edge/gamma-shift?symbol=NQ", Lang::ar), "مستويات المنصة");
}

TEST_F(LevelsProvenanceTest, DeviceLinesByHowTheBookIsPushed) {
  // Nothing held yet.
  select(true, {"ES"});
  EXPECT_EQ(line("ES", kEsLocal, Lang::en), "device · futures chain pushed");
  EXPECT_EQ(line("ES", kEsLocal, Lang::ar), "على الجهاز · سلسلة خيارات العقود الآجلة مدفوعة");

  // One key per book: arrived 61.5 s ago, read every 2 s while the live key holds the expiries.
  push_chain_book();
  EXPECT_EQ(line("ES", kEsLocal, Lang::en),
            "device · futures book pushed (one key) · 3 expiries · oldest quoted 61.5 s · read every 2 s");
  EXPECT_EQ(line("ES", kEsLocal, Lang::ar),
            "على الجهاز · دفتر خيارات العقود الآجلة مدفوع (مفتاح واحد) · 3 آجال · أقدم مُسعَّر 61.5 ث · يُقرأ كل 2 ث");
  // Live subscriptions ended: the expiries are no longer held.
  push_store_connection_ended();
  EXPECT_EQ(line("ES", kEsLocal, Lang::en), "device · futures chain pushed");

  // Chain documents: no one-book part.
  with_push_store([](PushStore& s) { s = PushStore{}; });
  push_store_hello();
  push_chain_documents();
  select(false, {"ES"});
  EXPECT_EQ(line("ES", kEsLocal, Lang::en), "device · futures chain pushed · 3 expiries · oldest quoted 61.5 s");
  EXPECT_EQ(line("ES", kEsLocal, Lang::ar),
            "على الجهاز · سلسلة خيارات العقود الآجلة مدفوعة · 3 آجال · أقدم مُسعَّر 61.5 ث");
}

}  // namespace
}  // namespace kova::tools::gamma_levels
