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

// Registers (or replaces) a kind. Thread-safe; meant for start-up.
void register_tape_kind(std::string kind, TapeKindHandler handler);
void register_device_kind(std::string kind, DeviceKindHandler handler);
// Removes every registration (tests).
void clear_local_kinds();

// The tape the tape kinds read: the replay tape's store while a replay is
// active, else the live tape's; null while the chosen tape has not started.
using TapeSource = std::function<std::shared_ptr<const tape::TapeStore>()>;
void set_local_tape_source(TapeSource source);

// The one entry; safe from any thread.
LocalAnswer answer_local_request(std::string_view path);

// Registers the tape kinds this library answers itself ("scan", "coverage").
void register_builtin_tape_kinds();

}  // namespace kova::local
