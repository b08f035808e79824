#include "native/src/shell/stable_strip.h"

#include "core/text/number_text.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/chrome_parts.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "toolkit/controls/pick_list.h"
#include "toolkit/input/text_input.h"

namespace kova {

const std::vector<StripChoice>& stable_expiry_chips() {
  static const std::vector<StripChoice> kChips{
      {"nearest", "Nearest", "الأقرب"}, {"0dte", "0DTE", "0DTE"},     {"1dte", "1DTE", "1DTE"},
      {"0dte,1dte", "0+1", "0+1"},      {"weekly", "Weekly", "أسبوعي"}, {"monthly", "Monthly", "شهري"},
      {"all", "All", "الكل"}};
  return kChips;
}

const std::vector<StripChoice>& stable_strike_chips() {
  static const std::vector<StripChoice> kChips{
      {"10", "±10", "±10"}, {"20", "±20", "±20"}, {"40", "±40", "±40"}, {"all", "All", "الكل"}};
  return kChips;
}

const std::vector<RefreshChoice>& stable_refresh_choices() {
  static const std::vector<RefreshChoice> kChoices{
      {0, "On Fetch", "عند الجلب"}, {300, "5 min", "5 د"}, {900, "15 min", "15 د"}};
  return kChoices;
}

bool window_shows_stable_strip(const ShellWindow& w) {
  for (const auto& [id, pane] : w.panes)
    if (pane.tool && pane.chain_tool) return true;
  return false;
}

std::string stable_fetch_clock(int64_t fetched_at_ms) {
  // Floor division: a time before 1970 still falls in its own second.
  int64_t secs = fetched_at_ms / 1000;
  if (fetched_at_ms % 1000 < 0) --secs;
  int64_t day = (secs + ny_utc_offset(secs)) % 86400;
  if (day < 0) day += 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(day / 3600), int(day / 60 % 60), int(day % 60));
  return buf;
}

StableStatusTexts stable_status_texts(const StableStripState& s, bool ar) {
  StableStatusTexts out;
  const std::string note =
      ar ? "قائمة العقود + الفائدة المفتوحة (صباح اليوم). الأسعار واليونانيات المباشرة تُحسب على جهازك، لا بهذا الجلب."
         : "Contract list + open interest (this morning). Live prices and greeks are computed on this device, not by this fetch.";
  if (s.error) {
    out.kind = StableStatusTexts::Kind::error;
    out.text = *s.error;
    out.tooltip = note;
    return out;
  }
  if (!s.last) {
    out.kind = StableStatusTexts::Kind::not_fetched;
    out.text = ar ? "لم تُجلب بعد" : "not fetched yet";
    out.tooltip = note;
    return out;
  }
  const StableFetchResult& r = *s.last;
  out.kind = StableStatusTexts::Kind::fetched;
  out.text = ar ? "جُلبت" : "fetched";
  out.filling = r.filling;
  out.time_count = stable_fetch_clock(r.fetched_at_ms) + " NY · " + group_thousands(std::to_string(r.contracts));
  out.count_word = ar ? "عقداً" : "contracts";
  if (r.filling) out.count_word += ar ? " · ما زال يكتمل" : " · still filling";
  std::string summary;
  for (const auto& [name, count] : r.per_underlying) {
    if (!summary.empty()) summary += " · ";
    summary += name + " " + group_thousands(std::to_string(count));
  }
  summary += " · " + group_thousands(std::to_string(r.with_open_interest));
  summary += ar ? " بفائدة مفتوحة" : " with open interest";
  out.tooltip = summary + "\n" + note;
  return out;
}

namespace stable_strip_detail {

ShellElement strip_tip(ShellElement content, std::string_view text) {
  using Msg = ShellMsg;
  auto hint = ui::Container<Msg>(bidi_text<Msg>(text).size(11).color(shell_colors::kLight))
                  .padding(ui::Padding(4, 8))
                  .max_width(420);
  return ui::Tooltip<Msg>(std::move(content), std::move(hint), ui::TooltipPosition::Bottom)
      .gap(0)
      .padding(5)
      .snap_within_viewport(true)
      .style([](const ui::Theme&) {
        ui::ContainerStyle st;
        st.background = ui::Background{shell_colors::kHover};
        st.border = ui::Border{shell_colors::kDimBorder, 1, 4};
        return st;
      });
}

ShellMsg strip_msg(std::string_view verb, std::string argument) {
  return ShellMsg{shell_msg::StableStrip{std::string(verb), std::move(argument)}};
}

ShellElement chip_row(const std::vector<StripChoice>& chips, std::string_view chosen,
                      std::string_view verb, bool ar) {
  std::vector<ShellElement> items;
  for (const StripChoice& c : chips)
    items.push_back(selectable_chip<ShellMsg>(c.value == chosen, ar ? c.arabic : c.english,
                                              strip_msg(verb, std::string(c.value))));
  return row_in_reading_order<ShellMsg>(std::move(items), ar).spacing(3).align(ui::Alignment::Center);
}

ShellElement status_place(const StableStripState& s, bool ar) {
  using Msg = ShellMsg;
  const StableStatusTexts t = stable_status_texts(s, ar);
  ShellElement content = ui::Space<Msg>(ui::Length::shrink(), ui::Length::shrink());
  switch (t.kind) {
    case StableStatusTexts::Kind::error:
      content = bidi_text<Msg>(t.text).size(11).color(shell_colors::kRed).wrapping(ui::Wrapping::None);
      break;
    case StableStatusTexts::Kind::not_fetched:
      content = bidi_text<Msg>(t.text).size(11).color(shell_colors::kMuted).wrapping(ui::Wrapping::None);
      break;
    case StableStatusTexts::Kind::fetched: {
      const ui::Color c = t.filling ? ui::Color::rgb8(255, 152, 0) : shell_colors::kLight;
      std::vector<ShellElement> items;
      items.push_back(bidi_text<Msg>(t.text).size(11).color(shell_colors::kMuted).wrapping(ui::Wrapping::None));
      items.push_back(bidi_text<Msg>(t.time_count).size(11).color(c).wrapping(ui::Wrapping::None));
      items.push_back(bidi_text<Msg>(t.count_word).size(11).color(c).wrapping(ui::Wrapping::None));
      content = row_in_reading_order<Msg>(std::move(items), ar).spacing(6).align(ui::Alignment::Center);
      break;
    }
  }
  return strip_tip(std::move(content), t.tooltip);
}

}  // namespace stable_strip_detail

std::optional<ShellElement> stable_chain_strip(const ShellState& state, const ShellWindow& w) {
  namespace d = stable_strip_detail;
  using Msg = ShellMsg;
  if (!window_shows_stable_strip(w)) return std::nullopt;
  const bool ar = state.arabic();
  const StableStripState& s = state.stable;
  std::vector<ShellElement> items;
  // 1. Title with its hint.
  items.push_back(d::strip_tip(
      bidi_text<Msg>(ar ? "سلسلة STABLE" : "STABLE CHAIN").size(10).color(shell_colors::kSoft).wrapping(ui::Wrapping::None),
      ar ? "جلب سلسلة Stable (قاعدة Stable في الموقع): العقود والفائدة المفتوحة وأسعار اللقطة، كما جُلبت في الوقت "
           "الظاهر. ليست ZQF 2 (صفوف ZQF 2 في المنصة) ولا بث ZQF المباشر (انظر ZQF المباشر يتتبع في شريط الحالة)."
         : "The Stable chain fetch (the website's Stable DB): contracts, open interest and the snapshot's quotes, "
           "fetched at the time shown. Not ZQF 2 (the platform's ZQF 2 rows) and not the live ZQF stream (see Live "
           "ZQF follows in the status bar)."));
  // 2. Underlyings.
  items.push_back(ui::TextInput<Msg>("SPX, QQQ", s.underlyings)
                      .id("stable.underlyings")
                      .font(face(kFaceMono))
                      .size(12)
                      .line_height(ui::LineHeight::relative(1.3f))
                      .width(ui::Length::fixed(140))
                      .padding(ui::Padding(3, 8))
                      .on_change([](std::string t) { return d::strip_msg("underlyings", std::move(t)); })
                      .on_submit(d::strip_msg("fetch", "")));
  // 3, 4. Chips.
  items.push_back(d::chip_row(stable_expiry_chips(), s.expiry, "expiry", ar));
  items.push_back(d::chip_row(stable_strike_chips(), s.strikes, "strikes", ar));
  // 5. Fetch.
  const std::string_view fetch_label = s.fetching ? (ar ? "جارٍ الجلب…" : "Fetching…") : (ar ? "اجلب" : "Fetch");
  items.push_back(ui::Button<Msg>(ui::Container<Msg>(bidi_text<Msg>(fetch_label).size(12).color(shell_colors::kWhiteText)
                                                         .wrapping(ui::Wrapping::None))
                                      .padding(ui::Padding(0, 6)))
                      .on_press_maybe(s.fetching ? std::nullopt : std::optional(d::strip_msg("fetch", "")))
                      .padding(ui::Padding(3, 10))
                      .style(outlined_chip_style));
  // 6. Status.
  items.push_back(d::status_place(s, ar));
  // 7. Spare room.
  items.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  // 8. Source note.
  items.push_back(bidi_text<Msg>(ar ? "العقود + الفائدة · ليست ZQF 2 · القيم المباشرة على جهازك"
                                    : "contracts + OI · not ZQF 2 · live values on this device")
                      .size(9)
                      .color(shell_colors::kSoft)
                      .wrapping(ui::Wrapping::None));
  // 9. Refresh period.
  std::vector<std::string> labels;
  std::optional<std::string> chosen;
  for (const RefreshChoice& c : stable_refresh_choices()) {
    labels.emplace_back(ar ? c.arabic : c.english);
    if (c.seconds == s.every) chosen = labels.back();
  }
  items.push_back(ui::PickList<Msg, std::string>(labels, chosen,
                                                 [ar](std::string label) {
                                                   for (const RefreshChoice& c : stable_refresh_choices())
                                                     if (label == (ar ? c.arabic : c.english))
                                                       return d::strip_msg("every", std::to_string(c.seconds));
                                                   return d::strip_msg("every", "0");
                                                 })
                      .width(ui::Length::fixed(ar ? 96 : 84))
                      .text_size(11)
                      .line_height(ui::LineHeight::relative(1.3f))
                      .padding(ui::Padding(2, 6))
                      .font(face(ar ? kFaceArabic : kFaceLatin)));
  ShellElement strip =
      desk_chrome_detail::bar_strip(row_in_reading_order<Msg>(std::move(items), ar).spacing(10), kStableStripHeight);
  return ShellElement(ui::Column<Msg>().width(ui::Length::fill()).push(std::move(strip)).push(horizontal_rule<Msg>()));
}

}  // namespace kova
