#pragma once
// The live chain feed's side of the answers: whether the live book holds a
// contract, and the fold of one batch of stream rows into a new book.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// The live chain model under `path` is ready and its volume table holds a contract.
bool live_chain_has_contracts(const Answers& answers, std::string_view path);

// A copy of the book with the rows folded in, or none when the model is no
// chain book, the path no live chain topic, or the rows change nothing. The
// given model is never changed. Runs on the blocking pool.
std::optional<PaneModel> realtime_gex_apply_frame(std::string_view path, const PaneModel& model,
                                                  std::span<const boost::json::value> rows);
std::optional<PaneModel> realtime_gex_apply_frames(std::string_view path, const PaneModel& model,
                                                   std::span<const std::shared_ptr<const LiveFrame>> frames);

}  // namespace kova::tools::realtime_gex
