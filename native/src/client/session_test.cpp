#include "native/src/client/session.h"

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include <boost/json.hpp>

#include "core/files/atomic_file.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "native/src/push/push_store.h"
#include "platform/test_home.h"

namespace kova {
namespace {

std::string token_with_payload(std::string_view payload, Base64Alphabet a = Base64Alphabet::url,
                               Base64Padding p = Base64Padding::without) {
  return "h." + base64_encode(payload, a, p) + ".s";
}

TEST(SessionTest, ExpiryTest) {
  const std::string t = token_with_payload(R"({"exp":1000})");
  EXPECT_TRUE(access_token_expires_soon(t, 100));
  EXPECT_FALSE(access_token_expires_soon(t, 99));
  // Both alphabets, padding anywhere.
  const std::string payload = R"({"exp":1000,"sub":"??>>"})";
  EXPECT_FALSE(access_token_expires_soon(token_with_payload(payload), 99));
  EXPECT_FALSE(access_token_expires_soon(
      token_with_payload(payload, Base64Alphabet::standard, Base64Padding::with), 99));
  EXPECT_FALSE(access_token_expires_soon("h." + base64_encode(R"({"exp":1000.9})") + "", 99));
  for (std::string_view bad : {std::string_view("nodots"), std::string_view("h.!!.s"), std::string_view("h.bm90IGpzb24.s"),
                               std::string_view("h.e30.s") /* {} */}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(access_token_expires_soon(bad, 0));
  }
  EXPECT_TRUE(access_token_expires_soon(token_with_payload(R"({"exp":"1000"})"), 0));
  EXPECT_TRUE(access_token_expires_soon(token_with_payload(R"({"exp":-5})"), -900));
}

TEST(SessionTest, MemberKey) {
  EXPECT_EQ(member_key(" Alice@Example.COM\t"), member_key("alice@example.com"));
  EXPECT_EQ(member_key("   "), std::nullopt);
  std::optional<std::string> k = member_key("a");
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, "af63dc4c8601ec8c");  // FNV-1a-64 of "a"
  for (const char* e : {"x@y.z", "b", "someone@else.org"}) EXPECT_EQ(member_key(e)->size(), 16u);
}

TEST(SessionTest, FileSealsTokensAndReadsPlainOnes) {
  test_support::TestHome home;
  const std::filesystem::path dir = home.root() / "settings";
  const SavedSession s{"a@b.co", "acc.ess.tok", "refresh-1"};
  ASSERT_TRUE(save_session_file(dir, s));
  Result<std::string> bytes = read_file_bytes(dir / "session.json");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->find("acc.ess.tok"), std::string::npos);
  EXPECT_EQ(bytes->find("refresh-1"), std::string::npos);
  EXPECT_TRUE(bytes->starts_with(R"({"email":"a@b.co","access_token":"sealed:)"));
  EXPECT_EQ(load_session_file(dir), s);

  Result<SavedSession> plain = saved_session_from_json(R"({"email":"e","access_token":"p.l.n","extra":[1]})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (SavedSession{"e", "p.l.n", ""}));
  Result<SavedSession> alien = saved_session_from_json(R"({"email":"e","access_token":"sealed:00ff"})");
  ASSERT_TRUE(alien);
  EXPECT_EQ(alien->access_token, "");
  for (std::string_view bad : {R"({"email":"a","email":"b"})", R"({"email":1})", R"({"email":"a"} x)", "[]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(saved_session_from_json(bad));
  }
  delete_session_file(dir);
  EXPECT_FALSE(load_session_file(dir));
}

TEST(SessionTest, ApplySessionClearsThePreviousMembersState) {
  test_support::TestHome home;
  int resets = 0;
  std::vector<std::optional<std::string>> live_tokens;
  std::vector<bool> agent_port;
  SessionEffects fx;
  fx.settings_dir = home.root() / "settings";
  fx.reset_live_stream = [&] { ++resets; };
  fx.live_token = [&](std::optional<std::string> t) { live_tokens.push_back(t); };
  fx.agent_port_set_signed_in = [&](bool b) { agent_port.push_back(b); };
  auto put_doc = [] {
    push_store_subscribe("s1", "/api/edge/climate");
    push_store_apply_document({"s1", "/api/edge/climate", 1, 5}, std::make_shared<const boost::json::value>(), 10, 0);
  };

  SessionFields f;
  apply_session(f, {"a@b.co", "one.two.three", "r1"}, fx);
  EXPECT_EQ(f.access_token, "one.two.three");
  EXPECT_TRUE(std::filesystem::exists(fx.settings_dir / "session.json"));
  EXPECT_EQ(current_member_key(), member_key("a@b.co"));
  EXPECT_EQ(agent_port.back(), false);  // notice not accepted yet
  put_doc();
  f.notice_accepted = true;
  const int before = resets;
  apply_session(f, {"a@b.co", "new.acc.ess", "r2"}, fx);  // a renewal keeps the member's caches
  EXPECT_EQ(resets, before);
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 1u << 24);
  EXPECT_EQ(agent_port.back(), true);
  EXPECT_EQ(live_tokens.back(), "new.acc.ess");

  apply_session(f, SavedSession{}, fx);  // sign-out
  EXPECT_FALSE(f.notice_accepted);
  EXPECT_EQ(resets, before + 1);
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 0u);
  EXPECT_FALSE(std::filesystem::exists(fx.settings_dir / "session.json"));
  EXPECT_EQ(live_tokens.back(), std::nullopt);
  EXPECT_EQ(agent_port.back(), false);
  EXPECT_EQ(current_member_key(), std::nullopt);
  EXPECT_EQ(client::trade_portal_call("/api/orders", nullptr).error().text, "Sign in to the terminal first.");
}

}  // namespace
}  // namespace kova
