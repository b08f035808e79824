#include "core/tape/cover.h"

#include <gtest/gtest.h>

namespace kova::tape {
namespace {

TEST(Coverage, LeftOutSpansMergeWithinFiveSeconds) {
  CoverageList list;
  add_coverage(list, 0, 1'000'000, left_out_span(3, 50.0));
  add_coverage(list, 5'900'000, 6'000'000, left_out_span(2, 80.0));  // 4.9 s after the end
  ASSERT_EQ(list.spans.size(), 1u);
  EXPECT_EQ(list.spans[0].word0, 5u);
  EXPECT_DOUBLE_EQ(left_out_floor(list.spans[0]), 80.0);
  EXPECT_EQ(list.spans[0].end, 6'000'000);
  add_coverage(list, 11'100'000, 11'200'000, left_out_span(1, 10.0));  // 5.1 s
  EXPECT_EQ(list.spans.size(), 2u);
  add_coverage(list, 11'300'000, 11'300'000, gap_span(kGapUnknown, 0));
  add_coverage(list, 11'400'000, 11'400'000, left_out_span(1, 10.0));  // after a gap: no merge
  EXPECT_EQ(list.spans.size(), 4u);
}

TEST(Coverage, EndsInEitherOrderStoreTheSameSpan) {
  CoverageList a, b;
  add_coverage(a, 10, 20, skipped_span(1));
  add_coverage(b, 20, 10, skipped_span(1));
  EXPECT_EQ(a.spans[0].start, b.spans[0].start);
  EXPECT_EQ(a.spans[0].end, b.spans[0].end);
}

TEST(Coverage, The2001stSpanFoldsTheOldestTwoAndIdsStayPut) {
  CoverageList list;
  const uint64_t first = add_coverage(list, 0, 1, gap_span(kGapMissingRows, 4));
  const uint64_t second = add_coverage(list, 10, 20, gap_span(kGapMissingRows, 4));
  for (int i = 2; i < 2'000; ++i) add_coverage(list, 100 * i, 100 * i, skipped_span(1));
  const uint64_t third_id = list.spans[2].id;
  add_coverage(list, 1'000'000, 1'000'000, skipped_span(1));
  ASSERT_EQ(list.spans.size(), 2'000u);
  EXPECT_EQ(list.spans[0].start, 0);
  EXPECT_EQ(list.spans[0].end, 20);
  EXPECT_EQ(list.spans[0].word0, kGapUnknown);
  EXPECT_EQ(find_coverage(list, first), nullptr);
  ASSERT_NE(find_coverage(list, second), nullptr);
  EXPECT_EQ(find_coverage(list, second)->word0, kGapUnknown);  // no longer a counted gap
  EXPECT_EQ(find_coverage(list, third_id)->start, 200);
}

TEST(Coverage, ClosingStatuses) {
  std::vector<StreamStatus> statuses(2);
  statuses[0].stream = "a";
  statuses[0].state = StatusState::closed;
  statuses[1].stream = "a";
  statuses[1].state = StatusState::live;
  statuses[1].value1 = 100;
  close_stream_status(statuses, "a", 50);
  EXPECT_EQ(statuses[1].state, StatusState::closed);
  ASSERT_EQ(statuses[1].live_spans.size(), 1u);
  EXPECT_EQ(statuses[1].live_spans[0], std::make_pair(int64_t{100}, int64_t{100}));
  close_stream_status(statuses, "a", 500);  // nothing open any more
  EXPECT_EQ(statuses[1].live_spans.size(), 1u);

  StreamStatus snap;
  snap.stream = "b";
  snap.state = StatusState::snapshot_missing;
  snap.value1 = 7;
  snap.value2 = 1'000;
  std::vector<StreamStatus> one{snap};
  close_stream_status(one, "b", 3'000);
  ASSERT_EQ(one[0].coverage.spans.size(), 1u);
  EXPECT_EQ(one[0].coverage.spans[0].word0, 1u);
  EXPECT_EQ(one[0].coverage.spans[0].word1, 7u);
  EXPECT_EQ(one[0].coverage.spans[0].end, 3'000);
}

}  // namespace
}  // namespace kova::tape
