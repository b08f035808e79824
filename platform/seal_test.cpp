#include "platform/seal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "platform/random.h"
#include "platform/test_home.h"

namespace kova {
namespace {

using test_support::TestHome;
namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr std::string_view kLabel = "kova-terminal day vault v1";

TEST(Seal, RoundTripAndKeyFileIsPrivate) {
  TestHome home;
  const auto secret = bytes_of("refresh-token-0123456789abcdef");
  auto blob = seal_for_user(kLabel, secret);
  ASSERT_TRUE(blob) << blob.error().text;
  EXPECT_EQ(blob->size(), secret.size() + kSealOverhead);
  // The plaintext does not appear in the blob.
  EXPECT_EQ(std::search(blob->begin(), blob->end(), secret.begin(), secret.end()), blob->end());
  auto back = unseal_for_user(kLabel, *blob);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, secret);

  // Empty plaintexts seal too (the data-links check seals an empty secret).
  auto empty = seal_for_user(kLabel, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(unseal_for_user(kLabel, *empty).value(), std::vector<uint8_t>{});

  // Every seal draws a new nonce.
  EXPECT_NE(*seal_for_user(kLabel, secret), *blob);

  const fs::path key = user_seal_key_path().value();
  EXPECT_EQ(key, home.root() / ".local/share/kova-terminal/seal/user.key");
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 37);
  ASSERT_EQ(::stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing but the key file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(key.parent_path()), fs::directory_iterator()), 1);
}

TEST(Seal, BadBlobsFailWithTheirReason) {
  SealKey key;
  key.bytes.fill(7);
  const uint32_t uid = 1000;
  const auto blob = seal_with_key(key, uid, kLabel, bytes_of("secret value")).value();

  auto flipped = [&](size_t at) {
    auto b = blob;
    b[at] ^= 0x01;
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(blob.begin(), blob.begin() + static_cast<long>(n)); };
  SealKey other_key;
  other_key.bytes.fill(8);

  struct Case {
    const char* name;
    std::vector<uint8_t> blob;
    const SealKey* key;
    uint32_t uid;
    std::string_view label;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, &key, uid, kLabel, "the sealed data is cut short"},
      {"header only", cut(17), &key, uid, kLabel, "the sealed data is cut short"},
      {"tag cut", cut(blob.size() - 1), &key, uid, kLabel,
       "the sealed data is damaged or was sealed under another label"},
      {"foreign bytes", bytes_of("{\"token\":\"plain\"} and more padding text"), &key, uid, kLabel,
       "the sealed data has an unknown format"},
      {"later version", flipped(4), &key, uid, kLabel, "the sealed data has an unsupported version"},
      {"other user", blob, &key, uid + 1, kLabel, "the sealed data belongs to another user"},
      {"user id rewritten", flipped(5), &key, uid ^ 1, kLabel,
       "the sealed data is damaged or was sealed under another label"},
      {"other key", blob, &other_key, uid, kLabel, "the sealed data was made with another key"},
      {"other label", blob, &key, uid, "kova-terminal data links v1", 
       "the sealed data is damaged or was sealed under another label"},
      {"label prefix", blob, &key, uid, kLabel.substr(0, kLabel.size() - 1),
       "the sealed data is damaged or was sealed under another label"},
      {"nonce changed", flipped(20), &key, uid, kLabel,
       "the sealed data is damaged or was sealed under another label"},
      {"ciphertext changed", flipped(30), &key, uid, kLabel,
       "the sealed data is damaged or was sealed under another label"},
      {"tag changed", flipped(blob.size() - 1), &key, uid, kLabel,
       "the sealed data is damaged or was sealed under another label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = unseal_with_key(*c.key, c.uid, c.label, c.blob);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
  }
  // No single changed bit and no cut length ever opens.
  for (size_t at = 0; at < blob.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      auto b = blob;
      b[at] ^= static_cast<uint8_t>(1 << bit);
      ASSERT_FALSE(unseal_with_key(key, uid, kLabel, b)) << "byte " << at << " bit " << bit;
    }
  }
  for (size_t n = 0; n < blob.size(); ++n) ASSERT_FALSE(unseal_with_key(key, uid, kLabel, cut(n))) << n;
  EXPECT_EQ(unseal_with_key(key, uid, kLabel, blob).value(), bytes_of("secret value"));
}

TEST(Seal, NewKeyCannotOpenOldBlobs) {
  TestHome home;
  auto blob = seal_for_user(kLabel, bytes_of("day key")).value();
  fs::remove(user_seal_key_path().value());
  auto r = unseal_for_user(kLabel, blob);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "the sealed data was made with another key");
}

TEST(Seal, RefusesUnsafeOrDamagedKeyFiles) {
  TestHome home;
  ASSERT_TRUE(seal_for_user(kLabel, bytes_of("x")));
  const fs::path key = user_seal_key_path().value();
  const auto good = file_bytes(key);

  ::chmod(key.c_str(), 0640);
  auto r = seal_for_user(kLabel, bytes_of("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "the sealing key file " + key.string() + " is open to other users");
  EXPECT_EQ(file_bytes(key), good) << "a refused key must not be replaced";

  ::chmod(key.c_str(), 0600);
  fs::resize_file(key, 20);
  r = seal_for_user(kLabel, bytes_of("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "the sealing key file " + key.string() + " is damaged");

  fs::remove(key);
  std::ofstream(home.root() / "elsewhere") << "not a key";
  fs::create_symlink(home.root() / "elsewhere", key);
  r = seal_for_user(kLabel, bytes_of("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "the sealing key file " + key.string() + " is a symbolic link");

  // A loose folder mode is tightened, the key itself still works.
  fs::remove(key);
  ::chmod(key.parent_path().c_str(), 0755);
  ASSERT_TRUE(seal_for_user(kLabel, bytes_of("x")));
  struct stat st {};
  ::stat(key.parent_path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Seal, ProcessesRacingOnFirstUseShareOneKey) {
  TestHome home;
  constexpr int kProcs = 6;
  int go[2], results[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> kids;
  for (int i = 0; i < kProcs; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)::read(go[0], &c, 1);  // returns when the parent closes its end
      auto key = load_or_create_user_seal_key();
      uint8_t out[32] = {};
      if (key) std::memcpy(out, key->bytes.data(), 32);
      (void)::write(results[1], out, 32);
      ::_exit(key ? 0 : 1);
    }
    kids.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  ::close(results[1]);
  std::set<std::vector<uint8_t>> seen;
  for (int i = 0; i < kProcs; ++i) {
    std::vector<uint8_t> k(32);
    size_t got = 0;
    while (got < 32) {
      ssize_t n = ::read(results[0], k.data() + got, 32 - got);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    seen.insert(k);
  }
  ::close(results[0]);
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(user_seal_key_path()->parent_path()), fs::directory_iterator()),
            1);
}

TEST(Random, FillsAndDiffers) {
  std::vector<uint8_t> a(64), b(64);
  ASSERT_TRUE(fill_random(std::span<uint8_t>(a)));
  ASSERT_TRUE(fill_random(std::span<uint8_t>(b)));
  EXPECT_NE(a, b);
  EXPECT_EQ(random_bytes(0).value().size(), 0u);
  EXPECT_EQ(random_bytes(1 << 20).value().size(), 1u << 20);
}

}  // namespace
}  // namespace kova
