#pragma once
// Every message the application's handler receives: buttons, text fields,
// keys, window events, timers and the results of background work each arrive
// as exactly one `Message`.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "native/src/app/agent_post.h"
#include "native/src/live/live_event.h"
#include "native/src/look/look.h"
#include "native/src/client/saved_session.h"
#include "native/src/tool/pane_msg.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tool/tool_ref.h"
#include "toolkit/panes/pane_tree.h"

namespace kova {

using WindowId = uint64_t;
using PaneId = uint64_t;

// Horizontal: the dividing line is horizontal (first part above); vertical:
// the parts side by side (first left).
using Axis = ui::SplitAxis;

// Results of background work carried by their message (defined beside their
// handlers).
struct RecordedSessionsListing;  // planner/replay_picker.h
struct StableFetchOutcome;       // stable/stable_panel.h

// A pane-grid drag: picked, dropped on a pane (or region) or cancelled.
struct DragEvent {
  enum class Kind : uint8_t { picked, dropped, cancelled };
  Kind kind = Kind::cancelled;
  PaneId pane = 0;
  std::optional<PaneId> target;
  std::optional<ui::Edge> region;  // edge of the target, none: its centre
};

// A result of a background job: a model or an error text.

struct PaletteEntry {
  enum class Kind : uint8_t { tool, ticker, replay_open, replay_live };
  Kind kind = Kind::tool;
  std::string value;
};

// One line of the underlying chooser. `kind`: 0 the typed text, 1 a fixed
// index or ETF root, 5 a fixed CFD, futures, currency or crypto symbol, 2 a
// recent symbol, 3 one of the tape's most active tickers (with its 300 s
// premium total in whole dollars as `figure`), 4 a ticker the tape holds.
struct Suggestion {
  std::string symbol;
  uint8_t kind = 0;
  std::optional<int64_t> figure;
  bool operator==(const Suggestion&) const = default;
};

namespace msg {

struct Repaint {};
struct WindowOpened {};
struct StripEdit { std::optional<std::string> text; };
struct StripCommit {};
struct HousekeepingTick {};
struct BannerTick {};
struct BannerOpen { WindowId window = 0; uint64_t banner = 0; };
struct BannerQuiet { uint64_t banner = 0; };
struct BannerDismiss { uint64_t banner = 0; };
struct OpenAlerts { WindowId window = 0; };
struct ShowTool { std::string tool; WindowId window = 0; };
// Adds a pane with the tool beside the focused one, unless a pane of the
// window already shows it.
struct OpenTool { std::string tool; WindowId window = 0; };
struct AgentPost { kova::AgentPost post; };
struct ToastDismiss { uint64_t toast = 0; };
struct NoticeAccept {};
struct NoticeDecline {};
struct TabKey { bool shift = false; };
struct EmailChanged { std::string text; };
struct PasswordChanged { std::string text; };
struct SignInSubmit {};
struct SignInDone { std::variant<SavedSession, Error> result; };
struct RefreshDone {
  struct Failure { Error error; bool ended = false; };
  std::variant<SavedSession, Failure> result;
};
struct SignOut {};
struct LanguageToggle {};
struct NewWindow {};
struct WindowClosed { WindowId window = 0; };
struct WindowMoved { WindowId window = 0; float x = 0, y = 0; };
struct WindowResized { WindowId window = 0; float width = 0, height = 0; };
struct PaneAnswer { std::string tool; std::string path; uint64_t refresh_secs = 0; ModelOrError answer; };
struct LiveEvent { kova::LiveEvent event; };
struct FramesApplied { std::string tool; std::string path; uint64_t revision = 0; std::optional<PaneModel> model; };
struct PaneSplit { WindowId window = 0; PaneId pane = 0; Axis axis = Axis::Horizontal; };
struct PaneClose { WindowId window = 0; PaneId pane = 0; };
struct PaneMaximize { WindowId window = 0; PaneId pane = 0; };
struct PaneRestore { WindowId window = 0; };
struct PaneDragged { WindowId window = 0; DragEvent drag; };
struct PaneResized { WindowId window = 0; uint64_t split = 0; float ratio = 0.5f; };
struct PaneTool { WindowId window = 0; PaneId pane = 0; std::optional<ToolRef> tool; };
struct PaneOpenBuilt { WindowId window = 0; PaneId pane = 0; std::string tool_name; };
struct Pane { WindowId window = 0; PaneId pane = 0; PaneMsg message; };
struct PaneTitle { WindowId window = 0; PaneId pane = 0; std::string text; };
struct WriteDone { std::string key; std::string path; WindowId window = 0; PaneId pane = 0; ModelOrError result; };
struct SymbolEdit { WindowId window = 0; PaneId pane = 0; std::string text; };
struct SymbolCommit { WindowId window = 0; PaneId pane = 0; };
struct SetupName { std::string text; };
struct SetupSave {};
struct SetupLoad { std::string name; };
struct SetupDelete {};
struct Idle {};
struct StatusTick {};
struct PlanReads {};
struct PaletteOpen { WindowId window = 0; };
struct PaletteClose {};
struct PaletteQuery { std::string text; };
struct PaletteChoose { std::optional<PaletteEntry> entry; };
struct ArrowKey { int8_t step = 1; };
struct ToolMenuHover { std::optional<ToolRef> tool; WindowId window = 0; };
struct ToolMenuPick { ToolRef tool; WindowId window = 0; };
struct DeskMenuOpen { uint8_t kind = 0; WindowId window = 0; };
struct PaneFocus { WindowId window = 0; PaneId pane = 0; };
struct PanePopOut { WindowId window = 0; PaneId pane = 0; };
struct SetupSaveNumbered {};
struct EscapeKey {};
struct Replay {
  std::string verb;
  std::string argument;
  std::shared_ptr<const RecordedSessionsListing> listing;  // the "loaded" verb's
};
struct ChooserOpen { WindowId window = 0; PaneId pane = 0; };
struct ChooserQuery { std::string text; };
struct ChooserCommit { std::optional<Suggestion> suggestion; };
struct LinkColour { uint8_t colour = 0; };
struct StableChain {
  std::string verb;
  std::string argument;
  std::shared_ptr<const StableFetchOutcome> outcome;  // the "fetched" verb's
};
struct OwnChainToggle { WindowId window = 0; PaneId pane = 0; };
struct SessionDayTick {};
struct LookChange { kova::LookChange change; };

}  // namespace msg

using Message = std::variant<
    msg::Repaint, msg::WindowOpened, msg::StripEdit, msg::StripCommit, msg::HousekeepingTick, msg::BannerTick,
    msg::BannerOpen, msg::BannerQuiet, msg::BannerDismiss, msg::OpenAlerts, msg::ShowTool, msg::OpenTool, msg::AgentPost,
    msg::ToastDismiss, msg::NoticeAccept, msg::NoticeDecline, msg::TabKey, msg::EmailChanged, msg::PasswordChanged,
    msg::SignInSubmit, msg::SignInDone, msg::RefreshDone, msg::SignOut, msg::LanguageToggle, msg::NewWindow,
    msg::WindowClosed, msg::WindowMoved, msg::WindowResized, msg::PaneAnswer, msg::LiveEvent, msg::FramesApplied,
    msg::PaneSplit, msg::PaneClose, msg::PaneMaximize, msg::PaneRestore, msg::PaneDragged, msg::PaneResized,
    msg::PaneTool, msg::PaneOpenBuilt, msg::Pane, msg::PaneTitle, msg::WriteDone, msg::SymbolEdit, msg::SymbolCommit,
    msg::SetupName, msg::SetupSave, msg::SetupLoad, msg::SetupDelete, msg::Idle, msg::StatusTick, msg::PlanReads,
    msg::PaletteOpen, msg::PaletteClose, msg::PaletteQuery, msg::PaletteChoose, msg::ArrowKey, msg::ToolMenuHover,
    msg::ToolMenuPick, msg::DeskMenuOpen, msg::PaneFocus, msg::PanePopOut, msg::SetupSaveNumbered, msg::EscapeKey,
    msg::Replay, msg::ChooserOpen, msg::ChooserQuery, msg::ChooserCommit, msg::LinkColour, msg::StableChain,
    msg::OwnChainToggle, msg::SessionDayTick, msg::LookChange>;

// The kind of a message (its position in `Message`), for identifying timers.
inline std::size_t message_kind(const Message& m) { return m.index(); }

}  // namespace kova
