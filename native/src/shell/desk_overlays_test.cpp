#include <gtest/gtest.h>

#include "native/src/shell/desk_overlays.h"
#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/stable_strip.h"
#include "toolkit/theme/theme.h"

namespace kova {
namespace {

using shell_testing::desk_state;
using shell_testing::first_msg;
using shell_testing::ViewDriver;

ShellState chooser_state(bool ar, ShellPaneId pane) {
  ShellState s = desk_state(ar);
  ShellChooser c;
  c.window = 1;
  c.pane = pane;
  c.lines = {{"SPX", 1, std::nullopt}, {"NDX", 1, std::nullopt}, {"ES", 5, std::nullopt},
             {"NVDA", 3, 12'500'000}, {"AAPL", 2, std::nullopt}};
  s.chooser = c;
  return s;
}

TEST(UnderlyingChooser, CardHangsUnderItsPaneAndStaysInTheWindow) {
  struct Case {
    const char* what;
    bool ar;
    ShellPaneId pane;
    float width;
    bool list_open;
    bool chain_tool;
    bool unknown_window;
    ui::Point want;
  };
  // Default desk: pane area 1308 x 790; left column 0.58 of 1307 (758.06),
  // pane 2 starts at half of 790 less the spacing.
  const Case cases[] = {
      {"top-left pane", false, 1, 1360, false, false, false, {52 + 8, 44 + 34}},
      {"group list open", false, 1, 1360, true, false, false, {52 + 260 + 8, 44 + 34}},
      {"strip shown", false, 2, 1360, false, true, false, {60, 44 + 34 + 34 + 0}},
      {"right pane clamped", false, 3, 1000, false, false, false, {1000 - 372, 44 + 34}},
      {"narrow window", false, 1, 300, false, false, false, {4, 44 + 34}},
      {"arabic right edge", true, 1, 1360, false, false, false, {0}},
      {"unknown pane en", false, 77, 1360, false, false, false, {68, 86}},
      {"unknown pane ar", true, 77, 1360, false, false, false, {92, 86}},
      {"unknown window", false, 1, 1360, false, false, true, {68, 86}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellState s = desk_state(c.ar);
    s.windows[1].width = c.width;
    if (c.list_open) s.group_list = {1, "GEX"};
    if (c.chain_tool) s.windows[1].panes[4].chain_tool = true;
    if (std::string_view(c.what) == "right pane clamped")
      ui::edit_tree(s.windows[1].layout, [](std::unique_ptr<ui::PaneNode>& t) { return ui::tree_resize(*t, ui::SplitId{1}, 0.9f); });
    const ui::Point at = chooser_card_origin(s, c.unknown_window ? 9 : 1, c.pane);
    if (std::string_view(c.what) == "strip shown") {
      const float area_h = 860 - 44 - 34 - 26;
      const auto regions = pane_regions(*s.windows[1].layout, {0, 0, 1308, area_h}, 1);
      EXPECT_FLOAT_EQ(at.y, 44 + 34 + regions[1].rect.y + 34);
      EXPECT_FLOAT_EQ(at.x, 60);
    } else if (std::string_view(c.what) == "arabic right edge") {
      const auto regions = pane_regions(*s.windows[1].layout, {0, 0, 1308, 790}, 1);
      EXPECT_FLOAT_EQ(at.x, regions[0].rect.width - 368);
      EXPECT_FLOAT_EQ(at.y, 78);
    } else {
      EXPECT_FLOAT_EQ(at.x, c.want.x);
      EXPECT_FLOAT_EQ(at.y, c.want.y);
    }
  }
  // A window not in the map clamps against 628.
  ShellState s = desk_state(false);
  s.windows[1].layout = ui::lone_pane(ui::PaneId{1});
  s.windows[1].width = 3000;
  EXPECT_FLOAT_EQ(chooser_card_origin(s, 1, 1).x, 60);
}

TEST(UnderlyingChooser, SectionsInOrderShowRowHighlightAndLink) {
  ui::theme_for_look(ui::Look{});
  ShellState s = chooser_state(false, 1);
  s.chooser->selected = 3;  // NVDA, in the most-active section
  auto overlay = underlying_chooser_overlay(s, 1);
  ASSERT_TRUE(overlay);
  ViewDriver d(std::move(*overlay), {1360, 860});
  EXPECT_FALSE(d.text("Show")) << "nothing typed matches: no Show row";
  const auto indices = d.text("Indices"), futures = d.text("Futures, metals, FX, bitcoin · options on the futures feed"),
             recent = d.text("Recent"), active = d.text("Most active now · last 5 min on the tape");
  ASSERT_TRUE(indices && futures && recent && active);
  EXPECT_LT(indices->box.y, futures->box.y);
  EXPECT_LT(futures->box.y, recent->box.y);
  EXPECT_LT(recent->box.y, active->box.y);
  EXPECT_FALSE(d.text("On the tape"));
  EXPECT_EQ(d.text("Indices")->color, shell_colors::kMuted);
  EXPECT_EQ(d.text("Indices")->size, 9);
  // The pane's own symbol is white, the others light; the figure compact.
  EXPECT_EQ(d.text("SPX")->color, shell_colors::kWhiteText);
  EXPECT_EQ(d.text("NDX")->color, shell_colors::kLight);
  EXPECT_TRUE(d.text("$12.5M")) << "compact figure";
  EXPECT_TRUE(d.text("this pane alone"));
  // The card sits at its origin.
  const auto input = d.bounds_of("picker");
  ASSERT_TRUE(input);
  EXPECT_NEAR(input->x, 60 + 10, 0.5);
  EXPECT_NEAR(input->y, 78 + 10, 0.5);

  // Pressing a line sends it as listed; Enter sends the highlighted one.
  const auto pick = first_msg<shell_msg::ChooseUnderlying>(d.click_text("NDX"));
  ASSERT_TRUE(pick && pick->line);
  EXPECT_EQ(pick->line->symbol, "NDX");
  EXPECT_EQ(pick->line->kind, 1);

  // A press outside the card closes it.
  ViewDriver again(*underlying_chooser_overlay(s, 1), {1360, 860});
  EXPECT_TRUE(first_msg<shell_msg::CloseChooser>(again.click({1300, 800})));
}

// Up and down move the highlight, also while the search field has the keys;
// other keys stay the field's.
TEST(UnderlyingChooser, ArrowKeysMoveTheHighlight) {
  ui::theme_for_look(ui::Look{});
  for (bool ar : {false, true}) {
    ShellState s = chooser_state(ar, 1);
    ViewDriver d(*underlying_chooser_overlay(s, 1), {1360, 860});
    const auto input = d.bounds_of("picker");
    ASSERT_TRUE(input);
    d.click(input->center());
    const auto key = [](ui::NamedKey k) {
      ui::event::KeyPressed p;
      p.key.named = k;
      return ui::Event(p);
    };
    const auto down = first_msg<shell_msg::ArrowKey>(d.send({key(ui::NamedKey::ArrowDown)}));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->step, 1);
    EXPECT_EQ(first_msg<shell_msg::ArrowKey>(d.send({key(ui::NamedKey::ArrowUp)}))->step, -1);
    EXPECT_FALSE(first_msg<shell_msg::ArrowKey>(d.send({key(ui::NamedKey::ArrowLeft)})));
  }
}

TEST(UnderlyingChooser, TypedMatchesLinkedPaneTapeNoteAndArabic) {
  ui::theme_for_look(ui::Look{});
  ShellState s = chooser_state(false, 1);
  s.chooser->lines.insert(s.chooser->lines.begin(), {"SP", 0, std::nullopt});
  s.chooser->query = "SP";
  s.chooser->tape_ready = false;
  s.windows[1].panes[1].link = 2;
  ViewDriver d(*underlying_chooser_overlay(s, 1), {1360, 860});
  ASSERT_TRUE(d.text("Show"));
  EXPECT_TRUE(d.text("Enter"));
  EXPECT_TRUE(d.text("panes of this colour change together"));
  EXPECT_FALSE(d.text("The most active list appears once the tape is read.")) << "only for an empty query";
  const auto sent = first_msg<shell_msg::ChooseUnderlying>(d.send({ui::event::CursorMoved{d.bounds_of("picker")->center()},
                                                                      ui::event::ButtonPressed{ui::MouseButton::Left},
                                                                      ui::event::ButtonReleased{ui::MouseButton::Left},
                                                                      ui::event::KeyPressed{ui::Key{ui::NamedKey::Enter, {}}, {}, "", false}}));
  ASSERT_TRUE(sent && sent->line);
  EXPECT_EQ(sent->line->symbol, "SP");

  s.chooser->query.clear();
  ViewDriver empty(*underlying_chooser_overlay(s, 1), {1360, 860});
  EXPECT_TRUE(empty.text("The most active list appears once the tape is read."));

  // Arabic: the card hangs from the pane's right side; titles in Arabic.
  ShellState ar = chooser_state(true, 3);
  ViewDriver a(*underlying_chooser_overlay(ar, 1), {1360, 860});
  EXPECT_TRUE(a.text("المؤشرات"));
  EXPECT_TRUE(a.text("هذه اللوحة وحدها"));
  const auto field = a.bounds_of("picker");
  ASSERT_TRUE(field);
  // Mirrored desk: the pane area is the window's left 1308 px.
  EXPECT_NEAR(field->x + field->width + 10, 1308 - 8, 1) << "8 px inside the pane's right edge";
  // A chooser whose pane closed shows nothing.
  ar.windows[1].panes.erase(3);
  EXPECT_FALSE(underlying_chooser_overlay(ar, 1));
}

TEST(UnderlyingChooser, SwatchesSendTheirNumberEvenTheCurrentOne) {
  ui::theme_for_look(ui::Look{});
  ShellState s = chooser_state(false, 1);
  s.windows[1].panes[1].link = 3;
  ViewDriver d(*underlying_chooser_overlay(s, 1), {1360, 860});
  const auto link = d.text("Link");
  ASSERT_TRUE(link);
  // Five 16 px swatch buttons follow the label, 6 apart.
  std::vector<uint8_t> got;
  float x = link->box.x + link->box.width + 6;
  for (int i = 0; i < 5; ++i, x += 16 + 6) {
    const auto m = first_msg<shell_msg::SetPaneLink>(d.click({x + 8, link->box.center().y}));
    ASSERT_TRUE(m) << i;
    got.push_back(m->link);
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(link_colour(2), ui::Color::rgb8(240, 98, 146));
  EXPECT_EQ(link_colour(0), std::nullopt);
}

TEST(DeskMenu, ItemsDesksAndDelete) {
  ui::theme_for_look(ui::Look{});
  ShellState s = desk_state(false);
  s.menu_window = 1;
  s.member_email = "member@example.com";
  s.saved_desks = {"Morning", "Flow", "Vol", "Macro", "Close"};
  s.desk_name = "  Flow ";
  {
    ViewDriver d(*account_desks_menu(s, 1), {1360, 860});
    for (const char* t : {"member@example.com", "New window", "Agents (MCP)", "Data links",
                          "Appearance (skin, text size, colours)", "Desk", "Save", "Delete this desk", "Sign out"})
      EXPECT_TRUE(d.text(t)) << t;
    EXPECT_FALSE(d.text("\u2068Morning\u2069")) << "five desks: no desk buttons";
    // English: 12 px from the right edge, 48 below the top.
    const auto email = d.text("member@example.com");
    EXPECT_GT(email->box.x, 1360 - 12 - 280);
    EXPECT_NEAR(email->box.y, 48 + 1 + 6 + 4, 3);
    const auto look = first_msg<shell_msg::Look>(d.click_text("Appearance (skin, text size, colours)"));
    ASSERT_TRUE(look);
    ASSERT_TRUE(std::holds_alternative<OpenAppearancePanel>(look->change));
    EXPECT_EQ(std::get<OpenAppearancePanel>(look->change).window, 1u);
  }
  {
    ViewDriver d(*account_desks_menu(s, 1), {1360, 860});
    const auto open = first_msg<shell_msg::OpenTool>(d.click_text("Agents (MCP)"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->tool, "agents");
    ViewDriver e(*account_desks_menu(s, 1), {1360, 860});
    EXPECT_TRUE(first_msg<shell_msg::CloseMenu>(e.click({100, 700})));
  }
  s.saved_desks.push_back("مكتبي");
  s.desk_name = "";
  ViewDriver six(*account_desks_menu(s, 1), {1360, 860});
  EXPECT_TRUE(six.text("\u2068Morning\u2069"));
  EXPECT_TRUE(six.text("\u200E\u2068مكتبي\u2069"));
  EXPECT_FALSE(six.text("Delete this desk"));
  const auto load = first_msg<shell_msg::OpenSavedDesk>(six.click_text("\u2068Vol\u2069"));
  ASSERT_TRUE(load);
  EXPECT_EQ(load->name, "Vol");

  EXPECT_TRUE(desk_name_matches_saved("", {"a", ""}));
  EXPECT_FALSE(desk_name_matches_saved("", {"a"}));

  // Arabic: the panel hangs from the left edge; labels before icons.
  ShellState ar = desk_state(true);
  ar.menu_window = 1;
  ViewDriver a(*account_desks_menu(ar, 1), {1360, 860});
  const auto item = a.text("نافذة جديدة");
  ASSERT_TRUE(item);
  EXPECT_LT(item->box.x + item->box.width, 12 + 280);
  const auto icon = a.text("\uE42B");
  ASSERT_TRUE(icon);
  EXPECT_GT(icon->box.x, item->box.x) << "the icon at the reading end";
  EXPECT_FALSE(account_desks_menu(ar, 2));
}

// The whole panel, with every control's message: apply with only its field
// changed (the card presses are listed with the field they change).
TEST(AppearancePanel, EveryControlAppliesOnlyItsField) {
  ui::Look look;
  look.skin = 1;  // aurora
  look.flash = 40;
  ui::theme_for_look(look);
  const Prefs cur = installed_prefs();
  EXPECT_EQ(cur.skin, Skin::aurora);
  ShellState s = desk_state(false);
  s.appearance_window = 1;
  struct Case {
    const char* text;
    Prefs want;
  };
  auto with = [&](auto set) {
    Prefs p = cur;
    set(p);
    return p;
  };
  const Case cases[] = {
      {"Obsidian", with([](Prefs& p) { p.skin = Skin::obsidian; })},
      {"Instrument", with([](Prefs& p) { p.skin = Skin::instrument; })},
      {"green", with([](Prefs& p) { p.updown = UpDown::greenred; })},
      {"orange · colour-blind safe", with([](Prefs& p) { p.updown = UpDown::blueorange; })},
      {"skin's own", with([](Prefs& p) { p.updown = UpDown::skin; })},
      {"Comfortable", with([](Prefs& p) { p.density = Density::comfortable; })},
      {"Compact", with([](Prefs& p) { p.density = Density::compact; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ViewDriver d(*appearance_panel(s, 1), {1360, 860});
    const auto m = first_msg<shell_msg::Look>(d.click_text(c.text));
    ASSERT_TRUE(m);
    ASSERT_TRUE(std::holds_alternative<Prefs>(m->change));
    EXPECT_EQ(std::get<Prefs>(m->change), c.want);
  }
  ViewDriver d(*appearance_panel(s, 1), {1360, 860});
  EXPECT_TRUE(d.text("In use"));
  EXPECT_EQ(d.text("In use")->color, shell_colors::kBlue);
  EXPECT_EQ(d.text("40%")->color, shell_colors::kLight);
  EXPECT_TRUE(d.text("100%")) << "text size";
  // Accent swatches: the five rings right of the heading row, 28 wide, 10 apart.
  const auto heading = d.text("Accent");
  ASSERT_TRUE(heading);
  const std::vector<Accent> want{Accent::skin, Accent::ice, Accent::violet, Accent::mint, Accent::white};
  for (size_t i = 0; i < want.size(); ++i) {
    ViewDriver one(*appearance_panel(s, 1), {1360, 860});
    const ui::Point at{heading->box.x + 14 + float(i) * 38, heading->box.y + heading->box.height + 10 + 14};
    const auto m = first_msg<shell_msg::Look>(one.click(at));
    ASSERT_TRUE(m) << i;
    Prefs p = cur;
    p.accent = want[i];
    EXPECT_EQ(std::get<Prefs>(m->change), p) << i;
  }
  // The flash slider: a press at its left end applies 0 with nothing else changed.
  const auto flash_label = d.text("Flash on change");
  ASSERT_TRUE(flash_label);
  ViewDriver slide(*appearance_panel(s, 1), {1360, 860});
  const auto m = first_msg<shell_msg::Look>(
      slide.click({flash_label->box.x + 110 + 12 + 1, flash_label->box.center().y}));
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<Prefs>(m->change), with([](Prefs& p) { p.flash = 0; }));
  // Done and the backdrop close; the card keeps a press.
  ViewDriver done(*appearance_panel(s, 1), {1360, 860});
  const auto close = first_msg<shell_msg::Look>(done.click_text("Done"));
  ASSERT_TRUE(close);
  EXPECT_TRUE(std::holds_alternative<CloseAppearancePanel>(close->change));
  ViewDriver back(*appearance_panel(s, 1), {1360, 860});
  const auto outside = first_msg<shell_msg::Look>(back.click({5, 5}));
  ASSERT_TRUE(outside);
  EXPECT_TRUE(std::holds_alternative<CloseAppearancePanel>(outside->change));
  ViewDriver card(*appearance_panel(s, 1), {1360, 860});
  const auto note = d.text("Gold is kept for LIVE in every skin.");
  ASSERT_TRUE(note);
  const auto kept = first_msg<shell_msg::Look>(card.click({note->box.x + note->box.width + 40, note->box.center().y}));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::holds_alternative<OpenAppearancePanel>(kept->change));
  ui::theme_for_look(ui::Look{});
}

TEST(AppearancePanel, ArabicRunsRightToLeftWithEnglishSkinNames) {
  ui::theme_for_look(ui::Look{});
  ShellState s = desk_state(true);
  s.appearance_window = 1;
  ViewDriver d(*appearance_panel(s, 1), {1360, 860});
  const auto obsidian = d.text("Obsidian"), instrument = d.text("Instrument");
  ASSERT_TRUE(obsidian && instrument);
  EXPECT_GT(obsidian->box.x, instrument->box.x) << "cards run right to left";
  EXPECT_TRUE(d.text("مستخدمة"));
  const auto done = d.text("تم");
  ASSERT_TRUE(done);
  EXPECT_LT(done->box.x, 300) << "the header's Done at the reading end";
  EXPECT_FALSE(appearance_panel(s, 2));
}

TEST(WindowOverlays, EachWindowShowsItsOwnAndThePaletteWins) {
  ui::theme_for_look(ui::Look{});
  ShellState s = desk_state(false);
  s.windows[2] = s.windows[1];
  s.member_email = "member@example.com";
  s.menu_window = 2;
  s.palette_window = 1;
  s.chooser = chooser_state(false, 1).chooser;
  EXPECT_EQ(choose_window_overlay(window_overlay_flags(s, 1)), WindowOverlay::palette);
  EXPECT_EQ(choose_window_overlay(window_overlay_flags(s, 2)), WindowOverlay::menu);
  ViewDriver one(app_view(s, 1), {1360, 860});
  EXPECT_FALSE(one.text("Indices")) << "the palette hides the chooser";
  ViewDriver two(app_view(s, 2), {1360, 860});
  EXPECT_TRUE(two.text("member@example.com"));
  s.palette_window.reset();
  ViewDriver chooser(app_view(s, 1), {1360, 860});
  EXPECT_TRUE(chooser.text("Indices"));
  s.windows[1].panes.erase(1);
  EXPECT_EQ(choose_window_overlay(window_overlay_flags(s, 1)), WindowOverlay::none);
}

TEST(WindowOverlays, PaneSymbolOpensTheChooser) {
  ui::theme_for_look(ui::Look{});
  ShellState s = desk_state(false);
  ViewDriver d(app_view(s, 1), {1360, 860});
  const auto open = first_msg<shell_msg::OpenChooser>(d.click_text("SPX"));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->window, 1u);
  EXPECT_EQ(open->pane, 1u);
}

}  // namespace
}  // namespace kova
