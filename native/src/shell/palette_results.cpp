#include "native/src/shell/palette_results.h"

#include <fmt/format.h>

#include "native/src/shell/group_labels.h"

namespace kova {

namespace palette_results_detail {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace palette_results_detail

std::vector<PaletteRow> palette_results(const ShellState& s, std::string_view query) {
  namespace d = palette_results_detail;
  const bool ar = s.arabic();
  const std::string q = d::ascii_lower(query);
  std::vector<PaletteRow> rows;
  if (!q.empty()) {
    const std::string_view replay = "replay", back = "back to live", arabic_word = "إعادة";
    if ((q.size() <= replay.size() && replay.starts_with(q)) || std::string_view(q).starts_with(replay) ||
        back.starts_with(q) || arabic_word.starts_with(query)) {
      PaletteRow r;
      r.kind = PaletteRow::Kind::ReplayRow;
      r.label = s.chrome.replaying ? (ar ? "الإعادة… (تحكّم أو عودة إلى المباشر)" : "Replay… (steer, or back to live)")
                                   : (ar ? "إعادة جلسة مسجّلة…" : "Replay a recorded session…");
      r.kind_label = ar ? "الجلسة" : "Session";
      rows.push_back(std::move(r));
    }
  }
  for (const ToolRef& t : TOOLS) {
    if (rows.size() >= 8) break;
    const bool match = q.empty() || d::holds(d::ascii_lower(t->title(Lang::en)), q) ||
                       d::holds(t->title(Lang::ar), query) || d::holds(d::ascii_lower(t->group()), q) ||
                       d::holds(t->id(), q);
    if (!match) continue;
    rows.push_back({std::string(t->title(lang_from_arabic(ar))), PaletteRow::Kind::ToolRow, std::string(t->id()),
                    std::string(group_label(t->group(), ar))});
  }
  std::string ticker(query);
  for (char& c : ticker)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const bool letters = !ticker.empty() && ticker.size() <= 6 &&
                       std::all_of(ticker.begin(), ticker.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (letters) {
    PaletteRow r;
    r.kind = PaletteRow::Kind::TickerRow;
    r.value = ticker;
    r.label = fmt::format(fmt::runtime(ar ? "اعرض {} في اللوحة المختارة" : "Show {} in the chosen pane"), ticker);
    r.kind_label = ar ? "رمز" : "Ticker";
    rows.insert(rows.begin() + std::ptrdiff_t(std::min<std::size_t>(rows.size(), 3)), std::move(r));
  }
  return rows;
}

std::optional<ShellPaneId> focused_pane(const ShellState& s, ShellWindowId window) {
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return std::nullopt;
  if (w->second.focused && w->second.panes.count(*w->second.focused)) return w->second.focused;
  if (w->second.panes.empty()) return std::nullopt;
  return w->second.panes.begin()->first;
}

}  // namespace kova
