#include "native/src/desk/pane_messages.h"

#include "native/src/desk/desk_windows.h"
#include "native/src/planner/write_job.h"
#include "native/src/tool/tool.h"

namespace kova {

PaneState* find_pane(App& app, WindowId w, PaneId p) {
  auto wi = app.windows.find(w);
  if (wi == app.windows.end()) return nullptr;
  auto pi = wi->second.panes.find(p);
  return pi == wi->second.panes.end() ? nullptr : &pi->second;
}

Task handle_pane_message(App& app, const msg::Pane& m) {
  PaneState* pane = find_pane(app, m.window, m.pane);
  if (!pane) return no_task();
  return std::visit(
      [&](const auto& k) -> Task {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, PaneMsg::SetParam>) {
          pane->params[k.key] = k.value;
        } else if constexpr (std::is_same_v<K, PaneMsg::SetParams>) {
          for (const auto& [key, value] : k.pairs) pane->params[key] = value;
        } else if constexpr (std::is_same_v<K, PaneMsg::Write>) {
          // One write per key at a time. Nothing is sent for a path the
          // pane's tool does not claim, or without a member; the pane shows why.
          if (!pane->tool) return no_task();
          if (auto it = pane->ui.writes.find(k.key);
              it != pane->ui.writes.end() && std::holds_alternative<WritePending>(it->second))
            return no_task();
          const bool signed_in = !app.access_token.empty();
          if (!write_action_allowed(**pane->tool, k.path, signed_in)) {
            pane->ui.writes[k.key] = std::string(kActionNotAvailable);
            return no_task();
          }
          pane->ui.writes[k.key] = WritePending{};
          Task t;
          t.items.push_back(task::Job{[key = k.key, path = k.path, body = k.body, window = m.window,
                                       id = m.pane, token = app.access_token] {
            return pane_write_job(key, path, body, window, id, token);
          }});
          return t;
        } else if constexpr (std::is_same_v<K, PaneMsg::ClearUi>) {
          pane->ui.writes.erase(k.key);
        } else if constexpr (std::is_same_v<K, PaneMsg::Batch>) {
          std::vector<Task> tasks;
          for (const auto& item : k.items)
            tasks.push_back(handle_pane_message(app, msg::Pane{m.window, m.pane, item}));
          return batch(std::move(tasks));
        } else if constexpr (std::is_same_v<K, PaneMsg::Open>) {
          PaneSpec spec{
              k.request.tool_id, k.request.symbol.empty() ? pane->symbol : k.request.symbol,
              std::map<std::string, std::string>(k.request.params.begin(), k.request.params.end()),
              pane->link};
          *pane = pane_from_spec(spec);
          return plan_reads_task();
        } else if constexpr (std::is_same_v<K, PaneMsg::Command>) {
          // A command is the pane's tool's own business: it answers with what
          // to do to its pane, handled as if the view had sent it.
          if (!pane->tool) return no_task();
          const ReadParams params{pane->symbol, &pane->params, app.lang()};
          std::optional<PaneMsg> then = (*pane->tool)->command(k, params);
          if (!then) return no_task();
          return handle_pane_message(app, msg::Pane{m.window, m.pane, std::move(*then)});
        }
        return no_task();
      },
      m.message.kind);
}

}  // namespace kova
