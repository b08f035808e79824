// The Gamma Levels and Gamma Shift panes through the real read planner, the
// data API's answers served from the fakes and the device's greeks answered
// by a board over the same chain: the plan, every model, the seeded live
// sets kept apart per pane, and the drawn panes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/time/date_text.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/planner/plan_answers_test_support.h"
#include "native/src/planner/read_planner.h"
#include "native/src/tool/registry.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"
#include "native/src/tools/gamma_shift/gamma_shift.h"
#include "native/src/ui/drawn_texts_test_support.h"
#include "testing/fakes/levels_answers.h"
#include "testing/fakes/option_chain_answers.h"

namespace kova {
namespace {

// 2025-02-20 11:00 New York (EST): inside the session of the shift answer.
const int64_t kGammaDay = days_from_civil(2025, 2, 20);
const int64_t kGammaNowMs = (kGammaDay * 86'400 + 16 * 3600) * 1000;

class GammaPanesPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.set_wall_ms(kGammaNowMs);
    set_app_clock(&clock_);
    ChartSources src;
    src.now_ms = [] { return kGammaNowMs; };
    services_.chart_sources = std::make_shared<const ChartSources>(std::move(src));
    chain_text_ = testing::option_chain_answer(testing::ChainAnswerShape{.first_expiry = kGammaDay});
    board_ = board_over(*json::parse_strict(chain_text_));
    services_.answer_local_request = [this](std::string_view path) { return answer_device(path); };
    services_.sources = standard_read_sources(services_);
    answer_platform_reads_with(services_, [this](std::string_view path) -> std::optional<std::string> {
      if (path.starts_with("/api/accumulated-data")) return chain_text_;
      if (path.starts_with("/api/levels") && !levels_ready_) return std::nullopt;
      return testing::levels_fake_answer(path);
    });
    app_.access_token = "acc.ess.tok";
    app_.member_email = "a@b.co";
    app_.notice_accepted = true;
  }
  void TearDown() override { set_app_clock(nullptr); }

  static GreeksBoard board_over(const boost::json::value& chain) {
    GreeksBoard b;
    b.symbol = "SPX";
    b.clock_ms = kGammaNowMs;
    BoardFigures f;
    f.spot = 6001;
    for (const ChainRow& r : parse_chain_answer(chain).rows) {
      GreeksRow g;
      g.expiry_day = r.expiry_day;
      g.strike = r.strike;
      g.right = r.right;
      g.iv = 0.2;
      g.gamma = 0.002;
      g.open_interest = 1000 + r.strike - 5950;
      g.volume = 50;
      f.rows.push_back(g);
    }
    b.figures = std::move(f);
    return b;
  }

  // The device's greeks: the board, or a pane's registered derivation over it.
  ModelOrError answer_device(std::string_view path) {
    if (!path.starts_with("core:greeks")) return read_error("not on this device");
    const size_t seed_at = path.find("seed=");
    if (seed_at == std::string_view::npos) {
      if (board_live_) return PaneModel::make(board_);
      GreeksBoard none;
      none.message = "no live board";
      return PaneModel::make(none);
    }
    std::string_view rest = path.substr(seed_at + 5);
    const std::string_view seed_text = rest.substr(0, rest.find('&'));
    std::string_view tool;
    if (const size_t t = path.find("&tool="); t != std::string_view::npos) tool = path.substr(t + 6);
    const std::optional<uint64_t> seed = parse_greeks_seed(seed_text);
    if (!seed) return read_error("bad seed");
    ChainStore& store = chain_store();
    std::optional<ChainDerivation> d;
    {
      std::lock_guard lock(store.mu);
      auto it = store.derivations.find(chain_derivation_key(tool, *seed));
      if (it != store.derivations.end()) d = it->second;
    }
    if (!d) return read_error(kPaneChainMissing);
    std::optional<local::LocalAnswer> got = d->derive(d->model, board_);
    if (!got) return read_error(kChainMissesPane);
    return PaneModel::erased(std::move(got->model), got->type);
  }

  PaneState& add_pane(PaneId id, std::string_view tool) {
    PaneState& p = app_.windows[1].panes[id];
    p.tool = tool_by_id(tool);
    p.symbol = "SPX";
    return p;
  }

  std::vector<std::string> plan_and_answer() { return plan_and_file_answers(app_, services_, view_, clock_); }

  template <class T>
  const T* model_of(std::string_view tool, std::string_view prefix) const {
    for (const auto& [key, entry] : app_.response_cache)
      if (key.tool_id == tool && key.path.starts_with(prefix) && entry.model && entry.model->template get<T>())
        return entry.model->template get<T>();
    return nullptr;
  }

  std::vector<std::string> drawn(std::string_view tool, PaneState& p, Lang lang = Lang::en) {
    ViewCtx ctx{tool, &app_.response_cache, &p.params, p.symbol, nullptr, lang};
    ctx.content_width = 1400;
    ctx.content_height = 1000;
    ctx.chart_sources = services_.chart_sources.get();
    ToolElement e = tool == "gamma-levels" ? tools::gamma_levels::gamma_levels_view(ctx)
                                           : tools::gamma_shift::gamma_shift_view(ctx);
    return ui::drawn_texts<PaneMsg>(std::move(e), {1400, 1000});
  }

  static bool has(const std::vector<std::string>& texts, std::string_view s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
  }

  ManualClock clock_;
  App app_;
  ReadServices services_;
  SessionView view_;
  std::string chain_text_;
  GreeksBoard board_;
  bool levels_ready_ = true;
  bool board_live_ = true;
};

TEST_F(GammaPanesPlannerTest, LevelsOwnRoadThenTheDeviceLiveSet) {
  PaneState& p = add_pane(11, "gamma-levels");
  p.params["lmode"] = "rth";
  board_live_ = false;
  plan_and_answer();
  ASSERT_TRUE(model_of<tools::gamma_levels::GexLevels>("gamma-levels", "/api/iv-tracking/indicator"));
  ASSERT_TRUE(model_of<tools::gamma_levels::StableChainAnswer>("gamma-levels", "/api/accumulated-data"));
  // No live board yet: the IV-tracking set.
  std::vector<std::string> t = drawn("gamma-levels", p);
  EXPECT_TRUE(has(t, "+1.23B") && has(t, "14.3") && has(t, "5980")) << "the IV-tracking answer's figures";
  EXPECT_TRUE(has(t, "Chain price") && has(t, "6000.00 · 09:30 · STALE")) << "the stable chain's stamp";
  board_live_ = true;
  plan_and_answer();
  ASSERT_TRUE(model_of<tools::gamma_levels::DeviceLiveLevels>("gamma-levels", "core:greeks?symbol=SPX&seed="));
  t = drawn("gamma-levels", p);
  EXPECT_FALSE(has(t, "+1.23B")) << "the device-live set replaces it";
  EXPECT_TRUE(has(t, "6001.00") && has(t, "20.0")) << "the board's price and ATM IV";
  EXPECT_TRUE(has(t, "31") && has(t, "11.8")) << "IV rank and RV still from the answer";
}

TEST_F(GammaPanesPlannerTest, LevelsRoadWaitsThenDrawsTheTable) {
  PaneState& p = add_pane(12, "gamma-levels");
  levels_ready_ = false;
  plan_and_answer();
  std::vector<std::string> t = drawn("gamma-levels", p);
  EXPECT_FALSE(has(t, "Price")) << "no tiles while waiting";
  levels_ready_ = true;
  plan_and_answer();
  t = drawn("gamma-levels", p);
  EXPECT_TRUE(has(t, "FUTURES FEED · ES options · volume 03-13 · ESH5")) << "auto reads the ES options' levels";

  p.params["lmode"] = "consolidated";
  plan_and_answer();
  t = drawn("gamma-levels", p);
  EXPECT_TRUE(has(t, "SPX price only  ES 63%  NDX (AM monthlies) 37%·stale"));
  EXPECT_TRUE(has(t, "AM monthlies not included yet (SPX): as on the platform"));
  EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const std::string& s) { return s.starts_with("merged on the "); }));
  EXPECT_TRUE(has(t, "Call wall") && has(t, "6,050.00") && has(t, "VMAX"));
  EXPECT_TRUE(has(t, "Levels are a model from open interest and volume; no option quotes are shown."));
}

TEST_F(GammaPanesPlannerTest, ShiftPaneTabsAndBothPanesKeepTheirOwnLiveSets) {
  PaneState& shift = add_pane(13, "gamma-shift");
  PaneState& levels = add_pane(14, "gamma-levels");
  levels.params["lmode"] = "rth";
  plan_and_answer();
  plan_and_answer();
  const auto* answer = model_of<GammaShiftAnswer>("gamma-shift", "/api/edge/gamma-shift?symbol=SPX&days=5");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->history.size(), 5u);
  EXPECT_EQ(answer->session, "2025-02-20");
  // One seed for both panes, two live sets, each of its own pane's type.
  EXPECT_TRUE(model_of<tools::gamma_shift::ShiftLiveLevels>("gamma-shift", "core:greeks?symbol=SPX&seed="));
  EXPECT_TRUE(model_of<tools::gamma_levels::DeviceLiveLevels>("gamma-levels", "core:greeks?symbol=SPX&seed="));
  EXPECT_FALSE(model_of<tools::gamma_levels::DeviceLiveLevels>("gamma-shift", "core:greeks?symbol=SPX&seed="));

  std::vector<std::string> t = drawn("gamma-shift", shift);
  EXPECT_TRUE(has(t, "LIVE TAIL · device"));
  EXPECT_TRUE(has(t, "Last move (ET)") && has(t, "Call wall") && has(t, "6075") && has(t, "13:00"));
  shift.params["tab"] = "moves";
  t = drawn("gamma-shift", shift);
  EXPECT_TRUE(has(t, "Time (ET)") && has(t, "11:10") && has(t, "\u221225"));
  shift.params["tab"] = "sessions";
  t = drawn("gamma-shift", shift);
  EXPECT_TRUE(has(t, "2025-02-20 · 60") && has(t, "Net GEX"));
  t = drawn("gamma-shift", shift, Lang::ar);
  EXPECT_TRUE(has(t, "الجلسة"));

  // A refused symbol keeps the toolbar above the error.
  shift.symbol = "NOPE";
  plan_and_answer();
  t = drawn("gamma-shift", shift);
  EXPECT_TRUE(has(t, "This symbol is not tracked yet."));
  EXPECT_TRUE(has(t, "Shift table"));
}

}  // namespace
}  // namespace kova
