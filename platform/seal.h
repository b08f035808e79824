#pragma once
// Sealing secrets for the current user: tokens, day keys and lab keys are
// kept on disk only in sealed form.
//
// A sealed blob is AES-256-GCM under the user's own 32-byte key, with the
// caller's label and the user id bound in as associated data and a fresh
// random 12-byte nonce for every seal. The key is made on first use from the
// system random source and kept in data_dir()/seal/user.key (file 0600,
// folder 0700); two processes starting at once always end up with one key.
//
// A blob from another user, another key (machine or reinstall), another
// label, or one that was cut or changed fails with an error; unsealing never
// returns unauthenticated bytes. Neither the key nor any plaintext is logged
// or written in the clear. Error texts are short lower-case sentences that
// hold no secret. Thread-safe.
//
// Blob layout (version 1):
//   "KVSL" | version (1 byte) | user id (u32 LE) | key id (8 bytes) |
//   nonce (12 bytes) | ciphertext (as long as the plaintext) | tag (16 bytes)
// The key id is the first 8 bytes of a SHA-256 over the key; it tells "another
// key" apart from "damaged" without revealing anything about the key.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova {

inline constexpr size_t kSealOverhead = 4 + 1 + 4 + 8 + 12 + 16;

// Seals `bytes` for the current user under `label`. Fails when the key cannot
// be read or made (the text says why) or no random nonce can be drawn.
Result<std::vector<uint8_t>> seal_for_user(std::string_view label, std::span<const uint8_t> bytes);

// Opens a blob made by seal_for_user with the same label for the same user
// and key. Errors: "the sealed data is cut short", "the sealed data has an
// unknown format", "the sealed data has an unsupported version", "the sealed
// data belongs to another user", "the sealed data was made with another key",
// "the sealed data is damaged or was sealed under another label".
Result<std::vector<uint8_t>> unseal_for_user(std::string_view label, std::span<const uint8_t> blob);

// Where the current user's key lives (nothing is created).
Result<std::filesystem::path> user_seal_key_path();

// A 32-byte sealing key; wiped from memory when destroyed.
struct SealKey {
  std::array<uint8_t, 32> bytes{};
  SealKey() = default;
  SealKey(const SealKey&) = default;
  SealKey& operator=(const SealKey&) = default;
  ~SealKey();
};

// The building blocks of the two functions above with the key and user id
// given explicitly (tests and the vault self-check use them).
Result<std::vector<uint8_t>> seal_with_key(const SealKey& key, uint32_t user_id, std::string_view label,
                                           std::span<const uint8_t> bytes);
Result<std::vector<uint8_t>> unseal_with_key(const SealKey& key, uint32_t user_id, std::string_view label,
                                             std::span<const uint8_t> blob);

// Reads the current user's key, making it first when there is none. Refuses a
// key file that is not a regular file owned by this user, is open to group or
// others, or has the wrong size or header.
Result<SealKey> load_or_create_user_seal_key();

}  // namespace kova
