#include "native/src/shell/chrome_parts.h"

#include <algorithm>
#include <climits>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/live/live_session.h"
#include "core/text/utf8.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/space.h"

namespace kova::desk_chrome_detail {



ShellElement glyph(uint32_t cp, float size, std::optional<ui::Color> colour) {
  ui::Text<Msg> t(utf8_of(cp));
  t.font(face(kFaceIcons)).size(size).wrapping(ui::Wrapping::None);
  if (colour) t.color(*colour);
  return t;
}

ShellElement dot(ui::Color c, float size, float radius) {
  return ui::Container<Msg>(ui::Space<Msg>(ui::Length::fixed(size), ui::Length::fixed(size)))
      .width(ui::Length::fixed(size))
      .height(ui::Length::fixed(size))
      .style(fill_style(c, std::nullopt, radius));
}

ShellElement window_button(uint32_t cp, Msg message, std::string_view hint) {
  return with_tooltip<Msg>(sized_button<Msg>(glyph(cp, 14), std::move(message), false, 24, 24), hint,
                           ui::TooltipPosition::Bottom);
}

// Whether the feed's subscribe arguments are served by the stream.
bool feed_served(const LiveFeedRequest& feed, double floor) {
  boost::system::error_code ec;
  const boost::json::value v = boost::json::parse(feed.args_json, ec);
  const boost::json::object* params = !ec && v.is_object() ? &v.as_object() : nullptr;
  return live::tape_sub_from_params(feed.channel, params, floor);
}

// Unicode letters and numbers; everything else separates words.
bool word_char(UChar32 c) {
  if (u_isUAlphabetic(c)) return true;
  const int8_t t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// A full-width bar of the card fill holding one centred row, 12 px in from the sides.
ShellElement bar_strip(ui::Row<Msg> row, float height) {
  row.width(ui::Length::fill()).align(ui::Alignment::Center);
  return ui::Container<Msg>(std::move(row))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(height))
      .padding(ui::Padding(0, 12))
      .align_y(ui::Vertical::Center)
      .style([](const ui::Theme&) {
        ui::ContainerStyle st;
        st.background = ui::Background{shell_colors::kCard};
        st.text_color = shell_colors::kLight;
        return st;
      });
}

std::vector<std::vector<int32_t>> words_of(std::string_view text) {
  std::vector<std::vector<int32_t>> words;
  std::vector<int32_t> cur;
  int32_t i = 0;
  const int32_t n = int32_t(std::min<std::size_t>(text.size(), INT32_MAX));
  while (i < n) {
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    if (c >= 0 && word_char(c)) {
      cur.push_back(c);
    } else if (!cur.empty()) {
      words.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

std::string upper_text(const std::vector<int32_t>& cps) {
  std::string out;
  for (UChar32 c : cps) append_utf8(out, char32_t(u_toupper(c)));
  return out;
}

}  // namespace kova::desk_chrome_detail
