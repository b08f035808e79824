#pragma once
// Small decision frames for tests: sessions of given bar counts on
// consecutive days from day 20000, tod 5, 10, ...; high = close + 1,
// low = close − 1, open = close − 0.5.

#include <cmath>
#include <functional>
#include <vector>

#include "core/lab/decision_frame.h"
#include "core/lab/frame/frame_columns.h"

namespace kova::testing {

inline lab::DecisionFrame small_frame(const std::vector<int>& sessions,
                                      const std::function<double(std::size_t)>& close_of = {}) {
  lab::DecisionFrame f;
  std::vector<double> o, h, l, c;
  for (std::size_t s = 0; s < sessions.size(); ++s)
    for (int b = 0; b < sessions[s]; ++b) {
      const std::size_t i = f.ts.size();
      f.day.push_back(20000 + int64_t(s));
      f.tod.push_back(5 * (b + 1));
      f.ts.push_back(f.day.back() * 86'400'000 + f.tod.back() * 60'000);
      f.session_start.push_back(b == 0 ? i : f.session_start.back());
      const double close = close_of ? close_of(i) : 100.0 + std::sin(double(i)) + 0.01 * double(i);
      c.push_back(close);
      o.push_back(close - 0.5);
      h.push_back(close + 1);
      l.push_back(close - 1);
    }
  lab::add_column(f, "open", o, lab::ColumnKind::base);
  lab::add_column(f, "high", h, lab::ColumnKind::base);
  lab::add_column(f, "low", l, lab::ColumnKind::base);
  lab::add_column(f, "close", c, lab::ColumnKind::base);
  f.sources = {lab::DataBlock::bars};
  return f;
}

}  // namespace kova::testing
