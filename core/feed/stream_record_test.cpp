#include "core/feed/stream_record.h"

#include <gtest/gtest.h>

namespace kova::feed {
namespace {

StreamRecord held() {
  StreamRecord r;
  r.key = "p1";
  r.run = 5;
  r.part_names = {"a", "b"};
  r.parts["a"].mark = 40;
  r.parts["b"].mark = 7;
  return r;
}

TEST(StreamRecords, RaisePartMarks) {
  StreamRecord r = held();
  r.cap = 100;
  raise_part_marks(r, {250, 3});
  EXPECT_EQ(r.parts["a"].mark, 100);
  EXPECT_EQ(r.parts["b"].mark, 7);
  r.cap = 0;
  raise_part_marks(r, {250, 9});
  EXPECT_EQ(r.parts["a"].mark, 250);
  EXPECT_EQ(r.parts["b"].mark, 9);
  raise_part_marks(r, {999});  // one value short: nothing
  EXPECT_EQ(r.parts["a"].mark, 250);
}

TEST(StreamRecords, Merge) {
  StreamRecord r = held();
  StreamUpdate u;
  u.key = "other";
  EXPECT_TRUE(std::holds_alternative<merge::Refused>(merge_stream_record(r, u)));
  u.key = "p1";
  u.base_run = 4;
  auto another = merge_stream_record(r, u);
  ASSERT_TRUE(std::holds_alternative<merge::AnotherRun>(another));
  EXPECT_EQ(std::get<merge::AnotherRun>(another).base_run, 4);

  // Without reset a held required part survives with its mark.
  u.base_run = 5;
  u.new_run = 6;
  u.required = {"a", "c"};
  u.entries = {PartEntry{"c", nullptr, 1, 2, 3}};
  u.values = {10, 11};
  auto merged = merge_stream_record(r, u);
  ASSERT_TRUE(std::holds_alternative<merge::Merged>(merged));
  EXPECT_EQ(std::get<merge::Merged>(merged).delivered, std::vector<std::string>{"c"});
  EXPECT_EQ(r.parts["a"].mark, 40);
  EXPECT_EQ(r.parts["c"].mark, 11);
  EXPECT_EQ(r.parts["c"].run, 6u);
  EXPECT_EQ(r.run, 6u);

  // A missing required part changes nothing.
  u.base_run = 6;
  u.required = {"zz"};
  EXPECT_EQ(std::get<merge::MissingPart>(merge_stream_record(r, u)).name, "zz");
  EXPECT_EQ(r.run, 6u);

  // Reset takes the new run whatever the base, and drops undelivered parts.
  u.reset = true;
  u.base_run = 99;
  u.new_run = 7;
  u.required = {"c"};
  u.values = {};
  ASSERT_TRUE(std::holds_alternative<merge::Merged>(merge_stream_record(r, u)));
  EXPECT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.run, 7u);
}

}  // namespace
}  // namespace kova::feed
