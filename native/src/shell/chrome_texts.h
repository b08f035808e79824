#pragma once
// Small texts of the desk chrome, in both languages: a fired alert's kind,
// coarse ages, the pane count of a desk layout.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/replay/replay_state.h"
#include "native/src/shell/shell_state.h"

namespace kova {

// The label a fired alert shows: in Arabic a fixed name for the workspace's
// own alert sources, else (and in English always) the alert's own label.
std::string_view alert_kind_label(std::string_view source, std::string_view label, bool arabic);

// "{} s" up to 119 s, "{} min" up to 7,199 s, else "{} h" (whole units,
// truncated), from the seconds rounded half away from zero; negative as 0.
std::string fmt_age_coarse(double seconds);

// The replay session's one-line status, with the New York time of its clock:
// "filling 37% · 10:00:05 NY", "ended · …", "paused · …", "5x · …".
std::string replay_status_text(const replay::ReplayState& session, bool arabic);

// "HH:MM:SS NY" of an epoch time.
std::string ny_clock_label(int64_t ms);

}  // namespace kova
