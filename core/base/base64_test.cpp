#include "core/base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kova::Base64Alphabet;
using kova::Base64Padding;
using kova::Base64Strictness;

TEST(Base64, PublishedVectorsBothWays) {
  // RFC 4648 section 10.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(kova::base64_encode(plain), coded);
    EXPECT_EQ(kova::base64_decode(coded).value(), plain);
  }
}

TEST(Base64, UrlAlphabetAndOptionalPadding) {
  const std::string bytes("\xFB\xFF\xBF\xFE", 4);
  EXPECT_EQ(kova::base64_encode(bytes), "+/+//g==");
  EXPECT_EQ(kova::base64_encode(bytes, Base64Alphabet::url), "-_-__g==");
  EXPECT_EQ(kova::base64_encode(bytes, Base64Alphabet::url, Base64Padding::without), "-_-__g");
  EXPECT_EQ(kova::base64_decode("-_-__g", Base64Alphabet::url).value(), bytes);
  EXPECT_EQ(kova::base64_decode("-_-__g==", Base64Alphabet::url).value(), bytes);
  // Every byte value and every tail length survives a round trip in both alphabets.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t n = 0; n <= all.size(); n += 1) {
    const std::string part = all.substr(all.size() - n);
    for (auto alphabet : {Base64Alphabet::standard, Base64Alphabet::url}) {
      ASSERT_EQ(kova::base64_decode(kova::base64_encode(part, alphabet), alphabet).value(), part);
    }
    ASSERT_EQ(
        kova::base64_decode(kova::base64_encode(part, Base64Alphabet::url, Base64Padding::without),
                            Base64Alphabet::url)
            .value(),
        part);
  }
}

TEST(Base64, StrictRefusals) {
  struct Case {
    const char* text;
    Base64Alphabet alphabet;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"Zm9v YmFy", Base64Alphabet::standard, "bad base64 character at 4"},
      {"Zm9v\n", Base64Alphabet::standard, "bad base64 character at 4"},
      {"-_-_", Base64Alphabet::standard, "bad base64 character at 0"},
      {"+/+/", Base64Alphabet::url, "bad base64 character at 0"},
      {"Zm=9", Base64Alphabet::standard, "bad base64 character at 2"},
      {"Zm8", Base64Alphabet::standard, "bad base64 length"},
      {"Z", Base64Alphabet::url, "bad base64 length"},
      {"Zm9vY", Base64Alphabet::url, "bad base64 length"},
      {"Zg=", Base64Alphabet::standard, "bad base64 padding"},
      {"Zg=", Base64Alphabet::url, "bad base64 padding"},
      {"Zg===", Base64Alphabet::standard, "bad base64 padding"},
      {"Zm9v====", Base64Alphabet::standard, "bad base64 padding"},
      {"Zh==", Base64Alphabet::standard, "bad base64 end bits"},
      {"Zm9=", Base64Alphabet::standard, "bad base64 end bits"},
      {"Zh", Base64Alphabet::url, "bad base64 end bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = kova::base64_decode(c.text, c.alphabet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(r.error().kind, kova::ErrorKind::parse);
  }
}

}  // namespace

TEST(Base64, LooseEndMode) {
  const auto loose = [](std::string_view t) {
    return kova::base64_decode(t, Base64Alphabet::standard, Base64Strictness::loose_end);
  };
  EXPECT_EQ(*loose("TWE"), "Ma");      // padding removed
  EXPECT_EQ(*loose("TWE==="), "Ma");   // every trailing "=" dropped
  EXPECT_EQ(*loose("TWF"), "Ma");      // spare bits not zero
  EXPECT_EQ(*loose("TQ"), "M");
  EXPECT_EQ(*loose(""), "");
  EXPECT_FALSE(loose("T"));            // a single character in the last group
  EXPECT_FALSE(loose("TW E"));         // white space fails
  EXPECT_FALSE(loose("TWE\n"));
  EXPECT_FALSE(kova::base64_decode("TWF=")); // the strict mode keeps its end-bit rule
}
