#pragma once
// Fired alerts and the agent's notes as cards stacked in the lower right
// corner of every desk window, over everything the window shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "native/src/shell/shell_view.h"

namespace kova {

// A banner's button: the label, primary (filled) or plain until hovered.
ShellElement banner_button(std::string_view text, ShellMsg message, bool primary);

// A text laid out as a paragraph: right to left with a leading U+200F and
// its left-to-right runs isolated when its first strong letter is right to
// left, else `bidi_text`.
ui::Text<ShellMsg> bidi_paragraph_text(std::string_view text);

// "HH:MM:SS UTC" of a UTC time in ms.
std::string banner_time_text(int64_t at_ms);

// The cards (widget ids "banner-{id}" and "note-{id}").
ShellElement alert_banner_card(const ShellAlertBanner& banner, ShellWindowId window, bool arabic);
ShellElement agent_note_card(const ShellAgentNote& note, bool arabic);

// `content` unchanged without banners and notes; else `content` with the
// column of cards (360 wide, 8 apart, alerts first) over it, 16 from the
// top and sides and 36 from the bottom, against the right and bottom edges.
ShellElement banner_layer(const ShellState& state, ShellWindowId window, ShellElement content);

}  // namespace kova
