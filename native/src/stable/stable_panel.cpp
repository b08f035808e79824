#include "native/src/stable/stable_panel.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "native/src/planner/read_planner.h"

namespace kova {
namespace stable_panel_detail {

std::optional<ChainSummary>& last_slot() {
  static std::optional<ChainSummary> s;
  return s;
}

std::string pick(const App& app, std::string_view en, std::string_view ar) {
  return std::string(app.arabic() ? ar : en);
}

void handle_fetched(App& app, const StableFetchOutcome* outcome) {
  if (!outcome) return;
  const Result<StableFetched>& got = outcome->result;
  app.stable_fetching = false;
  if (got) {
    stable_oi_replace(got->open_interest);
    last_slot() = got->summary;
    return;
  }
  const std::string& text = got.error().text;
  app.stable_status = text == "401" ? pick(app, kStableRenewingEn, kStableRenewingAr) : text;
}

}  // namespace stable_panel_detail

const std::optional<ChainSummary>& stable_last() { return stable_panel_detail::last_slot(); }

void reset_stable_panel() {
  stable_panel_detail::last_slot().reset();
}

std::optional<Task> chain_setup_request(App& app) {
  std::optional<StableRequest> req = stable_request_for(app.saved.chain);
  if (!req) {
    app.stable_status = stable_panel_detail::pick(app, kTypeAnUnderlyingEn, kTypeAnUnderlyingAr);
    return std::nullopt;
  }
  if (app.stable_fetching || app.access_token.empty()) return std::nullopt;
  app.stable_fetching = true;
  app.stable_status.clear();
  return job_task(
      [token = app.access_token, path = req->path, list = req->underlyings]() -> Message {
        Result<StableFetched> r = fail(std::string(kInternalError));
        try {
          r = stable_chain_fetch(token, path, list);
        } catch (...) {
        }
        return msg::StableChain{std::string(stable_verb::fetched), "",
                                std::make_shared<const StableFetchOutcome>(StableFetchOutcome{std::move(r)})};
      });
}

Task handle_stable_message(App& app, const msg::StableChain& m) {
  Choice& choice = app.saved.chain;
  if (m.verb == stable_verb::underlyings) {
    choice.underlyings = underlyings_field_text(m.argument);
  } else if (m.verb == stable_verb::expiry) {
    choice.expiry = m.argument;
  } else if (m.verb == stable_verb::strikes) {
    choice.strikes = m.argument;
  } else if (m.verb == stable_verb::every) {
    uint32_t secs = 0;
    const auto [ptr, ec] =
        std::from_chars(m.argument.data(), m.argument.data() + m.argument.size(), secs);
    if (ec == std::errc() && ptr == m.argument.data() + m.argument.size()) choice.every = secs;
  } else if (m.verb == stable_verb::fetched) {
    stable_panel_detail::handle_fetched(app, m.outcome.get());
  } else if (m.verb == stable_verb::fetch) {
    const std::vector<std::string> list = parse_underlyings(choice.underlyings);
    for (auto& [wid, window] : app.windows) {
      for (auto& [pid, pane] : window.panes) {
        if (!pane.tool || !(*pane.tool)->follows_chain() || pane.params.contains("_own")) continue;
        for (auto& [k, v] : (*pane.tool)->chain_params(ChainChoice{choice.expiry, choice.strikes}))
          pane.params[k] = v;
        if (!list.empty() && std::find(list.begin(), list.end(), pane.symbol) == list.end()) {
          pane.symbol = list.front();
          pane.symbol_edit = list.front();
        }
      }
    }
    std::optional<Task> fetch = chain_setup_request(app);
    return batch3(fetch ? std::move(*fetch) : no_task(), plan_reads_task());
  }
  return no_task();
}

std::optional<Task> stable_auto_refresh(App& app, int64_t now_secs) {
  const std::optional<ChainSummary>& last = stable_last();
  const uint32_t every = app.saved.chain.every;
  if (every == 0 || app.stable_fetching || !last) return std::nullopt;
  if (now_secs * 1000 - last->fetched_at_ms < static_cast<int64_t>(every) * 1000)
    return std::nullopt;
  return chain_setup_request(app);
}

}  // namespace kova
