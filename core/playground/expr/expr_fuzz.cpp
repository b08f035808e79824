// Feeds arbitrary text to the expression parser, then evaluates what parses
// over a fixed small set of tables (as one number and as a column), clones the
// tree and frees both.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/playground/expr/eval.h"
#include "core/playground/expr/numeric.h"

namespace {

using namespace kova::playground;

const ToolTableMap& fuzz_tables() {
  static const ToolTableMap tables = [] {
    ToolTableMap m;
    ToolTable t;
    (void)table_set_column(t, "t", std::vector<double>{1.7e12, 1.7e12 + 3e5, 1.7e12 + 6e5, kNaN, 1.7e12 + 1.2e6});
    (void)table_set_column(t, "close", std::vector<double>{100, 101.5, kNaN, 99, 1e300});
    (void)table_set_column(t, "open", std::vector<double>{0, -1, 2, 3, 4});
    (void)table_set_column(t, "sym", std::vector<std::string>{"SPX", "QQQ", "", "SPX", "é"});
    m["px"] = t;
    ToolTable one;
    (void)table_set_column(one, "price", std::vector<double>{6000});
    m["q"] = one;
    m["empty"] = ToolTable{};
    return m;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = parse_expression(text);
  if (!tree) return 0;
  static const ParamValues params{{"n", 3.0}, {"range.from", -2.0}, {"s", std::string("SPX")}};
  kova::ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock, 2'000'000);
  (void)eval_scalar(**tree, fuzz_tables(), params, budget);
  ComputeBudget budget2 = make_compute_budget(clock, 2'000'000);
  (void)eval_column(**tree, fuzz_tables().at("px"), fuzz_tables(), params, budget2);
  auto copy = clone_expr(**tree);
  (void)copy;
  return 0;
}
