#pragma once
// The closed list of data sources a tool spec may name, with their arguments
// and the descriptions shown to agents. One static table; pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova::playground {

enum class SourceKind : std::uint8_t {
  quote,
  bars,
  levels,
  flow,
  strikes,
  greeks,
  iv,
  pace,
  flow_summary,
  calendar,
  backtest,
  inline_rows,  // "inline": rows carried by an agent's chart description
};
inline constexpr std::size_t kSourceKindCount = 12;

// How a value of an argument is checked; every value reaches the resolver as a text.
enum class SourceArgKind : std::uint8_t { symbol, symbols, date, integer, choice, fields };

struct SourceArg {
  SourceArgKind kind;
  std::string_view name;
  bool required = false;
  std::span<const std::string_view> choices = {};  // choice only
  std::int64_t least = 0;                          // integer only, inclusive
  std::int64_t most = 0;
};

struct SourceCatalogueEntry {
  std::span<const SourceArg> args;
  std::string_view description;
  SourceKind kind;
};

// How often a source is read again.
struct SourceRefresh {
  enum class Mode : std::uint8_t { live, once, every };
  Mode mode = Mode::live;
  std::uint32_t seconds = 0;  // every only, 2-3600
  bool operator==(const SourceRefresh&) const = default;
};

// The entries for the kinds quote to backtest, in kind order ("inline" has none).
std::span<const SourceCatalogueEntry> data_sources();

// The entry named by a spec's "source" text (exact), or nothing ("inline" included).
const SourceCatalogueEntry* find_data_source(std::string_view name);

// The kind named by a "source" text, "inline" included.
std::optional<SourceKind> source_kind_by_name(std::string_view name);

// "quote" … "backtest", "inline".
std::string_view source_kind_name(SourceKind kind);

// "live", "platform", "history" or "agent".
std::string_view source_origin(SourceKind kind);

// The refresh of a source whose spec gives none.
SourceRefresh default_refresh(SourceKind kind);

// The "data" topic of the agents' reference text: one line a source.
std::string data_sources_topic();

}  // namespace kova::playground
