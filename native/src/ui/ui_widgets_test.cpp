#include <gtest/gtest.h>

#include "native/src/ui/drawn_texts.h"
#include "native/src/ui/layout_widgets.h"
#include "native/src/ui/news_widgets.h"
#include "native/src/ui/param_widgets.h"
#include "native/src/ui/view_styles.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Probe;
using Set = std::pair<std::string, std::string>;
const SetParamFn<Set> kSet = [](std::string k, std::string v) { return Set{std::move(k), std::move(v)}; };

struct View {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<Set> ui{{600, 400}};
  Cursor cursor = Cursor::unavailable();
  std::vector<Set> out;
  EventStatus send(const Event& e) {
    if (auto* m = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(m->position);
    const Event events[] = {e};
    return ui.update(events, cursor, r, cb, out).statuses.at(0);
  }
  void click(Point p) {
    send(event::CursorMoved{p});
    send(event::ButtonPressed{MouseButton::Left});
    send(event::ButtonReleased{MouseButton::Left});
  }
};

const std::vector<ValueLabel> kOptions = {{"1d", "Day"}, {"1w", "Week"}};

TEST(ParamWidgets, ChoiceButtonsFollowTheParameterOrItsDefault) {
  View v;
  v.ui.rebuild(param_choice_buttons<Set>({}, "span", "1w", kOptions, kSet), v.r);
  const LayoutBox& row = v.ui.layout();
  ASSERT_EQ(row.children.size(), 2u);
  v.click(row.children[0].bounds.center());
  EXPECT_EQ(v.out, (std::vector<Set>{{"span", "1d"}}));
  EXPECT_EQ(param_value({{"span", "zz"}}, "span", "1w"), "zz");
  EXPECT_TRUE(pill_style(true, 999).background);
  EXPECT_EQ(pill_style(false, 0).border.width, 1);
}

TEST(ParamWidgets, TextInputStoresTheKeyFromTheFirstLetter) {
  View v;
  v.ui.rebuild(param_text_input<Set>({}, "filter", "Filter", 120, kSet), v.r);
  v.click({20, 8});
  v.send(event::KeyPressed{Key{NamedKey::None, "s", "s"}, {}, "s"});
  EXPECT_EQ(v.out, (std::vector<Set>{{"filter", "s"}}));
  FindBounds find("field.filter");
  v.ui.operate(v.r, find);
  EXPECT_TRUE(find.found());
}

TEST(ParamWidgets, ToolbarFoldsBelow420AndUnfoldingTogglesBar) {
  EXPECT_TRUE(toolbar_folds({419.5f, false}, 1));
  EXPECT_FALSE(toolbar_folds({420, false}, 1));
  EXPECT_FALSE(toolbar_folds({100, false}, 0));
  View v;
  auto items = [] {
    std::vector<Element<Set>> i;
    i.push_back(Probe<Set>(Length::fixed(50), Length::fixed(10)));
    return i;
  };
  v.ui.rebuild(pane_toolbar<Set>(items(), {300, false}, kSet), v.r);
  v.click(v.ui.layout().bounds.center());
  EXPECT_EQ(v.out.back(), (Set{"_bar", "1"}));
  v.ui.drop_view();
  v.ui.rebuild(pane_toolbar<Set>(items(), {300, true}, kSet), v.r);
  EXPECT_EQ(v.ui.layout().children.size(), 2u);  // toggle above the items
  v.click(v.ui.layout().children[0].bounds.center());
  EXPECT_EQ(v.out.back(), (Set{"_bar", ""})) << "folding clears the key to the empty text";
}

TEST(LayoutWidgets, ClipCutsPressesOutsideItsVisiblePart) {
  View v;
  testing::ProbeLog log;
  v.ui.rebuild(Row<Set>().push(Clip<Set>(Probe<Set>(Length::fixed(300), Length::fixed(40)).publish({"hit", ""}).log(&log)))
                   .width(Length::fixed(200)),
               v.r);
  // The row gives the clip 200: a press at 250 never reaches the child.
  v.send(event::CursorMoved{{250, 10}});
  const int events_before = log.events;
  v.send(event::ButtonPressed{MouseButton::Left});
  EXPECT_EQ(log.events, events_before);
  EXPECT_TRUE(v.out.empty());
  v.send(event::CursorMoved{{150, 10}});
  v.send(event::ButtonPressed{MouseButton::Left});
  EXPECT_EQ(v.out.size(), 1u);
}

TEST(LayoutWidgets, SplitByWidthAndResponsiveSwitch) {
  auto side = split_by_width_boxes(Limits{{0, 0}, {1000, 400}}, 860, 0.6f, 12);
  EXPECT_EQ(side.first.width, 592);
  EXPECT_EQ(side.second, (Rectangle{604, 0, 396, 400}));
  auto stacked = split_by_width_boxes(Limits{{0, 0}, {700, 500}}, 860, 0.6f, 12);
  EXPECT_EQ(stacked.first.height, 244);
  EXPECT_EQ(stacked.second, (Rectangle{0, 256, 700, 244}));
  EXPECT_EQ(split_by_width_boxes(Limits{}, 860, 0.6f, 12).size.height, 480);

  Renderer r;
  auto sw = [] {
    return ResponsiveSwitch<Set>(Probe<Set>(Length::fixed(10), Length::fixed(10)),
                                 Probe<Set>(Length::fixed(20), Length::fixed(20)), 900);
  };
  ResponsiveSwitch<Set> a = sw();
  StateTree t = StateTree::build(Element<Set>(sw()));
  a.layout(t, r, Limits{{0, 0}, {900, 100}});
  EXPECT_EQ(t.state_as<SwitchIndex>().shown, 0u);
  a.layout(t, r, Limits{{0, 0}, {899.5f, 100}});
  EXPECT_EQ(t.state_as<SwitchIndex>().shown, 1u);
}

std::vector<Rectangle> rects_of(const Frame& f) {
  std::vector<Rectangle> out;
  for (const auto& p : f.primitives()) out.push_back(std::get<primitive::Fill>(p).path.bounds());
  return out;
}

TEST(LayoutWidgets, MeterBarAndSparkline) {
  Renderer r;
  Frame m(r, {100, 14});
  draw_meter_bar(m, std::pair{0.5f, 1.0f});
  EXPECT_EQ(rects_of(m).size(), 2u) << "a marker at 1 is not drawn";
  Frame m0(r, {100, 14});
  draw_meter_bar(m0, std::pair{0.5f, 0.0f});
  EXPECT_EQ(rects_of(m0).back().x, 0);

  Frame full(r, {60, 14});
  draw_activity_bars(full, std::vector<float>(60, 1));
  EXPECT_EQ(rects_of(full).front().x, 0);
  Frame half(r, {60, 14});
  draw_activity_bars(half, std::vector<float>(30, 0));
  EXPECT_EQ(rects_of(half).front().x, 30);
  EXPECT_EQ(rects_of(half).front().height, 1) << "all zero: one pixel bars";
  Frame one(r, {60, 14});
  draw_activity_bars(one, {5});
  EXPECT_TRUE(one.primitives().empty());
  Frame peak(r, {60, 14});
  draw_activity_bars(peak, {1, 100});
  EXPECT_EQ(rects_of(peak).back().height, 14);
  EXPECT_EQ(rects_of(peak).front().height, 1);
}

TEST(ViewStyles, HandlersCutByCharacters) {
  auto px = ticket_px_handler<Set>(kSet);
  EXPECT_EQ(px("123.4567890123"), (Set{"px", "123.456789"}));
  EXPECT_EQ(px(""), (Set{"px", ""}));
  std::string arabic;
  for (int i = 0; i < 1200; ++i) arabic += "\u0639";
  EXPECT_EQ(persona_draft_handler<Set>(kSet)(arabic).second.size(), 2000u);  // 1000 letters of two bytes
  EXPECT_EQ(first_chars("a\U0001F600b", 2), "a\U0001F600");
  const std::string exact(1000, 'x');
  EXPECT_EQ(persona_draft_handler<Set>(kSet)(exact).second, exact);
  EXPECT_EQ(drift_session_handler<Set>(kSet)(ValueLabel{"rth", "Regular"}), (Set{"session", "rth"}));
  Look held{100, 60, 0, 1, 0, 1};
  auto size = text_size_handler<Look>(held, [](Look l) { return l; })(125);
  EXPECT_EQ(size, (Look{125, 60, 0, 1, 0, 1}));
}

TEST(ViewStyles, CardsButtonsAndPick) {
  const Theme& t = current_theme();
  auto elevated = StatementCardStyle{1, 0.5f, 0.5f, true, 2}(t);
  EXPECT_EQ(std::get<Color>(*elevated.background), Color::rgb8(30, 34, 45));
  EXPECT_EQ(elevated.border.color, (Color{1, 0.5f, 0.5f, 0.6f}));
  auto calm = StatementCardStyle{1, 0.5f, 0.5f, true, 0}(t);
  EXPECT_EQ(calm.border.color, Color::rgb8(42, 46, 57));
  EXPECT_EQ(std::get<Color>(*StatementCardStyle{1, 0, 0, false, 2}(t).background), Color::rgb8(22, 26, 37));
  EXPECT_FALSE(favourite_star_style(t, ButtonStatus::Pressed).background);
  EXPECT_FALSE(ghost_button_style(t, ButtonStatus::Disabled).background);
  EXPECT_EQ(ghost_button_style(t, ButtonStatus::Disabled).text_color, Color::rgb8(149, 152, 161));
  EXPECT_EQ(AccentRingStyle{false}(t, ButtonStatus::Active).border.width, 2);
  EXPECT_EQ(news_impact_color("low"), Color::rgb8(42, 46, 57));

  SurfacePick pick{"SPX", {100, 105, 110}, {20000}, "C"};
  EXPECT_EQ(pick(0, 102.5)->params, (contract_link_ref("SPX", 100, "2024-10-04", "C").params));
  EXPECT_EQ(pick(0, 104)->params, (contract_link_ref("SPX", 105, "2024-10-04", "C").params));
  EXPECT_FALSE(pick(1, 100));
}

TEST(NewsWidgets, TitledCardAndCellsRow) {
  const Theme& t = current_theme();
  const ContainerStyle card = panel_card_style(t);
  EXPECT_EQ(std::get<Color>(*card.background), Color::rgb8(22, 26, 37));
  EXPECT_EQ(card.border.color, Color::rgb8(42, 46, 57));
  EXPECT_EQ(card.border.width, 1);
  EXPECT_EQ(card.border.radius, Radius(t.radius_small));
  EXPECT_EQ(card.text_color, Color::rgb8(209, 212, 220));

  const Color red = Color::rgb8(255, 138, 133);
  DrawnView<Set> v(titled_card<Set>("CPI {0}", CardNote{"High", red},
                                    cells_row<Set>({{"a", news_colors::kMuted, 40}, {"b", news_colors::kText, 0},
                                                    {"c", news_colors::kText, 0}},
                                                   12)),
                   {400, 200});
  const auto title = v.text("CPI {0}"), note = v.text("High"), a = v.text("a"), b = v.text("b"), c = v.text("c");
  ASSERT_TRUE(title && note && a && b && c);
  EXPECT_EQ(title->size, 13);
  EXPECT_EQ(title->color, news_colors::kText);
  EXPECT_EQ(note->size, 11);
  EXPECT_EQ(note->color, red);
  EXPECT_FLOAT_EQ(title->box.x, 8) << "padded 8";
  EXPECT_NEAR(note->box.x, title->box.x + title->box.width + 10, 0.5f);
  EXPECT_GE(a->box.y, title->box.y + title->box.height + 6 - 0.5f);
  EXPECT_EQ(a->size, 12);
  EXPECT_EQ(a->color, news_colors::kMuted);
  // Fixed 40, then the two filling cells share the rest equally, 8 apart.
  EXPECT_NEAR(b->box.x, a->box.x + 48, 0.5f);
  EXPECT_NEAR(c->box.x - b->box.x, (400 - 16 - 40 - 16) / 2.0f + 8, 0.5f);

  DrawnView<Set> bare(titled_card<Set>("Title", std::nullopt, Element<Set>(Space<Set>(Length::fixed(1), Length::fixed(1)))),
                      {400, 200});
  EXPECT_EQ(bare.texts().size(), 1u);
}

}  // namespace
}  // namespace kova::ui
