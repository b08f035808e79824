#pragma once
// Unicode text segmentation and properties for editing: grapheme, word and
// line-break boundaries (byte offsets into UTF-8, from 0 to the text's length)
// and the Alphabetic and White_Space properties. Any thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kova::ui {

std::vector<uint32_t> grapheme_boundaries(std::string_view text);
std::vector<uint32_t> word_boundaries(std::string_view text);
std::vector<uint32_t> line_break_opportunities(std::string_view text);

bool is_alphabetic(uint32_t codepoint);
bool is_white_space(uint32_t codepoint);

}  // namespace kova::ui
