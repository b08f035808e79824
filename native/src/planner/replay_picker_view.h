#pragma once
// The replay picker's card: while the terminal is live it lists the recorded
// days and lets the member choose a day, a start time (New York) and a
// speed; while a replay runs the same card shows its state and steers it
// (pause, seek, speed, back to live). Built from the picker state and the
// published replay state on every frame; main thread only.
//
// The card publishes `ReplayCardMsg`: a picker message, or none for a press
// on the card itself (which must not reach the area behind it). The
// application's view maps these into its own messages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/replay/replay_state.h"
#include "native/src/app/replay_state.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/shell/chrome_texts.h"
#include "toolkit/canvas/canvas.h"
#include "toolkit/widget/widget.h"

namespace kova {

using ReplayCardMsg = std::optional<ReplayMsg>;
using ReplayCardElement = ui::Element<ReplayCardMsg>;

// ---- the timeline under the start slider ----

// The slider's range in minutes after New York midnight.
struct ReplayTimeline {
  double start = 0;
  double end = 0;
};

struct TimelineMark {
  float x = 0;
  int64_t minute = 0;
  bool hour = false;
  std::string label;  // "10"; empty for quarter hours and spans of 20 hours or more
};

// Quarter-hour ticks from the first multiple of 15 at or above `start` up to
// the span's end, placed over the width less a 7 px margin at each side.
std::vector<TimelineMark> replay_timeline_marks(const ReplayTimeline& t, float width);

// Draws the marks: quarter hours 1 × 4 px (54, 58, 69), hours 1 × 7 px
// (178, 181, 190) with the label at (x, 9), "JetBrains Mono" 10 px
// (149, 152, 161). Nothing below 1 × 1 px.
ui::Geometry draw_replay_timeline(const ReplayTimeline& t, const ui::Renderer& renderer,
                                  ui::Size bounds);

struct ReplayTimelineProgram : ui::CanvasProgram<ReplayCardMsg> {
  ReplayTimeline timeline;
  std::vector<ui::Geometry> draw(const State&, ui::Renderer& r, const ui::Theme&,
                                 const ui::Rectangle& bounds, const ui::Cursor&) const {
    return {draw_replay_timeline(timeline, r, bounds.size())};
  }
};

// ---- texts ----

// "HH:MM" of a minute of the day (rounded, taken modulo 1,440).
std::string fmt_minute_of_day(double minute);
// (first, last) minutes of [first_ms, last_ms] after the New York midnight of
// `day`; last raised to first + 1 when not above it.
std::pair<int64_t, int64_t> ny_minute_span(std::string_view day, int64_t first_ms,
                                           int64_t last_ms);
// The steering view's status line: the state text and the loss note.
std::string replay_state_line(const replay::ReplayState& s, bool arabic);
// The sessions list's message for loading, failed and empty lists; none for
// a non-empty list.
std::optional<std::string> replay_days_note(const ReplayPicker& picker, bool arabic);
// "{} prints · {}–{} NY" of a recorded day.
std::string replay_day_caption(const RecordedSession& s, bool arabic);

// ---- elements ----

// 1x, 2x, 5x, 10x, 20x: 44 × 26, the one within 0.01 of `current` selected.
ReplayCardElement speed_buttons(double current);

// The overlay of a window: the card in a full-window layer (a press outside
// it sends close); none while the picker is closed.
std::optional<ReplayCardElement> replay_picker_view(const ReplayPicker& picker,
                                                    const std::optional<replay::ReplayState>& session,
                                                    bool arabic);

}  // namespace kova
