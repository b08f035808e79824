#include "native/src/session/session.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include "core/base/base64.h"

#include "core/files/atomic_file.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "native/src/live/live_services.h"
#include "native/src/app/app.h"
#include "native/src/look/look.h"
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
  for (std::string_view bad :
       {std::string_view("nodots"), std::string_view("h.!!.s"), std::string_view("h.bm90IGpzb24.s"),
        std::string_view("h.e30.s") /* {} */}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(access_token_expires_soon(bad, 0));
  }
  EXPECT_TRUE(access_token_expires_soon(token_with_payload(R"({"exp":"1000"})"), 0));
  EXPECT_TRUE(access_token_expires_soon(token_with_payload(R"({"exp":-5})"), -900));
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

  delete_session_file(dir);
  EXPECT_FALSE(load_session_file(dir));
}

TEST(SessionTest, ApplySessionClearsThePreviousMembersState) {
  test_support::TestHome home;
  int resets = 0;
  SessionEffects fx;
  fx.reset_live_stream = [&] { ++resets; };
  std::optional<std::string> live_token = "none yet";
  fx.live_command = [&](const LiveCommand& c) {
    ASSERT_EQ(c.kind, LiveCommand::Kind::access_token);
    live_token = c.token;
  };
  std::vector<std::optional<std::string>> member_looks;
  fx.member_look = [&](std::optional<std::string> key) { member_looks.push_back(std::move(key)); };
  auto put_doc = [] {
    push_store_subscribe("s1", "/api/edge/climate");
    push_store_apply_document({"s1", "/api/edge/climate", 1, 5},
                              std::make_shared<const boost::json::value>(), 10, 0);
  };

  App app;
  app.settings_dir = home.root() / "settings";
  apply_session(app, {"a@b.co", "one.two.three", "r1"}, fx);
  EXPECT_EQ(app.access_token, "one.two.three");
  EXPECT_EQ(load_session_file(app.settings_dir), (SavedSession{"a@b.co", "one.two.three", "r1"}));
  EXPECT_EQ(member_looks.back(), member_key("a@b.co"));
  EXPECT_EQ(live_token, "one.two.three");
  client::crypto_session_cookie_clear();
  put_doc();
  app.notice_accepted = true;
  const int before = resets;
  apply_session(app, {"a@b.co", "new.acc.ess", "r2"}, fx);  // a renewal keeps the member's caches
  EXPECT_EQ(resets, before);
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 1u << 24);
  EXPECT_EQ(live_token, "new.acc.ess");
  EXPECT_TRUE(app.notice_accepted);

  apply_session(app, SavedSession{}, fx);  // sign-out
  EXPECT_FALSE(app.notice_accepted);
  EXPECT_EQ(resets, before + 1);
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 0u);
  EXPECT_FALSE(std::filesystem::exists(app.settings_dir / "session.json"));
  EXPECT_EQ(live_token, std::nullopt);
  EXPECT_EQ(member_looks.back(), std::nullopt);
  EXPECT_EQ(client::trade_portal_call(app.access_token, "/api/orders", nullptr).error().text,
            "Sign in to the terminal first.");
  EXPECT_EQ(app.member_email, "");

  // A sign-in after a sign-out clears again, even for the same member.
  push_store_hello();
  put_doc();
  apply_session(app, {"a@b.co", "x.y.z", "r3"}, fx);
  EXPECT_EQ(resets, before + 2);
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 0u);
}

TEST(SessionTest, AppearanceIsFiledUnderTheSignedInMember) {
  test_support::TestHome home;
  LookStore look;
  (void)look_boot(look, home.root() / "look.json");
  SessionEffects fx;
  fx.member_look = [&look](std::optional<std::string> key) { (void)look_set_member_key(look, std::move(key)); };
  App app;
  app.settings_dir = home.root() / "settings";
  const std::string key = *member_key("a@b.co");

  apply_session(app, {"a@b.co", "one.two.three", "r1"}, fx);
  Prefs larger;
  larger.text = 120;
  look_json_write(look, larger, nullptr);
  ASSERT_TRUE(look_settings(look).members.contains(key));
  EXPECT_EQ(look_settings(look).members.at(key).text, 120);

  // Signed out, a change is the device's only: the last member's entry stays.
  apply_session(app, SavedSession{}, fx);
  Prefs smaller;
  smaller.text = 95;
  look_json_write(look, smaller, nullptr);
  EXPECT_EQ(look_settings(look).members.size(), 1u);
  EXPECT_EQ(look_settings(look).members.at(key).text, 120);
  EXPECT_EQ(look_settings(look).device->text, 95);
}

}  // namespace
}  // namespace kova
