#include "core/vault/vault_record.h"

#include <gtest/gtest.h>

#include "core/compress/raw_deflate.h"

namespace kova::vault {
namespace {

std::shared_ptr<const DayKey> test_key(uint8_t fill) {
  std::array<uint8_t, 32> b{};
  b.fill(fill);
  return *DayKey::create(b);
}

constexpr int64_t kRecordDay = 20'521;
constexpr uint64_t kRecordTag = 0xABCDEF;

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A segment file with the given plaintexts as records 0, 1, ...
std::vector<uint8_t> segment_with(const DayKey& key, uint32_t number,
                                  const std::vector<std::string>& plains) {
  const SegmentId id = make_segment_id(kRecordDay, kRecordTag, number);
  std::vector<uint8_t> file(id.begin(), id.end());
  for (size_t i = 0; i < plains.size(); ++i) {
    auto r = seal_vault_record(key, id, static_cast<uint32_t>(i), bytes_of(plains[i]));
    file.insert(file.end(), r->begin(), r->end());
  }
  return file;
}

// Offsets of the records of a segment file.
std::vector<size_t> record_offsets(const std::vector<uint8_t>& file) {
  std::vector<size_t> at;
  for (size_t p = kSegmentIdSize; p + 4 <= file.size();) {
    at.push_back(p);
    p += 4 + (file[p] | file[p + 1] << 8 | file[p + 2] << 16 | size_t{file[p + 3]} << 24);
  }
  return at;
}

TEST(VaultRecord, SealsAndOpensWithItsPlaceBoundIn) {
  auto key = test_key(1);
  const SegmentId id = make_segment_id(kRecordDay, kRecordTag, 3);
  auto empty = seal_vault_record(*key, id, 0, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 32u);
  EXPECT_EQ((*empty)[0], 28);
  auto opened = open_vault_record(*key, id, 0, std::span(*empty).subspan(4));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->empty());

  auto rec = seal_vault_record(*key, id, 5, bytes_of("hello"));
  const auto body = std::span(*rec).subspan(4);
  EXPECT_EQ(open_vault_record(*key, id, 5, body), bytes_of("hello"));
  EXPECT_FALSE(open_vault_record(*key, id, 4, body));                              // moved
  EXPECT_FALSE(open_vault_record(*key, make_segment_id(kRecordDay, kRecordTag, 4), 5, body));  // other segment
  EXPECT_FALSE(open_vault_record(*key, make_segment_id(kRecordDay + 1, kRecordTag, 3), 5, body));
  EXPECT_FALSE(open_vault_record(*test_key(2), id, 5, body));
  // Two seals of the same bytes never share a nonce.
  auto again = seal_vault_record(*key, id, 5, bytes_of("hello"));
  EXPECT_NE(std::vector<uint8_t>(rec->begin() + 4, rec->begin() + 16),
            std::vector<uint8_t>(again->begin() + 4, again->begin() + 16));
}

TEST(VaultRecord, SegmentReadsTellTornTailsFromChangedRecords) {
  auto key = test_key(1);
  const std::vector<std::string> five = {"r0", "r1", "r2", "r3", "r4"};
  const auto good = segment_with(*key, 0, five);
  const auto at = record_offsets(good);
  ASSERT_EQ(at.size(), 5u);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string error;  // empty: reads
    uint32_t records = 0;
    bool torn = false;
  };
  auto flipped = [&](size_t pos) {
    auto f = good;
    f[pos] ^= 0x40;
    return f;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  auto swapped = segment_with(*key, 0, {"r0", "r1"});
  {
    // Records 1 and 2 of a three-record segment, exchanged.
    auto three = segment_with(*key, 0, {"r0", "r1", "r2"});
    auto o = record_offsets(three);
    std::vector<uint8_t> s(three.begin(), three.begin() + o[1]);
    s.insert(s.end(), three.begin() + o[2], three.end());
    s.insert(s.end(), three.begin() + o[1], three.begin() + o[2]);
    swapped = s;
  }
  auto other_number = segment_with(*key, 1, five);
  auto id_prefix = cut(20);
  auto wrong_prefix = id_prefix;
  wrong_prefix[3] ^= 1;
  auto short_len = good;
  short_len.resize(at[4] + 4);
  short_len[at[4]] = 27;
  short_len[at[4] + 1] = short_len[at[4] + 2] = short_len[at[4] + 3] = 0;

  const std::string changed3 = "segment 0: record 3 does not open (changed on disk)";
  const std::string foreign = "segment 0: not this day's, this member's or this place's";
  const std::vector<Case> cases = {
      {"whole", good, "", 5, false},
      {"nonce of the fourth", flipped(at[3] + 5), changed3},
      {"ciphertext of the fourth", flipped(at[3] + 17), changed3},
      {"tag of the fourth", flipped(at[4] - 1), changed3},
      {"the last record changed", flipped(good.size() - 1), "", 4, true},
      {"the last record cut", cut(good.size() - 3), "", 4, true},
      {"a length cut", cut(at[4] + 2), "", 4, true},
      {"length 27", short_len, "", 4, true},
      {"two records swapped", swapped, "segment 0: record 1 does not open (changed on disk)"},
      {"copied under another number", other_number, foreign},
      {"the identity only", cut(32), "", 0, false},
      {"empty", {}, "", 0, true},
      {"20 bytes of the identity", id_prefix, "", 0, true},
      {"20 other bytes", wrong_prefix, foreign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_vault_segment_bytes(c.file, *key, kRecordDay, kRecordTag, 0, KeepRecords::all);
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->records, c.records);
    EXPECT_EQ(r->torn, c.torn);
    ASSERT_EQ(r->plaintexts.size(), c.records);
    for (uint32_t i = 0; i < c.records; ++i) EXPECT_EQ(r->plaintexts[i], bytes_of(five[i]));
  }
  auto first_only = read_vault_segment_bytes(good, *key, kRecordDay, kRecordTag, 0, KeepRecords::first_only);
  ASSERT_TRUE(first_only);
  EXPECT_EQ(first_only->records, 5u);
  EXPECT_EQ(first_only->plaintexts.size(), 1u);
}

TEST(VaultRecord, InflatesCorruptStreamsToNothing) {
  std::vector<uint8_t> big(100'000, 'a');
  auto deflated = deflate_raw_fast(big);
  ASSERT_TRUE(deflated);
  EXPECT_EQ(inflate_vault_record(*deflated), big);
  EXPECT_FALSE(inflate_vault_record(bytes_of("\xff\xff\xff not deflate")));
  EXPECT_FALSE(inflate_vault_record(std::span(*deflated).first(deflated->size() / 2)));
}

}  // namespace
}  // namespace kova::vault
