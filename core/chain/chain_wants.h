#pragma once
// The tickers whose option chain, quote or greeks a pane asked for, with the
// monotonic instant of the last ask and the asker's language. The boot builds
// one (`Services::chain_wants`); the greeks answers mark it, the greeks-tick
// worker and the quote hub's chain asks read it. Each operation holds the
// record's lock only for its own lookup and write.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kova {

class Clock;

class ChainWants {
 public:
  explicit ChainWants(Clock& clock) : clock_(clock) {}

  // Stamps the ticker (already canonical) with the clock's monotonic now.
  void mark(std::string_view ticker, bool arabic);
  // The tickers asked for at or after the monotonic `since_ns`, with the
  // asker's language flag (true: Arabic); unordered.
  std::vector<std::pair<std::string, bool>> wanted_since(int64_t since_ns) const;
  // Every ticker ever asked for, with the monotonic instant (ns) of its last
  // ask; unordered.
  std::vector<std::pair<std::string, int64_t>> asks() const;
  // The monotonic instant (ns) the asks are stamped with.
  int64_t now_ns() const;

 private:
  struct Want {
    int64_t at_ns = 0;
    bool arabic = false;
  };

  Clock& clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Want> wants_;
};

}  // namespace kova
