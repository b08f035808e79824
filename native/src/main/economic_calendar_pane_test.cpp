// The Economic Calendar pane of the default desk end to end: the real boot,
// read planner, platform client over TLS and message handler, against the
// fake data API's calendar, with a manual clock on a Thursday.
#include <gtest/gtest.h>

#include "core/news/news_dates.h"
#include "core/news/news_records.h"
#include "core/news/release_history.h"
#include "native/src/main/desk_reads_fixture.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/shell/shell_test_support.h"
#include "testing/fakes/calendar_answers.h"
#include "toolkit/widget/user_interface.h"

namespace kova {
namespace {

using testing::Reply;

constexpr std::string_view kThisWeek = "/api/news/terminal/calendar?week=2025-03-02";
constexpr std::string_view kNextWeek = "/api/news/terminal/calendar?week=2025-03-09";
constexpr std::string_view kHistory = "/api/news/terminal/calendar/history?ebaseId=1007";

class CalendarPaneTest : public DeskReadsFixture {
 protected:
  void SetUp() override {
    DeskReadsFixture::SetUp();
    now_s_ = *news::parse_date_time_secs("2025-03-06T12:00:00Z");
    clock_.set_wall_ms(now_s_ * 1000);
    fakes().data_api().route("GET", "/api/edge/climate", Reply::json(200, "{}"));
    fakes().data_api().route("GET", "/api/news/feed", Reply::json(200, R"({"items":[]})"));
    testing::route_calendar(fakes().data_api(), now_s_);
  }
  // One planner pass: the calendar paths read, in order.
  std::vector<std::string> plan_and_answer() {
    std::vector<std::string> paths;
    for (std::string& p : DeskReadsFixture::plan_and_answer())
      if (p.find("/calendar") != std::string::npos) paths.push_back(std::move(p));
    return paths;
  }
  void advance_s(int64_t s) { clock_.advance_ms(s * 1000); }
  const ReadEntry* entry(std::string_view path) { return DeskReadsFixture::entry("economic-calendar", path); }
  PaneState& pane() { return pane_of("economic-calendar"); }
  // The pane's view laid out at `width`: its root's children and its body's.
  std::pair<size_t, size_t> view_shape(float width) {
    PaneState& p = pane();
    ViewCtx ctx{"economic-calendar", &app().response_cache, &p.params, "", nullptr, Lang::en};
    ctx.wall_clock = &clock_;
    ctx.content_width = width;
    ui::Renderer r;
    ui::UserInterface<PaneMsg> ui({width, 700});
    ui.rebuild(p.tool.value()->view(ctx), r);
    const ui::LayoutBox& root = ui.layout();
    return {root.children.size(), root.children.size() == 4 ? root.children[2].children.size() : 0};
  }

  int64_t now_s_ = 0;
};

TEST_F(CalendarPaneTest, WeeksRefreshAndNavigate) {
  std::vector<std::string> read = plan_and_answer();
  EXPECT_EQ(read, std::vector<std::string>{std::string(kThisWeek)});
  const ReadEntry* e = entry(kThisWeek);
  ASSERT_TRUE(e && e->model);
  EXPECT_EQ((e->model->get<std::vector<news::CalendarEvent>>()->size()), 40u);
  EXPECT_EQ(view_shape(1200).first, 4u);

  advance_s(59);
  EXPECT_TRUE(plan_and_answer().empty());
  advance_s(2);
  EXPECT_EQ(plan_and_answer(), std::vector<std::string>{std::string(kThisWeek)}) << "the current week every 60 s";

  pane().params["week"] = "2025-03-12";
  read = plan_and_answer();
  EXPECT_EQ(read, std::vector<std::string>{std::string(kNextWeek)});
  advance_s(61);
  EXPECT_TRUE(plan_and_answer().empty()) << "another week every 900 s";
  advance_s(840);
  EXPECT_EQ(plan_and_answer(), std::vector<std::string>{std::string(kNextWeek)});
  EXPECT_EQ(view_shape(1200).first, 4u);

  pane().params["week"] = "1999-01-01";
  EXPECT_EQ(plan_and_answer(), std::vector<std::string>{"/api/news/terminal/calendar?week=2006-12-31"});
  pane().params["view"] = "today";
  EXPECT_EQ(plan_and_answer(), std::vector<std::string>{"/api/news/terminal/calendar/today?tz=UTC"});
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer acc.ess.tok");
}

TEST_F(CalendarPaneTest, HistoryOpensBesideTheTableAndCloses) {
  plan_and_answer();
  pane().params["open"] = "1007";
  std::vector<std::string> read = plan_and_answer();
  EXPECT_EQ(read, std::vector<std::string>{std::string(kHistory)}) << "the list read stays as it is";
  const ReadEntry* e = entry(kHistory);
  ASSERT_TRUE(e && e->model);
  const news::ReleaseHistory* h = e->model->get<news::ReleaseHistory>();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->title, "Initial Jobless Claims");
  EXPECT_EQ(h->points.size(), 200u);
  EXPECT_EQ(view_shape(1200), (std::pair<size_t, size_t>{4, 2}));
  EXPECT_EQ(view_shape(800), (std::pair<size_t, size_t>{4, 1}));

  advance_s(61);
  EXPECT_EQ(plan_and_answer(), std::vector<std::string>{std::string(kThisWeek)}) << "history at 900 s";

  pane().params["open"] = "";
  plan_and_answer();
  EXPECT_EQ(entry(kHistory), nullptr) << "closing drops the history's answer";
  EXPECT_EQ(view_shape(1200), (std::pair<size_t, size_t>{4, 1}));
}

TEST_F(CalendarPaneTest, FailuresStayWhereTheyBelong) {
  pane().params["open"] = "999";
  plan_and_answer();
  const ReadEntry* h = entry("/api/news/terminal/calendar/history?ebaseId=999");
  ASSERT_TRUE(h && h->error);
  EXPECT_EQ(view_shape(1200), (std::pair<size_t, size_t>{4, 2})) << "a failed history shows only in the panel";

  fakes().data_api().route("GET", "/api/news/terminal/calendar", Reply::json(500, "{}"));
  pane().params["week"] = "2025-03-09";
  plan_and_answer();
  const ReadEntry* w = entry(kNextWeek);
  ASSERT_TRUE(w && w->error);
  EXPECT_FALSE(w->model);
  EXPECT_EQ(view_shape(1200).first, 2u) << "the toolbar and the error text";
}

// The default desk with the news panes and this pane filled, at the system's
// date (the panes' views read the system clock), written for looking at it.
TEST_F(CalendarPaneTest, DefaultDeskScreenshots) {
  fakes().data_api().route(
      "GET", "/api/edge/climate",
      Reply::json(200, R"({"regime":{"label":"calm"},"vol_indices":{"VIX":{"close":14.2,"change_1d_pct":-1.5}}})"));
  fakes().data_api().route(
      "GET", "/api/news/feed",
      Reply::json(200, R"({"items":[{"headline":"Payrolls beat forecasts","ts":"2025-03-06T13:30:00Z","impact":"high",
                           "topic":"Economic Data","currencies":["USD"]}]})"));
  const int64_t now_ms = system_clock().wall_ms();
  clock_.set_wall_ms(now_ms);
  testing::route_calendar(fakes().data_api(), now_ms / 1000);
  const char* dir_env = std::getenv("KOVA_SCREENSHOTS_DIR");
  std::error_code ec;
  const std::filesystem::path dir =
      dir_env ? std::filesystem::path(dir_env)
              : std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  for (const bool ar : {false, true}) {
    app().saved.lang = ar ? Lang::ar : Lang::en;
    plan_and_answer();
    ShellViewState view;
    const ShellState state = shell_state_of(app(), view);
    ASSERT_FALSE(state.windows.empty());
    const ui::PixelBuffer px = shell_testing::draw_view(app_view(state, state.windows.begin()->first), {1360, 860});
    EXPECT_TRUE(ui::write_png(dir / (std::string("default-desk-") + (ar ? "ar" : "en") + ".png"), px));
  }
}

}  // namespace
}  // namespace kova
