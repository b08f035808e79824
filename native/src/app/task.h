#pragma once
// What the message handler asks the loop to do after a message: nothing, jobs
// on the asynchronous run time, messages at once, window and focus operations,
// a clipboard write, ending the program, or a batch of these.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "native/src/app/message.h"

namespace kova {

// Settings of a window to open (logical pixels).
struct WindowSettings {
  float width = 1000;
  float height = 680;
  float min_width = 480;
  float min_height = 320;
  std::optional<std::pair<float, float>> position;  // none: the system's default place
};

namespace task {

// Work for the run time's blocking pool; its result comes back as one message.
// It runs off the main thread and must not touch the App.
struct Job {
  std::function<Message()> run;
};
struct Send {
  Message message;
};
struct OpenWindow {
  WindowId id = 0;
  WindowSettings settings;
};
struct CloseWindow {
  WindowId id = 0;
};
struct FocusField {
  std::string id;
};
struct FocusNext {
  bool previous = false;
};
struct ClipboardWrite {
  std::string text;
};
struct Exit {};

using Item = std::variant<Job, Send, OpenWindow, CloseWindow, FocusField, FocusNext, ClipboardWrite, Exit>;

}  // namespace task

struct Task {
  std::vector<task::Item> items;
  bool empty() const { return items.empty(); }
};

inline Task no_task() { return {}; }
inline Task message_task(Message m) { return Task{{task::Send{std::move(m)}}}; }
inline Task job_task(std::function<Message()> run) { return Task{{task::Job{std::move(run)}}}; }
inline Task exit_task() { return Task{{task::Exit{}}}; }
// Asks the read planner to run (handled at once by the loop): how a handler
// outside the planner's reach says that reads may have changed.
inline Task plan_reads_task() { return message_task(msg::PlanReads{}); }

// One task running the given ones together (in order).
inline Task batch(std::vector<Task> tasks) {
  Task out;
  for (auto& t : tasks) {
    for (auto& item : t.items) out.items.push_back(std::move(item));
  }
  return out;
}
inline Task batch3(Task a, Task b = {}, Task c = {}) {
  std::vector<Task> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  v.push_back(std::move(c));
  return batch(std::move(v));
}

}  // namespace kova
