// Feeds arbitrary bytes to the minute line reader (plain or gzip), the row
// check and the row filter.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/replay/replay_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::replay;
  static const ReplayRowFilter filter = [] {
    ReplayRowFilter f;
    f.symbols = std::vector<std::string>{"SPY"};
    f.min_premium = 100;
    return f;
  }();
  MinuteLineReader reader(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < 4096; ++i) {
    auto line = reader.next_line();
    if (!line) break;
    (void)replay_row_live_ms(*line);
    (void)replay_row_passes(filter, *line);
  }
  return 0;
}
