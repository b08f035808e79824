#include "core/vault/vault_open.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/tape/journal.h"
#include "core/tape/tape_test_util.h"
#include "core/time/market_calendar.h"
#include "core/vault/vault_test_support.h"

namespace kova::vault {
namespace {

namespace fs = std::filesystem;
using tape::testing::feed_print;
using tape::testing::kDay;
using tape::testing::kMinuteUs;
using testing::TestProtector;

constexpr uint64_t kTag = 0x5EED;

class VaultOpenTest : public testing::VaultFolderTest {
 public:
  VaultOptions options(std::shared_ptr<KeyProtector> protector = nullptr) {
    VaultOptions o;
    o.fixed_day = kDay;
    o.root = root_;
    o.protector = protector ? protector : protector_;
    o.member_tag = kTag;
    o.start_writer = false;
    o.segment_limit = 4096;
    return o;
  }
  std::shared_ptr<VaultWriter> writer(tape::TapeContext& ctx) {
    return std::dynamic_pointer_cast<VaultWriter>(ctx.vault);
  }
  fs::path day_folder() const { return root_ / day_text(kDay); }
  fs::path seg(uint32_t n) const { return day_folder() / segment_file_name(n); }

  // Journals one block of `count` prints starting at minute `minute`.
  void journal_block(tape::TapeContext& ctx, int minute, int count) {
    std::vector<tape::FeedPrint> prints;
    for (int i = 0; i < count; ++i) {
      auto p = feed_print(i % 2 ? "SPX" : "QQQ", (minute * 60 + i) * int64_t{1'000'000},
                          4000 + i % 7, 1 + i % 3);
      p.n = static_cast<uint64_t>(minute * 1000 + i + 1);
      prints.push_back(p);
    }
    tape::start_tape_day(ctx, "tape:all", prints, {}, 0);
    ASSERT_TRUE(writer(ctx)->write_pending_block());
  }

  // A first day: run, stream, three blocks of prints.
  std::string first_day(tape::TapeContext& ctx) {
    auto r = open_day_vault(ctx, options());
    EXPECT_FALSE(r.refusal);
    EXPECT_FALSE(r.journal_off);
    tape::note_server_run(ctx, "run-1");
    tape::open_tape_stream(ctx, {"tape:all", {}, 0, true});
    for (int m = 0; m < 3; ++m) journal_block(ctx, 600 + m, 20);
    return testing::tape_digest(*ctx.store);
  }

  VaultOpenReport reopen(tape::TapeContext& ctx, std::shared_ptr<KeyProtector> p = nullptr) {
    return open_day_vault(ctx, options(p));
  }

  std::shared_ptr<TestProtector> protector_ = std::make_shared<TestProtector>();
};

TEST_F(VaultOpenTest, ARestartReplaysTheDayAndGoesOnInANewSegment) {
  auto a = tape::testing::make_context();
  const std::string digest = first_day(*a);
  ASSERT_TRUE(fs::exists(seg(0)));
  writer(*a)->request_stop();

  auto b = tape::testing::make_context();
  auto r = reopen(*b);
  EXPECT_FALSE(r.refusal) << *r.refusal;
  EXPECT_EQ(r.prints_replayed, 60u);
  EXPECT_EQ(r.records_replayed, 4u);  // the link and three blocks
  EXPECT_EQ(r.segments_found, 1u);
  EXPECT_EQ(r.torn_segments, 0u);
  EXPECT_TRUE(r.resubscribe);
  EXPECT_EQ(testing::tape_digest(*b->store), digest);
  {
    std::lock_guard g(b->store->run_lock);
    EXPECT_EQ(b->store->run.run_id, "run-1");
    ASSERT_EQ(b->store->run.pending.size(), 1u);  // the replayed stream waits to be resumed
    EXPECT_EQ(b->store->run.pending[0].last_row, 602'020u);
  }
  auto events = tape::tape_events_since(*b->store, 0);
  ASSERT_FALSE(events.empty());
  const auto* reopened = std::get_if<tape::VaultReopenedEvent>(&events.back().data);
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->refused);
  EXPECT_EQ(reopened->prints_replayed, 60u);

  // It journals on in segment 1, linked to segment 0's four records.
  journal_block(*b, 700, 5);
  ASSERT_TRUE(fs::exists(seg(1)));
  auto c = tape::testing::make_context();
  auto again = reopen(*c);
  EXPECT_FALSE(again.refusal) << *again.refusal;
  EXPECT_EQ(again.prints_replayed, 65u);
  EXPECT_EQ(again.segments_found, 2u);
}

TEST_F(VaultOpenTest, TornAndEmptyTailsAreContinuedWithTheRightLink) {
  auto a = tape::testing::make_context();
  first_day(*a);
  for (int m = 0; m < 40 && !fs::exists(seg(1)); ++m) journal_block(*a, 610 + m, 20);
  ASSERT_TRUE(fs::exists(seg(1)));  // rotated at the 4,096-byte limit
  // A torn write at the end of segment 1.
  std::ofstream(seg(1), std::ios::binary | std::ios::app) << std::string("\x40\x00\x00\x00partial", 11);

  auto b = tape::testing::make_context();
  auto r = reopen(*b);
  ASSERT_FALSE(r.refusal) << *r.refusal;
  EXPECT_EQ(r.segments_found, 2u);
  EXPECT_EQ(r.torn_segments, 1u);
  journal_block(*b, 800, 3);
  ASSERT_TRUE(fs::exists(seg(2)));
  // A crash right after segment 3 got its identity: the file goes and is reused.
  const SegmentId id3 = make_segment_id(kDay, kTag, 3);
  std::ofstream(seg(3), std::ios::binary).write(reinterpret_cast<const char*>(id3.data()), 32);

  auto c = tape::testing::make_context();
  auto r2 = reopen(*c);
  ASSERT_FALSE(r2.refusal) << *r2.refusal;
  EXPECT_EQ(r2.segments_found, 4u);
  EXPECT_EQ(r2.torn_segments, 2u);  // segment 1 (torn) and segment 3 (no record)
  EXPECT_FALSE(fs::exists(seg(3)));
  journal_block(*c, 900, 3);
  EXPECT_GT(fs::file_size(seg(3)), 32u);
  auto d = tape::testing::make_context();
  auto r3 = reopen(*d);
  ASSERT_FALSE(r3.refusal) << *r3.refusal;
  EXPECT_EQ(r3.segments_found, 4u);
  EXPECT_EQ(testing::tape_digest(*d->store), testing::tape_digest(*c->store));
}

TEST_F(VaultOpenTest, ChangedFoldersAreRefusedDeletedAndStartedAfresh) {
  struct Case {
    const char* name;
    std::function<void(VaultOpenTest&)> change;
    std::string refusal;
    std::shared_ptr<KeyProtector> protector;
  };
  auto other_member_key = [](VaultOpenTest& t) {
    // A key file of this day written for another member.
    auto folder = open_subfolder(open_vault_root(t.root_)->get(), day_text(kDay));
    std::array<uint8_t, 32> k{};
    ASSERT_TRUE(write_vault_key_file(folder->get(), kDay, kTag + 1, k, *t.protector_));
  };
  auto wrapped_for_another_day = [](VaultOpenTest& t) {
    // Right clear header, but the wrapped secret names another day.
    std::array<uint8_t, 32> k{};
    auto folder = open_subfolder(open_vault_root(t.root_)->get(), day_text(kDay));
    ASSERT_TRUE(write_vault_key_file(folder->get(), kDay + 1, kTag, k, *t.protector_));
    std::vector<uint8_t> bytes = *read_file_at(folder->get(), "key.dv");
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<uint8_t>(uint64_t(kDay) >> (8 * i));
    std::ofstream(t.day_folder() / "key.dv", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const std::vector<Case> cases = {
      {"a stray key.tmp",
       [](VaultOpenTest& t) { std::ofstream(t.day_folder() / "key.tmp") << "x"; },
       "an unknown file in the day's folder: key.tmp"},
      {"a missing segment", [](VaultOpenTest& t) { fs::remove(t.seg(1)); }, "a segment is missing"},
      {"segments without a key", [](VaultOpenTest& t) { fs::remove(t.day_folder() / "key.dv"); },
       "the day's key is missing"},
      {"another member's key file", other_member_key,
       "the key file is not this day's, this member's or this protection's"},
      {"a secret of another day", wrapped_for_another_day,
       "the key is not this day's or this member's"},
      {"another user's folder", [](VaultOpenTest&) {}, "the key could not be unwrapped",
       std::make_shared<TestProtector>(9)},
      {"another protection", [](VaultOpenTest&) {},
       "the key file is not this day's, this member's or this protection's",
       std::make_shared<TestProtector>(7, 1)},
      {"an older copy of segment 1",
       [](VaultOpenTest& t) { fs::copy_file(t.base_ / "seg1.old", t.seg(1), fs::copy_options::overwrite_existing); },
       "segment 2: the segment before it was cut short or replaced"},
      {"a record changed in the middle",
       [](VaultOpenTest& t) {
         // Flipped, not overwritten: a set byte equal to the one there (one
         // ciphertext in 256) would change nothing.
         std::fstream f(t.seg(0), std::ios::binary | std::ios::in | std::ios::out);
         f.seekg(60);
         const char was = static_cast<char>(f.get());
         f.seekp(60);
         f.put(static_cast<char>(was ^ '\x55'));
       },
       "segment 0: record 0 does not open (changed on disk)"},
      {"segment 1 named as segment 0",
       [](VaultOpenTest& t) { fs::copy_file(t.seg(1), t.seg(0), fs::copy_options::overwrite_existing); },
       "segment 0: not this day's, this member's or this place's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    auto a = tape::testing::make_context();
    first_day(*a);
    for (int m = 0; m < 60 && !fs::exists(seg(1)); ++m) journal_block(*a, 610 + m, 20);
    fs::copy_file(seg(1), base_ / "seg1.old", fs::copy_options::overwrite_existing);
    for (int m = 0; m < 60 && !fs::exists(seg(2)); ++m) journal_block(*a, 700 + m, 20);
    ASSERT_TRUE(fs::exists(seg(2)));
    writer(*a)->request_stop();
    c.change(*this);

    auto b = tape::testing::make_context();
    tape::open_tape_stream(*b, {"early", {}, 0, false});
    auto r = reopen(*b, c.protector);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(*r.refusal, c.refusal);
    EXPECT_EQ(r.prints_replayed, 0u);
    EXPECT_EQ(r.segments_found, 0u);
    EXPECT_TRUE(tape::tape_all_tickers(*b->store).empty());  // nothing half replayed
    EXPECT_TRUE(b->streams.count("early"));                 // the carry-over is back
    EXPECT_FALSE(fs::exists(seg(0)));
    EXPECT_TRUE(fs::exists(day_folder() / "key.dv"));  // a fresh key for the day
    EXPECT_FALSE(fs::exists(day_folder() / "key.tmp"));
  }
}

TEST_F(VaultOpenTest, OpeningPurgesOtherDaysAndReportsOnceOpen) {
  fs::create_directories(root_ / day_text(kDay - 1) / "x");
  std::ofstream(root_ / "stray.txt") << "x";
  fs::create_symlink(base_, root_ / "link");
  auto a = tape::testing::make_context();
  auto r = reopen(*a);
  EXPECT_EQ(r.entries_purged, 3u);
  EXPECT_EQ(r.day_text, "2026-03-09");
  EXPECT_TRUE(fs::exists(base_));  // the link went, not what it named
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);

  writer(*a)->stop_vault_for_day("the disk did not keep up");
  auto again = reopen(*a);
  EXPECT_EQ(again.journal_off, "the disk did not keep up");
  EXPECT_FALSE(again.refusal);
  EXPECT_EQ(again.entries_purged, 0u);
}

TEST_F(VaultOpenTest, TheRootIsPrivateAndNeverALink) {
  auto a = tape::testing::make_context();
  reopen(*a);
  EXPECT_EQ(fs::status(root_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(day_folder()).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::remove_all(root_);
  fs::create_directories(base_ / "elsewhere");
  fs::create_directory_symlink(base_ / "elsewhere", root_);
  auto b = tape::testing::make_context();
  auto r = reopen(*b);
  EXPECT_EQ(r.journal_off, "the day vault folder is a link");
  EXPECT_FALSE(b->vault);
  EXPECT_TRUE(fs::is_empty(base_ / "elsewhere"));

  VaultOptions relative = options();
  relative.root = "dayvault";  // never the working folder
  auto c = tape::testing::make_context();
  EXPECT_EQ(open_day_vault(*c, relative).journal_off, "the day vault has no folder");
}

TEST_F(VaultOpenTest, WithoutASealerNothingIsWritten) {
  auto refusing = std::make_shared<TestProtector>();
  refusing->fail_protect = true;
  auto a = tape::testing::make_context();
  auto r = reopen(*a, refusing);
  EXPECT_EQ(r.journal_off, "the key could not be protected");
  EXPECT_FALSE(a->vault);
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(VaultOpenTest, FlippedAndCutBytesGiveARefusalOrATornTailNeverAHalfTape) {
  auto a = tape::testing::make_context();
  first_day(*a);
  writer(*a)->request_stop();
  const fs::path saved = base_ / "saved";
  fs::copy(day_folder(), saved, fs::copy_options::recursive);
  const auto original = *read_file_at(open_subfolder(open_vault_root(root_)->get(), day_text(kDay))->get(),
                                      segment_file_name(0));
  auto restore = [&] {
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(saved, day_folder(), fs::copy_options::recursive);
  };
  auto check = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    restore();
    std::ofstream(seg(0), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto ctx = tape::testing::make_context();
    auto r = reopen(*ctx);
    if (r.refusal) {
      EXPECT_TRUE(tape::tape_all_tickers(*ctx->store).empty());
    } else {
      EXPECT_LE(r.prints_replayed, 60u);
      EXPECT_EQ(r.prints_replayed % 20, 0u);  // whole blocks only
    }
  };
  for (size_t i = 0; i < original.size(); i += 7) {
    auto f = original;
    f[i] ^= 0x01;
    check(f, "flip at " + std::to_string(i));
  }
  for (size_t n = 0; n < original.size(); n += 11)
    check(std::vector<uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n)),
          "cut at " + std::to_string(n));
  // Any change to the key file refuses the day.
  const auto key = *read_file_at(open_subfolder(open_vault_root(root_)->get(), day_text(kDay))->get(), "key.dv");
  for (size_t i = 0; i < key.size(); i += 5) {
    SCOPED_TRACE("key flip at " + std::to_string(i));
    restore();
    auto f = key;
    f[i] ^= 0x10;
    std::ofstream(day_folder() / "key.dv", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    auto ctx = tape::testing::make_context();
    auto r = reopen(*ctx);
    EXPECT_TRUE(r.refusal);
    EXPECT_TRUE(tape::tape_all_tickers(*ctx->store).empty());
  }
}

TEST_F(VaultOpenTest, TheTaskStoresItsReportOnlyForTheTagItWasStartedFor) {
  DayVaultSlot slot;
  with_day_vault_state(slot, [](DayVaultState& s) {
    s = DayVaultState{};
    s.member_tag = kTag;
  });
  auto a = tape::testing::make_context();
  EXPECT_TRUE(open_vault_task(*a, slot, root_, kTag, protector_));
  with_day_vault_state(slot, [](DayVaultState& s) {
    EXPECT_TRUE(s.tape_feed_ready);
    ASSERT_TRUE(s.loaded);
    EXPECT_FALSE(s.loaded->journal_off);
    s = DayVaultState{};
    s.member_tag = kTag + 1;  // the member changed meanwhile
  });
  auto b = tape::testing::make_context();
  int posted = 0;
  EXPECT_FALSE(open_vault_task(*b, slot, root_, kTag, protector_, nullptr, [&] { ++posted; }));
  EXPECT_EQ(posted, 1);
  with_day_vault_state(slot, [](DayVaultState& s) {
    EXPECT_FALSE(s.tape_feed_ready);
    EXPECT_FALSE(s.loaded);
    s = DayVaultState{};
  });
  for (auto* ctx : {a.get(), b.get()})
    if (auto w = writer(*ctx)) {
      w->request_stop();
      w->wait_stopped();
    }
}

}  // namespace
}  // namespace kova::vault
