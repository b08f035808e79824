#include "native/src/client/account_service.h"

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/client/client_fixture.h"

namespace kova::client {
namespace {

using kova::testing::Reply;

constexpr std::string_view kJwt = "aaa.bbb.ccc";
const std::string kLogin = std::string(kova::testing::kAccountServicePath) + "/auth/login";
const std::string kRefresh = std::string(kova::testing::kAccountServicePath) + "/auth/refresh";

class AccountServiceTest : public ClientFixture {};

TEST_F(AccountServiceTest, SignInPostsTheFormAndReadsThePair) {
  fakes().account_issues(kJwt, "ref");
  Result<SavedSession> s = sign_in_job("alice@example.com", "pw\"1");
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(*s, (SavedSession{"alice@example.com", std::string(kJwt), "ref"}));
  auto req = fakes().account().last_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, kLogin);
  EXPECT_EQ(req.body, R"({"email":"alice@example.com","password":"pw\"1"})");
  EXPECT_EQ(req.header("Accept"), "application/json");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.header("User-Agent"), "Kova-Terminal/0.12.6");
  EXPECT_FALSE(req.header("Authorization"));
}

TEST_F(AccountServiceTest, SignInFailures) {
  const std::vector<std::pair<Reply, std::string>> cases = {
      {Reply::text(200, "<html>"), "The account service sent an unexpected answer."},
      {Reply::json(200, R"({"access_token":"a.b"})"),
       "The account service sent an unexpected answer."},
      {Reply::json(200, R"({"access_token":"a..c"})"),
       "The account service sent an unexpected answer."},
      {Reply::json(200, R"({"access_token":"a.b=.c"})"),
       "The account service sent an unexpected answer."},
      {Reply::json(200, R"({"access_token":7})"), "The account service sent an unexpected answer."},
      {Reply::json(401, R"({"message":"Wrong password."})"), "Wrong password."},
      {Reply::json(403, R"({"error":""})"), "The account service answered 403."},
      {Reply::text(500, "down"), "The account service answered 500."},
      {Reply::close_connection(),
       "Could not reach the account service. Check the connection and try again."},
  };
  for (const auto& [reply, want] : cases) {
    SCOPED_TRACE(want);
    fakes().account().route("POST", kLogin, reply);
    Result<SavedSession> s = sign_in_job("a@b.co", "pw");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, want);
  }
}

TEST_F(AccountServiceTest, PostsFollowNoRedirect) {
  fakes().account().route(
      "POST", kLogin, Reply::empty(307).with_header("Location", fakes().data_api().url("/steal")));
  Result<SavedSession> s = sign_in_job("a@b.co", "pw");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, "The account service sent an unexpected answer.");
  EXPECT_EQ(fakes().data_api().request_count(), 0u);
}

TEST_F(AccountServiceTest, JwtShape) {
  EXPECT_TRUE(looks_like_jwt("a-_.B9.c"));
  EXPECT_TRUE(looks_like_jwt(std::string(4091, 'a') + ".b.c"));   // 4,095 bytes
  EXPECT_FALSE(looks_like_jwt(std::string(4092, 'a') + ".b.c"));  // 4,096 bytes
  for (std::string_view bad : {"", "a.b", "a.b.c.d", ".b.c", "a.b.", "a.b=.c", "a. .c", "a.é.c"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(looks_like_jwt(bad));
  }
}

TEST_F(AccountServiceTest, RenewalEndsOnlyOnRefusal) {
  struct Case {
    Reply reply;
    bool ended;
  };
  const std::vector<Case> cases = {
      {Reply::json(400, "{}"), true},
      {Reply::json(401, "{}"), true},
      {Reply::json(403, "{}"), true},
      {Reply::json(402, "{}"), false},
      {Reply::json(500, "{}"), false},
      {Reply::close_connection(), false},
      {Reply::json(200, R"({"access_token":"bad"})"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.status);
    fakes().account().route("POST", kRefresh, c.reply);
    RenewResult r = renew_session_job("a@b.co", "old-ref");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ended, c.ended);
  }
  EXPECT_EQ(fakes().account().last_request().body, R"({"refresh_token":"old-ref"})");
}

TEST_F(AccountServiceTest, RenewalKeepsTheOldRefreshTokenWhenNoneComes) {
  fakes().account().route("POST", kRefresh, Reply::json(200, R"({"access_token":"n.e.w"})"));
  RenewResult r = renew_session_job("a@b.co", "old-ref");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (SavedSession{"a@b.co", "n.e.w", "old-ref"}));
  fakes().account_issues("x.y.z", "");
  Result<SavedSession> s = sign_in_job("a@b.co", "pw");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->refresh_token, "");
}

}  // namespace
}  // namespace kova::client
