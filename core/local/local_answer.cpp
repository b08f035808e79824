#include "core/local/local_answer.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/query_kinds.h"

namespace kova::local {

struct LocalAnswerer::Table {
  mutable std::shared_mutex lock;
  std::map<std::string, TapeKindHandler, std::less<>> tape_kinds;
  std::map<std::string, DeviceKindHandler, std::less<>> device_kinds;
  TapeSource tape_source;
};

LocalAnswerer::LocalAnswerer() : table_(std::make_unique<Table>()) {}
LocalAnswerer::~LocalAnswerer() = default;

std::shared_ptr<LocalAnswerer> make_local_answerer() { return std::make_shared<LocalAnswerer>(); }

void LocalAnswerer::register_tape_kind(std::string kind, TapeKindHandler handler) {
  std::unique_lock lock(table_->lock);
  table_->tape_kinds.insert_or_assign(std::move(kind), std::move(handler));
}

void LocalAnswerer::register_device_kind(std::string kind, DeviceKindHandler handler) {
  std::unique_lock lock(table_->lock);
  table_->device_kinds.insert_or_assign(std::move(kind), std::move(handler));
}

void LocalAnswerer::set_tape_source(TapeSource source) {
  std::unique_lock lock(table_->lock);
  table_->tape_source = std::move(source);
}

LocalAnswer LocalAnswerer::answer(std::string_view path) const {
  const LocalRequest request = parse_core_path(path);
  const Table& t = *table_;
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

void register_builtin_tape_kinds(LocalAnswerer& answerer) {
  answerer.register_tape_kind("scan", [](const TapeRequest& r) {
    return LocalAnswer::of(tape::tape_scan_prints(r.tape, r.symbol, r.request.args));
  });
  answerer.register_tape_kind("coverage", [](const TapeRequest& r) {
    return LocalAnswer::of(tape::tape_ticker_coverage(
        r.tape, r.symbol, int_arg_or(r.request.args, "from", 0),
        int_arg_or(r.request.args, "to", kFarFutureMs)));
  });
  tapeq::register_tape_query_kinds(answerer);
}

}  // namespace kova::local
