// The Live chart's device levels through the real read planner: the greeks
// read answered by the device's greeks board over a fixture chain store (the
// chain of today's expiry), its levels drawn with today's "0D·" prefix.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/chain/chain_status.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/local/answer_cache.h"
#include "core/local/core_path.h"
#include "core/tapeq/reference.h"
#include "core/time/date_text.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_lines.h"
#include "native/src/planner/read_planner.h"
#include "native/src/tool/registry.h"
#include "native/src/tools/live_chart/live_chart.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

// 2026-03-02 (a Monday) 11:00 New York.
constexpr int64_t kChartPlanNowMs = 1'772'467'200'000;

// The board reads no prints: the chain's own volumes stand.
struct QuietBoardTape final : BoardTape {
  std::optional<int64_t> newest_time_ms() const override { return kChartPlanNowMs - 1'000; }
  uint64_t change_counter(std::string_view) const override { return 1; }
  Reference reference_level(std::string_view, int64_t, int64_t) const override { return {}; }
  std::vector<Print> prints_since(std::string_view, int64_t) const override { return {}; }
  std::vector<ContractVolume> contract_volumes(std::string_view) const override { return {}; }
};

TEST(LiveChartPlanner, DeviceLevelsOfTodaysExpiryFromTheGreeksBoard) {
  testing::FakeClock clock{kChartPlanNowMs * 1000};
  ChainStatusTable status;
  local::LocalAnswerCache answers;
  ChainStore store{clock, status, answers};
  ChainQuoteMailbox quotes;
  GreeksBoardContext board{store, quotes, nullptr, {}, {}, {}, {}};
  board.sources.tape = [] { return std::static_pointer_cast<const BoardTape>(std::make_shared<QuietBoardTape>()); };
  board.sources.resolve_symbol_quote = [](std::string_view) {
    return std::optional<BoardQuote>(BoardQuote{6000, kChartPlanNowMs, 0, false, "market"});
  };
  board.sources.price_source_note = [](const BoardQuote&, bool) { return std::optional<std::string>("market"); };
  // Today's chain: call interest grows above the price, put interest below.
  std::string rows;
  for (int k = 5900; k <= 6100; k += 25)
    for (const char* type : {"C", "P"}) {
      const int oi = 1000 + (type[0] == 'C' ? k - 6000 : 6000 - k) * 4;
      rows += fmt::format(R"({}{{"Strike":{},"Expiry Date":"2026-03-02","Option Type":"{}","iv":0.18,)"
                          R"("Open Interest":{},"Volume":{},"Underlying Price":6000}})",
                          rows.empty() ? "" : ",", k, type, std::max(oi, 50), 50 + k % 100);
    }
  ingest_chain_rows(store, "SPX", *json::parse_strict("{\"data\":[" + rows + "]}"));

  ManualClock app_clock;
  app_clock.set_wall_ms(kChartPlanNowMs);
  set_app_clock(&app_clock);
  ChartSources src;
  src.now_ms = [] { return kChartPlanNowMs; };
  src.live_stream_recent = [] { return true; };
  src.held_tape_day = [] {
    return std::optional<HeldTapeDay>({ny_day_from_ms(kChartPlanNowMs), kChartPlanNowMs});
  };

  // A reference level every minute since the open; the greeks read goes to the board.
  tapeq::ReferenceAnswer reference;
  for (int m = 0; m <= 89; ++m) {
    const int64_t t = kChartPlanNowMs - (90 - m) * 60'000;
    reference.series.push_back({true, 6000.0 + m % 7, t, t, 0});
  }
  std::vector<std::string> local_paths;
  ReadServices services;
  services.chart_sources = std::make_shared<const ChartSources>(src);
  services.answer_local_request = [&](std::string_view path) -> ModelOrError {
    local_paths.emplace_back(path);
    if (path.starts_with("core:greeks")) {
      local::LocalAnswer a = answer_greeks(board, answers, local::parse_core_path(path));
      if (!a.ok()) return read_error(a.error);
      return PaneModel::erased(std::move(a.model), a.type);
    }
    if (path.starts_with("core:reference")) return PaneModel::make(reference);
    return read_error("not on this device");
  };
  services.sources = standard_read_sources(services);
  for (ReadSource& road : services.sources)
    if (road.prefix.empty())
      road.start = [](const ReadStart& r, ReadEntry&) -> task::Item {
        return task::Send{msg::PaneAnswer{std::string(r.tool.id()), r.path, r.refresh_secs, read_error("offline")}};
      };

  App app;
  app.access_token = "acc.ess.tok";
  app.member_email = "a@b.co";
  app.notice_accepted = true;
  std::unique_ptr<Tool> tool = tools::live_chart::make(*tool_entry("live-chart"));
  PaneState& pane = app.windows[1].panes[1];
  pane.tool = ToolRef{tool.get()};
  pane.symbol = "SPX";
  pane.params = {{"lines", "on"}, {"lmode", "rth"}, {"tf", "1"}};
  SessionView view;
  for (int pass = 0; pass < 2; ++pass) {
    Task t = read_planner_run(app, services, view);
    for (auto& item : t.items) {
      Message m = std::holds_alternative<task::Job>(item) ? std::get<task::Job>(item).run()
                                                          : std::get<task::Send>(item).message;
      auto& a = std::get<msg::PaneAnswer>(m);
      cache_store_result(app.response_cache, ReadKey{a.tool, a.path}, std::move(a.answer), mono_at(app_now()));
    }
    app_clock.advance_ms(61'000);
  }
  // The planner hands the board the pane's greeks read, keyed by the tool.
  EXPECT_TRUE(std::any_of(local_paths.begin(), local_paths.end(), [](const std::string& p) {
    return p == charts::greeks_read_path("SPX") + "&tool=live-chart";
  })) << fmt::format("{}", fmt::join(local_paths, ", "));

  ViewCtx ctx{"live-chart", &app.response_cache, &pane.params, "SPX", nullptr, Lang::en};
  ctx.chart_sources = &src;
  const tools::live_chart::LiveChartModel m = tools::live_chart::live_chart_model(ctx);
  std::vector<std::string> labels;
  for (const charts::ChartLevelLine& l : m.program.levels) labels.push_back(l.label);
  ASSERT_FALSE(labels.empty());
  for (const std::string& l : labels) EXPECT_EQ(l.rfind("0D·", 0), 0u) << l;
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.starts_with("0D·GF"); }))
      << fmt::format("{}", fmt::join(labels, ", "));

  set_app_clock(nullptr);
}

}  // namespace
}  // namespace kova
