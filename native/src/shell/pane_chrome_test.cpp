// The pane title bar with its source chips, status badge and live chip, the
// desk top bar and the palette's rows, as element trees over a probe tool
// and hand-filled chrome facts.
#include <gtest/gtest.h>

#include "native/src/shell/desk_chrome.h"
#include "native/src/shell/palette_results.h"
#include "native/src/shell/pane_sources.h"
#include "native/src/shell/shell_test_support.h"
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/text/utf8.h"
#include "toolkit/panes/pane_grid.h"
#include "toolkit/widget/space.h"

namespace kova {
namespace {

// 10:00 New York on Wednesday 2026-12-16; the Saturday after.
constexpr int64_t kChromeTen = 1797433200000;
constexpr int64_t kChromeSaturday = 1797692400000;

// A tool whose reads and feeds the test sets, counting how often it is asked.
class ChromeProbe final : public Tool {
 public:
  std::string id_ = "probe";
  std::vector<ReadRequest> reads_;
  std::vector<LiveFeedRequest> feeds_;
  mutable int asks = 0;
  std::string_view id() const override { return id_; }
  std::string_view group() const override { return "Tools"; }
  std::string_view title(Lang l) const override { return l == Lang::ar ? "مسبار" : "Probe"; }
  std::string_view description(Lang) const override { return ""; }
  bool takes_symbol() const override { return true; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return reads_; }
  std::vector<ReadRequest> reads_with_answers(const ReadParams&, const Answers&) const override {
    ++asks;
    return reads_;
  }
  std::vector<LiveFeedRequest> live_feeds(const ReadParams&, const Answers&) const override { return feeds_; }
  ToolElement view(const ViewCtx&) const override { return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill()); }
};

struct ChromeDesk {
  ChromeProbe probe;
  ResponseCache cache;
  PaneParams params;  // the pane's, which the screens view
  ShellState s = shell_testing::desk_state(false);
  ChromeDesk() {
    s.cache = &cache;
    s.chrome.system_ms = s.chrome.now_ms = kChromeTen;
    s.chrome.mono_ms = 5'000'000;
    s.chrome.steady_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    ShellPane& p = pane();
    p.tool = ToolRef{&probe};
    p.symbol = "SPX";
    p.params = &params;
  }
  ShellPane& pane() { return s.windows[1].panes[1]; }
  void answered(std::string path, int64_t ms_ago) {
    ReadEntry& e = cache[ReadKey{probe.id_, std::move(path)}];
    e.received = MonoTime(std::chrono::nanoseconds(s.chrome.steady_ns - ms_ago * 1'000'000));
    e.model = PaneModel::make(boost::json::value(boost::json::object{}));
  }
  PaneBodyCtx ctx(std::optional<float> width, bool several = true) {
    PaneBodyCtx c;
    c.state = &s;
    c.window = 1;
    c.several_panes = several;
    if (width) c.widths[1] = *width;
    return c;
  }
  shell_testing::ViewDriver bar(std::optional<float> width, bool several = true) {
    // The bar over an empty body, as the grid lays a pane out.
    ui::PaneContent<ShellMsg> content(ui::Space<ShellMsg>(ui::Length::fill(), ui::Length::fill()));
    content.title_bar(pane_title_bar(ctx(width, several), 1, pane(), false));
    return shell_testing::ViewDriver(ui::PaneGrid<ShellMsg>::maximized(ui::PaneId{1}, std::move(content)),
                                     {width.value_or(1200), 34});
  }
};

TEST(PaneSources, PathClassifier) {
  using K = ChipSourceKind;
  const std::pair<const char*, std::optional<K>> cases[] = {
      {"live:ab", K::LiveTape},
      {"live:zqf/spx", K::StreamTape},
      {"core:", K::LiveTape},
      {"push:/chain", K::Platform},
      {"push:/chain?root=ES", K::DeviceLevels},
      {"local:levels/ES", K::DeviceLevels},
      {"/api/", K::Platform},
      {"/api", std::nullopt},
      {"/api/accumulated-data?source=zqf_legacy&source=stable", K::LegacyFeed},
      {"/api/accumulated-data?source=stable", K::StableChain},
      {"/api/levels?symbol=SPX&mode=crypto", K::CryptoLevels},
      {"/api/levels?symbol=SPX", K::AutoLevels},
      {"/api/levels?mode=futures", K::FuturesFeedLevels},
      {"/api/zqf2/rows", K::StoredSnapshots},
      {"/api/zqf-flow/spx", K::LegacyFeed},
      {"other:thing", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(pane_source_path(path), kind) << path;
  EXPECT_EQ(chip_age_text(119'499), "119 s");
  EXPECT_EQ(chip_age_text(119'500), "2 min");
  EXPECT_EQ(chip_age_text(7'200'000), "2 h");
}

TEST(PaneSources, EntriesFollowTheirFastestReadAndColourTheirAge) {
  ChromeDesk d;
  d.probe.feeds_ = {LiveFeedRequest{"tape:SPX", 0, "tape", "{}"}};
  d.probe.reads_ = {{"/api/flow?slow", 60}, {"core:flow?symbol=SPX", 1}, {"/api/flow?fast", 5}};
  PaneAsks asks = *ask_pane(d.s, d.pane());
  std::vector<SourceChip> e = pane_source_entries(d.s, asks);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].kind, ChipSourceKind::LiveTape);
  EXPECT_EQ(e[0].path, "core:flow?symbol=SPX");
  EXPECT_EQ(e[1].path, "/api/flow?fast");

  // A stored snapshot 11 minutes old: orange while the market trades.
  d.probe.reads_ = {{"/api/zqf2/rows", 10}};
  d.probe.feeds_.clear();
  d.s.chrome.stamp = [&](std::string_view) {
    DataEnvelope env;
    env.as_of_ms = d.s.chrome.system_ms - 11 * 60'000;
    return std::optional(env);
  };
  asks = *ask_pane(d.s, d.pane());
  e = pane_source_entries(d.s, asks);
  EXPECT_EQ(e[0].text, "ZQF 2 · 11 min");
  EXPECT_EQ(e[0].colour, ui::Color::rgb8(255, 152, 0));
  EXPECT_NE(e[0].explanation.find("\nData as of 09:49:00 NY"), std::string::npos) << e[0].explanation;
  d.s.chrome.system_ms = d.s.chrome.now_ms = kChromeSaturday;
  EXPECT_EQ(pane_source_entries(d.s, asks)[0].colour, ui::Color::rgb8(149, 152, 161));
}

TEST(PaneSources, OneChipPlusTheRestAndShortLabels) {
  ChromeDesk d;
  d.probe.reads_ = {{"/api/levels?symbol=SPX&mode=consolidated", 5}, {"/api/flow", 5}, {"/api/zqf2/x", 5}};
  d.answered("/api/levels?symbol=SPX&mode=consolidated", 3000);
  const PaneAsks asks = *ask_pane(d.s, d.pane());
  const std::vector<SourceChip> e = pane_source_entries(d.s, asks);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].text, "CONSOLIDATED · 3 s");
  EXPECT_EQ(short_chip_text(e[1], false), "CONSOL · 3 s");
  shell_testing::ViewDriver v(*pane_source_chips(d.s, asks, 1, false), {600, 30});
  EXPECT_TRUE(v.text("ZQF 2"));
  EXPECT_TRUE(v.text("+2"));
  EXPECT_FALSE(v.text("PLATFORM"));
}

TEST(PaneTitleBar, PiecesByPaneWidth) {
  ChromeDesk d;
  d.probe.id_ = "flow-matrix";
  d.probe.reads_ = {{"/api/levels?symbol=SPX", 5}, {"/api/flow", 5}};
  struct Row {
    std::optional<float> width;
    const char* chip;  // the first chip's text, or none
    bool second, chain;
  };
  const Row rows[] = {
      {339, nullptr, false, false}, {340, "AUTO LV", false, false}, {519, "AUTO LV", false, false},
      {520, "AUTO LEVELS", false, true}, {820, "AUTO LEVELS", true, true}, {std::nullopt, "AUTO LEVELS", true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width ? *r.width : -1);
    auto v = d.bar(r.width);
    if (r.chip) EXPECT_TRUE(v.text(r.chip));
    EXPECT_FALSE(v.text(r.chip && std::string_view(r.chip) == "AUTO LV" ? "AUTO LEVELS" : "AUTO LV"));
    EXPECT_EQ(v.text("PLATFORM").has_value(), r.second);
    EXPECT_EQ(v.text("CHAIN BAR").has_value(), r.chain);
    EXPECT_TRUE(v.text("SPX"));
  }
  // The title keeps at least 40 px in a medium pane.
  EXPECT_EQ(pane_title_room(519, true, true), 519 - 236 - 150);
  EXPECT_EQ(pane_title_room(400, true, true), 40);
  EXPECT_EQ(pane_title_room(600, false, true), 600 - 164);
}

TEST(PaneTitleBar, AsksTheToolOnceAndShowsTheWindowButtons) {
  ChromeDesk d;
  d.probe.reads_ = {{"core:flow?symbol=SPX", 1}};
  d.probe.feeds_ = {LiveFeedRequest{"tape:SPX", 0, "tape", R"({"min_premium":50000})"}};
  d.s.chrome.tape_newest_ms = kChromeTen - 500;
  d.s.chrome.stream.state = 2;
  d.s.chrome.stream.last_frame_mono = d.s.chrome.mono_ms - 100;
  d.s.chrome.stream.feed_flag = 1;
  d.s.chrome.stream.print_age_ms = 0;
  d.probe.asks = 0;
  auto wide = d.bar(900);
  EXPECT_EQ(d.probe.asks, 1);
  EXPECT_TRUE(wide.text(utf8_of(0xE1B2)));  // close
  auto single = d.bar(900, false);
  EXPECT_TRUE(single.text(utf8_of(0xE09C)));
  EXPECT_FALSE(single.text(utf8_of(0xE1B2)));
  EXPECT_FALSE(single.text(utf8_of(0xE117)));

  // A tape feed below the stream's wildcard floor is polled.
  d.s.chrome.stream.wildcard_min_premium = 100'000;
  const PaneAsks asks = *ask_pane(d.s, d.pane());
  auto chip = pane_live_chip(d.s, d.pane(), asks);
  ASSERT_TRUE(chip);
  EXPECT_TRUE(chip->note);
  EXPECT_EQ(chip->label, "polled · live needs ≥ $100K");
  d.s.chrome.stream.wildcard_min_premium = 50'000;
  EXPECT_FALSE(pane_live_chip(d.s, d.pane(), asks).value_or(LiveChip{}).note);
  d.s.chrome.stream.state = 0;
  EXPECT_EQ(pane_live_chip(d.s, d.pane(), asks)->label, "LIVE OFF");
}

// A right press on the underlying button asks for the symbol editor; open,
// the editor takes the button's place.
TEST(PaneTitleBar, RightPressOpensTheSymbolEditor) {
  ChromeDesk d;
  {
    shell_testing::ViewDriver v = d.bar(820);
    const std::optional<shell_testing::DrawnText> symbol = v.text("SPX");
    ASSERT_TRUE(symbol);
    const auto msgs = v.send({ui::event::CursorMoved{symbol->box.center()},
                              ui::event::ButtonPressed{ui::MouseButton::Right}});
    const auto open = shell_testing::first_msg<shell_msg::OpenSymbolEditor>(msgs);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->pane, 1u);
    EXPECT_FALSE(v.bounds_of("sym-1"));
  }
  d.s.symbol_editor = std::pair<ShellWindowId, ShellPaneId>{1, 1};
  d.pane().pending_symbol = "QQ";
  shell_testing::ViewDriver v = d.bar(820);
  EXPECT_TRUE(v.bounds_of("sym-1"));
  EXPECT_FALSE(v.text("SPX")) << "the editor replaces the button";
}

TEST(PaneTitleBar, TitlesAndLinkColours) {
  ChromeDesk d;
  d.probe.id_ = "my-tool";
  d.params["tool"] = "t-1";
  d.s.chrome.user_tool_titles = [](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    if (id == "t-1") return std::pair<std::string, std::string>{"Mine", ""};
    return std::nullopt;
  };
  d.s.lang = Lang::ar;
  EXPECT_EQ(pane_title_text(d.s, d.pane()), "Mine");  // empty Arabic title
  d.params["tool"] = "gone";
  EXPECT_EQ(pane_title_text(d.s, d.pane()), "مسبار");
  d.pane().tool.reset();
  EXPECT_EQ(pane_title_text(d.s, d.pane()), "اختر أداة");
  EXPECT_EQ(link_group_colour(7), ui::Color::rgb8(0x26, 0xC6, 0xDA));
  EXPECT_EQ(link_group_colour(2), ui::Color::rgb8(0xF0, 0x62, 0x92));
  EXPECT_FALSE(tool_axis_params("gamma-levels"));
  EXPECT_EQ(tool_axis_params("flow-heatmap")->second, "depth");
}

TEST(PaneStatusBadge, StatesAndTheDiagnosticLines) {
  ChromeDesk d;
  d.probe.reads_ = {{"/api/flow?symbol=SPX", 60}};
  const PaneAsks asks = *ask_pane(d.s, d.pane());
  EXPECT_FALSE(pane_badge_face(d.s, d.pane(), asks));  // nothing answered yet

  d.answered("/api/flow?symbol=SPX", 3000);
  std::optional<BadgeFace> b = pane_badge_face(d.s, d.pane(), asks);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->state, 1);
  EXPECT_NE(b->hint->find("every 60 s by design"), std::string::npos) << *b->hint;
  EXPECT_NE(b->hint->find("Past 62 s it shows STALE"), std::string::npos) << *b->hint;

  d.s.chrome.replay = replay::ReplayState{};
  EXPECT_FALSE(pane_badge_face(d.s, d.pane(), asks));
  d.s.chrome.replay.reset();

  std::vector<std::string> lines;
  d.s.chrome.chip_log = [&](std::string_view l) { lines.emplace_back(l); };
  clear_pane_chip_table();
  pane_status_badge(d.s, d.pane(), asks);
  EXPECT_TRUE(lines.empty());  // diagnostics off
  EXPECT_TRUE(pane_chip_table().empty());
  d.s.chrome.diagnostics = true;
  d.pane().symbol = "SP\nX";
  pane_status_badge(d.s, d.pane(), asks);
  pane_status_badge(d.s, d.pane(), asks);
  d.answered("/api/flow?symbol=SPX", 90'000);
  pane_status_badge(d.s, d.pane(), asks);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "probe SPX: - -> Scheduled (platform)");
  EXPECT_EQ(lines[1], "probe SPX: Scheduled (platform) -> Stale (platform)");
  EXPECT_EQ(pane_chip_table().size(), 1u);
  clear_pane_chip_table();
}

// The greeks a pane counts are no newer than its own greeks answers.
TEST(PaneStatusBadge, GreeksAreNoNewerThanThePanesGreeksAnswer) {
  ChromeDesk d;
  d.probe.reads_ = {{"core:greeks?symbol=SPX", 2}};
  d.s.chrome.greeks = [](std::string_view) {
    GreeksHeld g;
    g.kind = GreeksHeld::device;
    g.time = kChromeTen - 1'000;
    return g;
  };
  const auto greeks_time = [&]() -> std::optional<int64_t> {
    for (const SourceState& st : collect_pane_sources(d.s, d.pane(), *ask_pane(d.s, d.pane())).statuses)
      if (st.kind == SourceKind::greeks) return st.time;
    return std::nullopt;
  };
  EXPECT_EQ(greeks_time(), kChromeTen - 1'000) << "no answer held: the source's own time";
  d.answered("core:greeks?symbol=SPX", 30'000);
  EXPECT_EQ(greeks_time(), kChromeTen - 30'000);
}

TEST(TopBar, DeskTabs) {
  ShellState s = shell_testing::desk_state(false);
  auto names = [&] {
    std::vector<std::string> out;
    for (const DeskTab& t : desk_tabs(s)) out.push_back(t.name + (t.active ? "*" : "") + (t.pressable ? "" : "!"));
    return out;
  };
  EXPECT_EQ(names(), std::vector<std::string>{"Desk*!"});
  s.saved_desks = {"A", "B"};
  s.desk_name = "X";
  EXPECT_EQ(names(), (std::vector<std::string>{"X*!", "A", "B"}));
  s.desk_name = "B";
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B*"}));
  s.desk_name = "";
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  s.saved_desks = {"A"};
  EXPECT_EQ(names(), std::vector<std::string>{"A*"});
  s.saved_desks = {"1", "2", "3", "4", "5", "6", "7"};
  EXPECT_EQ(names().size(), 5u);
  s.saved_desks = {"مكتبي"};
  EXPECT_EQ(desk_tabs(s)[0].label, "\u200E\u2068مكتبي\u2069");
}

TEST(TopBar, AvatarInitials) {
  ChromeDesk d;
  const std::pair<const char*, const char*> users[] = {
      {"jean-luc picard", "JL"}, {"zoë", "ZO"}, {"élan vital", "ÉV"}, {"—", nullptr}};
  for (const auto& [user, want] : users) {
    d.cache.clear();
    ReadEntry& e = d.cache[ReadKey{"account", "/api/trade-portal/terminal/trade/capabilities"}];
    e.model = PaneModel::make(boost::json::value(boost::json::object{{"user", user}}));
    d.s.member_email = "x9@example.com";
    EXPECT_EQ(avatar_initials(d.s), want ? want : "X9") << user;
  }
  d.cache.clear();
  d.s.member_email = "@example.com";
  EXPECT_EQ(avatar_initials(d.s), "?");
  d.s.member_email = "a.b@example.com";
  EXPECT_EQ(avatar_initials(d.s), "AB");
}

TEST(TopBar, ClockLinesAndCompactWidth) {
  ShellState s = shell_testing::desk_state(false);
  s.chrome.system_ms = 1797382800000;  // 20:00 New York, Tuesday
  EXPECT_EQ(top_bar_clock(s).state, "STOCKS CLOSED · FUTURES OPEN");
  s.chrome.system_ms = 1797460200000;  // 17:30 New York
  EXPECT_EQ(top_bar_clock(s).state, "STOCKS CLOSED · FUTURES BREAK");
  s.chrome.system_ms = kChromeTen;
  EXPECT_EQ(top_bar_clock(s).state, "MARKET OPEN");
  EXPECT_EQ(top_bar_clock(s).time, "10:00:00 NY");
  s.chrome.replay = replay::ReplayState{};
  s.chrome.replay->position_ms = 1797521535000;
  EXPECT_EQ(top_bar_clock(s).time, "10:32:15 NY");
  EXPECT_TRUE(top_bar_clock(s).replay);

  s.chrome.unseen_alerts = 100;
  for (float width : {1279.0f, 1280.0f}) {
    s.windows[1].width = width;
    shell_testing::ViewDriver v(top_bar(s, 1), {width, 44});
    EXPECT_EQ(v.text("Jump to a tool or a ticker").has_value(), width >= 1280);
    EXPECT_EQ(v.text("Ctrl K").has_value(), width >= 1280);
    EXPECT_TRUE(v.text("99+"));
    EXPECT_TRUE(v.text("10:32:15 NY"));
  }
  s.chrome.unseen_alerts = 99;
  EXPECT_TRUE(shell_testing::ViewDriver(top_bar(s, 1), {1400, 44}).text("99"));
}

TEST(TopBar, ArabicMirrorsTheItems) {
  ShellState s = shell_testing::desk_state(true);
  s.windows[1].width = 1400;
  s.member_email = "qa@example.com";
  shell_testing::ViewDriver v(top_bar(s, 1), {1400, 44});
  const auto brand = v.text("K"), avatar = v.text("QA");
  ASSERT_TRUE(brand && avatar);
  EXPECT_LT(avatar->box.x, brand->box.x);
  EXPECT_TRUE(v.text("EN"));
}

TEST(PaletteResults, RowsForQueries) {
  ShellState s = shell_testing::desk_state(false);
  auto kinds = [&](std::string_view q) {
    std::string out;
    for (const PaletteRow& r : palette_results(s, q))
      out += r.kind == PaletteRow::Kind::ReplayRow ? 'R' : r.kind == PaletteRow::Kind::TickerRow ? 'T' : 't';
    return out;
  };
  const std::vector<PaletteRow> re = palette_results(s, "re");
  ASSERT_GE(re.size(), 2u);
  EXPECT_EQ(re[0].kind, PaletteRow::Kind::ReplayRow);
  EXPECT_EQ(re[0].label, "Replay a recorded session…");
  const auto ticker = std::find_if(re.begin(), re.end(), [](const PaletteRow& r) { return r.kind == PaletteRow::Kind::TickerRow; });
  ASSERT_NE(ticker, re.end());
  EXPECT_LE(ticker - re.begin(), 3);
  EXPECT_EQ(ticker->value, "RE");
  EXPECT_EQ(kinds("replay the morning")[0], 'R');
  EXPECT_EQ(kinds("back")[0], 'R');
  EXPECT_NE(kinds("back").find('T'), std::string::npos);
  EXPECT_EQ(kinds(""), "tttttttt");
  EXPECT_EQ(palette_results(s, "")[0].value, std::string(TOOLS[0].id()));
  EXPECT_LE(kinds("spx").find('T'), 3u);
  for (const char* q : {"BRK.B", "^VIX", "SPXW12", "ABCDEFG"}) EXPECT_EQ(kinds(q).find('T'), std::string::npos) << q;
  EXPECT_EQ(kinds("إعا")[0], 'R');
  s.chrome.replaying = true;
  EXPECT_EQ(palette_results(s, "rep")[0].label, "Replay… (steer, or back to live)");

  // The focused pane, else the first of the window's table.
  EXPECT_EQ(focused_pane(s, 1), 1u);
  s.windows[1].focused = 99;
  EXPECT_EQ(focused_pane(s, 1), 1u);
  s.windows[1].panes.clear();
  EXPECT_FALSE(focused_pane(s, 1));
  EXPECT_FALSE(focused_pane(s, 7));
}

TEST(PaletteOverlay, RowsChooseAndTheBackdropCloses) {
  ShellState s = shell_testing::desk_state(false);
  EXPECT_FALSE(palette_overlay(s, 1));
  s.palette_window = 1;
  s.palette_query = "spx";
  const std::vector<PaletteRow> rows = palette_results(s, "spx");
  shell_testing::ViewDriver v(*palette_overlay(s, 1), {1360, 860});
  EXPECT_TRUE(v.text("Enter opens · ↑ ↓ choose · Esc closes"));
  EXPECT_EQ(v.text(rows[0].label)->color, shell_colors::kWhiteText);  // highlighted
  const auto ticker = std::find_if(rows.begin(), rows.end(), [](const PaletteRow& r) { return r.kind == PaletteRow::Kind::TickerRow; });
  ASSERT_NE(ticker, rows.end());
  const auto chosen = shell_testing::first_msg<shell_msg::PaletteChoose>(v.click_text(ticker->label));
  ASSERT_TRUE(chosen && chosen->row);
  EXPECT_EQ(chosen->row->second, "SPX");
  EXPECT_TRUE(shell_testing::first_msg<shell_msg::ClosePalette>(v.click({10, 800})));

  s.palette_query = "qqqqqqqqqqq";
  shell_testing::ViewDriver empty(*palette_overlay(s, 1), {1360, 860});
  EXPECT_TRUE(empty.text("Enter opens · ↑ ↓ choose · Esc closes"));
  EXPECT_FALSE(empty.text("Ticker"));
}

TEST(StatusBar, StatesChipsAndTheDeskLabel) {
  ChromeDesk d;
  FrameRing ring(13, std::chrono::steady_clock::time_point{});
  d.s.frame_ring = &ring;
  d.s.chrome.stream.state = 2;
  d.s.chrome.stream.last_frame_mono = d.s.chrome.mono_ms - 100;
  d.s.chrome.stream.feed_flag = 1;
  d.s.chrome.stream.print_age_ms = 0;
  d.s.chrome.stream.delay_ms = 999;
  d.s.chrome.stream.delay_updated_mono = d.s.chrome.mono_ms;
  d.s.chrome.prints_per_second = 12345.4;
  d.probe.feeds_ = {LiveFeedRequest{"zqf:a", 0, "zqf", R"({"symbols":["SPX","QQQ",3]})"},
                    LiveFeedRequest{"zqf:b", 0, "zqf", R"({"symbols":["SPX","IWM"]})"}};
  EXPECT_EQ(live_follow_list(d.s), (std::vector<std::string>{"SPX", "QQQ", "IWM"}));
  {
    shell_testing::ViewDriver v(status_bar(d.s, 1), {1360, 26});
    EXPECT_TRUE(v.text("Connected"));
    EXPECT_TRUE(v.text("12,345"));
    EXPECT_TRUE(v.text("999 ms"));
    EXPECT_TRUE(v.text("SPX, QQQ, IWM · 3/12"));
    EXPECT_TRUE(v.text("13 /s"));
    EXPECT_TRUE(v.text("4 panes · unsaved desk"));
  }
  d.s.chrome.stream.delay_ms = 1000;
  d.s.chrome.stream.state = 0;
  d.s.lang = Lang::ar;
  d.s.desk_name = " مكتبي ";
  shell_testing::ViewDriver v(status_bar(d.s, 1), {1360, 26});
  EXPECT_TRUE(v.text("غير متصل"));
  EXPECT_FALSE(v.text("1.0 s"));
  EXPECT_TRUE(v.text("4 لوحات · \u2068مكتبي\u2069"));
}

}  // namespace
}  // namespace kova
