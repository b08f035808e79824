#pragma once
// The three tables under the Gamma Shift chart: how each level moved in the
// session, each time a strike level jumped, and every session's close. The
// rows are plain data (cells and the contract a row opens); the elements are
// built from them every frame.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/pane_links.h"
#include "core/shift/shift_answer.h"
#include "native/src/shell/tool_widgets.h"
#include "native/src/tool/tool.h"

namespace kova::tools::gamma_shift {

// The label, Arabic label and colour of level key n (0..13).
struct ShiftLevelLook {
  const char* en;
  const char* ar;
  ui::Color colour;
  bool dashed;
};
const ShiftLevelLook& shift_level_look(size_t n);

inline constexpr ui::Color kShiftUp = ui::Color::rgb8(77, 208, 196);
inline constexpr ui::Color kShiftDown = ui::Color::rgb8(255, 138, 133);
inline constexpr ui::Color kShiftGrey = ui::Color::rgb8(149, 152, 161);
inline constexpr ui::Color kShiftLight = ui::Color::rgb8(209, 212, 220);

// Up above 0, down below 0, grey at 0 or absent.
ui::Color shift_change_colour(std::optional<double> c);

// The contract a strike level at `strike` opens: none for spot, gamma flip,
// net GEX and zero gamma, or a strike that is absent, not finite or not
// above 0; call walls carry "C", put walls "P", the other strike keys no right.
std::optional<OpenPaneRequest> shift_strike_link(std::string_view symbol, size_t key, std::optional<double> strike);

struct ColouredRow {
  std::vector<TableCell> cells;
  std::optional<OpenPaneRequest> link;
};

struct ShiftTable {
  std::vector<TableColumn> columns;
  std::vector<ColouredRow> rows;
  std::string empty_text;  // shown in place of the table when set and there are no rows
  bool plain = false;      // laid out as the shared text table, no clickable rows
};

ShiftTable shift_levels_table(const GammaShiftAnswer& a, std::string_view symbol, bool ar);
// Newest first, at most the 40 last moves.
ShiftTable level_moves_table(const GammaShiftAnswer& a, std::string_view symbol, bool ar);
ShiftTable by_session_table(const GammaShiftAnswer& a, bool ar);
// "sessions", "moves", else the shift table.
ShiftTable shift_table_for_tab(const GammaShiftAnswer& a, std::string_view tab, std::string_view symbol, bool ar);

// A header of 11 px grey captions over a scrolling list of rows 4 px apart;
// a row with a contract is a button that opens it.
ToolElement coloured_table(const std::vector<TableColumn>& columns, std::vector<ColouredRow> rows);
ToolElement shift_table_element(ShiftTable table);

}  // namespace kova::tools::gamma_shift
