// Feeds agent and member text to the lab's expression parser, renders what
// parses, parses the rendering again (it need not parse: the groups it adds
// count as parts) and evaluates the tree over a small frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/lab/expr/lab_eval.h"
#include "core/lab/expr/lab_expr.h"
#include "core/lab/frame/frame_columns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::lab;
  static const DecisionFrame frame = [] {
    DecisionFrame f;
    for (int i = 0; i < 24; ++i) {
      f.ts.push_back(i);
      f.day.push_back(i / 12);
      f.tod.push_back(5 * (i % 12 + 1));
      f.session_start.push_back(static_cast<std::size_t>(i / 12 * 12));
    }
    std::vector<double> c;
    for (int i = 0; i < 24; ++i) c.push_back(100.0 + i % 5);
    add_column(f, "close", c, ColumnKind::base);
    add_column(f, "high", c, ColumnKind::base);
    add_column(f, "low", c, ColumnKind::base);
    return f;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = parse_lab_expr(text);
  if (!tree) return 0;
  const std::string canonical = lab_expr_text(*tree);
  (void)parse_lab_expr(canonical);
  (void)eval_expr_node(frame, *tree);
  return 0;
}
