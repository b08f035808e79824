#pragma once
// The device's answerer of "core:" reads. Kinds register in a table: the
// four device kinds that need no tape, and the tape kinds, which get the tape
// (the replay tape while a replay runs, else the live one) held for the
// duration of the answer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/local/core_path.h"

namespace kova::tape {
struct TapeStore;
}

namespace kova::local {

// A kind's result record, shared and type-tagged (the application wraps it
// as its pane model without a copy), or a full English sentence.
struct LocalAnswer {
  std::shared_ptr<const void> model;
  const std::type_info* type = nullptr;
  std::string error;

  template <class T>
  static LocalAnswer of(T value) {
    LocalAnswer a;
    a.model = std::make_shared<const T>(std::move(value));
    a.type = &typeid(T);
    return a;
  }
  static LocalAnswer fail(std::string text) {
    LocalAnswer a;
    a.error = std::move(text);
    return a;
  }
  bool ok() const { return model != nullptr; }
  template <class T>
  const T* get() const {
    return model && type && *type == typeid(T) ? static_cast<const T*>(model.get()) : nullptr;
  }
};

inline constexpr const char* kUnknownRequest = "Internal error: unknown request.";
inline constexpr const char* kTapeNotRead = "The tape is not being read yet.";

// What a tape kind receives: the parsed request, the tape (held until the
// answer is made), the raw "symbol" (empty when absent) and "metric".
struct TapeRequest {
  const LocalRequest& request;
  const tape::TapeStore& tape;
  std::string_view symbol;
  StrikeGridMetric metric;
};

using TapeKindHandler = std::function<LocalAnswer(const TapeRequest&)>;
using DeviceKindHandler = std::function<LocalAnswer(const LocalRequest&)>;

// The tape the tape kinds read: the replay tape's store while a replay is
// active, else the live tape's; null while the chosen tape has not started.
using TapeSource = std::function<std::shared_ptr<const tape::TapeStore>()>;

// The kinds table and the tape source. The live boot builds one and the
// services hold it; the planner's "core:" road, the agents' reads and tests
// reach it through a shared pointer. Every member is thread-safe; a handler
// runs outside the table's lock, so it may register or answer in turn.
class LocalAnswerer {
 public:
  LocalAnswerer();
  ~LocalAnswerer();
  LocalAnswerer(const LocalAnswerer&) = delete;
  LocalAnswerer& operator=(const LocalAnswerer&) = delete;

  // Registers (or replaces) a kind; meant for start-up.
  void register_tape_kind(std::string kind, TapeKindHandler handler);
  void register_device_kind(std::string kind, DeviceKindHandler handler);
  // Replaces the tape source (empty: the tape kinds answer kTapeNotRead).
  void set_tape_source(TapeSource source);

  // Answers one "core:" path (the prefix is optional): a device kind at once,
  // any other kind once the tape source gives a tape (kTapeNotRead before),
  // an unknown kind with kUnknownRequest.
  LocalAnswer answer(std::string_view path) const;

 private:
  struct Table;
  std::unique_ptr<Table> table_;
};

std::shared_ptr<LocalAnswerer> make_local_answerer();

// Registers the tape kinds this library answers itself ("scan", "coverage",
// and the tape query kinds).
void register_builtin_tape_kinds(LocalAnswerer& answerer);

}  // namespace kova::local
