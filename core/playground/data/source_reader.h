#pragma once
// How the Playground reaches data and the platform: one interface of nine
// operations that the terminal implements over its own services, and the
// outcome of one fetch of a data source. The core library holds no data.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "core/playground/data/source_catalogue.h"
#include "core/playground/table/tool_table.h"

namespace kova::playground {

// An error text for the member: English, or English and Arabic joined by one
// U+001F (English first).
using ReaderError = std::string;
template <class T>
using ReaderResult = tl::expected<T, ReaderError>;

struct PricePoint {
  int64_t t_ms = 0;
  double price = 0;
};

// Prices of a symbol after a time, with the words saying where they come from.
struct PricesWithSource {
  std::vector<PricePoint> points;
  std::string note_en;
  std::string note_ar;
};

// What scaling an ETF's bars to its index needs of a symbol.
struct PriceRelation {
  std::optional<double> quote;
  bool stream_fresh = false;
  std::optional<double> family_ratio;
};

struct BacktestAnswer {
  uint16_t status = 0;
  boost::json::value body;
};

// Thread-safe; shared by every evaluation and held by each read worker for as
// long as its read runs. Operations 1-7 may block for seconds.
class SourceReader {
 public:
  virtual ~SourceReader() = default;
  virtual ReaderResult<boost::json::value> call_agent_tool(const std::string& tool,
                                                           const boost::json::object& args) = 0;
  // A relative path beginning "/api/", its query values already encoded.
  virtual ReaderResult<boost::json::value> platform_get(const std::string& path) = 0;
  // A relative path under "/api/backtest/"; other paths are refused.
  virtual ReaderResult<BacktestAnswer> backtest_get(const std::string& path) = 0;
  // Time-ordered samples, the current price last; empty when none.
  virtual std::vector<PricePoint> price_points(const std::string& symbol) = 0;
  virtual std::optional<PricesWithSource> levels_with_source(const std::string& symbol, int64_t after_ms) = 0;
  virtual PriceRelation price_relation(const std::string& symbol) = 0;
  virtual ReaderResult<boost::json::value> run_lab_step(const boost::json::object& request) = 0;
  // Milliseconds since 1970 UTC: the evaluation time and the ages of data.
  // Never used to measure a wait.
  virtual int64_t clock_ms() = 0;
  // Raised whenever the data behind the reader changes.
  virtual uint64_t data_revision() = 0;
};

// One fetch's outcome (a table or an error text).
struct SourceRead {
  std::optional<int64_t> data_time_ms;  // newest data time stamp, when known
  ToolTable table;
  std::string detail;   // where the rows come from
  std::string note_en;  // a label of the data's time
  std::string note_ar;
  uint64_t rows_pulled = 0;  // from the history bundle
  uint64_t requests = 0;
};

// A source's arguments after parameter references are replaced, by name.
using SourceArgs = std::map<std::string, std::string, std::less<>>;

// Reads one source through the reader; runs on a read worker and may block.
using FetchDataSource =
    std::function<ReaderResult<SourceRead>(SourceReader& reader, SourceKind kind, const SourceArgs& args)>;

// The English or the Arabic part of a text that may carry both (split at the
// first U+001F; a text without one serves both).
std::string bilingual_part(std::string_view text, bool arabic);

}  // namespace kova::playground
