#include "native/src/main/diag_bridge.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "core/base/version.h"
#include "core/files/atomic_file.h"
#include "native/src/layout/desk_layout.h"
#include "platform/folders.h"

// The plain forms below stand in until the diagnostics module's own writers are
// linked in; their texts and file layout are the same.
namespace kova::diag_bridge_detail {

std::string utc_seconds_text() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
  return buf;
}

std::filesystem::path local_file(const char* name) {
  auto dir = local_program_dir();
  return dir ? *dir / name : std::filesystem::path{};
}

bool diag_switch_on() {
  static const bool on = [] {
    const char* v = std::getenv("KOVA_TERMINAL_DIAG");
    if (!v) return false;
    std::string s(v);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "1" || s == "on" || s == "yes" || s == "true";
  }();
  return on;
}

void set_thread_name(const std::string& name) {
  std::string kernel = name.substr(0, 15);
  while (!kernel.empty() && (static_cast<unsigned char>(kernel.back()) & 0xC0) == 0x80) kernel.pop_back();
  if (!kernel.empty() && static_cast<unsigned char>(kernel.back()) >= 0xC0) kernel.pop_back();
  pthread_setname_np(pthread_self(), kernel.c_str());
}

}  // namespace kova::diag_bridge_detail

namespace kova::startup {

std::filesystem::path start_json_path() { return diag_bridge_detail::local_file("start.json"); }
std::filesystem::path render_json_path() { return diag_bridge_detail::local_file("render.json"); }

std::filesystem::path startup_log_path() {
  auto dir = local_program_dir();
  return dir ? *dir / "logs" / "startup.log" : std::filesystem::path{};
}

void log_line(std::string_view text) {
  const auto path = startup_log_path();
  if (path.empty()) return;
  std::error_code ec;
  (void)ensure_private_dir(path.parent_path());
  if (std::filesystem::file_size(path, ec) > 262'144 && !ec) {
    std::filesystem::rename(path, path.parent_path() / "startup.old.log", ec);
  }
  std::string clean(text);
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << fmt::format("{} pid {} v{} {}\n", diag_bridge_detail::utc_seconds_text(), ::getpid(), kVersion, clean);
}

std::string redact(std::string_view text) {
  // Words longer than 23 bytes, mostly letters and digits and holding a digit,
  // look like tokens.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    std::string_view word = text.substr(i, j - i);
    std::size_t core_end = word.size();
    while (core_end > 0 && (word[core_end - 1] == '"' || word[core_end - 1] == '\'' || word[core_end - 1] == ',')) --core_end;
    std::string_view core = word.substr(0, core_end);
    std::size_t alnum = 0;
    bool digit = false;
    for (char c : core) {
      if (std::isalnum(static_cast<unsigned char>(c))) ++alnum;
      if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    }
    if (core.size() > 23 && alnum * 5 >= core.size() * 4 && digit) {
      out += "[hidden]";
      out += word.substr(core_end);
    } else {
      out += word;
    }
    i = j;
  }
  return out;
}

void diag(std::string_view topic, std::string_view text) {
  if (!diag_bridge_detail::diag_switch_on()) return;
  std::string clean(text);
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(stderr, "%s diag: %.*s: %s\n", diag_bridge_detail::utc_seconds_text().c_str(),
               static_cast<int>(topic.size()), topic.data(), clean.c_str());
}

Result<void> save_record_file(const std::filesystem::path& target, std::string_view bytes) {
  if (target.empty()) return fail("no local program folder", ErrorKind::io);
  (void)ensure_private_dir(target.parent_path());
  std::filesystem::path tmp = target;
  tmp.replace_extension(".kova-tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return fail("cannot write " + tmp.string(), ErrorKind::io);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return fail("cannot replace " + target.string(), ErrorKind::io);
  }
  return {};
}

void write_start_record(bool ok, bool software) {
  const auto path = start_json_path();
  if (path.empty()) return;
  const int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  (void)save_record_file(path, fmt::format(R"({{"at_ms":{},"ok":{},"pid":{},"software":{},"version":"{}"}})",
                                           now_ms < 0 ? 0 : now_ms, ok, ::getpid(), software, kVersion));
}

bool arabic_from_layout() {
  auto dir = roaming_settings_dir();
  if (!dir) return false;
  auto text = read_file_bytes(*dir / "layout.json");
  if (!text) return false;
  auto saved = layout_from_json(*text);
  return saved && saved->lang == "ar";
}

void install_crash_report(CrashForm) {
  std::set_terminate([] {
    std::string what = "unknown error";
    if (auto e = std::current_exception()) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        what = ex.what();
      } catch (...) {
      }
    }
    const std::string report = redact(what).substr(0, 300);
    log_line("PANIC in thread main at unknown: " + report);
    std::fprintf(stderr, "kova-terminal: panic at unknown: %s\n", report.c_str());
    std::abort();
  });
}

Result<void> start_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread t([name, body = std::move(body)] {
      diag_bridge_detail::set_thread_name(name);
      try {
        body();
      } catch (const std::exception& e) {
        const std::string report = redact(e.what()).substr(0, 300);
        log_line(fmt::format("PANIC in thread {} at unknown: {}", name, report));
        std::fprintf(stderr, "kova-terminal: panic at unknown: %s\n", report.c_str());
      } catch (...) {
        log_line(fmt::format("PANIC in thread {} at unknown: unknown error", name));
        std::fprintf(stderr, "kova-terminal: panic at unknown: unknown error\n");
      }
    });
    t.detach();
    return {};
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace kova::startup

namespace kova::startup {

void boot_appearance(const std::filesystem::path&) {}

void apply_member_appearance() {}

}  // namespace kova::startup
