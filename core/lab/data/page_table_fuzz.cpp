// Feeds platform bytes through the bundle page reader: the JSON page, its
// table, the chunk record written back, and every text cell as a date.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json.h"
#include "core/lab/data/page_table.h"
#include "core/lab/frame/build_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::lab;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_date_ms(text);
  (void)parse_ymd_date(text);
  auto page = kova::json::parse_strict(text);
  if (!page) return 0;
  HistoryChunk chunk;
  chunk.table = read_page_table(*page);
  const std::string record = history_chunk_json(chunk);
  (void)kova::json::parse_strict(record);
  std::map<BundlePart, PageTable> tables;
  tables[BundlePart::bars()] = chunk.table;
  tables[BundlePart::flow()] = chunk.table;
  (void)frame_from_tables("SPY", tables);
  (void)dataset_coverage(&*page, "bars", "SPY");
  return 0;
}
