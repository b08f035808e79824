#include "platform/seal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/folders.h"
#include "platform/random.h"

namespace kova {
namespace seal_detail {

constexpr char kMagic[4] = {'K', 'V', 'S', 'L'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 4 + 1 + 4 + 8;  // magic, version, user id, key id
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

constexpr char kKeyMagic[4] = {'K', 'V', 'U', 'K'};
constexpr uint8_t kKeyVersion = 1;
constexpr size_t kKeyFileSize = 4 + 1 + 32;
constexpr const char* kKeyFolder = "seal";
constexpr const char* kKeyFile = "user.key";

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Identifies a key without revealing it: a domain-separated SHA-256, cut.
std::array<uint8_t, 8> key_id(const SealKey& key) {
  static constexpr std::string_view kDomain = "kova-terminal seal key id v1";
  uint8_t in[kDomain.size() + 32];
  std::memcpy(in, kDomain.data(), kDomain.size());
  std::memcpy(in + kDomain.size(), key.bytes.data(), 32);
  uint8_t digest[32];
  unsigned int len = 0;
  EVP_Digest(in, sizeof in, digest, &len, EVP_sha256(), nullptr);
  OPENSSL_cleanse(in, sizeof in);
  std::array<uint8_t, 8> id{};
  std::memcpy(id.data(), digest, 8);
  return id;
}

// Associated data: the whole header (so user id and key id cannot be
// swapped), then the label with its length in front.
std::vector<uint8_t> associated_data(const uint8_t* header, std::string_view label) {
  std::vector<uint8_t> aad(kHeaderSize + 4 + label.size());
  std::memcpy(aad.data(), header, kHeaderSize);
  put_u32(aad.data() + kHeaderSize, static_cast<uint32_t>(label.size()));
  std::memcpy(aad.data() + kHeaderSize + 4, label.data(), label.size());
  return aad;
}

std::string os_error(const char* what, const std::filesystem::path& p) {
  return fmt::format("{} {}: {}", what, p.string(), std::strerror(errno));
}

// Checks that an open key-file or folder descriptor is this user's own and
// private.
Result<void> check_private(int fd, const std::filesystem::path& p, bool folder) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(os_error("cannot inspect", p), ErrorKind::io);
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return fail(fmt::format("the sealing key {} {} is not a {}", folder ? "folder" : "file", p.string(),
                            folder ? "folder" : "regular file"),
                ErrorKind::refused);
  if (st.st_uid != ::geteuid())
    return fail(fmt::format("the sealing key {} {} belongs to another user", folder ? "folder" : "file",
                            p.string()),
                ErrorKind::refused);
  if ((st.st_mode & 077) != 0) {
    if (folder) {
      // Our own folder with a loose mode: make it private again.
      if (::fchmod(fd, 0700) != 0) return fail(os_error("cannot make private", p), ErrorKind::io);
    } else {
      // The key may have been read by others: refuse it rather than keep
      // sealing with a key that is no longer secret.
      return fail(fmt::format("the sealing key file {} is open to other users", p.string()),
                  ErrorKind::refused);
    }
  }
  return {};
}

enum class KeyRead { ok, missing };

Result<KeyRead> read_key_file(int dir_fd, const std::filesystem::path& path, SealKey& key) {
  Fd fd(::openat(dir_fd, kKeyFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) {
    if (errno == ENOENT) return KeyRead::missing;
    if (errno == ELOOP)
      return fail(fmt::format("the sealing key file {} is a symbolic link", path.string()), ErrorKind::refused);
    return fail(os_error("cannot open the sealing key file", path), ErrorKind::io);
  }
  if (auto ok = check_private(fd.fd, path, false); !ok) return tl::unexpected(ok.error());
  uint8_t buf[kKeyFileSize + 1];
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = ::read(fd.fd, buf + got, sizeof buf - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      OPENSSL_cleanse(buf, sizeof buf);
      return fail(os_error("cannot read the sealing key file", path), ErrorKind::io);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bool good = got == kKeyFileSize && std::memcmp(buf, kKeyMagic, 4) == 0 && buf[4] == kKeyVersion;
  if (good) std::memcpy(key.bytes.data(), buf + 5, 32);
  OPENSSL_cleanse(buf, sizeof buf);
  if (!good) return fail(fmt::format("the sealing key file {} is damaged", path.string()), ErrorKind::parse);
  return KeyRead::ok;
}

// Writes a new key beside the final name and links it into place; link()
// never replaces, so when two processes race the later one finds the earlier
// one's key and uses that.
Result<void> publish_new_key(int dir_fd, const std::filesystem::path& dir) {
  SealKey key;
  if (auto r = fill_random(std::span<uint8_t>(key.bytes)); !r) return r;
  auto suffix = random_u32();
  if (!suffix) return tl::unexpected(suffix.error());
  std::string tmp = fmt::format("{}.{:08x}.tmp", kKeyFile, *suffix);
  Fd fd(::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.fd < 0) return fail(os_error("cannot create the sealing key file in", dir), ErrorKind::io);
  uint8_t buf[kKeyFileSize];
  std::memcpy(buf, kKeyMagic, 4);
  buf[4] = kKeyVersion;
  std::memcpy(buf + 5, key.bytes.data(), 32);
  size_t put = 0;
  bool ok = ::fchmod(fd.fd, 0600) == 0;
  while (ok && put < sizeof buf) {
    ssize_t n = ::write(fd.fd, buf + put, sizeof buf - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else put += static_cast<size_t>(n);
  }
  OPENSSL_cleanse(buf, sizeof buf);
  if (ok) ok = ::fsync(fd.fd) == 0;
  if (!ok) {
    std::string err = os_error("cannot write the sealing key file in", dir);
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return fail(std::move(err), ErrorKind::io);
  }
  int linked = ::linkat(dir_fd, tmp.c_str(), dir_fd, kKeyFile, 0);
  if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
    // File systems without hard links: an exclusive rename does the same.
    linked = ::renameat2(dir_fd, tmp.c_str(), dir_fd, kKeyFile, RENAME_NOREPLACE);
  }
  int link_errno = errno;
  ::unlinkat(dir_fd, tmp.c_str(), 0);
  if (linked != 0 && link_errno != EEXIST) {
    errno = link_errno;
    return fail(os_error("cannot store the sealing key in", dir), ErrorKind::io);
  }
  ::fsync(dir_fd);
  return {};
}

}  // namespace seal_detail

SealKey::~SealKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

Result<std::filesystem::path> user_seal_key_path() {
  auto base = data_dir();
  if (!base) return base;
  return *base / seal_detail::kKeyFolder / seal_detail::kKeyFile;
}

Result<SealKey> load_or_create_user_seal_key() {
  using namespace seal_detail;
  auto base = data_dir();
  if (!base) return tl::unexpected(base.error());
  std::filesystem::path dir = *base / kKeyFolder;
  std::filesystem::path path = dir / kKeyFile;
  if (auto made = ensure_private_dir(dir); !made) return tl::unexpected(made.error());
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir_fd.fd < 0) return fail(os_error("cannot open the sealing key folder", dir), ErrorKind::io);
  if (auto ok = check_private(dir_fd.fd, dir, true); !ok) return tl::unexpected(ok.error());
  SealKey key;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto read = read_key_file(dir_fd.fd, path, key);
    if (!read) return tl::unexpected(read.error());
    if (*read == KeyRead::ok) return key;
    if (auto made = publish_new_key(dir_fd.fd, dir); !made) return tl::unexpected(made.error());
  }
  return fail(fmt::format("the sealing key file {} keeps disappearing", path.string()), ErrorKind::io);
}

Result<std::vector<uint8_t>> seal_with_key(const SealKey& key, uint32_t user_id, std::string_view label,
                                           std::span<const uint8_t> bytes) {
  using namespace seal_detail;
  if (bytes.size() > size_t(1) << 31) return fail("the data is too large to seal", ErrorKind::limit);
  std::vector<uint8_t> out(kSealOverhead + bytes.size());
  uint8_t* p = out.data();
  std::memcpy(p, kMagic, 4);
  p[4] = kVersion;
  put_u32(p + 5, user_id);
  auto id = key_id(key);
  std::memcpy(p + 9, id.data(), 8);
  uint8_t* nonce = p + kHeaderSize;
  if (auto r = fill_random(std::span<uint8_t>(nonce, kNonceSize)); !r) return tl::unexpected(r.error());
  uint8_t* cipher = nonce + kNonceSize;
  uint8_t* tag = cipher + bytes.size();
  std::vector<uint8_t> aad = associated_data(p, label);

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
  if (ok && !bytes.empty())
    ok = EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes.data(), static_cast<int>(bytes.size())) == 1 &&
         static_cast<size_t>(len) == bytes.size();
  if (ok) ok = EVP_EncryptFinal_ex(ctx.get(), tag, &len) == 1;
  if (ok) ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
  if (!ok) {
    OPENSSL_cleanse(out.data(), out.size());
    return fail("sealing failed in the cipher");
  }
  return out;
}

Result<std::vector<uint8_t>> unseal_with_key(const SealKey& key, uint32_t user_id, std::string_view label,
                                             std::span<const uint8_t> blob) {
  using namespace seal_detail;
  if (blob.size() >= 4 && std::memcmp(blob.data(), kMagic, 4) != 0)
    return fail("the sealed data has an unknown format", ErrorKind::parse);
  if (blob.size() >= 5 && blob[4] != kVersion)
    return fail("the sealed data has an unsupported version", ErrorKind::parse);
  if (blob.size() < kSealOverhead) return fail("the sealed data is cut short", ErrorKind::parse);
  const uint8_t* p = blob.data();
  if (get_u32(p + 5) != user_id) return fail("the sealed data belongs to another user", ErrorKind::refused);
  auto id = key_id(key);
  if (std::memcmp(p + 9, id.data(), 8) != 0)
    return fail("the sealed data was made with another key", ErrorKind::refused);
  const uint8_t* nonce = p + kHeaderSize;
  const uint8_t* cipher = nonce + kNonceSize;
  size_t plain_size = blob.size() - kSealOverhead;
  const uint8_t* tag = cipher + plain_size;
  std::vector<uint8_t> aad = associated_data(p, label);

  std::vector<uint8_t> out(plain_size);
  uint8_t tag_copy[kTagSize];
  std::memcpy(tag_copy, tag, kTagSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
  if (ok && plain_size > 0)
    ok = EVP_DecryptUpdate(ctx.get(), out.data(), &len, cipher, static_cast<int>(plain_size)) == 1 &&
         static_cast<size_t>(len) == plain_size;
  if (ok) ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag_copy) == 1;
  uint8_t final_block[16];
  if (ok) ok = EVP_DecryptFinal_ex(ctx.get(), final_block, &len) == 1;
  if (!ok) {
    // Unauthenticated plaintext never leaves this function.
    OPENSSL_cleanse(out.data(), out.size());
    return fail("the sealed data is damaged or was sealed under another label", ErrorKind::refused);
  }
  return out;
}

Result<std::vector<uint8_t>> seal_for_user(std::string_view label, std::span<const uint8_t> bytes) {
  auto key = load_or_create_user_seal_key();
  if (!key) return tl::unexpected(key.error());
  return seal_with_key(*key, static_cast<uint32_t>(::geteuid()), label, bytes);
}

Result<std::vector<uint8_t>> unseal_for_user(std::string_view label, std::span<const uint8_t> blob) {
  auto key = load_or_create_user_seal_key();
  if (!key) return tl::unexpected(key.error());
  return unseal_with_key(*key, static_cast<uint32_t>(::geteuid()), label, blob);
}

}  // namespace kova
