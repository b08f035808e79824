#include "core/local/local_answer.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/query_kinds.h"

namespace kova::local {

namespace {

struct LocalKindTable {
  std::shared_mutex lock;
  std::map<std::string, TapeKindHandler, std::less<>> tape_kinds;
  std::map<std::string, DeviceKindHandler, std::less<>> device_kinds;
  TapeSource tape_source;
};

LocalKindTable& local_kind_table() {
  static LocalKindTable table;
  return table;
}

}  // namespace

void register_tape_kind(std::string kind, TapeKindHandler handler) {
  auto& t = local_kind_table();
  std::unique_lock lock(t.lock);
  t.tape_kinds.insert_or_assign(std::move(kind), std::move(handler));
}

void register_device_kind(std::string kind, DeviceKindHandler handler) {
  auto& t = local_kind_table();
  std::unique_lock lock(t.lock);
  t.device_kinds.insert_or_assign(std::move(kind), std::move(handler));
}

void clear_local_kinds() {
  auto& t = local_kind_table();
  std::unique_lock lock(t.lock);
  t.tape_kinds.clear();
  t.device_kinds.clear();
}

void set_local_tape_source(TapeSource source) {
  auto& t = local_kind_table();
  std::unique_lock lock(t.lock);
  t.tape_source = std::move(source);
}

LocalAnswer answer_local_request(std::string_view path) {
  const LocalRequest request = parse_core_path(path);
  auto& t = local_kind_table();
  DeviceKindHandler device;
  TapeKindHandler tape_kind;
  TapeSource source;
  {
    std::shared_lock lock(t.lock);
    if (auto it = t.device_kinds.find(request.kind); it != t.device_kinds.end())
      device = it->second;
    else if (auto k = t.tape_kinds.find(request.kind); k != t.tape_kinds.end())
      tape_kind = k->second;
    source = t.tape_source;
  }
  if (device) return device(request);
  // The four device kinds do not need the tape; every other kind, even an
  // unknown one, waits for it.
  if (request.kind == "edge_scan" || request.kind == "tquotes" || request.kind == "status" ||
      request.kind == "greeks")
    return LocalAnswer::fail(kUnknownRequest);
  std::shared_ptr<const tape::TapeStore> store = source ? source() : nullptr;
  if (!store) return LocalAnswer::fail(kTapeNotRead);
  if (!tape_kind) return LocalAnswer::fail(kUnknownRequest);
  const TapeRequest req{request, *store, request.args.get("symbol").value_or(std::string_view{}),
                        metric_from_args(request.args)};
  return tape_kind(req);
}

void register_builtin_tape_kinds() {
  register_tape_kind("scan", [](const TapeRequest& r) {
    return LocalAnswer::of(tape::tape_scan_prints(r.tape, r.symbol, r.request.args));
  });
  register_tape_kind("coverage", [](const TapeRequest& r) {
    return LocalAnswer::of(tape::tape_ticker_coverage(
        r.tape, r.symbol, int_arg_or(r.request.args, "from", 0),
        int_arg_or(r.request.args, "to", kFarFutureMs)));
  });
  tapeq::register_tape_query_kinds();
}

}  // namespace kova::local
