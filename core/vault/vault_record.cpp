#include "core/vault/vault_record.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "core/compress/raw_deflate.h"
#include "platform/random.h"

namespace kova::vault {

namespace {

void put_le(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::array<uint8_t, kSegmentIdSize + 4> record_ad(const SegmentId& id, uint32_t record_number) {
  std::array<uint8_t, kSegmentIdSize + 4> ad{};
  std::memcpy(ad.data(), id.data(), id.size());
  put_le(ad.data() + kSegmentIdSize, record_number, 4);
  return ad;
}

struct CipherCtx {
  EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

}  // namespace

SegmentId make_segment_id(int64_t day, uint64_t member_tag, uint32_t segment_number) {
  SegmentId id{};
  std::memcpy(id.data(), "KOVADV01", 8);
  put_le(id.data() + 8, static_cast<uint64_t>(day), 8);
  put_le(id.data() + 16, member_tag, 8);
  put_le(id.data() + 24, segment_number, 4);
  return id;
}

std::string segment_file_name(uint32_t segment_number) {
  std::string digits = std::to_string(segment_number);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return "seg-" + digits + ".dv";
}

Result<std::shared_ptr<const DayKey>> DayKey::create(std::span<const uint8_t, 32> bytes) {
  std::shared_ptr<DayKey> key(new DayKey());
  std::memcpy(key->bytes_.data(), bytes.data(), 32);
  CipherCtx ctx;
  if (!ctx.p || EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, key->bytes_.data(), nullptr) != 1)
    return fail("the key is unusable");
  return std::shared_ptr<const DayKey>(std::move(key));
}

DayKey::~DayKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

Result<std::vector<uint8_t>> seal_vault_record(const DayKey& key, const SegmentId& id,
                                               uint32_t record_number,
                                               std::span<const uint8_t> plaintext) {
  if (plaintext.size() > UINT32_MAX - kRecordOverhead) return fail("seal");
  std::vector<uint8_t> out(plaintext.size() + kRecordOverhead);
  put_le(out.data(), plaintext.size() + 28, 4);
  uint8_t* nonce = out.data() + 4;
  if (!fill_random(std::span<uint8_t>(nonce, 12))) return fail("seal");
  const auto ad = record_ad(id, record_number);
  CipherCtx ctx;
  int len = 0;
  uint8_t* ct = out.data() + 16;
  if (!ctx.p || EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, key.bytes().data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.p, nullptr, &len, ad.data(), static_cast<int>(ad.size())) != 1)
    return fail("seal");
  size_t done = 0;
  while (done < plaintext.size()) {
    const int chunk = static_cast<int>(std::min<size_t>(plaintext.size() - done, 1u << 30));
    if (EVP_EncryptUpdate(ctx.p, ct + done, &len, plaintext.data() + done, chunk) != 1)
      return fail("seal");
    done += static_cast<size_t>(len);
  }
  if (EVP_EncryptFinal_ex(ctx.p, ct + done, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, 16, ct + plaintext.size()) != 1)
    return fail("seal");
  return out;
}

std::optional<std::vector<uint8_t>> open_vault_record(const DayKey& key, const SegmentId& id,
                                                      uint32_t record_number,
                                                      std::span<const uint8_t> sealed) {
  if (sealed.size() < 28) return std::nullopt;
  const size_t n = sealed.size() - 28;
  const uint8_t* nonce = sealed.data();
  const uint8_t* ct = sealed.data() + 12;
  const uint8_t* tag = sealed.data() + 12 + n;
  const auto ad = record_ad(id, record_number);
  std::vector<uint8_t> plain(n);
  CipherCtx ctx;
  int len = 0;
  bool ok = ctx.p && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, key.bytes().data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.p, nullptr, &len, ad.data(), static_cast<int>(ad.size())) == 1;
  size_t done = 0;
  while (ok && done < n) {
    const int chunk = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
    ok = EVP_DecryptUpdate(ctx.p, plain.data() + done, &len, ct + done, chunk) == 1;
    done += static_cast<size_t>(len);
  }
  // The library compares the tag in constant time inside DecryptFinal.
  uint8_t tag_copy[16];
  std::memcpy(tag_copy, tag, 16);
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, 16, tag_copy) == 1 &&
       EVP_DecryptFinal_ex(ctx.p, plain.data() + done, &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

Result<SegmentRead> read_vault_segment_bytes(std::span<const uint8_t> file, const DayKey& key,
                                             int64_t day, uint64_t member_tag,
                                             uint32_t segment_number, KeepRecords keep) {
  const SegmentId id = make_segment_id(day, member_tag, segment_number);
  const std::string who = "segment " + std::to_string(segment_number) + ": ";
  SegmentRead out;
  if (file.size() < kSegmentIdSize) {
    // An empty file is a torn start too (and memcmp is never handed its null data).
    if (file.empty() || std::memcmp(file.data(), id.data(), file.size()) == 0) {
      out.torn = true;
      return out;
    }
    return fail(who + "not this day's, this member's or this place's");
  }
  if (std::memcmp(file.data(), id.data(), kSegmentIdSize) != 0)
    return fail(who + "not this day's, this member's or this place's");
  size_t at = kSegmentIdSize;
  for (uint32_t k = 0;; ++k) {
    if (at == file.size()) return out;
    if (file.size() - at < 4) {
      out.torn = true;
      return out;
    }
    const uint32_t len = get_le32(file.data() + at);
    if (len < 28 || len > file.size() - at - 4) {
      out.torn = true;
      return out;
    }
    const size_t end = at + 4 + len;
    auto plain = open_vault_record(key, id, k, file.subspan(at + 4, len));
    if (!plain) {
      if (end == file.size()) {
        out.torn = true;
        return out;
      }
      return fail(who + "record " + std::to_string(k) + " does not open (changed on disk)");
    }
    if (keep == KeepRecords::all || k == 0) out.plaintexts.push_back(std::move(*plain));
    out.records += 1;
    at = end;
  }
}

std::optional<std::vector<uint8_t>> inflate_vault_record(std::span<const uint8_t> plaintext) {
  auto r = inflate_raw(plaintext, kMaxInflatedRecord, InflateStop::truncate,
                       std::min<uint64_t>(uint64_t{plaintext.size()} * 3, kMaxInflatedRecord));
  if (!r) return std::nullopt;
  return std::move(*r);
}

}  // namespace kova::vault
