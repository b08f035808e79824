#pragma once
// The day vault's folders and its key file.
//
// Layout: the vault root holds at most one day folder, named after the New
// York day ("2026-03-09"), holding "key.dv" and the segment files. "key.dv"
// is "KOVADVK1", the day (i64 LE), the member tag (u64 LE), one byte of
// protection kind, then the wrapped 48-byte secret (32 key bytes, day,
// member tag). The day key is only ever written wrapped.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova::vault {

// Wraps and unwraps the day key for the current user.
class KeyProtector {
 public:
  virtual ~KeyProtector() = default;
  virtual Result<std::vector<uint8_t>> protect(std::span<const uint8_t> bytes) = 0;
  virtual Result<std::vector<uint8_t>> unprotect(std::span<const uint8_t> wrapped) = 0;
  virtual uint8_t protection_kind() const = 0;
};

// The label bound into every wrapped day key as associated data. It must stay
// the same in every build that reads key files written by another.
inline constexpr std::string_view day_vault_seal_label = "Kova Terminal day vault v1";
static_assert(day_vault_seal_label.size() == 26);

// The per-user sealer of platform/seal.h under `day_vault_seal_label`;
// protection kind 2.
std::shared_ptr<KeyProtector> user_key_protector();

inline constexpr std::string_view kKeyFileName = "key.dv";
inline constexpr std::string_view kKeyTempName = "key.tmp";
inline constexpr size_t kKeyHeaderSize = 25;

// Writes "key.tmp", flushes it, renames it to "key.dv" and flushes the folder.
// Errors: "the key could not be protected", or the system's text.
Result<void> write_vault_key_file(int day_folder, int64_t day, uint64_t member_tag,
                                  std::span<const uint8_t, 32> key, KeyProtector& protector);

// Checks a key file's bytes and unwraps its key (32 bytes). Errors, in this
// order: "the key file is not this day's, this member's or this protection's",
// "the key could not be unwrapped", "the key is not this day's or this
// member's".
Result<std::vector<uint8_t>> read_vault_key(std::span<const uint8_t> file, int64_t day,
                                            uint64_t member_tag, KeyProtector& protector);

// Removes every entry of the root except the real folder of `keep_day`; gives
// the count removed. A root that cannot be listed counts 0.
uint32_t scan_vault_folders(int root, std::optional<int64_t> keep_day);
uint32_t scan_vault_folders(const std::filesystem::path& root, std::optional<int64_t> keep_day);

}  // namespace kova::vault
