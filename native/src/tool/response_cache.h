#pragma once
// The application-wide store of pane answers, keyed by (tool id, read path),
// and the type-checked lookups through which views, badges and agent reads
// reach the parsed models. Panes hold no data of their own: everything a
// tool draws comes from here.
//
// Threading: the application's cache lives on the main thread and is read and
// written only there; an agent read builds a cache of its own on its thread.
// Models are immutable and shared between threads by reference count.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "native/src/tool/pane_model.h"
#include "platform/error.h"

namespace kova {

using MonoTime = std::chrono::steady_clock::time_point;

// The key of one answer. Byte-wise equality on both fields; the refresh
// interval is not part of it, so two panes of one tool reading one path share
// one entry.
struct ReadKey {
  std::string tool_id;
  std::string path;
  friend bool operator==(const ReadKey&, const ReadKey&) = default;
};

// A borrowed key, for lookups that must not allocate.
struct ReadKeyView {
  std::string_view tool_id;
  std::string_view path;
};

struct ReadKeyHash {
  using is_transparent = void;
  size_t operator()(const ReadKey& k) const noexcept {
    return (*this)(ReadKeyView{k.tool_id, k.path});
  }
  size_t operator()(const ReadKeyView& k) const noexcept;
};
struct ReadKeyEqual {
  using is_transparent = void;
  bool operator()(const ReadKey& a, const ReadKey& b) const noexcept { return a == b; }
  bool operator()(const ReadKeyView& a, const ReadKey& b) const noexcept {
    return a.tool_id == b.tool_id && a.path == b.path;
  }
  bool operator()(const ReadKey& a, const ReadKeyView& b) const noexcept { return (*this)(b, a); }
};

// A read's outcome: a model or the member-facing error (both languages when
// the text has an Arabic twin).
using ModelOrError = std::variant<PaneModel, Error>;

// An error of a read with only an English text (the transport's and the
// planner's own texts).
inline Error read_error(std::string text, ErrorKind kind = ErrorKind::generic) {
  return Error{kind, std::move(text), {}};
}

struct ReadEntry {
  // The last failure; none for a new entry and after every good answer.
  std::optional<Error> error;
  // When the last answer or failure was stored; none until the first.
  std::optional<MonoTime> received;
  // The last good model; a later failure keeps it.
  std::optional<PaneModel> model;
  // Raised each time an answer's model is stored (not by merged live frames).
  uint64_t answers_count = 0;
  // Revision of the device or pushed source the read depends on, taken when
  // the read started; 0 for platform paths.
  uint64_t source_stamp = 0;
  bool in_flight = false;
};

using ResponseCache = std::unordered_map<ReadKey, ReadEntry, ReadKeyHash, ReadKeyEqual>;

// What the read collectors and the lookups receive: the asking tool's id and
// the cache, read only. Both must outlive the call.
struct Answers {
  std::string_view tool_id;
  const ResponseCache* cache = nullptr;
};

// The entry of (tool id, path), or null. No allocation.
const ReadEntry* find_entry(const ResponseCache& cache, std::string_view tool_id,
                            std::string_view path);

inline constexpr std::string_view kWrongModelType = "Internal error: wrong model type.";
inline constexpr std::string_view kRenewingSession = "Renewing the session…";
// The platform client's marker of an expired session.
inline constexpr std::string_view kSessionExpiredMarker = "401";

// The result of a typed lookup.
template <class T>
struct ModelLookup {
  enum class State : uint8_t { Missing, Ready, Failed };
  State state = State::Missing;
  const T* model = nullptr;  // Ready: valid while the cache is held
  Error error;               // Failed

  bool missing() const { return state == State::Missing; }
  bool ready() const { return state == State::Ready; }
  bool failed() const { return state == State::Failed; }
};

// Records `path` as used by the running agent read, when `answered` and this
// thread's recorder is on; each path once, in order of first use.
void note_read_used(std::string_view path, bool answered);

// Turns this thread's recorder on for its lifetime and puts back whatever was
// there before (nested recordings are safe).
class UsedReadRecording {
 public:
  UsedReadRecording();
  ~UsedReadRecording();
  UsedReadRecording(const UsedReadRecording&) = delete;
  UsedReadRecording& operator=(const UsedReadRecording&) = delete;
  // The paths recorded so far (the recording stays on).
  std::vector<std::string> take();

 private:
  std::optional<std::vector<std::string>> saved_;
};

// Missing / Ready / Failed as the entry says; a held model always wins over
// an error; a model of another type gives Failed with kWrongModelType.
template <class T>
ModelLookup<T> typed_answer(const Answers& answers, std::string_view path) {
  ModelLookup<T> out;
  const ReadEntry* e = answers.cache ? find_entry(*answers.cache, answers.tool_id, path) : nullptr;
  note_read_used(path, e != nullptr && (e->model || e->error));
  if (e == nullptr) return out;
  if (e->model) {
    if (const T* m = e->model->template get<T>()) {
      out.state = ModelLookup<T>::State::Ready;
      out.model = m;
    } else {
      out.state = ModelLookup<T>::State::Failed;
      out.error = read_error(std::string(kWrongModelType));
    }
    return out;
  }
  if (e->error) {
    out.state = ModelLookup<T>::State::Failed;
    out.error = *e->error;
  }
  return out;
}

// The model when the entry holds one of type T; none otherwise, silently.
template <class T>
const T* ready_answer(const Answers& answers, std::string_view path) {
  const ReadEntry* e = answers.cache ? find_entry(*answers.cache, answers.tool_id, path) : nullptr;
  note_read_used(path, e != nullptr && e->model.has_value());
  if (e == nullptr || !e->model) return nullptr;
  return e->model->template get<T>();
}

// The error of a refresh that failed after an earlier success: only when the
// entry holds both a model and an error.
std::optional<Error> cached_read_refresh_error(const Answers& answers, std::string_view path);

// ---- Writers: used by the application's handler and read planner only. ----

// Creates the entry when missing (stamp 0, nothing held) and marks it in
// flight. Returns false, changing nothing, when the entry is already in flight.
bool cache_begin_read(ResponseCache& cache, const ReadKey& key, uint64_t source_stamp = 0);

enum class StoreOutcome : uint8_t {
  Dropped,         // no entry any more: the result was thrown away
  Stored,          // a model or a failure text was stored
  SessionExpired,  // "401": the error reads kRenewingSession; renew or end the session
};

// Stores a read's result: a model replaces the old one, clears the error and
// counts; a failure becomes the error and keeps the model.
StoreOutcome cache_store_result(ResponseCache& cache, const ReadKey& key, ModelOrError result,
                                MonoTime now);

// Stores a model merged from live frames only when the entry still exists,
// its answers_count equals `count_at_start` and a model came back; error,
// time and count are untouched. Returns whether it was stored.
bool cache_store_merged(ResponseCache& cache, const ReadKey& key, uint64_t count_at_start,
                        std::optional<PaneModel> merged);

// Drops every entry for which `wanted` answers false.
void cache_retain(ResponseCache& cache, const std::function<bool(const ReadKey&)>& wanted);

}  // namespace kova
