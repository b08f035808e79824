#pragma once
// The small helpers every tool pane view reaches for beside the text
// builders: the English or Arabic text, a sized and coloured line in the face
// its letters call for, the set-parameter message the parameter controls
// send, and the pane's parameters read without a copy. A view's detail
// namespace takes them, with the shell colours, by `using namespace
// pane_view;`. Pure builders; main thread, like every view.
#include <string>
#include <string_view>
#include <utility>

#include "native/src/shell/text_widgets.h"
#include "native/src/tool/pane_msg.h"
#include "native/src/tool/tool.h"
#include "native/src/ui/param_widgets.h"

namespace kova::pane_view {

using namespace shell_colors;  // with the notices' `kOrange`

// `arabic` when the pane shows Arabic, else `en`.
constexpr std::string_view tr(bool ar, std::string_view en, std::string_view arabic) { return ar ? arabic : en; }

// `bidi_text` at a size and colour.
inline ToolElement line(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

// What a parameter control sends: the pane's `SetParam` of the pair.
inline ui::SetParamFn<PaneMsg> set_param() {
  return [](std::string key, std::string value) { return PaneMsg{PaneMsg::SetParam{std::move(key), std::move(value)}}; };
}

// The pane's parameters; an empty set when the view was built without them.
inline const PaneParams& params_or_empty(const PaneParams* params) {
  static const PaneParams kNone;
  return params ? *params : kNone;
}
inline const PaneParams& view_params(const ViewCtx& ctx) { return params_or_empty(ctx.params); }

// The parameter's value, empty when absent; a view into `params`.
inline std::string_view param_text(const PaneParams& params, std::string_view key) {
  const auto it = params.find(std::string(key));
  return it == params.end() ? std::string_view{} : std::string_view(it->second);
}
// The same through a pointer; empty when the view has no parameters.
inline std::string_view param_text(const PaneParams* params, std::string_view key) {
  return params ? param_text(*params, key) : std::string_view{};
}

}  // namespace kova::pane_view
