// Gamma Levels on ES with the futures source, end to end: the pane's want
// reaches the quote hub's device-levels record through the read planner, the
// push plan selects ES and asks for its documents, the device levels are
// worked out from the pushed futures chain and the pane draws their table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/levels/device_levels.h"
#include "core/time/market_calendar.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/planner/plan_answers_test_support.h"
#include "native/src/planner/read_planner.h"
#include "native/src/push/device_levels_push.h"
#include "native/src/push/push_store.h"
#include "native/src/tool/registry.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"
#include "native/src/ui/drawn_texts_test_support.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/push_plan.h"
#include "testing/fakes/device_levels_fixture.h"
#include "testing/fakes/levels_answers.h"

namespace kova {
namespace {

constexpr int64_t kEsDay = 20'469;                                   // the synthetic day, 2026-01-16
constexpr int64_t kEsStartMs = (kEsDay * 86'400 + 15 * 3600) * 1000;  // 10:00 New York
constexpr int64_t kEsReceivedMs = kEsStartMs - 60'000;               // the documents' arrival
constexpr const char* kEsPath = "local:levels/futures?symbol=ES&root=ES&dte=all";

SharedJson es_doc(const std::string& text) {
  return std::make_shared<const boost::json::value>(*json::parse_strict(text));
}

// The parameter: chain books refused, so each expiry comes as its own document.
class EsFuturesLevelsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    clock_.set_wall_ms(kEsStartMs);
    set_app_clock(&clock_);
    ChartSources cs;
    cs.now_ms = [this] { return clock_.wall_ms(); };
    services_.chart_sources = std::make_shared<const ChartSources>(std::move(cs));
    with_push_store([](PushStore& s) { s = PushStore{}; });
    push_store_hello();

    // The device levels as the terminal binds them: the push store, the
    // hub's record for wants and the selection.
    DeviceLevelsHooks h;
    h.now_ms = [this] { return clock_.wall_ms(); };
    h.monotonic_ms = [this] { return clock_.monotonic_ms(); };
    h.switch_on = [] { return true; };
    h.replay_running = [] { return false; };
    h.live_stream_recent = [] { return false; };
    DeviceLevelsSources dls = push_device_levels_sources(std::move(h));
    dls.store = hub_;
    const auto levels = std::make_shared<DeviceLevels>(std::move(dls));
    services_.device_levels = levels;

    services_.answer_device_levels = [levels](std::string_view path) -> ModelOrError {
      DeviceLevelsAnswer a = levels->answer_device_levels(path);
      if (!a) return read_error(std::move(a.error()));
      return PaneModel::of<LevelsAnswer>(std::move(*a));
    };
    services_.local_levels_revision = [levels](std::string_view path) {
      return levels->local_levels_inputs_revision(path);
    };
    services_.sources = standard_read_sources(services_);
    answer_platform_reads_with(services_, testing::levels_fake_answer);
    app_.access_token = "acc.ess.tok";
    app_.member_email = "a@b.co";
    app_.notice_accepted = true;
    PaneState& p = app_.windows[1].panes[21];
    p.tool = tool_by_id("gamma-levels");
    p.symbol = "ES";
    p.params["lmode"] = "futures";
    pane_ = &p;
  }
  void TearDown() override {
    with_push_store([](PushStore& s) { s = PushStore{}; });
    set_app_clock(nullptr);
  }

  // Three expiries from the synthetic day: one chain book (one live key), or,
  // with chain books refused, the expiries document and a chain document each.
  void push_es(bool chain_documents) {
    const std::vector<int64_t> days = {kEsDay, kEsDay + 3, kEsDay + 7};
    const testing::FuturesChainShape shape;  // quoted 14:59 UTC on the synthetic day
    if (!chain_documents) {
      PushChainBook b;
      b.v = 1;
      b.checked_ms = kEsReceivedMs;
      for (int64_t d : days) {
        b.expiries.push_back(day_text(d));
        b.by_expiry[day_text(d)] = ChainExpiryDoc{es_doc(testing::futures_chain_doc(d, shape)), kEsReceivedMs, kEsReceivedMs};
      }
      push_store_put_chain_book("/chainbook?root=ES&max_dte=45", std::move(b));
      return;
    }
    with_push_store([](PushStore& s) { s.chain_refused = true; });
    put("/expiries?root=ES", testing::futures_expiries_doc(days));
    for (int64_t d : days) put("/chain?root=ES&expiry=" + day_text(d), testing::futures_chain_doc(d, shape));
  }
  void put(const std::string& key, const std::string& text) {
    push_store_subscribe("id:" + key, key);
    push_store_apply_document(PushHeader{"id:" + key, key, ++version_, kEsReceivedMs}, es_doc(text), 1000,
                              clock_.monotonic_ms());
  }

  // The quote hub's push plan over the panes' reads: the topics asked for.
  std::vector<std::string> push_plan() {
    ReadServices collect;
    collect.device_levels = services_.device_levels;
    const std::vector<PlannedRead> reads = collect_pane_reads(app_, collect);
    PushPlanSources src;
    src.levels = hub_;
    // The levels hooks as the live boot binds them.
    src.expiry_doc_count = device_levels_doc_count(services_.device_levels);
    src.levels_path_root = device_levels_path_root;
    std::vector<std::string> topics;
    for (const WantedFeed& f : plan_push_subscriptions(reads, pane_levels_roots(reads), src, clock_.monotonic_ms()))
      topics.push_back(f.request.topic);
    return topics;
  }
  // One planner pass (answers filed), then the push plan.
  std::vector<std::string> pass() {
    plan_and_file_answers(app_, services_, view_, clock_);
    return push_plan();
  }

  std::vector<std::string> drawn(Lang lang = Lang::en) {
    ViewCtx ctx{"gamma-levels", &app_.response_cache, &pane_->params, pane_->symbol, nullptr, lang};
    ctx.content_width = 1400;
    ctx.content_height = 1000;
    ctx.wall_clock = &clock_;
    ctx.chart_sources = services_.chart_sources.get();
    ctx.device_levels = services_.device_levels.get();
    std::vector<std::string> texts = ui::drawn_texts<PaneMsg>(tools::gamma_levels::gamma_levels_view(ctx), {1400, 1000});
    // Without the isolates the Arabic lines put around their Latin runs.
    for (std::string& t : texts)
      for (std::string_view mark : {"\u2068", "\u2069"})
        for (size_t at; (at = t.find(mark)) != std::string::npos;) t.erase(at, mark.size());
    return texts;
  }
  static bool has(const std::vector<std::string>& texts, std::string_view s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
  }
  std::string age_text() const {
    return fmt::format("{:.1f}", static_cast<double>(clock_.wall_ms() / 1000 * 1000 - kEsReceivedMs) / 1000);
  }

  ManualClock clock_;
  std::shared_ptr<DeviceLevelsStore> hub_ = std::make_shared<DeviceLevelsStore>();
  App app_;
  ReadServices services_;
  SessionView view_;
  PaneState* pane_ = nullptr;
  uint64_t version_ = 0;
};

TEST_P(EsFuturesLevelsTest, TheDeviceLevelsReplaceThePlatformsOnceEveryExpiryArrives) {
  struct Case {
    bool chain_documents;
    std::string_view pushed_key;  // a document the plan asks for once ES is selected
    std::string_view en, ar;      // the provenance line before the age
    std::string_view en_tail, ar_tail;
  };
  const Case cases[] = {
      {false, "/chainbook?root=ES&max_dte=45", "device · futures book pushed (one key) · 3 expiries · oldest quoted ",
       "على الجهاز · دفتر خيارات العقود الآجلة مدفوع (مفتاح واحد) · 3 آجال · أقدم مُسعَّر ", " s · read every 2 s",
       " ث · يُقرأ كل 2 ث"},
      {true, "/chain?root=ES&expiry=2026-01-23", "device · futures chain pushed · 3 expiries · oldest quoted ",
       "على الجهاز · سلسلة خيارات العقود الآجلة مدفوعة · 3 آجال · أقدم مُسعَّر ", " s", " ث"},
  };
  const Case& c = cases[GetParam() ? 1 : 0];
  push_es(c.chain_documents);
  // The pane asks for ES's device levels; the platform's stand in meanwhile.
  plan_and_file_answers(app_, services_, view_, clock_);
  std::vector<std::string> t = drawn();
  EXPECT_TRUE(has(t, "platform levels: ES's options book does not fit in this connection's live keys now"));
  EXPECT_TRUE(has(t, "FUTURES FEED · ES options · volume 03-13")) << "the platform's answer";
  // The push plan selects ES.
  push_plan();
  t = drawn();
  EXPECT_TRUE(has(t, "platform levels until every expiry of the ES options book has arrived on this device"));
  t = drawn(Lang::ar);
  EXPECT_TRUE(has(t, "مستويات المنصة حتى تصل كل آجال دفتر خيارات ES إلى هذا الجهاز"));

  // The pane reads ES's documents, which the plan asks the gateway for; the
  // device levels path is read, then shown.
  const std::vector<std::string> topics = pass();
  EXPECT_TRUE(std::any_of(topics.begin(), topics.end(),
                          [&](const std::string& k) { return k.find(c.pushed_key) != std::string::npos; }))
      << c.pushed_key;
  pass();
  const auto cached = std::find_if(app_.response_cache.begin(), app_.response_cache.end(),
                                   [](const auto& e) { return e.first.path == kEsPath; });
  ASSERT_NE(cached, app_.response_cache.end()) << "the device levels path was read";
  ASSERT_TRUE(cached->second.model && cached->second.model->template get<LevelsAnswer>());
  t = drawn();
  EXPECT_TRUE(has(t, std::string(c.en) + age_text() + std::string(c.en_tail)));
  EXPECT_TRUE(has(t, "FUTURES FEED · ES options · 14:59Z · volume 01-15 · stale"));
  EXPECT_TRUE(has(t, "built on ESH6 6,000.00"));
  EXPECT_TRUE(has(t, "Levels are a model from open interest and volume; no option quotes are shown. Volume: the "
                     "cleared volume of the 2026-01-15 session (daily)."));
  EXPECT_FALSE(std::any_of(t.begin(), t.end(), [](const std::string& s) { return s.starts_with("platform levels"); }));
  t = drawn(Lang::ar);
  EXPECT_TRUE(has(t, std::string(c.ar) + age_text() + std::string(c.ar_tail)));
}

INSTANTIATE_TEST_SUITE_P(BookOrDocuments, EsFuturesLevelsTest, ::testing::Bool());

}  // namespace
}  // namespace kova
