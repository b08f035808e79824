#pragma once
// The crash report: what the program writes when a thread fails with an
// unrecoverable error. It goes to startup.log and standard error, redacted and
// cut to 300 characters, and in window form also to a message box.
//
// On Linux the report is reached three ways: `kova::panic` (and any exception)
// escaping a thread started by `spawn_named_thread`, which ends that thread
// only; an exception nobody caught elsewhere (std::terminate), which ends the
// process; and the fatal signals SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL,
// whose handler writes the log and standard-error lines with async-signal-safe
// calls only (no box) and then lets the signal end the process as before.

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kova {

// Window form (installed by the windowed start, shows a box) or console form
// (the agent bridge and the set-up switches: log and standard error only).
enum class PanicForm { window, console };

// What is known of one failure.
struct PanicInfo {
  std::string message;  // the failure's text; "unknown error" when it had none
  std::string file;     // source file; empty when unknown
  unsigned line = 0;
  std::string thread;  // `current_thread_name()` of the failing thread
};

// The error `kova::panic` throws: a program error with the place it was found.
struct PanicError : std::runtime_error {
  PanicError(const std::string& message, std::source_location where)
      : std::runtime_error(message), file(where.file_name()), line(where.line()) {}
  std::string file;
  unsigned line;
};

// Reports an unrecoverable program error found here. Inside a thread started
// by `spawn_named_thread` the thread ends after the report; anywhere else
// uncaught it ends the process.
[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

// The box's caption and text for a report, in English or Arabic; the caller
// adds MB_TASKMODAL and right alignment for Arabic.
struct PanicBoxText {
  std::string caption;
  std::string text;
};

// Shows the window form's box. Blocks the failing thread until dismissed.
using PanicBoxShower = void (*)(const PanicInfo& info, const std::string& report);

// Installs the process's crash report, replacing any earlier one: sets the
// std::terminate handler and the fatal signal handlers, prepares what the
// signal handler needs (the startup.log path, the process id) and gives the
// calling thread an alternate signal stack so a stack overflow is reported
// too. `shower` is used in window form only.
void install_panic_hook(PanicForm form = PanicForm::console, PanicBoxShower shower = nullptr);

// The installed form; console when no hook was installed.
PanicForm installed_panic_form();

// Writes the report of one failure in the installed form: the log line, the
// standard-error line and, in window form, the box. Returns when done; the
// caller then ends the thread or the process.
void panic_report(const PanicInfo& info);

// What an exception carries: a `PanicError`'s text and place, any other
// std::exception's what(), a thrown text, else "unknown error". The thread is
// the calling thread.
PanicInfo panic_info_from_exception(std::exception_ptr error);

// The report text: the message through `redact_secrets`, cut to its first 300
// characters.
std::string panic_report_text(std::string_view message);

// "file:line", or "unknown" when the file is not known.
std::string panic_location(const PanicInfo& info);

// The startup.log line: "PANIC in thread {} at {}: {}".
std::string panic_log_text(const PanicInfo& info);

// The standard-error line: "kova-terminal: panic at {}: {}\n".
std::string panic_stderr_text(const PanicInfo& info);

// The window form's box for a report text and the full path of startup.log.
PanicBoxText panic_box_text(std::string_view report, std::string_view log_path, bool arabic);

// The calling thread's name for reports: the full name given to
// `set_current_thread_name`, else "main" on the main thread, else "?".
std::string current_thread_name();

// Names the calling thread: the kernel keeps the first 15 bytes (cut at a
// character boundary), reports and logs the whole name.
void set_current_thread_name(std::string_view name);

// Gives the calling thread an alternate stack for the fatal signal handler
// (done by `install_panic_hook` and `spawn_named_thread` for their threads).
void prepare_thread_for_fatal_signals();

}  // namespace kova
