#include "core/vault/key_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <openssl/crypto.h>

#include "core/time/market_calendar.h"
#include "core/vault/vault_fs.h"
#include "platform/seal.h"

namespace kova::vault {

namespace {

class UserKeyProtector final : public KeyProtector {
 public:
  Result<std::vector<uint8_t>> protect(std::span<const uint8_t> bytes) override {
    return seal_for_user(day_vault_seal_label, bytes);
  }
  Result<std::vector<uint8_t>> unprotect(std::span<const uint8_t> wrapped) override {
    return unseal_for_user(day_vault_seal_label, wrapped);
  }
  uint8_t protection_kind() const override { return 2; }
};

void put_le64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get_le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

std::shared_ptr<KeyProtector> user_key_protector() {
  return std::make_shared<UserKeyProtector>();
}

Result<void> write_vault_key_file(int day_folder, int64_t day, uint64_t member_tag,
                                  std::span<const uint8_t, 32> key, KeyProtector& protector) {
  std::vector<uint8_t> secret(key.begin(), key.end());
  put_le64(secret, static_cast<uint64_t>(day));
  put_le64(secret, member_tag);
  auto wrapped = protector.protect(secret);
  OPENSSL_cleanse(secret.data(), secret.size());
  if (!wrapped) return fail("the key could not be protected");
  std::vector<uint8_t> content;
  content.insert(content.end(), {'K', 'O', 'V', 'A', 'D', 'V', 'K', '1'});
  put_le64(content, static_cast<uint64_t>(day));
  put_le64(content, member_tag);
  content.push_back(protector.protection_kind());
  content.insert(content.end(), wrapped->begin(), wrapped->end());
  const std::string tmp(kKeyTempName), final_name(kKeyFileName);
  UniqueFd fd(::openat(day_folder, tmp.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return fail(errno_text());
  if (auto w = write_all(fd.get(), content); !w) return w;
  if (auto s = sync_fd(fd.get()); !s) return s;
  fd = UniqueFd();
  if (::renameat(day_folder, tmp.c_str(), day_folder, final_name.c_str()) != 0)
    return fail(errno_text());
  return sync_fd(day_folder);
}

Result<std::vector<uint8_t>> read_vault_key(std::span<const uint8_t> file, int64_t day,
                                            uint64_t member_tag, KeyProtector& protector) {
  if (file.size() < kKeyHeaderSize || std::memcmp(file.data(), "KOVADVK1", 8) != 0 ||
      get_le64(file.data() + 8) != static_cast<uint64_t>(day) ||
      get_le64(file.data() + 16) != member_tag || file[24] != protector.protection_kind())
    return fail("the key file is not this day's, this member's or this protection's");
  auto secret = protector.unprotect(file.subspan(kKeyHeaderSize));
  if (!secret) return fail("the key could not be unwrapped");
  const bool good = secret->size() == 48 &&
                    get_le64(secret->data() + 32) == static_cast<uint64_t>(day) &&
                    get_le64(secret->data() + 40) == member_tag;
  if (!good) {
    OPENSSL_cleanse(secret->data(), secret->size());
    return fail("the key is not this day's or this member's");
  }
  std::vector<uint8_t> key(secret->begin(), secret->begin() + 32);
  OPENSSL_cleanse(secret->data(), secret->size());
  return key;
}

uint32_t scan_vault_folders(int root, std::optional<int64_t> keep_day) {
  auto names = list_folder(root);
  if (!names) return 0;
  const std::string keep = keep_day ? day_text(*keep_day) : std::string();
  uint32_t removed = 0;
  for (const std::string& name : *names) {
    if (keep_day && name == keep && is_real_folder(root, name)) continue;
    if (remove_entry_at(root, name)) removed += 1;
  }
  return removed;
}

uint32_t scan_vault_folders(const std::filesystem::path& root, std::optional<int64_t> keep_day) {
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return 0;
  return scan_vault_folders(fd.get(), keep_day);
}

}  // namespace kova::vault
