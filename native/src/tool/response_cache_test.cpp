#include <gtest/gtest.h>

#include <thread>

#include "native/src/tool/response_cache.h"

namespace kova {
namespace {

struct Levels {
  int flip = 0;
};
struct Chain {
  int rows = 0;
};

const MonoTime kT0 = MonoTime{} + std::chrono::seconds(100);

class CacheTest : public ::testing::Test {
 protected:
  ResponseCache cache;
  const ReadKey key{"gamma-levels", "/api/levels?symbol=SPX"};
  Answers answers() const { return {"gamma-levels", &cache}; }
  void begin() { ASSERT_TRUE(cache_begin_read(cache, key)); }
  StoreOutcome model(int flip) {
    return cache_store_result(cache, key, PaneModel::make(Levels{flip}), kT0);
  }
  StoreOutcome fail(std::string text) {
    return cache_store_result(cache, key, read_error(std::move(text)), kT0);
  }
  std::string refresh_error_text() const {
    return cached_read_refresh_error(answers(), key.path).value_or(Error{}).text;
  }
};

TEST_F(CacheTest, InFlightBeforeFirstAnswerIsMissingAndBlocksASecondRead) {
  begin();
  EXPECT_FALSE(cache_begin_read(cache, key));
  UsedReadRecording rec;
  EXPECT_TRUE(typed_answer<Levels>(answers(), key.path).missing());
  EXPECT_TRUE(rec.take().empty());
}

TEST_F(CacheTest, FirstAnswerFailedShowsTheErrorOnlyThroughTypedAnswer) {
  begin();
  EXPECT_EQ(fail("Warming up, one moment."), StoreOutcome::Stored);
  const auto got = typed_answer<Levels>(answers(), key.path);
  ASSERT_TRUE(got.failed());
  EXPECT_EQ(got.error.text, "Warming up, one moment.");
  EXPECT_EQ(ready_answer<Levels>(answers(), key.path), nullptr);
  EXPECT_FALSE(cached_read_refresh_error(answers(), key.path));
  EXPECT_FALSE(cache.at(key).in_flight);
  EXPECT_EQ(cache.at(key).received, kT0);
}

TEST_F(CacheTest, HeldModelWinsOverALaterErrorAndThe401Renewal) {
  begin();
  ASSERT_EQ(model(7), StoreOutcome::Stored);
  EXPECT_EQ(cache.at(key).answers_count, 1u);
  begin();
  EXPECT_EQ(fail("No connection to the platform."), StoreOutcome::Stored);
  auto got = typed_answer<Levels>(answers(), key.path);
  ASSERT_TRUE(got.ready());
  EXPECT_EQ(got.model->flip, 7);
  EXPECT_EQ(refresh_error_text(), "No connection to the platform.");

  begin();
  EXPECT_EQ(fail("401"), StoreOutcome::SessionExpired);
  ASSERT_TRUE(cache.at(key).error);
  EXPECT_EQ(cache.at(key).error->text, "Renewing the session…");
  EXPECT_EQ(cache.at(key).error->kind, ErrorKind::auth);
  got = typed_answer<Levels>(answers(), key.path);
  ASSERT_TRUE(got.ready());
  EXPECT_EQ(refresh_error_text(), "Renewing the session…");

  begin();
  ASSERT_EQ(model(9), StoreOutcome::Stored);
  EXPECT_EQ(typed_answer<Levels>(answers(), key.path).model->flip, 9);
  EXPECT_FALSE(cached_read_refresh_error(answers(), key.path));
  EXPECT_EQ(cache.at(key).answers_count, 2u);
}

TEST_F(CacheTest, WrongModelTypeAndOtherToolsKeys) {
  begin();
  model(1);
  const auto got = typed_answer<Chain>(answers(), key.path);
  ASSERT_TRUE(got.failed());
  EXPECT_EQ(got.error.text, "Internal error: wrong model type.");
  EXPECT_EQ(ready_answer<Chain>(answers(), key.path), nullptr);
  ASSERT_NE(ready_answer<Levels>(answers(), key.path), nullptr);
  // The same path under another tool is another entry.
  EXPECT_TRUE(typed_answer<Levels>({"net-drift", &cache}, key.path).missing());
  // Keys that differ only in where the fields split are different keys.
  EXPECT_NE(ReadKeyHash{}(ReadKey{"ab", "c"}), ReadKeyHash{}(ReadKey{"a", "bc"}));
}

TEST_F(CacheTest, ResultForADroppedEntryIsDropped) {
  begin();
  cache_retain(cache, [](const ReadKey&) { return false; });
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(model(1), StoreOutcome::Dropped);
  EXPECT_TRUE(cache.empty());
}

TEST_F(CacheTest, StaleMergeIsDroppedAndACurrentOneKeepsErrorTimeAndCount) {
  begin();
  model(1);
  const uint64_t noted = cache.at(key).answers_count;
  begin();
  model(2);  // a fresh answer lands while frames were merging into model 1
  EXPECT_FALSE(cache_store_merged(cache, key, noted, PaneModel::make(Levels{100})));
  EXPECT_EQ(typed_answer<Levels>(answers(), key.path).model->flip, 2);

  begin();
  fail("Too many requests, retrying shortly.");
  const auto before = cache.at(key);
  EXPECT_FALSE(cache_store_merged(cache, key, before.answers_count, std::nullopt));
  EXPECT_TRUE(cache_store_merged(cache, key, before.answers_count, PaneModel::make(Levels{3})));
  const ReadEntry& after = cache.at(key);
  EXPECT_EQ(after.model->get<Levels>()->flip, 3);
  ASSERT_TRUE(after.error && before.error);
  EXPECT_EQ(after.error->text, before.error->text);
  EXPECT_EQ(after.received, before.received);
  EXPECT_EQ(after.answers_count, before.answers_count);
  EXPECT_FALSE(cache_store_merged(cache, ReadKey{"x", "y"}, 0, PaneModel::make(Levels{4})));
}

TEST_F(CacheTest, RecorderListsAnsweredPathsOncePerThreadAndNests) {
  begin();
  model(1);
  cache_begin_read(cache, {"gamma-levels", "/api/never"});
  typed_answer<Levels>(answers(), key.path);  // recorder off: nothing kept
  {
    UsedReadRecording outer;
    for (int i = 0; i < 3; ++i) typed_answer<Levels>(answers(), key.path);
    typed_answer<Levels>(answers(), "/api/never");
    typed_answer<Levels>(answers(), "/api/missing");
    {
      UsedReadRecording inner;
      cached_read_refresh_error(answers(), key.path);
      EXPECT_EQ(inner.take(), std::vector<std::string>{key.path});
    }
    std::vector<std::string> other_thread;
    std::thread([&] {
      typed_answer<Levels>(answers(), key.path);
      UsedReadRecording r;
      other_thread = r.take();
    }).join();
    EXPECT_TRUE(other_thread.empty());
    EXPECT_EQ(outer.take(), std::vector<std::string>{key.path});
  }
}

TEST_F(CacheTest, ModelsAreSharedNotCopied) {
  begin();
  auto shared = std::make_shared<const Levels>(Levels{5});
  cache_store_result(cache, key, PaneModel::of(shared), kT0);
  EXPECT_EQ(typed_answer<Levels>(answers(), key.path).model, shared.get());
  EXPECT_EQ(cache.at(key).model->share<Levels>(), shared);
}

}  // namespace
}  // namespace kova
