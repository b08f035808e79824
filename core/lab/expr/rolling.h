#pragma once
// Rolling statistics of the lab's expressions over a column. A window is a
// run of rows counted across sessions; only its finite values count, and a
// window with fewer than 80 % of them gives NaN. Results are stored as
// computed. Each is one pass over the rows (sliding sums re-centred every
// few rows, monotonic deques, a sorted window for rank).

#include <cstddef>
#include <span>
#include <vector>

namespace kova::lab {

enum class RollingKind { sma, std, z, rmax, rmin, rank };

// The statistic over rows i − n + 1 .. i (rank: i − n .. i − 1, the row
// itself excluded), NaN before the first full window. n ≥ 1.
std::vector<double> rolling_stat(std::span<const double> x, std::size_t n, RollingKind kind);

}  // namespace kova::lab
