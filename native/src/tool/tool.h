#pragma once
// The tool interface every pane's tool implements and the records that cross
// it. `ToolRef` and the registry lookups are in tool_ref.h, light enough for
// the application model.
//
// A tool is a stateless singleton: everything that varies per pane lives in
// the pane record (symbol, parameters, UI state) or in the response cache.
// Tools are shared by all threads and must be safe to call concurrently.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/text/bilingual.h"
#include "native/src/tool/pane_model.h"
#include "native/src/tool/pane_msg.h"
#include "native/src/tool/pane_ui_state.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tool/response_cache.h"
#include "platform/clock.h"
#include "toolkit/widget/widget.h"

namespace boost::json {
class value;
}

namespace kova {

struct LiveFrame;    // one frame of the live stream
namespace ui {
class AnimationDeadline;  // toolkit/canvas/animation.h
}
struct ChartSources;  // the chart panes' sources (tool/chart_sources.h)
class DeviceLevels;   // the device levels engine (core/levels/device_levels.h)

using PaneParams = std::map<std::string, std::string>;

// One read a pane asks for: a path of one of four forms ("/api/...",
// "push:/...", "core:...", "local:...") and its refresh interval.
struct ReadRequest {
  std::string path;
  uint64_t refresh_secs = 0;
  friend bool operator==(const ReadRequest&, const ReadRequest&) = default;
};

// One live-stream subscription of a pane.
struct LiveFeedRequest {
  std::string topic;  // identity: feed name and arguments
  uint64_t secs = 0;
  std::string channel;    // the gateway channel
  std::string args_json;  // the subscription's JSON object, written compactly
  friend bool operator==(const LiveFeedRequest&, const LiveFeedRequest&) = default;
};

// What the read, feed and margin operations receive. `params` must outlive the call.
struct ReadParams {
  std::string_view symbol;
  const PaneParams* params = nullptr;
  Lang lang = Lang::en;
  // The wall clock of reads that follow the date (not the replay's); null:
  // the system clock. Read through `wall_s`.
  const Clock* wall_clock = nullptr;
  // The chart panes' clock, replay, quotes and prices; null: a quiet device.
  // Must outlive the call.
  const ChartSources* chart_sources = nullptr;
  // The device levels engine the level reads ask and register their wants
  // with; null: no device levels (a quiet device). Must outlive the call.
  DeviceLevels* device_levels = nullptr;

  // The parameter `key`, or empty when absent.
  std::string_view param(std::string_view key) const;
  // Seconds since 1970 UTC of the wall clock; 0 before 1970.
  int64_t wall_s() const;
};

// A pane size not known (outside a pane, or before the first layout).
inline constexpr float kUnknownPaneSize = std::numeric_limits<float>::infinity();

// What `view` and `agent_read` receive. Its first two fields form an
// `Answers`, so a view hands it straight to the typed lookups.
struct ViewCtx {
  std::string_view tool_id;
  const ResponseCache* cache = nullptr;
  const PaneParams* params = nullptr;
  std::string_view symbol;
  const PaneUiState* ui = nullptr;
  Lang lang = Lang::en;
  // The pane's content size in logical pixels (after the shell's margin;
  // kUnknownPaneSize when not known) and whether its toolbar is unfolded.
  float content_width = kUnknownPaneSize;
  float content_height = kUnknownPaneSize;
  bool toolbar_unfolded = false;
  // The tool's own UI state when one of type T is set, else null.
  template <class T>
  const T* ui_state() const {
    return ui ? ui->tool_state.get<T>() : nullptr;
  }

  // The wall clock of views that show ages or "today" (not the replay's);
  // null: the system clock. Read once per build through `wall_s`.
  const Clock* wall_clock = nullptr;
  int64_t wall_s() const;
  // The chart panes' sources (as `ReadParams::chart_sources`); null: a quiet device.
  const ChartSources* chart_sources = nullptr;
  // The device levels engine (as `ReadParams::device_levels`); null: none.
  DeviceLevels* device_levels = nullptr;

  // The redraw deadline animating canvases raise and the clock they animate
  // by (the window host's); null: canvases raise none.
  ui::AnimationDeadline* animation = nullptr;

  Answers answers() const { return Answers{tool_id, cache}; }
  operator Answers() const { return answers(); }  // NOLINT: a context is an Answers
  ReadParams read_params() const {
    return ReadParams{symbol, params, lang, wall_clock, chart_sources, device_levels};
  }
};

// The Stable chain's choice as a two-axis tool reads it (texts as the chain
// panel keeps them: expiry "all", "0dte", "weekly", ...; strikes "10", "20",
// "40" or "all").
struct ChainChoice {
  std::string_view expiry;
  std::string_view strikes;
};
using ParamPairs = std::vector<std::pair<std::string, std::string>>;

// A parse gives a model or a member-facing error.
using ParsedAnswer = ModelOrError;
using ToolElement = ui::Element<PaneMsg>;

inline constexpr std::string_view kInternalError = "Internal error.";
inline constexpr std::string_view kMakesNoRequest = "Internal error: this tool makes no request.";

// The fifteen operations, in order. `id`, `group`, `title`, `description`,
// `reads` and `view` have no default; the texts are program constants.
class Tool {
 public:
  virtual ~Tool() = default;
  virtual std::string_view id() const = 0;
  virtual std::string_view group() const = 0;
  virtual std::string_view title(Lang lang) const = 0;
  virtual std::string_view description(Lang lang) const = 0;
  virtual bool takes_symbol() const { return false; }
  virtual bool edge_to_edge(const ReadParams& params) const;
  virtual std::vector<ReadRequest> reads(const ReadParams& params) const = 0;
  // What the planner and every collector of reads call. Default: `reads`.
  virtual std::vector<ReadRequest> reads_with_answers(const ReadParams& params,
                                                      const Answers& answers) const;
  // Reads that do not count as the pane's own sources. Default: none.
  virtual std::vector<ReadRequest> extra_reads(const ReadParams& params,
                                               const Answers& answers) const;
  virtual bool is_write_path(std::string_view path) const;
  // Runs on the blocking pool; must touch neither the cache nor GUI state.
  // `body` is JSON null for a read without a body. Default: "Internal error.".
  virtual ParsedAnswer parse_answer(const ReadRequest& request,
                                    const boost::json::value& body) const;
  virtual std::vector<LiveFeedRequest> live_feeds(const ReadParams& params,
                                                  const Answers& answers) const;
  // Returns a new model or none; never changes `model`. Blocking pool.
  virtual std::optional<PaneModel> apply_frame(
      const ReadRequest& request, const PaneModel& model,
      std::span<const std::shared_ptr<const LiveFrame>> frames) const;
  virtual ToolElement view(const ViewCtx& ctx) const = 0;
  // The pane's summary for an agent; none by default.
  virtual std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const;
  // A command sent to the pane (`PaneMsg::Command`, from a menu, a key or an
  // agent): what to do to the pane in answer, handled as if the view had sent
  // it. Main thread. Default: nothing.
  virtual std::optional<PaneMsg> command(const PaneMsg::Command& command,
                                         const ReadParams& params) const;
  // While a pane of the tool is open the planner runs again every this many
  // ms (0: only when something changes). Default 0.
  virtual uint64_t replan_ms() const;
  // Whether the pane follows the Stable chain (its two axes set from the
  // chain's choice, unless the pane keeps its own), and the axis parameters
  // a choice gives it. Default: no, none.
  virtual bool follows_chain() const;
  virtual ParamPairs chain_params(const ChainChoice& choice) const;
  // Whether fired alerts and agent posts make the tool's answers due again,
  // and whether a pane of the tool on screen marks fired alerts as read.
  // Default: no.
  virtual bool follows_alerts() const;
  virtual bool shows_alerts() const;
};

inline constexpr std::string_view kActionNotAvailable = "This action is not available.";

// Whether a pane's write action (a POST of `path`) may be sent: the tool
// claims the path (an exact list of its routes), the path is at least 5
// characters, begins "/api/" and passes `request_path_safe` (no "..", "\\"
// or control byte once decoded), and a member is signed in. Otherwise the action's answer is
// kActionNotAvailable and nothing is sent.
bool write_action_allowed(const Tool& tool, std::string_view path, bool signed_in);

// Whether `reads` lists `r` (same path and interval).
bool same_read_listed(const std::vector<ReadRequest>& reads, const ReadRequest& r);
// A pane's own sources: `reads_with_answers` without every request whose
// path and interval equal one of `extra_reads` (asked first); order kept.
std::vector<ReadRequest> own_reads(const Tool& tool, const ReadParams& params,
                                   const Answers& answers);

}  // namespace kova
