#include "core/diag/redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RedactCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(RedactSecrets, HidesOnlySecretLookingWords) {
  const std::string alnum23 = "abcdefghijklmnopqrstuv1";             // 23 bytes, has a digit
  const std::string alnum24 = "abcdefghijklmnopqrstuvw1";            // 24 bytes
  const std::string letters24 = "abcdefghijklmnopqrstuvwx";          // no digit
  const std::string mixed23of30 = "abcdefghijklmnopqrstuv1-------";  // 23 alnum, 7 other
  const std::string mixed24of30 = "abcdefghijklmnopqrstuvw1------";  // 24 alnum, 6 other
  const std::string token40 = "aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dE3fG5hJ7";
  const std::string jwt31 = "aaaaaaaaa.bbbbbbbbbb.cccccccccc";       // two dots, 31 bytes
  const std::string two_dots_30 = "aaaaaaaaa.bbbbbbbbb.cccccccccc";  // 30 bytes
  const std::string three_dots = "aaaaaaaa.bbbbbbbb.cccccccc.dddd";  // 31 bytes, no digit
  ASSERT_EQ(alnum23.size(), 23u);
  ASSERT_EQ(alnum24.size(), 24u);
  ASSERT_EQ(mixed23of30.size(), 30u);
  ASSERT_EQ(mixed24of30.size(), 30u);
  ASSERT_EQ(jwt31.size(), 31u);
  ASSERT_EQ(two_dots_30.size(), 30u);
  ASSERT_EQ(three_dots.size(), 31u);

  const RedactCase cases[] = {
      {"empty", "", ""},
      {"only blanks", "   \t\n ", "   \t\n "},
      {"23 bytes stays", "key " + alnum23, "key " + alnum23},
      {"24 bytes with a digit hidden", "key " + alnum24 + " end", "key [hidden] end"},
      {"24 letters stay", letters24, letters24},
      {"230 below 240 stays", mixed23of30, mixed23of30},
      {"240 hidden", mixed24of30, "[hidden]"},
      {"json value between its quotes", "{\"token\": \"" + token40 + "\", \"n\": 1}",
       "{\"token\": \"[hidden]\", \"n\": 1}"},
      {"two dots 31 bytes hidden without digits", "Bearer " + jwt31, "Bearer [hidden]"},
      {"two dots 30 bytes stay", two_dots_30, two_dots_30},
      {"three dots judged as a long token", three_dots, three_dots},
      {"access-code prefix alone", "code kova_agt_", "code [hidden]"},
      {"access code", "kova_agt_abc,", "[hidden],"},
      {"brackets count as part of the word", "(" + alnum23 + ")", "[hidden]"},
      {"brackets tip the share below 80%", "((((((" + std::string("abcdefghijklmnopqrs1") + "))))",
       "((((((" + std::string("abcdefghijklmnopqrs1") + "))))"},
      {"trailing quote, comma and blank kept", token40 + "', x", "[hidden]', x"},
      {"no-break space separates", token40 + "\u00a0" + token40, "[hidden]\u00a0[hidden]"},
      {"ideographic space separates", "a\u3000" + token40, "a\u3000[hidden]"},
      {"arabic text untouched", "تعذّر الاتصال بالخادم 12", "تعذّر الاتصال بالخادم 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kova::redact_secrets(c.in), c.out);
  }
}

TEST(RedactSecrets, WordKeepsItsSeparators) {
  EXPECT_EQ(kova::redact_word("aB3dE5gH7jK9mN1pQ3sT5vW7yZ9\",\n"), "[hidden]\",\n");
  EXPECT_EQ(kova::redact_word("short,"), "short,");
}

}  // namespace
