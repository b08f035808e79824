#pragma once
// The terminal's side of the lab, as the lab sees it: one object per process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/lab/lab_result.h"

namespace kova::lab {

struct HistoryAnswer {
  uint16_t status = 0;
  boost::json::value body;
};

struct MemberIdentity {
  bool present = false;
  uint64_t value = 0;  // FNV-1a of "lab|" and the member's trimmed, lower-case identity
};

struct LabStoreKey {
  std::filesystem::path folder;  // the member's lab folder
  std::array<uint8_t, 32> key{};
};

class LabHost {
 public:
  virtual ~LabHost() = default;
  // One GET of the platform with the member's token: the status and the JSON
  // body, or the failure text ("not a history path", "The member is not
  // signed in to the terminal.", or the transport's text). Implementations
  // check the path with check_lab_history_path first.
  virtual LabResult<HistoryAnswer> lab_history_get(std::string_view path) = 0;
  // Now, Unix ms UTC.
  virtual int64_t wall_clock_ms() = 0;
  // The signed-in member, published by the application state; no I/O.
  virtual MemberIdentity lab_member_identity() = 0;
  // The member's lab folder and store key, or nothing (the lab then works
  // without a store).
  virtual std::optional<LabStoreKey> lab_history_key(uint64_t member) = 0;
  // Queues a lab event ("job", "job_done", "step", "mark") for the agents.
  virtual void note_lab_event_for_agents(std::string_view kind, std::string_view detail) = 0;
  // Threads the lab's jobs may use.
  virtual std::size_t lab_worker_count() = 0;
};

// The two platform paths the lab may read: "/api/backtest/data" and
// "/api/backtest/catalog", each alone or followed by a query. Refused with
// "not a history path": any other path, a ".." anywhere, a backslash, and
// percent-encoded slashes, backslashes or dots (so "/api/backtest/../x" and
// its encoded forms never pass a prefix test). Hosts call it before asking.
LabResult<void> check_lab_history_path(std::string_view path);

}  // namespace kova::lab
