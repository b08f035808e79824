#pragma once
// Freshness stamps of the platform's answers, kept per read path: when the
// platform produced the data, a fingerprint of its content, when that last
// changed and was seen, the "stale" flag and, for the legacy feed sources,
// the earliest expiry. At most 256 paths; one lock held per map operation.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/json/fwd.hpp>

namespace kova {

class Clock;

struct DataEnvelope {
  std::string path;
  std::optional<int64_t> as_of_ms;
  std::optional<int64_t> earliest_expiry_day;
  uint64_t fingerprint = 0;
  int64_t changed_ms = 0;
  int64_t seen_ms = 0;
  bool stale = false;
};

class DataEnvelopeStore {
 public:
  static constexpr size_t kMaxPaths = 256;

  explicit DataEnvelopeStore(Clock& clock) : clock_(clock) {}

  // Records the stamp of the answer at `path` (only paths under "/api/",
  // "push:" and "local:levels/" are kept).
  void record(std::string_view path, const boost::json::value& answer);
  std::optional<DataEnvelope> get(std::string_view path) const;

 private:
  Clock& clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, DataEnvelope> stamps_;
};

// The process-wide stamps (system clock).
DataEnvelopeStore& data_envelope_store();
inline void parse_data_envelope(std::string_view path, const boost::json::value& answer) {
  data_envelope_store().record(path, answer);
}
inline std::optional<DataEnvelope> envelope_stamp_get(std::string_view path) {
  return data_envelope_store().get(path);
}

// The answer's own time: the first of "as_of", "generated_at", "updated_at",
// "trades_as_of" that reads as a time, else the latest "rows" "obs_date" at
// 16:00 New York; none otherwise.
std::optional<int64_t> answer_as_of_ms(const boost::json::value& answer);

}  // namespace kova
