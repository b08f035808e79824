#include "core/summary/day_summary.h"

#include <gtest/gtest.h>

#include "testing/day_summary_encoder.h"

namespace kova::summary {
namespace {

using namespace testing;

SummaryParts small_summary() {
  SummaryParts s;
  s.header = standard_header();
  s.roots = {"SPX", "SPY"};
  s.contracts = {{0, 260116, 0, 5'000'000}, {1, 260230, 1, 600'000}, {1, 260116, 1, 0}};
  s.others = {"SPXW  260116C05000000", "NDX   260116P18000000", "BAD   260116X05000000"};
  for (uint32_t i = 0; i < 6; ++i) s.totals.push_back({i, 2 * i, 0, 10 * i, 0, 0, i + 1});
  s.minute_names = {"SPX", "QQQ"};
  s.minute_counts = {2, 1};
  s.minutes = {570, 571, 1439};
  s.minute_values = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  return s;
}

TEST(DaySummary, DecodesEverySection) {
  auto s = decode_day_summary(summary_frame(small_summary()));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->header.day, "2026-03-09");
  EXPECT_EQ(s->header.head_n, 100u);
  EXPECT_EQ(s->roots, (std::vector<std::string>{"SPX", "SPY", "SPXW", "NDX"}));
  ASSERT_EQ(s->contract_entries.size(), 6u);
  ASSERT_TRUE(s->contract_entries[0]);
  EXPECT_EQ(s->contract_entries[0]->key, uint64_t{20'469} << 33 | 5'000'000);
  EXPECT_FALSE(s->contract_entries[1]);  // 30 February
  EXPECT_FALSE(s->contract_entries[2]);  // strike 0
  ASSERT_TRUE(s->contract_entries[3]);
  EXPECT_EQ(s->contract_entries[3]->root, 2u);
  EXPECT_EQ(s->contract_entries[3]->key, uint64_t{20'469} << 33 | 5'000'000);
  EXPECT_EQ(s->contract_entries[4]->key, uint64_t{20'469} << 33 | uint64_t{1} << 32 | 18'000'000);
  EXPECT_FALSE(s->contract_entries[5]);  // X in place of C or P
  EXPECT_EQ(s->totals[prints], (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s->totals[ask_prem][5], 50u);
  EXPECT_EQ(s->minute_of_day, (std::vector<uint16_t>{570, 571, 1439}));
  EXPECT_EQ(s->minute_values[put_bid_prem], (std::vector<uint32_t>{4, 8, 12}));
}

TEST(DaySummary, RefusesBadHeadersWithTheirTexts) {
  auto frame_with = [](const std::string& header) {
    SummaryParts s = small_summary();
    s.header = header;
    return summary_frame(s);
  };
  auto h65536 = [] {
    std::string h = standard_header();
    h += std::string(65'536 - h.size(), ' ');
    return h;
  }();
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;
    const char* text;  // null: reads
  };
  auto mdy2 = frame_with(standard_header());
  mdy2[3] = '2';
  auto too_long = frame_with(h65536 + " ");
  const std::vector<Case> cases = {
      {"seven bytes", {'M', 'D', 'Y', '1', 0, 0, 0}, "not a day summary"},
      {"MDY2", mdy2, "not a day summary"},
      {"header of 65,536 bytes", frame_with(h65536), nullptr},
      {"header of 65,537 bytes", too_long, "the header is cut or too long"},
      {"header longer than the frame", {'M', 'D', 'Y', '1', 0, 0, 0, 9, '{', '}'},
       "the header is cut or too long"},
      {"an unknown key", frame_with(standard_header(R"(,"zz":[1,{}])")), nullptr},
      {"v twice", frame_with(standard_header(R"(,"v":1)")), "the header is not readable"},
      {"head_n a fraction", frame_with(standard_header(R"(,"built_ms":1.0)")),
       "the header is not readable"},
      {"since_ms null", frame_with(standard_header(R"(,"since_ms":null,"which":null)")), nullptr},
      {"complete as text", frame_with(standard_header(R"(,"complete":"yes")")),
       "the header is not readable"},
      {"not an object", frame_with("[1]"), "the header is not readable"},
      {"no day", frame_with(R"({"v":1,"head_n":1,"epoch":"","fields":[],"minute_fields":[]})"),
       "the header is not readable"},
      {"v 2", frame_with([] {
         std::string h = standard_header();
         h.replace(h.find("\"v\":1"), 5, "\"v\":2");
         return h;
       }()),
       "a day summary version this terminal does not read"},
      {"fields reordered", frame_with([] {
         std::string h = standard_header();
         h.replace(h.find("\"ask_size\",\"bid_size\""), 21, "\"bid_size\",\"ask_size\"");
         return h;
       }()),
       "the summary's columns are not the ones this terminal reads"},
      {"an eighth minute field", frame_with([] {
         std::string h = standard_header();
         h.replace(h.find("\"put_bid_prem\""), 14, "\"put_bid_prem\",\"x\"");
         return h;
       }()),
       "the summary's columns are not the ones this terminal reads"},
      {"raw_bytes 201,326,593", frame_with(standard_header(R"(,"raw_bytes":201326593)")),
       "the header's numbers are out of range"},
      {"raw_bytes 201,326,592", frame_with(standard_header(R"(,"raw_bytes":201326592)")), nullptr},
      {"floor -1", frame_with(standard_header(R"(,"floor":-1)")),
       "the header's numbers are out of range"},
      {"floor -0.0", frame_with(standard_header(R"(,"floor":-0.0)")), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_day_summary(c.frame);
    if (!c.text) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.text);
    }
  }
}

TEST(DaySummary, RefusesBadBodiesWithTheirTexts) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> frame;
    const char* text;
  };
  auto body_of = [](std::function<void(SummaryParts&)> change) {
    SummaryParts s = small_summary();
    change(s);
    return summary_frame(s);
  };
  auto raw = [](std::vector<uint8_t> body, std::string extra = "") {
    return summary_frame(standard_header(extra), body);
  };
  auto good = summary_body(small_summary());
  const std::vector<Case> cases = {
      {"not deflate",
       [] {
         auto f = summary_frame(standard_header(), {});
         f.resize(f.size() - 2);
         f.push_back(0xFF);
         f.push_back(0xFF);
         return f;
       },
       "the body does not inflate"},
      {"raw_bytes 100, 101 out", [&] { return raw(std::vector<uint8_t>(101), R"(,"raw_bytes":100)"); },
       "the body is larger than its header says"},
      {"raw_bytes 100, 99 out: read on", [&] { return raw(std::vector<uint8_t>(99), R"(,"raw_bytes":100)"); },
       "bytes left over after the body"},
      {"seven bytes", [&] { return raw(std::vector<uint8_t>(7)); }, "the body is cut short"},
      {"root list longer than the body", [&] { return raw({0, 0, 0, 0, 9, 0, 0, 0}); },
       "a count is larger than the body"},
      {"eleven bytes", [&] { return raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }, "the body is cut short"},
      {"contracts beyond the body", [&] { return raw({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}); },
       "a count is larger than the body"},
      {"root list with a trailing line feed",
       [&] { return body_of([](SummaryParts& s) { s.roots = {"SPX", "SPY", ""}; }); },
       nullptr},
      {"root list not text",
       [&] { return body_of([](SummaryParts& s) { s.roots[0] = "\xff"; }); }, "a name list is not text"},
      {"other contracts miscounted",
       [&] {
         auto b = summary_body(small_summary());
         b[12] = 2;
         return raw(b);
       },
       "the other contracts do not match their count"},
      {"a side of 2",
       [&] { return body_of([](SummaryParts& s) { s.contracts[0].side = 2; }); },
       "a contract names a root or side that does not exist"},
      {"a root beyond the list",
       [&] { return body_of([](SummaryParts& s) { s.contracts[0].root = 2; }); },
       "a contract names a root or side that does not exist"},
      {"totals cut", [&] { return body_of([](SummaryParts& s) { s.totals.pop_back(); s.minute_names.clear(); s.minute_counts.clear(); s.minutes.clear(); s.minute_values.clear(); }); },
       "the columns are cut short"},
      {"minute rows one short",
       [&] { return body_of([](SummaryParts& s) { s.minute_counts = {1, 1}; }); },
       "the minute rows do not add up"},
      {"minute 1,440", [&] { return body_of([](SummaryParts& s) { s.minutes[2] = 1440; }); },
       "a minute outside the day"},
      {"a byte left over",
       [&] {
         auto b = good;
         b.push_back(0);
         return raw(b);
       },
       "bytes left over after the body"},
      {"the last value cut",
       [&] {
         auto b = good;
         b.pop_back();
         return raw(b);
       },
       "the body is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_day_summary(c.frame());
    if (!c.text) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.text);
    }
  }
  // Counts that claim more names than the text holds.
  auto b = summary_body(small_summary());
  b[0] = 3;
  auto r = decode_day_summary(summary_frame(standard_header(), b));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the root list does not match its count");
}

TEST(DaySummary, DatesSymbolsAndTexts) {
  EXPECT_EQ(yymmdd_epoch_day(260116), 20'469);
  EXPECT_FALSE(yymmdd_epoch_day(260230));
  EXPECT_FALSE(yymmdd_epoch_day(261301));
  EXPECT_FALSE(yymmdd_epoch_day(1'000'101));
  EXPECT_EQ(yymmdd_epoch_day(240229), 19'782);
  auto spxw = parse_option_symbol("SPXW  260116C05000000");
  ASSERT_TRUE(spxw);
  EXPECT_EQ(spxw->first, "SPXW");
  EXPECT_FALSE(parse_option_symbol("260116C05000000"));              // no root
  EXPECT_FALSE(parse_option_symbol("ABCDEFGHIJKLM260116C05000000"));  // 13 bytes of root
  EXPECT_FALSE(parse_option_symbol("SPX260116C00000000"));            // strike 0
  EXPECT_FALSE(parse_option_symbol("SP\xc3\xa9X260116C05000000"));
  EXPECT_EQ(epoch_day_ymd(20'469), "2026-01-16");
  EXPECT_EQ(utc_hms_text(-1), "23:59:59");
  EXPECT_EQ(utc_hms_text(86'400'000 + 3'723'000), "01:02:03");
}

}  // namespace
}  // namespace kova::summary
