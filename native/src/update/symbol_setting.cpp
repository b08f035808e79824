#include "native/src/update/symbol_setting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "core/base/hash.h"
#include "core/family/families.h"
#include "core/tapeq/activity.h"
#include "core/tapeq/status.h"
#include "core/text/symbol_text.h"
#include "native/src/client/saved_session.h"
#include "native/src/stable/stable_chain.h"
#include "native/src/tool/tool.h"
#include "core/levels/device_levels_state.h"

namespace kova {
namespace symbol_setting_detail {

constexpr std::array<std::string_view, 9> kIndexRoots = {"SPX", "NDX", "RUT", "VIX", "XSP",
                                                          "SPY", "QQQ", "IWM", "DIA"};
constexpr std::array<std::string_view, 12> kOtherMarkets = {
    "XAUUSD", "US500", "USTEC", "US30", "EURUSD", "ES", "NQ", "GC", "SI", "CL", "6E", "BTC"};
constexpr std::size_t kRecentSymbols = 10;
constexpr std::size_t kActiveTickers = 12;
constexpr std::size_t kTapeTickersLooked = 4000;

std::string trimmed_upper(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return ascii_upper_text(s);
}

struct SuggestionList {
  std::string_view q;
  std::vector<Suggestion> out;

  void add(std::string text, uint8_t kind, std::optional<int64_t> figure = std::nullopt) {
    if (text.size() == 4) text = weekly_to_index(std::move(text));
    if (!q.empty() && !std::string_view(text).starts_with(q)) return;
    if (std::any_of(out.begin(), out.end(), [&](const Suggestion& s) { return s.symbol == text; })) return;
    out.push_back(Suggestion{std::move(text), kind, figure});
  }
};

}  // namespace symbol_setting_detail

namespace ss = symbol_setting_detail;

std::string recent_symbols_key(std::string_view email) {
  if (auto key = member_key(email)) return *key;
  return fmt::format("{:016x}", fnv1a64(""));
}

std::vector<Suggestion> underlying_suggestions(const App& app, std::string_view query,
                                               const tape::TapeStore* tape) {
  const std::string q = ss::trimmed_upper(query);
  ss::SuggestionList list{q, {}};
  const bool plain = q.size() <= 6 && std::all_of(q.begin(), q.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) != 0;
                     });
  if (valid_symbol(q) && plain) list.out.push_back(Suggestion{weekly_to_index(q), 0, std::nullopt});
  for (std::string_view s : ss::kIndexRoots) list.add(std::string(s), 1);
  for (std::string_view s : ss::kOtherMarkets) list.add(std::string(s), 5);
  if (auto it = app.saved.recent.find(recent_symbols_key(app.member_email)); it != app.saved.recent.end()) {
    for (const std::string& s : it->second) list.add(s, 2);
  }
  if (tape) {
    const tapeq::ActivityAnswer active = tapeq::tape_market_totals(*tape, "", 300, ss::kActiveTickers);
    for (const tapeq::ActivityRow& row : active.rows) {
      if (!row.ticker || row.contract) continue;
      list.add(*row.ticker, 3, std::llround(row.total_premium_usd));
    }
    if (!q.empty()) {
      const auto tickers = tapeq::tape_ticker_list(*tape);
      const std::size_t n = std::min(tickers.size(), ss::kTapeTickersLooked);
      for (std::size_t i = 0; i < n; ++i) {
        if (tickers[i]) list.add(*tickers[i], 4);
      }
    }
  }
  list.out.resize(std::min(list.out.size(), q.empty() ? std::size_t{52} : std::size_t{14}));
  return std::move(list.out);
}

std::optional<std::string> chooser_pick(const std::optional<Suggestion>& clicked, const App& app,
                                        const ChooserState& chooser, const tape::TapeStore* tape) {
  if (clicked) return clicked->symbol;
  const std::vector<Suggestion> list = underlying_suggestions(app, chooser.query, tape);
  if (chooser.selected >= list.size()) return std::nullopt;
  return list[chooser.selected].symbol;
}

bool set_pane_symbol(App& app, WindowId window, PaneId pane, std::string_view text) {
  const std::string upper = ss::trimmed_upper(text);
  if (!valid_symbol(upper)) return false;
  const std::string s = weekly_to_index(upper);
  uint8_t colour = 0;
  if (auto w = app.windows.find(window); w != app.windows.end()) {
    if (auto p = w->second.panes.find(pane); p != w->second.panes.end()) colour = p->second.link;
  }
  for (auto& [wid, w] : app.windows) {
    for (auto& [pid, p] : w.panes) {
      const bool target = wid == window && pid == pane;
      const bool linked = colour != 0 && p.link == colour && (!p.tool || (*p.tool)->takes_symbol());
      if (!target && !linked) continue;
      p.symbol = s;
      p.symbol_edit = s;
    }
  }
  std::vector<std::string>& recent = app.saved.recent[recent_symbols_key(app.member_email)];
  std::erase(recent, s);
  recent.insert(recent.begin(), s);
  if (recent.size() > ss::kRecentSymbols) recent.resize(ss::kRecentSymbols);
  return true;
}

void note_recent_futures_root(DeviceLevelsStore& store, std::string_view symbol) {
  const FamilyLookup found = family_of_ticker(symbol);
  if (!found.family || !found.family->futures_root) return;
  const std::string root(*found.family->futures_root);
  with_device_levels(store, [&](DeviceLevelsState& s) {
    std::erase(s.recent_futures_roots, root);
    s.recent_futures_roots.insert(s.recent_futures_roots.begin(), root);
    if (s.recent_futures_roots.size() > kRecentFuturesRoots) s.recent_futures_roots.resize(kRecentFuturesRoots);
  });
}

std::vector<std::string> recent_futures_roots(DeviceLevelsStore& store) {
  std::vector<std::string> out;
  with_device_levels(store, [&](DeviceLevelsState& s) { out = s.recent_futures_roots; });
  return out;
}

}  // namespace kova
