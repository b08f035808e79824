#pragma once
// The guard around the tools that read the US equity options tape and chain:
// for a futures, CFD, FX or crypto symbol such a pane asks for nothing and
// says what is available for that symbol instead.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "native/src/tool/tool.h"
#include "toolkit/widget/widget.h"

namespace kova {

// True when the tool takes a symbol and the symbol is a futures, CFD, FX or
// crypto member of the family table.
bool us_options_blocked(const Tool& inner, std::string_view symbol);

// One line of the guard's notice.
struct GuardNoticeLine {
  std::string text;
  float size = 11;
  ui::Color color;
};

// The three lines of the notice: what is missing, the family's option
// sources, and what is available instead.
std::array<GuardNoticeLine, 3> us_options_notice_lines(std::string_view symbol,
                                                       std::string_view title, bool arabic);

// The agent's refusal: {"available":false,"family":...,"symbol":...,
// "use_instead":[...],"why":...}.
boost::json::value us_options_agent_record(std::string_view symbol, std::string_view title_en);

// Wraps `inner`; forwards everything except for a blocked symbol.
std::unique_ptr<Tool> make_us_options_guard(std::unique_ptr<Tool> inner);

}  // namespace kova
