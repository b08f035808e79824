#include "native/src/session/session_messages.h"

#include "core/text/white_space.h"
#include "native/src/client/account_service.h"
#include "native/src/session/session.h"
#include "native/src/start/start_state_log.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/tool/tool.h"

namespace kova {
namespace session_messages_detail {

Error both(std::string_view en, std::string_view ar, ErrorKind kind) {
  return Error{kind, std::string(en), std::string(ar)};
}

// Wipes a secret text before letting go of it.
void wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace session_messages_detail

std::string normalise_sign_in_email(std::string_view typed) {
  std::string out(trim_white_space(typed));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Task handle_sign_in_submit(App& app) {
  const std::string email = normalise_sign_in_email(app.signin_email);
  std::string password = std::move(app.signin_password);
  app.signin_password.clear();
  if (app.signing_in) {
    session_messages_detail::wipe(password);
    return no_task();
  }
  const bool complete = email.size() >= 5 && email.find('@') != std::string::npos &&
                        !password.empty() && password.size() <= 256;
  if (!complete) {
    session_messages_detail::wipe(password);
    app.signin_status = session_messages_detail::both(kFormIncompleteEn, kFormIncompleteAr, ErrorKind::refused);
    return no_task();
  }
  app.signing_in = true;
  app.signin_status = {};
  return job_task([email, password]() mutable -> Message {
    msg::SignInDone done;
    try {
      Result<SavedSession> r = client::sign_in_job(email, password);
      if (r) {
        done.result = std::move(*r);
      } else {
        done.result = std::move(r.error());
      }
    } catch (...) {
      done.result = Error{ErrorKind::generic, std::string(kInternalError), {}};
    }
    session_messages_detail::wipe(password);
    return done;
  });
}

Task handle_sign_in_done(App& app, msg::SignInDone done, const SessionEffects& effects) {
  app.signing_in = false;
  if (auto* error = std::get_if<Error>(&done.result)) {
    app.signin_status = std::move(*error);
    return no_task();
  }
  apply_session(app, std::get<SavedSession>(done.result), effects);
  log_start_state(app);
  return plan_reads_task();
}

Task start_renewal(App& app) {
  if (app.refreshing || app.access_token.empty()) return no_task();
  app.refreshing = true;
  return job_task([email = app.member_email, refresh = app.refresh_token]() -> Message {
    msg::RefreshDone done;
    try {
      client::RenewResult r = client::renew_session_job(email, refresh);
      if (r) {
        done.result = std::move(*r);
      } else {
        done.result = msg::RefreshDone::Failure{Error{ErrorKind::auth, std::move(r.error().text), {}}, r.error().ended};
      }
    } catch (...) {
      done.result = msg::RefreshDone::Failure{Error{ErrorKind::generic, std::string(kInternalError), {}}, false};
    }
    return done;
  });
}

Task renewal_after_refused_token(App& app) {
  if (app.refresh_token.empty())
    return message_task(msg::RefreshDone{msg::RefreshDone::Failure{Error{ErrorKind::auth, "no refresh token", {}}, true}});
  return start_renewal(app);
}

Task handle_refresh_done(App& app, msg::RefreshDone done, const SessionEffects& effects) {
  app.refreshing = false;
  if (auto* s = std::get_if<SavedSession>(&done.result)) {
    apply_session(app, *s, effects);
    for (auto& [key, entry] : app.response_cache) entry.received.reset();
    return plan_reads_task();
  }
  const auto& failure = std::get<msg::RefreshDone::Failure>(done.result);
  if (!failure.ended) return no_task();
  app.signin_status = session_messages_detail::both(kSessionEndedEn, kSessionEndedAr, ErrorKind::auth);
  apply_session(app, SavedSession{}, effects);
  app.response_cache.clear();
  return no_task();
}

Task handle_sign_out(App& app, const SessionEffects& effects) {
  const std::string refresh = std::move(app.refresh_token);
  app.member_email.clear();
  app.access_token.clear();
  app.refresh_token.clear();
  save_layout_file(app);
  apply_session(app, SavedSession{}, effects);
  app.response_cache.clear();
  app.signin_status = {};
  app.banners.clear();
  Task out;
  if (!app.windows.empty()) {
    const WindowId keep = app.windows.begin()->first;
    for (auto it = app.windows.begin(); it != app.windows.end();) {
      if (it->first == keep) {
        ++it;
        continue;
      }
      out.items.push_back(task::CloseWindow{it->first});
      it = app.windows.erase(it);
    }
  }
  out.items.push_back(task::Job{[refresh]() -> Message {
    try {
      (void)client::sign_out_job(refresh);
    } catch (...) {
    }
    return msg::Repaint{};
  }});
  return out;
}

std::optional<Task> housekeeping_renewal(App& app, int64_t now_secs) {
  if (app.access_token.empty() || app.refresh_token.empty()) return std::nullopt;
  if (!access_token_expires_soon(app.access_token, now_secs)) return std::nullopt;
  return start_renewal(app);
}

}  // namespace kova
