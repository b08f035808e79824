#pragma once
// Small building blocks shared by the desk chrome's views: icon glyphs,
// dots, the window buttons, the bars' strip and the word splitting of the
// avatar's initials.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/row.h"

namespace kova::desk_chrome_detail {

using Msg = ShellMsg;

using shell_colors::kAmber;
using shell_colors::kBlue;
using shell_colors::kOrange;
inline constexpr ui::Color kTitleGrey = shell_colors::kSoft;
inline constexpr ui::Color kDimGlyph = shell_colors::kDimBorder;

// A glyph of the icon face.
ShellElement glyph(uint32_t cp, float size, std::optional<ui::Color> colour = std::nullopt);
// A filled square `size` wide with rounded corners.
ShellElement dot(ui::Color c, float size, float radius);
// A 24 x 24 window button with its hint below.
ShellElement window_button(uint32_t cp, Msg message, std::string_view hint);
// Whether the feed's subscribe arguments are served by the stream.
bool feed_served(const LiveFeedRequest& feed, double floor);
// A full-width bar of the card fill holding one centred row, 12 px in from the sides.
ShellElement bar_strip(ui::Row<Msg> row, float height);
// Words of Unicode letters and numbers, as code points; everything else separates.
std::vector<std::vector<int32_t>> words_of(std::string_view text);
// The code points upper-cased, as UTF-8.
std::string upper_text(const std::vector<int32_t>& cps);

}  // namespace kova::desk_chrome_detail
