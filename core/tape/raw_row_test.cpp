#include "core/tape/raw_row.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace kova::tape {
namespace {

RawRow row_of(const char* json) { return read_raw_print_row(boost::json::parse(json)); }

std::string base_row(const std::string& extra = "") {
  return R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":1,"premium":10)" +
         extra + "}";
}

std::optional<IncomingPrint> convert(const std::string& json) {
  return raw_row_to_print(row_of(json.c_str()));
}

TEST(RawRow, ReadsLooseKindsByExactKey) {
  const RawRow r =
      row_of(R"({"size":"5","price":5,"premium":5.0,"oi":-5,"side":true,"bid":[1,2],"ask":null,
                             "Price":3,"extra":{"a":[1]}})");
  EXPECT_EQ(std::get<std::string>(r[RawField::size]), "5");
  EXPECT_EQ(std::get<uint64_t>(r[RawField::price]), 5u);
  EXPECT_EQ(std::get<double>(r[RawField::premium]), 5.0);
  EXPECT_EQ(std::get<int64_t>(r[RawField::oi]), -5);
  EXPECT_TRUE(std::holds_alternative<RowOther>(r[RawField::side]));
  EXPECT_TRUE(std::holds_alternative<RowOther>(r[RawField::bid]));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r[RawField::ask]));
  const RawRow from_array = read_raw_print_row(boost::json::parse(R"(["a","b"])"));
  for (const auto& f : from_array.fields) EXPECT_TRUE(std::holds_alternative<std::monostate>(f));
}

TEST(RawRow, RefusesUnusableRows) {
  const char* refused[] = {
      R"({"timestamp":"2026-01-16T14:30:05","ticker":"SPY","option_type":"C","size":1,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05-05:00","ticker":"SPY","option_type":"C","size":1,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"ABCDEFGHIJKLM","option_type":"C","size":1,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"  ","option_type":"C","size":1,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"x","size":1,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":0.4,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":1000000000,"premium":1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":1,"premium":-1})",
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":"nan","premium":1})",
  };
  for (const char* json : refused) EXPECT_FALSE(raw_row_to_print(row_of(json))) << json;
}

TEST(RawRow, NormalisesFields) {
  const auto p = convert(
      R"({"timestamp":"2026-01-16 14:30:05.5+00:00","ticker":" spy ","contract":"spy 260116c","option_type":" put ",
          "size":1.5,"premium":0.125,"side":"BID","trade_condition":"18","n":1,"strike":-3,"bid":0,"oi":12.9})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->time_us % 1'000'000, 500'000);
  EXPECT_EQ(p->ticker, "SPY");
  EXPECT_EQ(p->contract, "SPY260116C");
  EXPECT_EQ(p->right, 1);
  EXPECT_EQ(p->size, 2);
  EXPECT_EQ(p->premium_cents, 13);
  EXPECT_EQ(p->side, 1);
  EXPECT_EQ(p->trade_condition, 18);
  EXPECT_EQ(p->trade_sequence, -1);
  EXPECT_EQ(p->n, 1u);
  EXPECT_EQ(p->strike, 0);
  EXPECT_EQ(p->oi, 12u);

  const auto sides = [](const char* side) {
    return convert(base_row(std::string(R"(,"side":)") + side))->side;
  };
  EXPECT_EQ(sides(R"("Ask ")"), 0);
  EXPECT_EQ(sides(R"("mid")"), 2);
  // Row numbers count from 1 and stay below 9,000,000,000,000,000.
  const struct {
    const char* n;
    std::optional<uint64_t> want;
  } numbers[] = {{"0", std::nullopt},
                 {"1", 1},
                 {"8999999999999999", 8'999'999'999'999'999},
                 {"9000000000000000", std::nullopt},
                 {"10000000000000000000", std::nullopt}};
  for (const auto& c : numbers)
    EXPECT_EQ(convert(base_row(std::string(R"(,"n":)") + c.n))->n, c.want) << c.n;
  EXPECT_EQ(convert(base_row())->trade_condition, -1);

  // A numeric text too small for a double reads as 0; one too large is no number.
  const struct {
    const char* text;
    int64_t sequence;
  } tiny_and_huge[] = {{"1e-400", 0}, {"-0.0001e-330", 0}, {"12345e-330", 0},
                       {"1e400", -1}, {"0.01e311", -1},    {"-2e999", -1}};
  for (const auto& c : tiny_and_huge)
    EXPECT_EQ(
        convert(base_row(std::string(R"(,"trade_sequence":")") + c.text + "\""))->trade_sequence,
        c.sequence)
        << c.text;
  const std::string tiny_premium =
      R"({"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":1,"premium":"1e-400"})";
  ASSERT_TRUE(convert(tiny_premium));
  EXPECT_EQ(convert(tiny_premium)->premium_cents, 0);
}

// Sides are compared in lower case after trimming and contracts lose all
// white space before upper-casing, both by the Unicode rules: ASCII texts
// and texts beyond ASCII must agree.
TEST(RawRow, SideAndContractTexts) {
  const struct {
    const char* side;
    uint8_t want;
  } sides[] = {{R"("Ask ")", 0},       {R"("\tbId")", 1},           {R"("mid")", 2},
               {R"("asks")", 2},       {R"("as\u212A")", 0},        {R"("\u00A0BID\u3000")", 1},
               {R"("\uFF41sk")", 2},   {R"("a s k")", 2},           {"7", 2}};
  for (const auto& c : sides) {
    const auto p = convert(base_row(std::string(R"(,"side":)") + c.side));
    ASSERT_TRUE(p) << c.side;
    EXPECT_EQ(p->side, c.want) << c.side;
  }
  const struct {
    const char* contract;
    const char* want;
  } contracts[] = {{R"("spy 260116c")", "SPY260116C"},
                   {R"(" spxw\t260116c05800000\n")", "SPXW260116C05800000"},
                   {R"("a\u00A0b\u2003c")", "ABC"},
                   {R"("stra\u00DFe x")", "STRASSEX"},
                   {R"("")", ""}};
  for (const auto& c : contracts) {
    const auto p = convert(base_row(std::string(R"(,"contract":)") + c.contract));
    ASSERT_TRUE(p) << c.contract;
    EXPECT_EQ(p->contract, c.want) << c.contract;
  }
}

TEST(RawRow, ExpiryFormsAndDaysToExpiry) {
  const int64_t day = 20'469;  // 2026-01-16
  for (const char* e : {R"("2026-01-16")", R"("20260116")", "20260116"}) {
    const auto p = convert(base_row(std::string(R"(,"expiry":)") + e));
    EXPECT_EQ(p->expiry_day, day) << e;
    EXPECT_EQ(p->dte, 0) << e;
  }
  // A whole float reads as that date; a fraction gives none (the "dte" stands).
  const auto float_form = convert(base_row(R"(,"expiry":20260116.0,"dte":3.9)"));
  EXPECT_EQ(float_form->expiry_day, day);
  EXPECT_EQ(float_form->dte, 0);
  const auto fraction = convert(base_row(R"(,"expiry":20260116.5,"dte":3.9)"));
  EXPECT_FALSE(fraction->expiry_day);
  EXPECT_EQ(fraction->dte, 3);
  EXPECT_EQ(convert(base_row(R"(,"expiry":"2026-01-10")"))->dte, 0);  // before the print's day
  EXPECT_EQ(convert(base_row(R"(,"expiry":"2026-01-20")"))->dte, 4);
  EXPECT_FALSE(convert(base_row(R"(,"dte":0)"))->dte);
}

TEST(RawRow, IdentityFollowsTheTimestampText) {
  const auto a = convert(base_row(R"(,"contract":"X","trade_sequence":4)"));
  const auto b = convert(base_row(R"(,"contract":"X","trade_sequence":4)"));
  const std::string with_fraction =
      R"({"timestamp":"2026-01-16T14:30:05.000Z","ticker":"SPY","option_type":"C","size":1,"premium":10,"contract":"X","trade_sequence":4})";
  const auto c = convert(with_fraction);
  EXPECT_EQ(a->identity, b->identity);
  EXPECT_EQ(a->time_us, c->time_us);
  EXPECT_NE(a->identity, c->identity);
}

}  // namespace
}  // namespace kova::tape
