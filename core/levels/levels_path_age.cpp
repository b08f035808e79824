#include "core/levels/levels_path_age.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/family/families.h"
#include "core/levels/device_levels.h"
#include "core/levels/futures_group.h"
#include "core/time/date_text.h"

namespace kova {

int64_t local_levels_path_age(const DeviceLevels* engine, std::string_view path) {
  const std::optional<LocalLevelsRequest> r = parse_local_levels_path(path);
  if (!r) return 10'000;
  if (!engine) return 8'000;
  const DeviceLevels& levels = *engine;
  const DeviceLevelsSources& s = levels.sources();
  if (s.chain_books_refused && s.chain_books_refused()) return 10'000;
  const std::optional<std::vector<std::string>> keys =
      s.live_sub_keys ? s.live_sub_keys(r->root) : std::nullopt;
  if (!keys) return 8'000;
  // A consolidated read of a symbol with a futures group uses every expiry
  // (the same test as the levels' own state).
  const bool family =
      r->consolidated && !futures_only_root(r->symbol) && futures_group_for_symbol(r->symbol).has_value();
  const std::vector<std::string> selected = levels.device_levels_expiry_paths(r->root, family ? "all" : r->dte);
  for (const std::string& key : *keys) {
    const std::optional<int64_t> day = parse_date_epoch_day(key);
    if (!day) continue;
    const std::string doc = chain_expiry_path(r->root, *day);
    if (s.doc_exists && s.doc_exists(doc) && std::find(selected.begin(), selected.end(), doc) != selected.end())
      return 2'000;
  }
  return 300'000;
}

}  // namespace kova
