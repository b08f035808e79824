#include "native/src/main/instance_flow.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "native/src/start/backend_choice.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/start/start_settle.h"
#include "native/src/start/start_ui.h"
#include "platform/instance_guard.h"

namespace kova {

InstanceDeps system_instance_deps() {
  InstanceDeps d;
  d.claim = [] {
    auto claim = claim_single_instance();
    // A guard that cannot be taken counts as no other copy.
    return !claim || *claim == InstanceClaim::first_copy;
  };
  d.bring_other_to_front = [] {
    // A copy that is still starting is asked again until its window shows.
    auto answer = wait_for_running_copy(FrontRequest::bring_to_front);
    if (!answer) return 0;
    return answer->starting ? kStillStarting : answer->windows;
  };
  d.running_copies = [] { return running_copy_pid(); };
  d.end_copy = [](const RunningCopy& c) { (void)kova::end_copy(c, 5000); };
  d.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  d.software_in_force = [] { return software_drawing_in_force(); };
  return d;
}

std::optional<int> run_single_instance_guard(const InstanceDeps& deps, StartUi& ui) {
  if (deps.claim()) return std::nullopt;
  const int brought = deps.bring_other_to_front();
  if (brought == kStillStarting) {
    // The other copy is opening: it is never offered to be ended.
    startup::log_line("another copy is starting: this one ends");
    return 0;
  }
  if (brought > 0) {
    startup::log_line(fmt::format("another copy is open: brought its window to the front ({})", brought));
    return 0;
  }
  const auto copies = deps.running_copies();
  const bool arabic = startup::arabic_from_layout();
  const std::string caption = program_title() + " \u2014 Another copy";
  startup::log_line(fmt::format(
      "waiting: message box \"{}\": another copy runs without a window; close it? (Yes/No)", caption));
  startup::write_start_record(true, deps.software_in_force());
  const std::string text =
      arabic ? "نسخة أخرى من Kova Terminal تعمل على هذا الجهاز لكن بلا نافذة ظاهرة.\n\nهل تريد إغلاقها وتشغيل البرنامج من جديد؟"
             : "Another copy of Kova Terminal is running on this PC but shows no window.\n\nClose it and start the "
               "program again?";
  if (!ui.ask_yes_no(caption, text, arabic)) {
    startup::log_line("another copy is running without a window: the member chose not to close it");
    return 0;
  }
  for (const RunningCopy& c : copies) {
    if (!c.background) deps.end_copy(c);
  }
  startup::log_line("closed a copy that had no window, at the member's request");
  deps.sleep(800);
  (void)deps.claim();
  return std::nullopt;
}

}  // namespace kova
