#pragma once
// The day vault's writer: store operations queue their journal entries into
// a pending buffer under a short lock; the thread "dayvault" takes what has
// gathered every 3 seconds (sooner past 8 MiB), deflates, seals and appends
// it as one record of the day's current segment and flushes it to the disk.
//
// Sealing and writing run outside the lock: the writer notes the generation
// when it takes the buffer and commits only when no close, purge or new day
// stepped it meanwhile, so the tape thread never waits on the disk.
//
// The vault stops for the day, deleting the day's files and keeping its
// message, on "the disk did not keep up" (more than 134,217,727 pending
// bytes), "a write failed: " + reason, "the new day could not be started: " +
// reason, or "signed out". Entries queued while it is closed are dropped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/tape/journal.h"
#include "core/vault/journal_block.h"
#include "core/vault/key_file.h"
#include "core/vault/vault_fs.h"
#include "core/vault/vault_record.h"
#include "platform/clock.h"

namespace kova::vault {

inline constexpr uint64_t kSegmentLimit = 268'435'456;
inline constexpr uint64_t kMinSegmentLimit = 4'096;
inline constexpr uint64_t kWakeBytes = 8'388'607;
inline constexpr uint64_t kMaxPendingBytes = 134'217'727;
inline constexpr int64_t kWriterIntervalMs = 3'000;

struct VaultWriterConfig {
  std::filesystem::path root;
  std::shared_ptr<KeyProtector> protector;
  uint64_t member_tag = 0;
  uint64_t segment_limit = kSegmentLimit;  // raised to 4,096 at least
  std::optional<int64_t> fixed_day;        // none: New York day of the clock
  Clock* clock = nullptr;                  // none: the system clock
  int64_t interval_ms = kWriterIntervalMs;
};

// Where a restarted day goes on.
struct VaultContinuation {
  std::shared_ptr<const DayKey> key;
  std::shared_ptr<UniqueFd> day_folder;
  int64_t day = 0;
  uint32_t next_segment = 0;
  SegmentLink previous;
};

class VaultWriter final : public tape::TapeJournal {
 public:
  explicit VaultWriter(VaultWriterConfig config);
  ~VaultWriter() override;

  // ---- TapeJournal ----
  void begin_day(int64_t day, const tape::DayCarryover& carryover) override;
  void print_batch(std::string_view key, const tape::BatchInfo& info, uint64_t refused,
                   std::span<const tape::FeedPrint> prints) override;
  void stream_opened(const tape::StreamSubscription& subscription) override;
  void stream_closed(std::string_view key) override;
  void server_run(std::string_view run) override;
  void connection_lost() override;
  void status_row(uint64_t n) override;
  void watched_lists(std::span<const std::string> first,
                     std::span<const std::string> second) override;
  void stream_gap_mark(std::string_view key) override;
  void streams_closed() override;
  void sign_out() override;

  // Starts the vault of `day` with a fresh key, emptying the root first.
  // Errors: the system's text, "no randomness", "the key could not be
  // protected", "the key is unusable".
  Result<void> open_vault_day(int64_t day);
  // Arms the writer to go on in an existing day folder.
  void continue_day(VaultContinuation continuation);
  // Closes for the rest of the day with `message` and deletes the day's files.
  void stop_vault_for_day(std::string message);

  // The thread body; returns once `request_stop` was called.
  void run();
  // Starts `run` on the thread "dayvault". Fails when no thread can start.
  Result<void> start_thread(std::shared_ptr<VaultWriter> self);
  void request_stop();
  // Waits until a started thread has left `run` (tests, shutdown).
  void wait_stopped();

  // What the writer took from the pending buffer, with the state it was
  // taken under.
  struct TakenBlock {
    PendingBuffer entries;
    uint64_t generation = 0;
    std::shared_ptr<const DayKey> key;
    std::shared_ptr<UniqueFd> folder, file;
    bool segment_open = false;
    uint32_t record = 0, segment = 0;
    SegmentLink previous;
    int64_t day = 0;
  };
  // Swaps the buffer out under the lock; none when closed or empty.
  std::optional<TakenBlock> take_pending_block();
  // Deflates, seals, writes and flushes outside the lock, then commits when
  // the generation is unchanged. Gives whether the block was committed.
  bool write_block(TakenBlock taken);
  // One pass of the loop after the wait: both of the above.
  bool write_pending_block();
  // The loop's day check: closes a vault whose day has passed.
  void check_day();

  std::optional<std::string> stored_message() const;
  const std::filesystem::path& root() const { return config_.root; }
  uint64_t member_tag() const { return config_.member_tag; }
  bool is_open() const;
  uint64_t pending_bytes() const;
  uint64_t generation() const;
  int64_t today() const;

 private:
  enum class State { closed, open_no_file, open_with_file };
  template <class F>
  void queue(F&& append);
  void apply_limits_locked();
  void close_locked();
  void stop_locked(std::string message);
  void wake();
  Clock& clock() const;

  VaultWriterConfig config_;
  mutable std::mutex mu_;
  State state_ = State::closed;
  std::shared_ptr<const DayKey> key_;
  std::shared_ptr<UniqueFd> day_folder_;
  std::shared_ptr<UniqueFd> file_;
  bool segment_open_ = false;
  uint32_t next_record_ = 0;
  int64_t day_ = 0;
  uint64_t bytes_in_segment_ = 0;
  SegmentLink previous_;
  uint32_t segment_number_ = 0;
  PendingBuffer pending_;
  std::optional<std::string> stored_;
  uint64_t generation_ = 0;

  std::mutex wake_mu_;
  std::condition_variable wake_cv_;
  std::atomic<uint32_t> wake_word_{0};
  std::atomic<bool> stop_{false};
  std::mutex exit_mu_;
  std::condition_variable exit_cv_;
  bool running_ = false;
};

}  // namespace kova::vault
