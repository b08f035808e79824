#pragma once
// The one application state. The boot builds it, the view and the
// subscription read it, and only `app_update` changes it, on the main thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "native/src/alerts/alert_event.h"
#include "native/src/layout/desk_layout.h"
#include "native/src/app/live_feeds.h"
#include "native/src/app/message.h"
#include "native/src/app/replay_state.h"
#include "native/src/tool/pane_ui_state.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tool/tool_ref.h"

namespace kova {

// A window's pane layout: the split tree the screens' pane grid lays out
// (pane ids are the window's pane handles; split ids stay with their split
// while the tree changes) and the next handles to give.
struct PaneLayout {
  ui::PaneTree root = ui::lone_pane(ui::PaneId{0});
  PaneId next_pane = 1;
  uint64_t next_split = 0;
};

struct PaneState {
  std::string symbol;
  std::string symbol_edit;
  std::string custom_title;
  std::optional<ToolRef> tool;
  std::optional<std::string> unknown_tool;  // an id no registered tool has, kept for the layout file
  std::map<std::string, std::string> params;
  PaneUiState ui;
  uint8_t link = 0;
};

struct DeskWindow {
  std::optional<PaneId> maximized;
  PaneLayout layout;
  std::map<PaneId, PaneState> panes;
  std::optional<float> x;
  std::optional<float> y;
  float w = 1000;
  float h = 680;
};

struct Toast {
  std::string title;
  std::string body;
  uint64_t id = 0;
  Instant shown = 0;
};

struct AlertBanner {
  AlertEvent event;
  Instant shown = 0;
  uint64_t id = 0;
};

struct ClosedWindows {
  Instant at = 0;
  std::vector<WinSpec> windows;
};

struct TickDeadline {
  Instant last = 0;
  Instant next = 0;
};

// What the start-up log has said of the screens: the first window opened
// (and was logged), and the last screen-state line written.
struct StartStateLog {
  bool first_window = false;
  bool first_window_logged = false;
  std::optional<std::string> last_line;
};

// The quote and live resync after device answers: at most one per 400 ms,
// a skipped one kept pending for the housekeeping tick.
struct ResyncThrottle {
  std::optional<Instant> last;
  bool pending = false;
};

// The tape print-rate meter of the status bar.
struct TapeRate {
  std::deque<float> rates;                          // at most 60, oldest first
  std::deque<std::pair<uint64_t, Instant>> samples;  // at most 4
  double smoothed = 0;
  uint64_t last_count = 0;
  std::optional<Instant> last_at;
  uint64_t last_figure = 0;
};

struct PaletteState {
  std::string query;
  WindowId window = 0;
  std::size_t selected = 0;
};

struct ChooserState {
  std::string query;
  WindowId window = 0;
  PaneId pane = 0;
  std::size_t selected = 0;
};

struct App {
  // Session and sign-in form
  std::string member_email;
  std::string access_token;
  std::string refresh_token;
  std::string signin_email;
  std::string signin_password;
  Error signin_status;  // shown in the member's language; empty text: nothing to show
  bool signing_in = false;
  bool refreshing = false;
  bool notice_accepted = false;

  // Saved desk (lang, last, setups, chain, recent live in `saved`)
  Saved saved;
  std::string setup_name;
  std::string desk_status;

  // Desk windows and panes
  std::map<WindowId, DeskWindow> windows;
  std::map<WindowId, PaneId> focused_pane;
  std::map<WindowId, WindowId> popped_out;
  std::optional<ClosedWindows> closed_window;

  // Notifications
  std::vector<Toast> toasts;
  std::vector<AlertBanner> banners;
  uint64_t unread_alerts = 0;
  uint64_t alert_revision_seen = 0;
  bool alerts_enabled = false;
  bool alert_events_pending = false;
  uint64_t next_toast_id = 1;

  // Popups and choosers
  std::optional<PaletteState> palette;
  std::optional<ChooserState> chooser;
  std::optional<std::pair<uint8_t, WindowId>> desk_menu;
  std::optional<std::pair<ToolRef, WindowId>> tool_menu_hover;
  bool replay_chosen = false;
  std::optional<std::string> strip_edit;

  // Reads and answers
  ResponseCache response_cache;
  uint8_t live_state = 0;
  // The live stream: subscriptions by key, the last id number handed out,
  // each (holder, topic)'s frames, and the connection's last reports.
  std::map<std::string, LiveSub> live_subs;
  uint64_t live_sub_counter = 0;
  std::unordered_map<ReadKey, FrameBacklog, ReadKeyHash, ReadKeyEqual> live_backlog;
  std::optional<Instant> live_last_event;
  LiveLimits live_limits;
  LiveStatus live_status;
  TickDeadline tick_deadline;
  ResyncThrottle quote_resync;
  StartStateLog start_log;
  ReplayPicker replay_picker;
  uint64_t device_tick_ms = 0;  // the shortest refresh period of the open "core:" reads (0: none)
  uint64_t frames_applied = 0;
  TapeRate tape_rate;
  bool stable_fetching = false;
  std::string stable_status;
  std::optional<Instant> stream_nudge_at;

  // Files
  std::filesystem::path settings_dir;  // empty: running without saving
  std::string saved_layout_text;
  // Set when layout.json existed but could not be read; it is set aside as
  // layout.bad before the first save writes over it.
  bool layout_unreadable = false;

  Lang lang() const { return saved.lang; }
  bool arabic() const { return is_arabic(saved.lang); }
};

// The one test of a pane symbol: 1 to 12 characters of A-Z, a-z, 0-9, "." or
// "^" (callers trim and upper-case first).
bool valid_symbol(std::string_view text);

}  // namespace kova
