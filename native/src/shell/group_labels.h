#pragma once
// Tool group names in both languages and their icon glyphs, and the row
// that reads in the interface's direction.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget/row.h"
#include "core/text/utf8.h"

namespace kova {

// A code point of the "lucide" icon face (U+E1B1 for an unknown group).
uint32_t group_icon(std::string_view group);
// The group's Arabic name when `arabic`, else the name itself.
std::string_view group_label(std::string_view group, bool arabic);

// A row of `items`, reversed when `arabic`; spacing and alignment are the caller's.
template <class Msg>
ui::Row<Msg> row_in_reading_order(std::vector<ui::Element<Msg>> items, bool arabic) {
  ui::Row<Msg> row;
  if (arabic) {
    for (size_t i = items.size(); i-- > 0;) row.push(std::move(items[i]));
  } else {
    for (auto& e : items) row.push(std::move(e));
  }
  return row;
}

}  // namespace kova
