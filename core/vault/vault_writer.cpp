#include "core/vault/vault_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <openssl/crypto.h>

#include "core/compress/raw_deflate.h"
#include "core/diag/named_thread.h"
#include "core/time/market_calendar.h"
#include "platform/random.h"

namespace kova::vault {

VaultWriter::VaultWriter(VaultWriterConfig config) : config_(std::move(config)) {
  config_.segment_limit = std::max(config_.segment_limit, kMinSegmentLimit);
}

VaultWriter::~VaultWriter() = default;

Clock& VaultWriter::clock() const { return config_.clock ? *config_.clock : system_clock(); }

int64_t VaultWriter::today() const {
  if (config_.fixed_day) return *config_.fixed_day;
  return ny_day_from_ms(std::max<int64_t>(clock().wall_ms(), 0));
}

void VaultWriter::wake() {
  {
    std::lock_guard g(wake_mu_);
    wake_word_.fetch_add(1);
  }
  wake_cv_.notify_all();
}

void VaultWriter::apply_limits_locked() {
  const uint64_t n = pending_.bytes.size();
  if (n > kMaxPendingBytes) {
    stop_locked("the disk did not keep up");
  } else if (n > kWakeBytes) {
    wake();
  }
}

template <class F>
void VaultWriter::queue(F&& append) {
  std::lock_guard g(mu_);
  if (state_ == State::closed) return;
  append(pending_);
  apply_limits_locked();
}

void VaultWriter::close_locked() {
  file_.reset();
  day_folder_.reset();
  key_.reset();
  segment_open_ = false;
  state_ = State::closed;
  pending_.clear();
  generation_ += 1;
}

void VaultWriter::stop_locked(std::string message) {
  close_locked();
  stored_ = std::move(message);
  scan_vault_folders(config_.root, std::nullopt);
}

void VaultWriter::stop_vault_for_day(std::string message) {
  std::lock_guard g(mu_);
  stop_locked(std::move(message));
}

Result<void> VaultWriter::open_vault_day(int64_t day) {
  std::lock_guard g(mu_);
  close_locked();
  auto root = open_vault_root(config_.root);
  if (!root) return tl::unexpected(root.error());
  scan_vault_folders(root->get(), std::nullopt);
  const std::string name = day_text(day);
  if (::mkdirat(root->get(), name.c_str(), 0700) != 0) return fail(errno_text());
  if (auto s = sync_fd(root->get()); !s) return s;
  auto folder = open_subfolder(root->get(), name);
  if (!folder) return tl::unexpected(folder.error());
  std::array<uint8_t, 32> bytes{};
  if (!fill_random(std::span<uint8_t>(bytes))) return fail("no randomness");
  if (!config_.protector) return fail("the key could not be protected");
  auto written = write_vault_key_file(folder->get(), day, config_.member_tag, bytes,
                                      *config_.protector);
  auto key = written ? DayKey::create(bytes) : Result<std::shared_ptr<const DayKey>>();
  OPENSSL_cleanse(bytes.data(), bytes.size());
  if (!written) return written;
  if (!key) return tl::unexpected(key.error());
  state_ = State::open_no_file;
  key_ = std::move(*key);
  day_folder_ = std::make_shared<UniqueFd>(std::move(*folder));
  day_ = day;
  segment_number_ = 0;
  previous_ = SegmentLink{};
  bytes_in_segment_ = 0;
  segment_open_ = false;
  next_record_ = 0;
  return {};
}

void VaultWriter::continue_day(VaultContinuation c) {
  std::lock_guard g(mu_);
  close_locked();
  state_ = State::open_no_file;
  key_ = std::move(c.key);
  day_folder_ = std::move(c.day_folder);
  day_ = c.day;
  segment_number_ = c.next_segment;
  previous_ = c.previous;
  bytes_in_segment_ = 0;
  segment_open_ = false;
  next_record_ = 0;
}

// ---- queuing ----

void VaultWriter::begin_day(int64_t day, const tape::DayCarryover& carryover) {
  {
    std::lock_guard g(mu_);
    if (stored_) return;
    if (state_ != State::closed && day_ == day) return;
  }
  if (auto r = open_vault_day(day); !r) {
    stop_vault_for_day("the new day could not be started: " + r.error().text);
    return;
  }
  queue([&](PendingBuffer& b) {
    if (!carryover.run_id.empty()) append_server_run(b, carryover.run_id);
    for (const tape::StreamSubscription& s : carryover.streams) append_stream_opened(b, s);
    append_watched_lists(b, carryover.watched, carryover.focus);
  });
}

void VaultWriter::print_batch(std::string_view key, const tape::BatchInfo& info,
                              uint64_t refused, std::span<const tape::FeedPrint> prints) {
  std::lock_guard g(mu_);
  if (state_ == State::closed) return;
  append_print_batch(pending_, key, info, refused, prints, day_);
  apply_limits_locked();
}

void VaultWriter::stream_opened(const tape::StreamSubscription& s) {
  queue([&](PendingBuffer& b) { append_stream_opened(b, s); });
}
void VaultWriter::stream_closed(std::string_view key) {
  queue([&](PendingBuffer& b) { append_stream_closed(b, key); });
}
void VaultWriter::server_run(std::string_view run) {
  queue([&](PendingBuffer& b) { append_server_run(b, run); });
}
void VaultWriter::connection_lost() {
  queue([&](PendingBuffer& b) { append_connection_lost(b); });
}
void VaultWriter::status_row(uint64_t n) {
  queue([&](PendingBuffer& b) { append_status_row(b, n); });
}
void VaultWriter::watched_lists(std::span<const std::string> first,
                                std::span<const std::string> second) {
  queue([&](PendingBuffer& b) { append_watched_lists(b, first, second); });
}
void VaultWriter::stream_gap_mark(std::string_view key) {
  queue([&](PendingBuffer& b) { append_stream_gap_mark(b, key); });
}
void VaultWriter::streams_closed() {
  queue([&](PendingBuffer& b) { append_streams_closed(b); });
}

void VaultWriter::sign_out() {
  stop_vault_for_day("signed out");
  request_stop();
}

// ---- the writer thread ----

std::optional<VaultWriter::TakenBlock> VaultWriter::take_pending_block() {
  TakenBlock t;
  std::lock_guard g(mu_);
  if (state_ == State::closed || pending_.entries == 0) return std::nullopt;
  std::swap(t.entries, pending_);
  // The next block is likely as large: room for it now saves the tape thread
  // from copying a growing buffer while it holds the lock.
  pending_.bytes.reserve(std::min<size_t>(t.entries.bytes.size(), kWakeBytes + 1));
  t.generation = generation_;
  t.key = key_;
  t.folder = day_folder_;
  t.file = file_;
  t.segment_open = segment_open_;
  t.record = next_record_;
  t.segment = segment_number_;
  t.previous = previous_;
  t.day = day_;
  return t;
}

bool VaultWriter::write_pending_block() {
  auto taken = take_pending_block();
  return taken && write_block(std::move(*taken));
}

bool VaultWriter::write_block(TakenBlock t) {
  const uint64_t gen = t.generation;
  const std::shared_ptr<const DayKey>& key = t.key;
  const std::shared_ptr<UniqueFd>& folder = t.folder;
  std::shared_ptr<UniqueFd> file = t.file;
  const bool segment_open = t.segment_open;
  uint32_t record = t.record;
  const uint32_t segment = t.segment;
  const SegmentLink previous = t.previous;
  const int64_t day = t.day;
  PendingBuffer& taken = t.entries;
  auto deflated = deflate_raw_fast(frame_journal_block(taken.bytes, taken.entries));
  taken = PendingBuffer{};
  if (!deflated) return false;

  std::optional<std::string> error;
  std::vector<uint8_t> out;
  const SegmentId id = make_segment_id(day, config_.member_tag, segment);
  if (!segment_open) {
    PendingBuffer link;
    append_segment_link(link, previous);
    auto link_block = deflate_raw_fast(frame_journal_block(link.bytes, link.entries));
    if (!link_block) {
      error = "deflate";
    } else if (auto sealed = seal_vault_record(*key, id, 0, *link_block); !sealed) {
      error = "seal";
    } else {
      const std::string name = segment_file_name(segment);
      UniqueFd fd(::openat(folder->get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd) {
        error = errno_text();
      } else if (auto s = sync_fd(folder->get()); !s) {
        error = s.error().text;
      } else {
        file = std::make_shared<UniqueFd>(std::move(fd));
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), sealed->begin(), sealed->end());
        record = 1;
      }
    }
  }
  if (!error) {
    if (auto sealed = seal_vault_record(*key, id, record, *deflated); !sealed) {
      error = "seal";
    } else {
      out.insert(out.end(), sealed->begin(), sealed->end());
      if (!file || !*file) {
        error = "no file";
      } else if (auto w = write_all(file->get(), out); !w) {
        error = w.error().text;
      } else if (auto s = sync_fd(file->get()); !s) {
        error = s.error().text;
      }
    }
  }

  std::lock_guard g(mu_);
  if (generation_ != gen) return false;
  if (state_ == State::closed) error = "no day";
  if (error) {
    stop_locked("a write failed: " + *error);
    return false;
  }
  if (!segment_open_) {
    segment_open_ = true;
    file_ = file;
    state_ = State::open_with_file;
    bytes_in_segment_ = 0;
  }
  next_record_ = record + 1;
  bytes_in_segment_ += out.size();
  if (bytes_in_segment_ >= config_.segment_limit) {
    previous_ = SegmentLink{true, segment_number_, next_record_};
    segment_number_ += 1;
    segment_open_ = false;
    file_.reset();
    state_ = State::open_no_file;
  }
  return true;
}

void VaultWriter::check_day() {
  const int64_t now_day = today();
  std::lock_guard g(mu_);
  if (state_ != State::closed && day_ < now_day) {
    close_locked();
    scan_vault_folders(config_.root, std::nullopt);
  }
}

void VaultWriter::run() {
  {
    std::lock_guard g(exit_mu_);
    running_ = true;
  }
  Clock& c = clock();
  const bool real_time = &c == &system_clock();
  while (!stop_.load()) {
    const int64_t start = c.monotonic_ms();
    while (!stop_.load() && pending_bytes() <= kWakeBytes) {
      const int64_t left = config_.interval_ms - (c.monotonic_ms() - start);
      if (left <= 0) break;
      const uint32_t word = wake_word_.load();
      // An injected clock moves by hand: look at it again every few ms.
      const int64_t slice = real_time ? left : std::min<int64_t>(left, 5);
      std::unique_lock lk(wake_mu_);
      wake_cv_.wait_for(lk, std::chrono::milliseconds(slice),
                        [&] { return wake_word_.load() != word || stop_.load(); });
      if (wake_word_.load() != word) break;
    }
    write_pending_block();
    check_day();
  }
  {
    std::lock_guard g(exit_mu_);
    running_ = false;
  }
  exit_cv_.notify_all();
}

Result<void> VaultWriter::start_thread(std::shared_ptr<VaultWriter> self) {
  {
    std::lock_guard g(exit_mu_);
    running_ = true;
  }
  auto started = spawn_detached_named_thread("dayvault", [self] { self->run(); });
  if (!started) {
    std::lock_guard g(exit_mu_);
    running_ = false;
  }
  return started;
}

void VaultWriter::request_stop() {
  stop_.store(true);
  wake();
}

void VaultWriter::wait_stopped() {
  std::unique_lock lk(exit_mu_);
  exit_cv_.wait(lk, [&] { return !running_; });
}

std::optional<std::string> VaultWriter::stored_message() const {
  std::lock_guard g(mu_);
  return stored_;
}

bool VaultWriter::is_open() const {
  std::lock_guard g(mu_);
  return state_ != State::closed;
}

uint64_t VaultWriter::pending_bytes() const {
  std::lock_guard g(mu_);
  return pending_.bytes.size();
}

uint64_t VaultWriter::generation() const {
  std::lock_guard g(mu_);
  return generation_;
}

}  // namespace kova::vault
