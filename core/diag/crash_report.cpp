#include "core/diag/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/base/version.h"
#include "core/diag/program_folders.h"
#include "core/diag/redact.h"
#include "core/diag/startup_log.h"
#include "core/text/utf8.h"

namespace kova::crash_report_detail {

constexpr size_t kMaxReportChars = 300;
constexpr size_t kPathCap = 4096;
constexpr size_t kThreadNameCap = 64;
constexpr size_t kAltStackBytes = 64 * 1024;

// Everything the fatal-signal handler reads, prepared beforehand because the
// handler may not allocate, lock or format with the library.
struct SignalPrep {
  char log_path[kPathCap] = {};
  char old_path[kPathCap] = {};
  char pid_text[24] = {};
};

SignalPrep g_prep;
std::atomic<int> g_form{static_cast<int>(PanicForm::console)};
std::atomic<PanicBoxShower> g_shower{nullptr};
std::atomic<bool> g_report_written{false};
std::atomic<bool> g_in_fatal_signal{false};

// The name for reports, also readable from the signal handler (fixed buffer).
thread_local std::string t_full_name;
thread_local char t_signal_name[kThreadNameCap] = {};

// ---- async-signal-safe formatting -----------------------------------------

struct SafeLine {
  char buf[kPathCap + 512];
  size_t len = 0;
  void add(const char* s) {
    while (*s != '\0' && len < sizeof(buf)) buf[len++] = *s++;
  }
  void add_uint(uint64_t v, int width = 1) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = n; i < width && len < sizeof(buf); ++i) buf[len++] = '0';
    while (n > 0 && len < sizeof(buf)) buf[len++] = digits[--n];
  }
  void add_hex(uintptr_t v) {
    add("0x");
    char digits[2 * sizeof(uintptr_t)];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    while (n > 0 && len < sizeof(buf)) buf[len++] = digits[--n];
  }
  // "YYYY-MM-DD hh:mm:ssZ" of now (whole seconds, like every startup.log line).
  void add_utc_now() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t secs = ts.tv_sec < 0 ? 0 : ts.tv_sec;
    const int64_t days = secs / 86400;
    const auto sod = static_cast<unsigned>(secs % 86400);
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    add_uint(static_cast<uint64_t>(y), 4);
    add("-");
    add_uint(m, 2);
    add("-");
    add_uint(d, 2);
    add(" ");
    add_uint(sod / 3600, 2);
    add(":");
    add_uint((sod / 60) % 60, 2);
    add(":");
    add_uint(sod % 60, 2);
    add("Z");
  }
  void write_to(int fd) const {
    size_t done = 0;
    while (done < len) {
      const ssize_t n = ::write(fd, buf + done, len - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      done += static_cast<size_t>(n);
    }
  }
};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    case SIGBUS:
      return "SIGBUS (bad memory access)";
    case SIGFPE:
      return "SIGFPE (arithmetic error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    default:
      return "unknown signal";
  }
}

void add_thread_name(SafeLine& line) {
  if (t_signal_name[0] != '\0') {
    line.add(t_signal_name);
  } else if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) {
    line.add("main");
  } else {
    line.add("?");
  }
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  // A report already written (std::terminate, which then aborts) or a second
  // fault inside this handler: just let the signal end the process.
  if (!g_report_written.load() && !g_in_fatal_signal.exchange(true)) {
    SafeLine message;
    message.add("fatal signal ");
    message.add(signal_name(sig));
    if ((sig == SIGSEGV || sig == SIGBUS) && info != nullptr) {
      message.add(" at address ");
      message.add_hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    message.buf[message.len < sizeof(message.buf) ? message.len : sizeof(message.buf) - 1] = '\0';

    if (g_prep.log_path[0] != '\0') {
      struct stat st {};
      if (::stat(g_prep.log_path, &st) == 0 &&
          static_cast<uint64_t>(st.st_size) > kStartupLogLimit) {
        ::rename(g_prep.log_path, g_prep.old_path);
      }
      SafeLine log;
      log.add_utc_now();
      log.add(" pid ");
      log.add(g_prep.pid_text);
      log.add(" v");
      log.add(kVersion);
      log.add(" PANIC in thread ");
      add_thread_name(log);
      log.add(" at unknown: ");
      log.add(message.buf);
      log.add("\n");
      const int fd = ::open(g_prep.log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) {
        log.write_to(fd);
        ::close(fd);
      }
    }
    SafeLine err;
    err.add("kova-terminal: panic at unknown: ");
    err.add(message.buf);
    err.add("\n");
    err.write_to(STDERR_FILENO);
  }
  // Back to the default action; the signal, blocked while this handler runs,
  // is delivered again when it returns (a fault re-executes and faults).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void on_terminate() {
  try {
    panic_report(panic_info_from_exception(std::current_exception()));
    g_report_written.store(true);
  } catch (...) {
    // Left to the SIGABRT handler, which needs no memory.
  }
  std::abort();
}

void prepare_signal_paths() {
  const auto folder = logs_folder();
  g_prep = SignalPrep{};
  if (!folder.empty()) {
    // The handler can open a file but not make its folder.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::string log = (folder / "startup.log").string();
    const std::string old = (folder / "startup.old.log").string();
    if (log.size() < kPathCap && old.size() < kPathCap) {
      std::memcpy(g_prep.log_path, log.data(), log.size());
      std::memcpy(g_prep.old_path, old.data(), old.size());
    }
  }
  const std::string pid = std::to_string(::getpid());
  std::memcpy(g_prep.pid_text, pid.data(), pid.size());
}


struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (memory == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    std::free(memory);
  }
};
thread_local AltStack t_alt_stack;

}  // namespace kova::crash_report_detail

namespace kova {

void panic(const std::string& message, std::source_location where) {
  throw PanicError(message, where);
}

PanicInfo panic_info_from_exception(std::exception_ptr error) {
  PanicInfo info;
  info.thread = current_thread_name();
  info.message = "unknown error";
  if (!error) return info;
  try {
    std::rethrow_exception(error);
  } catch (const PanicError& e) {
    info.message = e.what();
    info.file = e.file;
    info.line = e.line;
  } catch (const std::exception& e) {
    info.message = e.what();
  } catch (const std::string& e) {
    info.message = e;
  } catch (const char* e) {
    if (e != nullptr) info.message = e;
  } catch (...) {
  }
  return info;
}

std::string panic_report_text(std::string_view message) {
  return std::string(utf8_first_chars(redact_secrets(message), crash_report_detail::kMaxReportChars));
}

std::string panic_location(const PanicInfo& info) {
  if (info.file.empty()) return "unknown";
  return fmt::format("{}:{}", info.file, info.line);
}

std::string panic_log_text(const PanicInfo& info) {
  return fmt::format("PANIC in thread {} at {}: {}", info.thread, panic_location(info),
                     panic_report_text(info.message));
}

std::string panic_stderr_text(const PanicInfo& info) {
  return fmt::format("kova-terminal: panic at {}: {}\n", panic_location(info),
                     panic_report_text(info.message));
}

PanicBoxText panic_box_text(std::string_view report, std::string_view log_path, bool arabic) {
  PanicBoxText box;
  box.caption = fmt::format("Kova Terminal {} \u2014 Error", kVersion);
  if (arabic) {
    box.text = fmt::format(
        "توقّف Kova Terminal بسبب خطأ:\n{}\n\nحُفظ تقرير في:\n{}\n\nأرسل هذا الملف إلى الدعم. "
        "يمكنك تشغيل البرنامج مجدداً؛ إن تكرر الخطأ شغّل «Kova Terminal (رسم آمن)» من قائمة ابدأ.",
        report, log_path);
  } else {
    box.text = fmt::format(
        "Kova Terminal stopped because of an error:\n{}\n\nA report was saved to:\n{}\n\n"
        "Please send that file to support. You can start the program again; if it happens "
        "again, start \"Kova Terminal (safe drawing)\" from the Start menu.",
        report, log_path);
  }
  return box;
}

PanicForm installed_panic_form() {
  return static_cast<PanicForm>(crash_report_detail::g_form.load());
}

void panic_report(const PanicInfo& info) {
  startup_log_line(panic_log_text(info));
  const std::string err = panic_stderr_text(info);
  (void)!::write(STDERR_FILENO, err.data(), err.size());
  if (installed_panic_form() != PanicForm::window) return;
  if (auto shower = crash_report_detail::g_shower.load()) {
    shower(info, panic_report_text(info.message));
  }
}

void install_panic_hook(PanicForm form, PanicBoxShower shower) {
  namespace d = crash_report_detail;
  d::g_form.store(static_cast<int>(form));
  d::g_shower.store(shower);
  d::prepare_signal_paths();
  prepare_thread_for_fatal_signals();
  std::set_terminate(d::on_terminate);
  struct sigaction action {};
  action.sa_sigaction = d::on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : d::kFatalSignals) ::sigaction(sig, &action, nullptr);
}

std::string current_thread_name() {
  namespace d = crash_report_detail;
  if (!d::t_full_name.empty()) return d::t_full_name;
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
  return "?";
}

void set_current_thread_name(std::string_view name) {
  namespace d = crash_report_detail;
  d::t_full_name = std::string(name);
  // The signal handler's copy, cut at a character boundary.
  const size_t n = utf8_cut_bytes(name, d::kThreadNameCap - 1).size();
  std::memcpy(d::t_signal_name, name.data(), n);
  d::t_signal_name[n] = '\0';
  // The kernel keeps 15 bytes.
  const std::string kernel_name(utf8_cut_bytes(name, 15));
  ::prctl(PR_SET_NAME, kernel_name.c_str(), 0, 0, 0);
}

void prepare_thread_for_fatal_signals() {
  auto& alt = crash_report_detail::t_alt_stack;
  if (alt.memory != nullptr) return;
  alt.memory = std::malloc(crash_report_detail::kAltStackBytes);
  if (alt.memory == nullptr) return;
  stack_t stack{};
  stack.ss_sp = alt.memory;
  stack.ss_size = crash_report_detail::kAltStackBytes;
  if (::sigaltstack(&stack, nullptr) != 0) {
    std::free(alt.memory);
    alt.memory = nullptr;
  }
}

}  // namespace kova
