#include "native/src/main/saved_link.h"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/main/saved_link_json.h"

namespace {

kova::Result<std::string> fake_seal(const kova::LinkKeys& k) {
  return "dpapi:" + k.key + "|" + k.secret + "|" + k.token;
}

TEST(SavedLink, CredentialsKeptByHowTheLinkSignsIn) {
  kova::LinkToSave tasty{"tastytrade", "live", {"me", "password", "sess"}, {{"signin_now", "1"}}};
  auto saved = kova::broker_link_to_json(tasty, fake_seal);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->sealed, "dpapi:me||sess");
  EXPECT_TRUE(saved->opts.empty());

  tasty.keys.token.clear();
  EXPECT_FALSE(kova::broker_link_to_json(tasty, fake_seal));

  tasty.opts = {{"mode", "oauth"}};
  tasty.keys = {"id", "grant", "refresh"};
  EXPECT_EQ(kova::broker_link_to_json(tasty, fake_seal)->sealed, "dpapi:id|grant|refresh");

  kova::LinkToSave alpaca{"alpaca", "iex", {"k", "s", ""}, {{"paper", "1"}, {"signin_now", "x"}}};
  saved = kova::broker_link_to_json(alpaca, fake_seal);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->sealed, "dpapi:k|s|");
  EXPECT_EQ(kova::json::write(kova::saved_link_to_json(*saved)),
            R"({"broker":"alpaca","feed":"iex","opts":{"paper":"1"},"sealed":"dpapi:k|s|"})");
}

TEST(SavedLink, UnsealableLinkIsNotStored) {
  const kova::LinkSealer refuse = [](const kova::LinkKeys&) -> kova::Result<std::string> {
    return kova::fail("sealing refused");
  };
  EXPECT_FALSE(kova::broker_link_to_json({"ibkr", "", {"a", "b", "c"}, {}}, refuse));
}

}  // namespace
