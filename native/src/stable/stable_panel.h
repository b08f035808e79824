#pragma once
// The STABLE CHAIN panel's messages: its fields edit the desk's chain choice,
// Fetch writes the choice into every two-axis pane that follows it, starts
// the fetch and plans the reads again, and the fetch's result installs the
// open-interest map.

#include <optional>
#include <string_view>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/stable/stable_chain.h"

namespace kova {

// The verbs of msg::StableChain; the argument carries the text or the
// interval in decimal seconds; "fetched" carries the fetch's outcome.
namespace stable_verb {
inline constexpr std::string_view underlyings = "underlyings";
inline constexpr std::string_view expiry = "expiry";
inline constexpr std::string_view strikes = "strikes";
inline constexpr std::string_view every = "every";
inline constexpr std::string_view fetch = "fetch";
inline constexpr std::string_view fetched = "fetched";
}  // namespace stable_verb

inline constexpr std::string_view kTypeAnUnderlyingEn = "Type an underlying first.";
inline constexpr std::string_view kTypeAnUnderlyingAr = "اكتب أصلاً أولاً.";
inline constexpr std::string_view kStableRenewingEn = "Renewing the session…";
inline constexpr std::string_view kStableRenewingAr = "تجديد الجلسة…";

// What a finished fetch carries back to the handler.
struct StableFetchOutcome {
  Result<StableFetched> result;
};

// Returns a task only for "fetch".
Task handle_stable_message(App& app, const msg::StableChain& message);

// Checks the choice and starts the fetch job unless one runs or nobody is
// signed in; an empty underlyings list sets the panel's message instead.
std::optional<Task> chain_setup_request(App& app);

// The housekeeping tick's automatic refresh: the next request once `every`
// seconds have passed since the last successful fetch.
std::optional<Task> stable_auto_refresh(App& app, int64_t now_secs);

// What the last successful fetch reported (main thread; none until then).
const std::optional<ChainSummary>& stable_last();
void reset_stable_panel();  // tests

}  // namespace kova
