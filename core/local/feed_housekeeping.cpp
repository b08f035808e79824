#include "core/local/feed_housekeeping.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/live/live_command.h"
#include "core/local/core_path.h"

namespace kova::local {

int64_t local_request_refresh_ms(std::string_view path) {
  const LocalRequest r = parse_core_path(path);
  if (r.kind == "pulse" || r.kind == "status" || r.kind == "edge_scan") return 1'000;
  if (r.kind == "greeks") return 100;
  if (r.kind == "prints" && r.args.get("last")) return 120;
  return 250;
}

bool MinuteGate::pass(int64_t now_mono_ms) {
  std::lock_guard g(mu_);
  if (next_ms_ && now_mono_ms < *next_ms_) return false;
  const bool first = !next_ms_;
  next_ms_ = now_mono_ms + 60'000;
  return !first || pass_first_;
}

bool schedule_memory_trim(Clock& clock) {
  static MinuteGate gate(false);
  if (!gate.pass(clock.monotonic_ms())) return false;
  try {
    std::thread([] {
      pthread_setname_np(pthread_self(), "trim");
      malloc_trim(0);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

namespace {

std::string read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string s;
  char buf[4096];
  while (s.size() < 65'536 && in.read(buf, sizeof buf).gcount() > 0) s.append(buf, static_cast<size_t>(in.gcount()));
  return s;
}

std::string one_decimal(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The value after `key` on its line of a status file, trimmed.
std::optional<std::string> status_field(const std::string& status, std::string_view key) {
  size_t at = 0;
  while (at < status.size()) {
    const size_t nl = status.find('\n', at);
    const std::string_view line(status.data() + at, (nl == std::string::npos ? status.size() : nl) - at);
    if (line.starts_with(key)) {
      std::string_view v = line.substr(key.size());
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
      return std::string(v);
    }
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return std::nullopt;
}

// A status line in kB as MiB with one decimal; -1 when missing.
std::string status_line_mb(const std::string& status, std::string_view key) {
  const auto v = status_field(status, key);
  if (!v) return "-1.0";
  char* end = nullptr;
  const double kb = std::strtod(v->c_str(), &end);
  if (end == v->c_str()) return "-1.0";
  return one_decimal(kb / 1024.0);
}

}  // namespace

std::string memory_line(int64_t now_ms, const std::string& proc_root, const MemoryTapeFigures& t,
                        const MemoryPairs& pairs) {
  std::ostringstream out;
  out << now_ms / 1000;
  double rss = -1;
  {
    std::istringstream statm(read_small_file(proc_root + "/self/statm"));
    uint64_t size = 0, resident = 0;
    if (statm >> size >> resident) rss = static_cast<double>(resident) * 4096.0 / 1'048'576.0;
  }
  out << " rss_mb " << one_decimal(rss);
  const std::string status = read_small_file(proc_root + "/self/status");
  out << " anon_mb " << status_line_mb(status, "RssAnon:");
  out << " file_mb " << status_line_mb(status, "RssFile:");
  out << " shmem_mb " << status_line_mb(status, "RssShmem:");
  const auto threads = status_field(status, "Threads:");
  out << " threads " << (threads && !threads->empty() ? *threads : "?");
  auto mb = [](uint64_t bytes) { return one_decimal(static_cast<double>(bytes) / 1'048'576.0); };
  out << " heap_main_mb " << mb(t.heap_main_bytes) << " core_mb " << mb(t.core_bytes) << " raw_mb "
      << mb(t.raw_bytes) << " totals_mb " << mb(t.totals_bytes) << " rings_mb " << mb(t.rings_bytes)
      << " caches_mb " << mb(t.caches_bytes) << " prints_held " << t.prints_held << " contracts "
      << t.contracts << " summarised " << t.summarised;
  for (const auto& [name, count] : pairs) out << ' ' << name << ' ' << count;
  out << '\n';
  return out.str();
}

bool append_memory_line(const std::string& file, std::string_view line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool log_memory_stats(const MemoryPairs& pairs, Clock& clock, const MemoryLogSource& source) {
  static const std::optional<std::string> file = [] {
    const char* v = std::getenv("KOVA_TERMINAL_MEM_LOG");
    return v ? std::optional<std::string>(v) : std::nullopt;
  }();
  if (!file || file->empty()) return false;
  static MinuteGate gate(true);
  if (!gate.pass(clock.monotonic_ms())) return false;
  const MemoryTapeFigures tape = source.tape ? source.tape() : MemoryTapeFigures{};
  return append_memory_line(*file, memory_line(clock.wall_ms(), source.proc_root, tape, pairs));
}

std::optional<std::string> filling_today_note(const live::DayCatchup& today, bool arabic, int64_t wall_ms,
                                              const DaySummaryNote& coverage_note) {
  using K = live::DayCatchup::Kind;
  switch (today.kind) {
    case K::idle:
      return std::nullopt;
    case K::want:
    case K::asked:
      return arabic ? std::string(
                          "اليوم حتى الآن في الطريق من الخادم (ملخص اليوم)؛ حتى يصل تُحتسب الأرقام منذ بدء هذه "
                          "المحطة.")
                    : std::string(
                          "Filling today: the day so far is on its way from the server (its day summary); until "
                          "it arrives the figures count from this terminal's start.");
    case K::retry: {
      const int64_t d = today.next_ms - wall_ms;
      const int64_t secs = d < 1 ? 0 : (d + 999) / 1000;
      const std::string n = std::to_string(secs);
      return arabic ? "يُملأ اليوم: لم يُستخدم ملخص الخادم بعد (" + today.reason_text + "); يُطلب مرة أخرى خلال " +
                          n + " ث. حتى يصل تُحتسب الأرقام منذ بدء هذه المحطة."
                    : "Filling today: the server's day summary was not used yet (" + today.reason_text +
                          "); asked again in " + n +
                          " s. Until it arrives the figures count from this terminal's start.";
    }
    case K::applied: {
      const std::string note = coverage_note ? coverage_note(today, arabic) : std::string();
      return arabic ? "اليوم حتى الآن: " + note + "، دون صفقات منفردة قبل بدء هذه المحطة."
                    : "Today so far: " + note + "; no single prints before this terminal started.";
    }
    case K::gave_up:
      return arabic ? std::string("لم يصل ملخص اليوم من الخادم؛ الأرقام محتسبة منذ بدء هذه المحطة.")
                    : "The server's day summary did not come (" + today.reason_text +
                          "); the figures count from this terminal's start.";
  }
  return std::nullopt;
}

std::optional<std::string> filling_today_note(live::StreamStateRecord& stream, bool arabic, int64_t wall_ms,
                                              const DaySummaryNote& coverage_note) {
  std::lock_guard lock(stream.mu);
  return filling_today_note(stream.state.today, arabic, wall_ms, coverage_note);
}

}  // namespace kova::local
