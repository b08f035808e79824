#include "native/src/session/session_messages.h"

#include <boost/json.hpp>

#include "core/base/base64.h"
#include "native/src/client/client_fixture.h"
#include "native/src/app/app_clock.h"
#include "native/src/update/pane_answers.h"
#include "native/src/planner/read_planner.h"
#include "native/src/update/app_update.h"

namespace kova {
namespace {

using kova::testing::Reply;

const std::string kAuth(kova::testing::kAccountServicePath);

Message run_only_job(Task t) {
  EXPECT_EQ(t.items.size(), 1u);
  if (auto* job = std::get_if<task::Job>(&t.items.at(0))) return job->run();
  return std::get<task::Send>(t.items.at(0)).message;
}

std::string jwt_expiring_at(int64_t exp) {
  return "h." +
         base64_encode("{\"exp\":" + std::to_string(exp) + "}", Base64Alphabet::url,
                       Base64Padding::without) +
         ".s";
}

class SessionMessagesTest : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    set_app_clock(&clock_);
  }
  void TearDown() override {
    set_app_clock(nullptr);
    ClientFixture::TearDown();
  }
  void sign_in_directly() {
    app_.member_email = "a@b.co";
    app_.access_token = "old.acc.ess";
    app_.refresh_token = "ref-1";
    app_.notice_accepted = true;
  }
  App app_;
};

TEST_F(SessionMessagesTest, SignInSendsTheNormalisedEmailAndInstallsTheSession) {
  fakes().account_issues("new.acc.ess", "ref-2");
  app_.signin_email = " Alice@Example.COM ";
  app_.signin_password = "hunter2";
  Task t = handle_sign_in_submit(app_);
  EXPECT_TRUE(app_.signing_in);
  EXPECT_TRUE(app_.signin_password.empty());
  EXPECT_TRUE(handle_sign_in_submit(app_).empty());  // a second submit while the first runs
  Message done = run_only_job(std::move(t));
  EXPECT_EQ(fakes().account().last_request().body,
            R"({"email":"alice@example.com","password":"hunter2"})");
  handle_sign_in_done(app_, std::get<msg::SignInDone>(std::move(done)), {});
  EXPECT_FALSE(app_.signing_in);
  EXPECT_EQ(app_.member_email, "alice@example.com");
  EXPECT_EQ(app_.access_token, "new.acc.ess");
  EXPECT_EQ(app_.refresh_token, "ref-2");
  EXPECT_FALSE(app_.notice_accepted);
}

TEST_F(SessionMessagesTest, MalformedTokenIsRefused) {
  fakes().account().route("POST", kAuth + "/auth/login",
                          Reply::json(200, R"({"access_token":"not-a-jwt"})"));
  app_.signin_email = "a@b.co";
  app_.signin_password = "pw";
  Message done = run_only_job(handle_sign_in_submit(app_));
  handle_sign_in_done(app_, std::get<msg::SignInDone>(std::move(done)), {});
  EXPECT_EQ(app_.signin_status.text, "The account service sent an unexpected answer.");
  EXPECT_TRUE(app_.access_token.empty());
}

TEST_F(SessionMessagesTest, IncompleteFormStartsNothing) {
  struct Case {
    std::string email, password, lang;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a@bc", "pw", "en", "Enter your email and password."},
      {"a@b.co", std::string(257, 'p'), "en", "Enter your email and password."},
      {"a@b.co", "", "ar", "أدخل البريد الإلكتروني وكلمة المرور."},
      {"nobody.example", "pw", "fr", "Enter your email and password."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    app_.saved.lang = lang_from_setting(c.lang);
    app_.signin_email = c.email;
    app_.signin_password = c.password;
    EXPECT_TRUE(handle_sign_in_submit(app_).empty());
    EXPECT_EQ(app_.signin_status.in(app_.arabic()), c.want);
    EXPECT_TRUE(app_.signin_password.empty());
    EXPECT_FALSE(app_.signing_in);
  }
  EXPECT_EQ(fakes().account().request_count(), 0u);
}

// The form's own texts follow a language switch; a service's answer stays as it came.
TEST_F(SessionMessagesTest, SignInStatusFollowsTheLanguage) {
  app_.saved.lang = Lang::en;
  app_.signin_email = "x";
  (void)handle_sign_in_submit(app_);
  const auto shown = [&] { return app_.signin_status.in(app_.arabic()); };
  (void)app_update(app_, msg::LanguageToggle{});
  EXPECT_EQ(shown(), kFormIncompleteAr);
  (void)app_update(app_, msg::LanguageToggle{});
  EXPECT_EQ(shown(), kFormIncompleteEn);
  sign_in_directly();
  app_.response_cache[ReadKey{"t", "/api/x"}].in_flight = true;
  app_.refresh_token.clear();
  handle_refresh_done(app_, std::get<msg::RefreshDone>(run_only_job(handle_pane_answer(
                                app_, msg::PaneAnswer{"t", "/api/x", 5, read_error("401")}, {}))),
                      {});
  (void)app_update(app_, msg::LanguageToggle{});
  EXPECT_EQ(shown(), kSessionEndedAr);
  handle_sign_in_done(app_, msg::SignInDone{Error{ErrorKind::auth, "Incorrect password.", {}}}, {});
  EXPECT_EQ(shown(), "Incorrect password.");
  (void)app_update(app_, msg::LanguageToggle{});
  EXPECT_EQ(shown(), "Incorrect password.");
  EXPECT_EQ(app_.saved.lang, Lang::en);
}

TEST_F(SessionMessagesTest, RefusedTokenRenewsAndARefusedRenewalEndsTheSession) {
  for (int status : {400, 401, 403}) {
    SCOPED_TRACE(status);
    sign_in_directly();
    app_.response_cache[ReadKey{"gamma-levels", "/api/levels"}].in_flight = true;
    fakes().account().route("POST", kAuth + "/auth/refresh",
                            Reply::json(status, R"({"error":"invalid"})"));
    Task renew = handle_pane_answer(app_, msg::PaneAnswer{"gamma-levels", "/api/levels", 5, read_error("401")}, {});
    EXPECT_TRUE(app_.refreshing);
    EXPECT_EQ(app_.response_cache.begin()->second.error.value_or(Error{}).text, "Renewing the session…");
    Message done = run_only_job(std::move(renew));
    EXPECT_EQ(fakes().account().last_request().body, R"({"refresh_token":"ref-1"})");
    handle_refresh_done(app_, std::get<msg::RefreshDone>(std::move(done)), {});
    EXPECT_FALSE(app_.refreshing);
    EXPECT_EQ(app_.signin_status.text, "Your session has ended. Sign in again.");
    EXPECT_TRUE(app_.access_token.empty());
    EXPECT_TRUE(app_.response_cache.empty());
  }
}

TEST_F(SessionMessagesTest, PassingRenewalFailureKeepsTheSessionAndSuccessMakesReadsDue) {
  sign_in_directly();
  app_.response_cache[ReadKey{"t", "/api/x"}].received = mono_at(5);
  fakes().account().route("POST", kAuth + "/auth/refresh", Reply::json(500, "{}"));
  Message failed = run_only_job(start_renewal(app_));
  EXPECT_TRUE(start_renewal(app_).empty());  // one at a time
  handle_refresh_done(app_, std::get<msg::RefreshDone>(std::move(failed)), {});
  EXPECT_EQ(app_.access_token, "old.acc.ess");
  EXPECT_TRUE(app_.signin_status.text.empty());

  fakes().account().route("POST", kAuth + "/auth/refresh",
                          Reply::json(200, R"({"access_token":"n.e.w"})"));
  Message ok = run_only_job(start_renewal(app_));
  handle_refresh_done(app_, std::get<msg::RefreshDone>(std::move(ok)), {});
  EXPECT_EQ(app_.access_token, "n.e.w");
  EXPECT_EQ(app_.refresh_token, "ref-1");
  EXPECT_TRUE(app_.notice_accepted);
}

TEST_F(SessionMessagesTest, RefusedTokenWithoutRefreshTokenSignsOutAtOnce) {
  sign_in_directly();
  app_.refresh_token.clear();
  app_.response_cache[ReadKey{"t", "/api/x"}].in_flight = true;
  Message m =
      run_only_job(handle_pane_answer(app_, msg::PaneAnswer{"t", "/api/x", 5, read_error("401")}, {}));
  handle_refresh_done(app_, std::get<msg::RefreshDone>(std::move(m)), {});
  EXPECT_TRUE(app_.access_token.empty());
  EXPECT_EQ(app_.signin_status.text, "Your session has ended. Sign in again.");
  EXPECT_EQ(fakes().account().request_count(), 0u);
}

TEST_F(SessionMessagesTest, HousekeepingRenewsATokenNearItsEnd) {
  sign_in_directly();
  app_.access_token = jwt_expiring_at(10'000);
  EXPECT_FALSE(housekeeping_renewal(app_, 9'099));
  std::optional<Task> t = housekeeping_renewal(app_, 9'100);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->items.size(), 1u);
  std::optional<Task> again = housekeeping_renewal(app_, 9'100);
  ASSERT_TRUE(again);  // the tick still ends while the renewal runs
  EXPECT_TRUE(again->empty());
  app_.refresh_token.clear();
  EXPECT_FALSE(housekeeping_renewal(app_, 9'100));
}

TEST_F(SessionMessagesTest, SignOutKeepsTheLowestWindow) {
  sign_in_directly();
  fakes().account_issues("x.y.z", "r");
  app_.windows[3];
  app_.windows[7];
  app_.windows[9];
  app_.response_cache[ReadKey{"t", "/api/x"}];
  Task t = handle_sign_out(app_, {});
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(std::get<task::CloseWindow>(t.items[0]).id, 7u);
  EXPECT_EQ(std::get<task::CloseWindow>(t.items[1]).id, 9u);
  EXPECT_EQ(app_.windows.size(), 1u);
  EXPECT_TRUE(app_.windows.contains(3));
  EXPECT_TRUE(app_.access_token.empty());
  EXPECT_FALSE(app_.notice_accepted);
  EXPECT_TRUE(app_.response_cache.empty());
  Message m = std::get<task::Job>(t.items[2]).run();
  EXPECT_TRUE(std::holds_alternative<msg::Repaint>(m));
  EXPECT_EQ(fakes().account().last_request().body, R"({"refresh_token":"ref-1"})");
}

TEST(PaneAnswers, StoredInOrderAndResyncThrottled) {
  ManualClock clock;
  set_app_clock(&clock);
  int resyncs = 0;
  PaneAnswerHooks h;
  h.quote_and_live_resync = [&](App&) { ++resyncs; };
  App app;
  ReadEntry& e = app.response_cache[ReadKey{"t", "core:pace?symbol=SPX"}];
  e.in_flight = true;
  auto model = PaneModel::of(std::make_shared<const int>(1));
  handle_pane_answer(app, msg::PaneAnswer{"t", "core:pace?symbol=SPX", 1, model}, h);
  EXPECT_FALSE(e.in_flight);
  EXPECT_EQ(e.answers_count, 1u);
  EXPECT_EQ(app.tick_deadline.next, app_now() + 900);
  clock.advance_ms(100);
  handle_pane_answer(app, msg::PaneAnswer{"t", "core:pace?symbol=SPX", 1, read_error("broken")}, h);
  EXPECT_EQ(resyncs, 1);
  EXPECT_EQ(e.error.value_or(Error{}).text, "broken");
  EXPECT_TRUE(e.model);  // the old model stays shown
  clock.advance_ms(299);
  EXPECT_FALSE(deferred_resync_due(app.quote_resync, app_now()));
  clock.advance_ms(1);
  EXPECT_TRUE(deferred_resync_due(app.quote_resync, app_now()));
  // An answer for a closed pane stores nothing but still resyncs.
  handle_pane_answer(app, msg::PaneAnswer{"t", "/api/gone", 5, model}, h);
  EXPECT_EQ(resyncs, 2);
  EXPECT_EQ(app.response_cache.size(), 1u);
  // Frames applied to an older answer are dropped.
  handle_frames_applied(app, msg::FramesApplied{"t", "core:pace?symbol=SPX", 0, model}, h);
  EXPECT_EQ(app.frames_applied, 0u);
  handle_frames_applied(app, msg::FramesApplied{"t", "core:pace?symbol=SPX", 1, model}, h);
  EXPECT_EQ(app.frames_applied, 1u);
  set_app_clock(nullptr);
}

}  // namespace
}  // namespace kova
