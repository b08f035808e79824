#pragma once
// The sign-in form, sign-in and sign-out, and the renewal of the session, as
// the message handler carries them out. Each function handles one message
// kind on the main thread and returns the tasks to run; the slow requests run
// as jobs that come back as one message each.

#include <string>
#include <string_view>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/session/session.h"

namespace kova {

inline constexpr std::string_view kSessionEndedEn = "Your session has ended. Sign in again.";
inline constexpr std::string_view kSessionEndedAr = "انتهت الجلسة. سجّل الدخول من جديد.";
inline constexpr std::string_view kFormIncompleteEn = "Enter your email and password.";
inline constexpr std::string_view kFormIncompleteAr = "أدخل البريد الإلكتروني وكلمة المرور.";
inline constexpr std::string_view kWriteNeedsRenewal =
    "Your session needs renewing. Nothing was sent; try again in a moment.";

// The e-mail as the sign-in sends it: trimmed of white space, lower-cased.
std::string normalise_sign_in_email(std::string_view typed);

// SignInSubmit: checks the form (e-mail of 5 bytes or more with "@",
// password of 1 to 256 bytes), empties the password field whatever happens,
// and starts the sign-in job unless one runs.
Task handle_sign_in_submit(App& app);
// SignInDone: an error text goes to the form; a session is installed, the
// start state logged and the reads planned.
Task handle_sign_in_done(App& app, msg::SignInDone done, const SessionEffects& effects);
// RefreshDone: a new session is installed and every answer made due; an ended
// failure signs out with the session-ended text; another failure keeps the
// session for the next trigger.
Task handle_refresh_done(App& app, msg::RefreshDone done, const SessionEffects& effects);
// SignOut: saves the layout, installs the empty session, clears the answers,
// the status and the banners, closes every window but the lowest-id one and
// tells the account service (its answer is not read).
Task handle_sign_out(App& app, const SessionEffects& effects);

// Starts the renewal job unless one runs or no access token is held.
Task start_renewal(App& app);
// A read or write answered "401": a renewal when a refresh token is held,
// else at once a RefreshDone failure that ends the session.
Task renewal_after_refused_token(App& app);

// The housekeeping tick's session step: when signed in with a refresh token
// and the access token runs out within 900 s (or cannot be read), the tick
// ends here with start_renewal's task (empty while a renewal runs); none when
// the tick goes on.
std::optional<Task> housekeeping_renewal(App& app, int64_t now_secs);

}  // namespace kova
