#include "native/src/tools/realtime_gex/answers/live_chain.h"

#include <boost/json/value.hpp>

#include "native/src/live/live_event.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {

bool live_chain_has_contracts(const Answers& answers, std::string_view path) {
  const ModelLookup<GexZqfChain> live = typed_answer<GexZqfChain>(answers, path);
  return live.ready() && !live.model->volume_by_contract.empty();
}

std::optional<PaneModel> realtime_gex_apply_frame(std::string_view path, const PaneModel& model,
                                                  std::span<const boost::json::value> rows) {
  const GexZqfChain* held = model.get<GexZqfChain>();
  if (!held || path.find("zqfchain") == std::string_view::npos) return std::nullopt;
  GexZqfChain next = *held;
  if (!fold_gex_chain_rows(next, rows)) return std::nullopt;
  return PaneModel::make(std::move(next));
}

std::optional<PaneModel> realtime_gex_apply_frames(std::string_view path, const PaneModel& model,
                                                   std::span<const std::shared_ptr<const LiveFrame>> frames) {
  const GexZqfChain* held = model.get<GexZqfChain>();
  if (!held || path.find("zqfchain") == std::string_view::npos) return std::nullopt;
  // The frames' rows are folded where they lie, never copied.
  GexZqfChain next = *held;
  bool changed = false;
  for (const std::shared_ptr<const LiveFrame>& f : frames)
    if (f && f->row) changed = fold_gex_chain_row(next, *f->row) || changed;
  if (!changed) return std::nullopt;
  return PaneModel::make(std::move(next));
}

}  // namespace kova::tools::realtime_gex
