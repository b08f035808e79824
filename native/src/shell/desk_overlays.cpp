#include "native/src/shell/desk_overlays.h"
#include "native/src/shell/palette_results.h"

#include <algorithm>

#include "core/family/level_source.h"
#include "core/text/number_text.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/stable_strip.h"
#include "native/src/ui/key_area.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/controls/slider.h"
#include "toolkit/input/text_input.h"
#include "toolkit/theme/theme.h"

namespace kova {

namespace desk_overlays_detail {

using Msg = ShellMsg;

ShellElement full_window_press_layer(ShellElement content, ShellMsg on_press) {
  return ui::MouseArea<Msg>(ui::Element<Msg>(ui::Container<Msg>(std::move(content))
                                                 .width(ui::Length::fill())
                                                 .height(ui::Length::fill())))
      .on_press(std::move(on_press));
}

ShellElement fixed_box(float w, float h) { return ui::Space<Msg>(ui::Length::fixed(w), ui::Length::fixed(h)); }

}  // namespace desk_overlays_detail

ShellElement arrow_keys(ShellElement content) {
  return ui::KeyArea<ShellMsg>(std::move(content))
      .on_key(ui::NamedKey::ArrowUp, ShellMsg{shell_msg::ArrowKey{-1}})
      .on_key(ui::NamedKey::ArrowDown, ShellMsg{shell_msg::ArrowKey{1}});
}

ui::Text<ShellMsg> appearance_section_label(std::string_view text, bool arabic) {
  return bidi_text<ShellMsg>(text)
      .font(face(arabic ? kFaceArabic : kFaceLatin, arabic ? ui::Weight::Normal : ui::Weight::Semibold))
      .size(12)
      .color(shell_colors::kLight);
}

// ---------------------------------------------------------------- chooser

std::optional<ui::Color> link_colour(uint8_t link) {
  switch (link) {
    case 1: return ui::Color::rgb8(66, 165, 245);
    case 2: return ui::Color::rgb8(240, 98, 146);
    case 3: return ui::Color::rgb8(179, 136, 255);
    case 4: return ui::Color::rgb8(38, 198, 218);
    default: return std::nullopt;
  }
}

ui::Point chooser_card_origin(const ShellState& s, ShellWindowId window, ShellPaneId pane) {
  const bool ar = s.arabic();
  const auto it = s.windows.find(window);
  const bool list_open = s.group_list && s.group_list->first == window;
  const bool strip = it != s.windows.end() && window_shows_stable_strip(it->second);
  const float left_chrome = ar ? 0 : kRailWidth + (list_open ? kGroupListWidth : 0);
  const float top_chrome = kTopBarHeight + (strip ? kStableStripHeight + 1 : 0);
  float left = ar ? 92 : 68;
  float top = 86;
  const float max_left = it == s.windows.end() ? 628 : it->second.width - 372;
  if (it != s.windows.end()) {
    const ShellWindow& w = it->second;
    const float area_w = std::max(w.width - kRailWidth - (list_open ? kGroupListWidth : 0), 100.0f);
    const float area_h = std::max(w.height - kTopBarHeight - (strip ? kStableStripHeight + 1 : 0) - kStatusBarHeight, 100.0f);
    std::optional<ui::Rectangle> rect;
    if (w.layout->is_pane(ui::PaneId{pane})) {
      rect = ui::Rectangle{0, 0, area_w, area_h};
    } else {
      for (const PaneRegion& r : pane_regions(*w.layout, {0, 0, area_w, area_h}, 1))
        if (r.pane == pane) rect = r.rect;
    }
    if (rect) {
      left = ar ? rect->x + rect->width - 368 : left_chrome + rect->x + 8;
      top = top_chrome + rect->y + kPaneTitleHeight;
    }
  }
  left = std::max(std::min(left, max_left), 4.0f);
  return {left, top};
}

std::string_view chooser_section_title(uint8_t kind, bool ar) {
  switch (kind) {
    case 1: return ar ? "المؤشرات" : "Indices";
    case 5:
      return ar ? "العقود الآجلة والمعادن والعملات والبيتكوين · الخيارات من تغذية العقود الآجلة"
                : "Futures, metals, FX, bitcoin · options on the futures feed";
    case 2: return ar ? "الأخيرة" : "Recent";
    case 3: return ar ? "الأنشط الآن · آخر 5 دقائق على الشريط" : "Most active now · last 5 min on the tape";
    case 4: return ar ? "على الشريط" : "On the tape";
    default: return "";
  }
}

ShellElement underlying_suggestion_button(std::size_t highlighted, const ShellPane& pane,
                                          const shell_msg::ChooserLine& line, std::size_t index) {
  using Msg = ShellMsg;
  const bool current = line.symbol == pane.symbol;
  ui::Row<Msg> row;
  row.spacing(6).align(ui::Alignment::Center);
  row.push(text_label<Msg>(line.symbol).size(12).color(current ? shell_colors::kWhiteText : shell_colors::kLight));
  if (line.figure)
    row.push(text_label<Msg>(format_money_compact(double(*line.figure))).size(10).color(shell_colors::kMuted));
  const bool lit = index == highlighted;
  return ui::Button<Msg>(ui::Element<Msg>(std::move(row)))
      .on_press(Msg{shell_msg::ChooseUnderlying{line}})
      .padding(ui::Padding(3, 8))
      .style([current, lit](const ui::Theme&, ui::ButtonStatus st) {
        ui::ButtonStyle b;
        const bool hot = lit || st == ui::ButtonStatus::Hovered;
        b.background = ui::Background{hot ? shell_colors::kDimBorder : current ? shell_colors::kRule : shell_colors::kHover};
        b.text_color = shell_colors::kLight;
        b.border = ui::Border{current ? shell_colors::kBlue : shell_colors::kRule, 1, 3};
        return b;
      });
}

namespace desk_overlays_detail {

ShellElement link_swatch(uint8_t link, uint8_t current) {
  const ui::Color colour = link_colour(link).value_or(shell_colors::kMuted);
  const bool selected = link == current;
  auto swatch = ui::Container<Msg>(fixed_box(10, 10))
                    .width(ui::Length::fixed(10))
                    .height(ui::Length::fixed(10))
                    .style([colour, link, selected](const ui::Theme& t) {
                      return link_swatch_style(t, colour, link, selected);
                    });
  return ui::Button<Msg>(ui::Element<Msg>(std::move(swatch)))
      .on_press(Msg{shell_msg::SetPaneLink{link}})
      .padding(ui::Padding(3))
      .style(link_swatch_button_style);
}

}  // namespace desk_overlays_detail

std::optional<ShellElement> underlying_chooser_overlay(const ShellState& s, ShellWindowId window) {
  namespace d = desk_overlays_detail;
  using Msg = ShellMsg;
  if (!s.chooser || s.chooser->window != window) return std::nullopt;
  const auto wit = s.windows.find(window);
  if (wit == s.windows.end()) return std::nullopt;
  const auto pit = wit->second.panes.find(s.chooser->pane);
  if (pit == wit->second.panes.end()) return std::nullopt;
  const ShellChooser& c = *s.chooser;
  const ShellPane& pane = pit->second;
  const bool ar = s.arabic();

  ui::Column<Msg> card;
  card.spacing(8).width(ui::Length::fill()).align(ar ? ui::Alignment::End : ui::Alignment::Start);
  card.push(ui::TextInput<Msg>(ar ? "ابحث عن أصل (SPX، NVDA…)" : "Find an underlying (SPX, NVDA…)", c.query)
                .id("picker")
                .font(face(ar ? kFaceArabic : kFaceMono))
                .size(13)
                .padding(ui::Padding(7, 10))
                .on_change([](std::string t) { return Msg{shell_msg::ChooserQuery{std::move(t)}}; })
                // Enter takes the highlighted line as listed here.
                .on_submit(Msg{shell_msg::ChooseUnderlying{
                    c.selected < c.lines.size() ? std::optional(c.lines[c.selected]) : std::nullopt}}));
  std::vector<ShellElement> shown;
  for (std::size_t i = 0; i < c.lines.size(); ++i)
    if (c.lines[i].kind == 0) shown.push_back(underlying_suggestion_button(c.selected, pane, c.lines[i], i));
  if (!shown.empty()) {
    std::vector<ShellElement> items;
    items.push_back(bidi_text<Msg>(ar ? "اعرض" : "Show").size(11).color(shell_colors::kMuted));
    for (auto& e : shown) items.push_back(std::move(e));
    items.push_back(bidi_text<Msg>("Enter").size(10).color(shell_colors::kSoft));
    card.push(row_in_reading_order<Msg>(std::move(items), ar).spacing(6).align(ui::Alignment::Center));
  }
  if (c.selected < c.lines.size())
    if (std::optional<std::string> note = family_option_sources_text(c.lines[c.selected].symbol, ar))
      card.push(bidi_text<Msg>(*note).size(10).color(shell_colors::kAmber));
  for (uint8_t kind : kChooserSectionOrder) {
    std::vector<ShellElement> buttons;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      if (c.lines[i].kind == kind) buttons.push_back(underlying_suggestion_button(c.selected, pane, c.lines[i], i));
    if (buttons.empty()) continue;
    ui::Row<Msg> line;
    line.spacing(4);
    if (ar) std::reverse(buttons.begin(), buttons.end());
    for (auto& b : buttons) line.push(std::move(b));
    ui::WrappingRow<Msg> row(std::move(line));
    card.push(ui::Column<Msg>()
                  .spacing(4)
                  .width(ui::Length::fill())
                  .align(ar ? ui::Alignment::End : ui::Alignment::Start)
                  .push(bidi_text<Msg>(chooser_section_title(kind, ar)).size(9).color(shell_colors::kMuted))
                  .push(std::move(row)));
  }
  if (!c.tape_ready && c.query.empty())
    card.push(bidi_text<Msg>(ar ? "تظهر قائمة الأنشط عند قراءة الشريط." : "The most active list appears once the tape is read.")
                  .size(10)
                  .color(shell_colors::kMuted));
  std::vector<ShellElement> link;
  link.push_back(bidi_text<Msg>(ar ? "ربط" : "Link").size(9).color(shell_colors::kMuted));
  for (uint8_t n = 0; n <= 4; ++n) link.push_back(d::link_swatch(n, pane.link));
  link.push_back(bidi_text<Msg>(pane.link == 0 ? (ar ? "هذه اللوحة وحدها" : "this pane alone")
                                               : (ar ? "لوحات هذا اللون تتغير معاً" : "panes of this colour change together"))
                     .size(10)
                     .color(shell_colors::kMuted));
  card.push(row_in_reading_order<Msg>(std::move(link), ar).spacing(6).align(ui::Alignment::Center));
  card.push(horizontal_rule<Msg>());
  card.push(bidi_text<Msg>(ar ? "↑ ↓ اختيار · Enter للعرض · Esc للإغلاق · Ctrl K يجد الرموز أيضاً"
                              : "↑ ↓ choose · Enter shows · Esc closes · Ctrl K also finds tickers")
                .size(10)
                .color(shell_colors::kMuted));

  const ui::Point at = chooser_card_origin(s, window, c.pane);
  auto placed = ui::Container<Msg>(ui::Element<Msg>(ui::Container<Msg>(ui::Element<Msg>(std::move(card)))
                                                        .width(ui::Length::fixed(kChooserCardWidth))
                                                        .padding(ui::Padding(10))
                                                        .style(chooser_card_style)))
                    .width(ui::Length::fill())
                    .height(ui::Length::fill())
                    .align_x(ui::Horizontal::Left)
                    .align_y(ui::Vertical::Top)
                    .padding(ui::Padding(at.y, 0, 0, at.x));
  return d::full_window_press_layer(arrow_keys(ShellElement(std::move(placed))), Msg{shell_msg::CloseChooser{}});
}

// ---------------------------------------------------------------- desk menu

bool desk_name_matches_saved(std::string_view field, const std::vector<std::string>& saved) {
  const std::string_view name = trim_white_space(field);
  return std::any_of(saved.begin(), saved.end(), [&](const std::string& d) { return d == name; });
}

std::string saved_desk_label(std::string_view name) {
  std::string out = holds_rtl_letters(name) ? "\u200E" : "";
  out += "\u2068";
  out += name;
  out += "\u2069";
  return out;
}

ShellElement desk_menu_item(bool ar, char32_t icon, std::string_view label, ShellMsg message) {
  using Msg = ShellMsg;
  std::vector<ShellElement> items;
  items.push_back(ui::Text<Msg>(utf8_of(icon)).font(face(kFaceIcons)).size(14));
  items.push_back(bidi_text<Msg>(label).size(12));
  return ui::Button<Msg>(ui::Element<Msg>(
                            ui::Container<Msg>(ui::Element<Msg>(row_in_reading_order<Msg>(std::move(items), ar)
                                                                    .spacing(10)
                                                                    .align(ui::Alignment::Center)))
                                .width(ui::Length::fill())
                                .align_x(ar ? ui::Horizontal::Right : ui::Horizontal::Left)))
      .on_press(std::move(message))
      .width(ui::Length::fill())
      .padding(ui::Padding(7, 10))
      .style([](const ui::Theme&, ui::ButtonStatus st) {
        ui::ButtonStyle b;
        if (st == ui::ButtonStatus::Hovered) b.background = ui::Background{shell_colors::kHover};
        b.text_color = shell_colors::kLight;
        b.border = ui::Border{ui::kTransparent, 0, 4};
        return b;
      });
}

std::optional<ShellElement> account_desks_menu(const ShellState& s, ShellWindowId window) {
  namespace d = desk_overlays_detail;
  using Msg = ShellMsg;
  if (s.menu_window != window) return std::nullopt;
  const bool ar = s.arabic();
  ui::Column<Msg> col;
  col.width(ui::Length::fill()).align(ar ? ui::Alignment::End : ui::Alignment::Start);
  col.push(ui::Container<Msg>(bidi_text<Msg>(s.member_email).size(11).color(shell_colors::kMuted))
               .padding(ui::Padding(4, 10)));
  col.push(desk_menu_item(ar, 0xE42B, ar ? "نافذة جديدة" : "New window", Msg{shell_msg::NewWindow{}}));
  col.push(desk_menu_item(ar, 0xE1BB, ar ? "الوكلاء (MCP)" : "Agents (MCP)", Msg{shell_msg::OpenTool{"agents", window}}));
  col.push(desk_menu_item(ar, 0xE108, ar ? "روابط البيانات" : "Data links", Msg{shell_msg::OpenTool{"data-links", window}}));
  col.push(desk_menu_item(ar, 0xE158, ar ? "المظهر (السمة، حجم النص، الألوان)" : "Appearance (skin, text size, colours)",
                          Msg{shell_msg::Look{OpenAppearancePanel{window}}}));
  col.push(horizontal_rule<Msg>());
  col.push(ui::Container<Msg>(bidi_text<Msg>(ar ? "المكتب" : "Desk").size(9).color(shell_colors::kMuted))
               .padding(ui::Padding(4, 10)));
  std::vector<ShellElement> name_row;
  name_row.push_back(ui::TextInput<Msg>(ar ? "اسم المكتب" : "Desk name", s.desk_name)
                         .id("desk")
                         .size(12)
                         .padding(ui::Padding(5, 8))
                         .width(ui::Length::fill())
                         .on_change([](std::string t) { return Msg{shell_msg::DeskNameEdited{std::move(t)}}; })
                         .on_submit(Msg{shell_msg::SaveDesk{}}));
  name_row.push_back(ui::Button<Msg>(ui::Element<Msg>(bidi_text<Msg>(ar ? "حفظ" : "Save").size(12)))
                         .on_press(Msg{shell_msg::SaveDesk{}})
                         .padding(ui::Padding(5, 10))
                         .style([](const ui::Theme&, ui::ButtonStatus st) {
                           ui::ButtonStyle b;
                           if (st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed)
                             b.background = ui::Background{shell_colors::kRule};
                           b.text_color = st == ui::ButtonStatus::Disabled ? shell_colors::kMuted : shell_colors::kLight;
                           b.border = ui::Border{ui::kTransparent, 0, 4};
                           return b;
                         }));
  col.push(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(name_row), ar)
                                  .spacing(6)
                                  .width(ui::Length::fill())
                                  .align(ui::Alignment::Center))
               .width(ui::Length::fill())
               .padding(ui::Padding(0, 10)));
  if (desk_name_matches_saved(s.desk_name, s.saved_desks))
    col.push(desk_menu_item(ar, 0xE1B2, ar ? "احذف هذا المكتب" : "Delete this desk", Msg{shell_msg::DeleteDesk{}}));
  if (s.saved_desks.size() >= kListedDesksFrom)
    for (const std::string& name : s.saved_desks)
      col.push(ui::Button<Msg>(ui::Element<Msg>(ui::Container<Msg>(ui::Element<Msg>(
                                                    ui::Text<Msg>(saved_desk_label(name))
                                                        .font(face(holds_rtl_letters(name) ? kFaceArabic : kFaceLatin))
                                                        .shaping(ui::Shaping::Advanced)
                                                        .size(12)
                                                        .line_height(ui::LineHeight::relative(1.3f))))
                                                    .width(ui::Length::fill())
                                                    .align_x(ar ? ui::Horizontal::Right : ui::Horizontal::Left)))
                   .on_press(Msg{shell_msg::OpenSavedDesk{name}})
                   .width(ui::Length::fill())
                   .padding(ui::Padding(5, 10))
                   .style(ui::text_button_style));
  col.push(horizontal_rule<Msg>());
  col.push(desk_menu_item(ar, 0xE112, ar ? "خروج" : "Sign out", Msg{shell_msg::SignOut{}}));

  auto panel = ui::Container<Msg>(ui::Element<Msg>(std::move(col)))
                   .width(ui::Length::fixed(280))
                   .padding(ui::Padding(6))
                   .style(overlay_card_style);
  auto placed = ui::Container<Msg>(ui::Element<Msg>(std::move(panel)))
                    .width(ui::Length::fill())
                    .height(ui::Length::fill())
                    .align_x(ar ? ui::Horizontal::Left : ui::Horizontal::Right)
                    .align_y(ui::Vertical::Top)
                    .padding(ar ? ui::Padding(48, 0, 0, 12) : ui::Padding(48, 12, 0, 0));
  return d::full_window_press_layer(std::move(placed), Msg{shell_msg::CloseMenu{}});
}

// ---------------------------------------------------------------- appearance

Prefs installed_prefs() {
  const ui::Look& l = ui::current_theme().look;
  Prefs p;
  p.text = l.text;
  p.flash = l.flash;
  p.accent = Accent(l.accent);
  p.skin = Skin(l.skin);
  p.updown = UpDown(l.updown);
  p.density = Density(l.density);
  return p;
}


const std::vector<SkinCard>& skin_cards() {
  using C = ui::Color;
  static const std::vector<SkinCard> kCards{
      {Skin::obsidian, "Obsidian", "Glass, hairlines, ice-blue accent", "زجاج وخطوط رفيعة ولمسة زرقاء جليدية",
       C::rgb8(7, 9, 12), C::rgb8(18, 24, 32), C::rgb8(26, 33, 43), C::rgb8(230, 234, 240), C::rgb8(61, 219, 184), 12,
       "Space Grotesk", "JetBrains Mono", "Noto Kufi Arabic"},
      {Skin::aurora, "Aurora", "Soft depth, rounded cards", "عمق ناعم وبطاقات مستديرة", C::rgb8(10, 14, 26),
       C::rgb8(20, 27, 51), C::rgb8(35, 44, 77), C::rgb8(236, 239, 248), C::rgb8(94, 227, 193), 14, "Sora",
       "JetBrains Mono", "Noto Kufi Arabic"},
      {Skin::instrument, "Instrument", "Black and white, rules, huge numbers", "أبيض وأسود، خطوط فاصلة، أرقام كبيرة",
       C::rgb8(0, 0, 0), C::rgb8(20, 20, 20), C::rgb8(38, 38, 38), C::rgb8(242, 242, 242), C::rgb8(242, 242, 242), 0,
       "IBM Plex Sans", "IBM Plex Mono", "IBM Plex Sans Arabic"},
  };
  return kCards;
}

std::vector<AccentSwatch> accent_swatches(Skin skin) {
  using C = ui::Color;
  const C own = skin == Skin::aurora ? C::rgb8(157, 184, 255)
                : skin == Skin::instrument ? C::rgb8(250, 250, 250)
                                           : C::rgb8(108, 196, 255);
  return {{Accent::skin, own, "Skin's own", "لون السمة"},
          {Accent::ice, C::rgb8(108, 196, 255), "Ice blue", "أزرق جليدي"},
          {Accent::violet, C::rgb8(185, 166, 255), "Violet", "بنفسجي"},
          {Accent::mint, C::rgb8(110, 231, 200), "Mint", "نعناعي"},
          {Accent::white, C::rgb8(242, 242, 242), "White", "أبيض"}};
}

namespace desk_overlays_detail {

ui::ButtonStyle look_choice_style(const ui::Theme& t, ui::ButtonStatus st, bool selected) {
  ui::ButtonStyle b;
  if (selected)
    b.background = ui::Background{shell_colors::kHover};
  else if (st == ui::ButtonStatus::Hovered)
    b.background = ui::Background{shell_colors::kHover.with_alpha(0.6f)};
  b.text_color = shell_colors::kLight;
  b.border = ui::Border{selected ? shell_colors::kBlue : shell_colors::kDimBorder, 1, t.radius_small};
  return b;
}

ShellElement choice_button(ShellElement content, bool selected, ShellMsg message) {
  return ui::Button<Msg>(std::move(content))
      .on_press(std::move(message))
      .padding(ui::Padding(7, 12))
      .style([selected](const ui::Theme& t, ui::ButtonStatus st) { return look_choice_style(t, st, selected); });
}

ShellElement skin_card(const SkinCard& k, const Prefs& cur, bool ar) {
  const bool in_use = cur.skin == k.skin;
  auto mono = [&](std::string_view text, float size, ui::Color c, ui::Weight w = ui::Weight::Normal) {
    return ui::Text<Msg>(std::string(text)).font(face(k.mono_face, w)).size(size).color(c);
  };
  const ui::Color up = k.up;
  auto top_row = ui::Row<Msg>()
                     .width(ui::Length::fill())
                     .push(mono("SPX 7,018.25", 12, k.text))
                     .push(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()))
                     .push(mono("+0.42%", 12, up));
  ShellElement sample = ar ? ShellElement(bidi_text<Msg>("عيّنة").font(face(k.arabic_face)).size(14).color(k.text))
                           : ShellElement(ui::Text<Msg>("Sample").font(face(k.display_face, ui::Weight::Semibold)).size(14).color(k.text));
  const ui::Color card_fill = k.card, card_border = k.card_border;
  const float card_radius = k.radius;
  auto inner = ui::Container<Msg>(ui::Element<Msg>(
                                      ui::Column<Msg>()
                                          .spacing(10)
                                          .push(std::move(sample))
                                          .push(mono("$104,820", 22, k.text,
                                                     k.skin == Skin::instrument ? ui::Weight::Light : ui::Weight::Normal))))
                   .width(ui::Length::fill())
                   .padding(ui::Padding(10))
                   .style([card_fill, card_border, card_radius](const ui::Theme&) {
                     ui::ContainerStyle st;
                     st.background = ui::Background{card_fill};
                     st.border = ui::Border{card_border, 1, card_radius};
                     return st;
                   });
  const ui::Color backdrop = k.backdrop;
  auto preview = ui::Container<Msg>(ui::Element<Msg>(ui::Column<Msg>().spacing(8).width(ui::Length::fill()).push(std::move(top_row)).push(std::move(inner))))
                     .width(ui::Length::fill())
                     .height(ui::Length::fixed(150))
                     .padding(ui::Padding(14))
                     .style(fill_style(backdrop));
  auto names = ui::Column<Msg>()
                   .spacing(2)
                   .width(ui::Length::fill())
                   .align(ar ? ui::Alignment::End : ui::Alignment::Start)
                   .push(ui::Text<Msg>(std::string(k.name)).font(face(kFaceLatin, ui::Weight::Semibold)).size(14).color(shell_colors::kWhiteText))
                   .push(bidi_text<Msg>(ar ? k.arabic : k.english).size(11).color(shell_colors::kMuted));
  std::vector<ShellElement> caption_items;
  caption_items.push_back(std::move(names));
  if (in_use) caption_items.push_back(bidi_text<Msg>(ar ? "مستخدمة" : "In use").size(11).color(shell_colors::kBlue));
  auto caption = ui::Container<Msg>(ui::Element<Msg>(row_in_reading_order<Msg>(std::move(caption_items), ar).spacing(8).width(ui::Length::fill())))
                     .width(ui::Length::fill())
                     .padding(ui::Padding(12, 14))
                     .style(fill_style(shell_colors::kHover));
  return ui::Button<Msg>(ui::Element<Msg>(ui::Column<Msg>().width(ui::Length::fill()).push(std::move(preview)).push(std::move(caption))))
      .on_press(look_apply_message(cur, &Prefs::skin, k.skin))
      .width(ui::Length::fill_portion(1))
      .padding(ui::Padding(0))
      .clip(true)
      .style([in_use](const ui::Theme& t, ui::ButtonStatus st) {
        ui::ButtonStyle b;
        b.text_color = shell_colors::kLight;
        const float r = std::min(t.radius_large, 14.0f);
        b.border = in_use ? ui::Border{shell_colors::kBlue, 2, r}
                          : ui::Border{st == ui::ButtonStatus::Hovered ? shell_colors::kDimBorder : shell_colors::kRule, 1, r};
        return b;
      });
}

ShellElement accent_swatch(const AccentSwatch& a, const Prefs& cur, bool ar) {
  const ui::Color colour = a.colour;
  auto disc = ui::Container<Msg>(fixed_box(20, 20)).style([colour](const ui::Theme&) {
    ui::ContainerStyle st;
    st.background = ui::Background{colour};
    st.border = ui::Border{ui::kTransparent, 0, 10};
    return st;
  });
  const bool in_use = cur.accent == a.accent;
  auto ring = ui::Button<Msg>(ui::Element<Msg>(ui::Container<Msg>(ui::Element<Msg>(std::move(disc)))
                                                   .width(ui::Length::fixed(28))
                                                   .height(ui::Length::fixed(28))
                                                   .center()))
                  .on_press(look_apply_message(cur, &Prefs::accent, a.accent))
                  .padding(ui::Padding(0))
                  .style([in_use](const ui::Theme&, ui::ButtonStatus) {
                    ui::ButtonStyle b;
                    b.border = ui::Border{in_use ? shell_colors::kLight : ui::kTransparent, 2, 14};
                    return b;
                  });
  auto tip = ui::Container<Msg>(bidi_text<Msg>(ar ? a.arabic : a.english).size(11).color(shell_colors::kLight))
                 .padding(ui::Padding(3, 8));
  return ui::Tooltip<Msg>(ui::Element<Msg>(std::move(ring)), std::move(tip), ui::TooltipPosition::Bottom)
      .style(fill_style(shell_colors::kHover));
}

ShellElement updown_option(uint8_t which, const Prefs& cur, bool ar) {
  using C = ui::Color;
  std::vector<ShellElement> items;
  auto arrow = [](std::string_view a, C c) { return ShellElement(text_label<Msg>(a).size(12).color(c)); };
  auto word = [](std::string_view w) { return ShellElement(bidi_text<Msg>(w).size(12).color(shell_colors::kLight)); };
  if (which == 0) {
    const C up = cur.skin == Skin::aurora ? C::rgb8(94, 227, 193) : cur.skin == Skin::instrument ? C::rgb8(242, 242, 242) : C::rgb8(61, 219, 184);
    const C down = cur.skin == Skin::aurora ? C::rgb8(255, 140, 152) : cur.skin == Skin::instrument ? C::rgb8(122, 122, 122) : C::rgb8(255, 122, 133);
    items.push_back(arrow("▲", up));
    items.push_back(arrow("▼", down));
    items.push_back(word(ar ? "ألوان السمة" : "skin's own"));
  } else if (which == 1) {
    items.push_back(arrow("▲", C::rgb8(61, 219, 184)));
    items.push_back(word(ar ? "أخضر" : "green"));
    items.push_back(arrow("▼", C::rgb8(255, 122, 133)));
    items.push_back(word(ar ? "أحمر" : "red"));
  } else {
    items.push_back(arrow("▲", C::rgb8(124, 192, 255)));
    items.push_back(word(ar ? "أزرق" : "blue"));
    items.push_back(arrow("▼", C::rgb8(232, 128, 42)));
    items.push_back(word(ar ? "برتقالي · مناسب لعمى الألوان" : "orange · colour-blind safe"));
  }
  return choice_button(row_in_reading_order<Msg>(std::move(items), ar).spacing(6).align(ui::Alignment::Center),
                       cur.updown == UpDown(which), look_apply_message(cur, &Prefs::updown, UpDown(which)));
}

template <class Make>
ShellElement slider_row(std::string_view label, int lo, int hi, int step, int value, Make make, bool ar) {
  std::vector<ShellElement> items;
  items.push_back(ui::Container<Msg>(bidi_text<Msg>(label).size(12).color(shell_colors::kMuted)).width(ui::Length::fixed(110)));
  items.push_back(ui::Slider<Msg, int>(lo, hi, std::clamp(value, lo, hi), make).step(step).height(16).width(ui::Length::fill()));
  items.push_back(ui::Container<Msg>(text_label<Msg>(std::to_string(std::clamp(value, lo, hi)) + "%").size(12).color(shell_colors::kLight))
                      .width(ui::Length::fixed(48)));
  return row_in_reading_order<Msg>(std::move(items), ar).spacing(12).width(ui::Length::fill()).align(ui::Alignment::Center);
}

ShellElement section(std::string_view heading, ShellElement body, bool ar) {
  return ui::Column<Msg>()
      .spacing(10)
      .width(ui::Length::fill_portion(1))
      .align(ar ? ui::Alignment::End : ui::Alignment::Start)
      .push(appearance_section_label(heading, ar))
      .push(std::move(body));
}

}  // namespace desk_overlays_detail

std::optional<ShellElement> appearance_panel(const ShellState& s, ShellWindowId window) {
  namespace d = desk_overlays_detail;
  using Msg = ShellMsg;
  if (s.appearance_window != window) return std::nullopt;
  const bool ar = s.arabic();
  const Prefs cur = installed_prefs();

  std::vector<ShellElement> header;
  header.push_back(ui::Text<Msg>(ar ? ui::isolate_latin_runs("المظهر") : std::string("Appearance"))
                       .font(face(ar ? "Kova Display Arabic" : "Kova Display"))
                       .shaping(ui::Shaping::Advanced)
                       .size(24)
                       .color(shell_colors::kWhiteText));
  header.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  header.push_back(bidi_text<Msg>(ar ? "تُطبَّق التغييرات فوراً · تُحفظ لك على هذا الجهاز"
                                     : "Changes apply at once · kept for you on this computer")
                       .size(12)
                       .color(shell_colors::kMuted));
  header.push_back(ui::Button<Msg>(ui::Element<Msg>(bidi_text<Msg>(ar ? "تم" : "Done").size(12)))
                       .on_press(Msg{shell_msg::Look{CloseAppearancePanel{}}})
                       .padding(ui::Padding(5, 12))
                       .style([](const ui::Theme&, ui::ButtonStatus st) {
                         ui::ButtonStyle b;
                         if (st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed)
                           b.background = ui::Background{shell_colors::kRule};
                         b.text_color = shell_colors::kLight;
                         b.border = ui::Border{ui::kTransparent, 0, 4};
                         return b;
                       }));

  std::vector<ShellElement> cards;
  for (const SkinCard& k : skin_cards()) cards.push_back(d::skin_card(k, cur, ar));

  std::vector<ShellElement> swatches;
  for (const AccentSwatch& a : accent_swatches(cur.skin)) swatches.push_back(d::accent_swatch(a, cur, ar));
  auto accent_body = ui::Column<Msg>()
                         .spacing(8)
                         .align(ar ? ui::Alignment::End : ui::Alignment::Start)
                         .push(row_in_reading_order<Msg>(std::move(swatches), ar).spacing(10))
                         .push(bidi_text<Msg>(ar ? "الذهبي محجوز لـ«مباشر» في كل السمات." : "Gold is kept for LIVE in every skin.")
                                   .size(11)
                                   .color(shell_colors::kMuted));
  std::vector<ShellElement> options;
  for (uint8_t i = 0; i < 3; ++i) options.push_back(d::updown_option(i, cur, ar));
  std::vector<ShellElement> row1;
  row1.push_back(d::section(ar ? "لون التمييز" : "Accent", std::move(accent_body), ar));
  row1.push_back(d::section(ar ? "ألوان الصعود / الهبوط" : "Up / down colours",
                            row_in_reading_order<Msg>(std::move(options), ar).spacing(8), ar));

  std::vector<ShellElement> pills;
  for (const Density dn : {Density::compact, Density::comfortable}) {
    const std::string_view label = dn == Density::compact ? (ar ? "مضغوط" : "Compact") : (ar ? "مريح" : "Comfortable");
    pills.push_back(d::choice_button(bidi_text<Msg>(label).size(12), cur.density == dn, look_apply_message(cur, &Prefs::density, dn)));
  }
  auto sliders = ui::Column<Msg>()
                     .spacing(10)
                     .width(ui::Length::fill())
                     .push(d::slider_row(ar ? "النص (الشاشة كلها)" : "Text (whole screen)", 90, 125, 5, cur.text,
                                         [cur](int v) {
                                           return look_apply_message(cur, &Prefs::text, uint16_t(v));
                                         }, ar))
                     .push(d::slider_row(ar ? "الوميض عند التغيّر" : "Flash on change", 0, 100, 10, cur.flash,
                                         [cur](int v) {
                                           return look_apply_message(cur, &Prefs::flash, uint8_t(v));
                                         }, ar));
  std::vector<ShellElement> row2;
  row2.push_back(d::section(ar ? "الكثافة" : "Density", row_in_reading_order<Msg>(std::move(pills), ar).spacing(6), ar));
  row2.push_back(d::section(ar ? "حجم النص · قوة الوميض" : "Text size · flash strength", std::move(sliders), ar));

  auto body = ui::Column<Msg>()
                  .spacing(24)
                  .width(ui::Length::fill())
                  .push(row_in_reading_order<Msg>(std::move(header), ar).spacing(16).width(ui::Length::fill()).align(ui::Alignment::Center))
                  .push(row_in_reading_order<Msg>(std::move(cards), ar).spacing(16).width(ui::Length::fill()))
                  .push(ui::Column<Msg>()
                            .spacing(22)
                            .width(ui::Length::fill())
                            .push(row_in_reading_order<Msg>(std::move(row1), ar).spacing(40).width(ui::Length::fill()))
                            .push(row_in_reading_order<Msg>(std::move(row2), ar).spacing(40).width(ui::Length::fill())))
                  .push(bidi_text<Msg>(ar ? "تومض الأرقام عند كل تغيّر؛ ولا تعتمد الألوان وحدها (▲ ▼ والإشارات أيضاً)."
                                          : "Numbers flash on every change; the colours never stand alone (▲ ▼ and signs too).")
                            .size(11)
                            .color(shell_colors::kMuted));
  const float radius = std::min(ui::current_theme().radius_large, 18.0f);
  auto card = ui::Container<Msg>(ui::Element<Msg>(std::move(body)))
                  .width(ui::Length::fill())
                  .max_width(1040)
                  .padding(ui::Padding(28, 32))
                  .style([radius](const ui::Theme& t) { return appearance_card_style(t, radius); });
  // A press on the card stays with the card: it only says again that the
  // panel is open here.
  auto card_area = ui::MouseArea<Msg>(ui::Element<Msg>(std::move(card))).on_press(Msg{shell_msg::Look{OpenAppearancePanel{window}}});
  auto backdrop = ui::Container<Msg>(ui::Element<Msg>(std::move(card_area)))
                      .width(ui::Length::fill())
                      .height(ui::Length::fill())
                      .padding(ui::Padding(24))
                      .center()
                      .style(appearance_backdrop_style);
  return ShellElement(ui::MouseArea<Msg>(ui::Element<Msg>(std::move(backdrop))).on_press(Msg{shell_msg::Look{CloseAppearancePanel{}}}));
}

// ---------------------------------------------------------------- layers

WindowOverlayFlags window_overlay_flags(const ShellState& s, ShellWindowId window) {
  WindowOverlayFlags f;
  f.palette_open = s.palette_window == window;
  f.menu_open = s.menu_window == window;
  f.appearance_open = s.appearance_window == window;
  f.replay_picker_open = s.replay_picker_window == window;
  f.chooser_open = s.chooser && s.chooser->window == window;
  if (f.chooser_open) {
    const auto it = s.windows.find(window);
    f.chooser_pane_in_window = it != s.windows.end() && it->second.panes.count(s.chooser->pane) > 0;
  }
  return f;
}

std::optional<ShellElement> window_overlay(const ShellState& s, ShellWindowId window) {
  switch (choose_window_overlay(window_overlay_flags(s, window))) {
    case WindowOverlay::menu: return account_desks_menu(s, window);
    case WindowOverlay::appearance: return appearance_panel(s, window);
    case WindowOverlay::chooser: return underlying_chooser_overlay(s, window);
    case WindowOverlay::replay_picker: return s.replay_card ? s.replay_card() : std::nullopt;
    case WindowOverlay::palette: return palette_overlay(s, window);
    case WindowOverlay::none: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kova
