#pragma once
// Opening the day vault once the member is known: a sound journal of today
// is replayed into the tape and the vault goes on in a new segment; a
// missing, damaged, foreign or changed day folder is deleted and the day
// starts afresh. Runs on the tape thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/tape/store.h"
#include "core/vault/key_file.h"
#include "core/vault/vault_writer.h"
#include "platform/clock.h"

namespace kova::vault {

struct VaultOptions {
  std::optional<int64_t> fixed_day;  // none: New York day of the clock
  std::filesystem::path root;
  std::shared_ptr<KeyProtector> protector;  // none: nothing can be journalled
  uint64_t member_tag = 0;
  uint64_t segment_limit = kSegmentLimit;
  bool start_writer = true;
  Clock* clock = nullptr;  // none: the system clock
  int64_t writer_interval_ms = kWriterIntervalMs;
};

struct VaultOpenReport {
  std::string day_text;
  std::optional<std::string> refusal;
  std::optional<std::string> journal_off;
  uint64_t prints_replayed = 0;
  uint64_t records_replayed = 0;
  uint32_t segments_found = 0;
  uint32_t torn_segments = 0;
  uint32_t entries_purged = 0;
  // The tape was cleared (a replay or a refusal): prints that reached it
  // before the opening are gone, so the live stream subscribes again and
  // resumes from the replayed row numbers.
  bool resubscribe = false;
};

VaultOpenReport open_day_vault(tape::TapeContext& ctx, const VaultOptions& options);

// ---- the vault status slot ----

struct DayVaultState {
  std::optional<uint64_t> member_tag;
  std::optional<std::filesystem::path> folder;
  std::optional<VaultOpenReport> loaded;
  bool tape_feed_ready = false;
};

// The live runtime's vault status: its opening job writes it, the quote hub
// reads whether the tape feeds may be asked for.
struct DayVaultSlot {
  std::mutex mu;
  DayVaultState state;
};

// Runs `fn` under the slot's lock.
void with_day_vault_state(DayVaultSlot& slot, const std::function<void(DayVaultState&)>& fn);

// The vault-opening job for the live tape's thread: opens the vault for
// `member_tag` in `root` and, when `slot` still holds that tag, stores the
// report and sets `tape_feed_ready`; gives whether it was stored. In every
// case `posted` (the tape-changed event to the application) runs last. With
// no sealer to be had the report says `journal_off` and nothing is written.
bool open_vault_task(tape::TapeContext& ctx, DayVaultSlot& slot, const std::filesystem::path& root,
                     uint64_t member_tag, std::shared_ptr<KeyProtector> protector,
                     Clock* clock = nullptr, const std::function<void()>& posted = {});

}  // namespace kova::vault
