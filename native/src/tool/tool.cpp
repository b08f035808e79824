#include "native/src/tool/tool.h"

#include <boost/json/value.hpp>

#include "core/text/query_text.h"

namespace kova {

std::string_view ToolRef::id() const { return tool->id(); }

int64_t ViewCtx::wall_s() const {
  const int64_t ms = (wall_clock ? *wall_clock : system_clock()).wall_ms();
  return ms < 0 ? 0 : ms / 1000;
}

int64_t ReadParams::wall_s() const {
  const int64_t ms = (wall_clock ? *wall_clock : system_clock()).wall_ms();
  return ms < 0 ? 0 : ms / 1000;
}

std::string_view ReadParams::param(std::string_view key) const {
  if (params == nullptr) return {};
  auto it = params->find(std::string(key));
  return it == params->end() ? std::string_view{} : std::string_view(it->second);
}

bool Tool::edge_to_edge(const ReadParams&) const { return false; }

std::vector<ReadRequest> Tool::reads_with_answers(const ReadParams& params, const Answers&) const {
  return reads(params);
}

std::vector<ReadRequest> Tool::extra_reads(const ReadParams&, const Answers&) const { return {}; }

bool Tool::is_write_path(std::string_view) const { return false; }

ParsedAnswer Tool::parse_answer(const ReadRequest&, const boost::json::value&) const {
  return read_error(std::string(kInternalError));
}

std::vector<LiveFeedRequest> Tool::live_feeds(const ReadParams&, const Answers&) const {
  return {};
}

std::optional<PaneModel> Tool::apply_frame(
    const ReadRequest&, const PaneModel&, std::span<const std::shared_ptr<const LiveFrame>>) const {
  return std::nullopt;
}

std::optional<boost::json::value> Tool::agent_read(const ViewCtx&) const { return std::nullopt; }

std::optional<PaneMsg> Tool::command(const PaneMsg::Command&, const ReadParams&) const {
  return std::nullopt;
}

uint64_t Tool::replan_ms() const { return 0; }
bool Tool::follows_chain() const { return false; }
ParamPairs Tool::chain_params(const ChainChoice&) const { return {}; }
bool Tool::follows_alerts() const { return false; }
bool Tool::shows_alerts() const { return false; }

bool write_action_allowed(const Tool& tool, std::string_view path, bool signed_in) {
  return signed_in && path.size() >= 5 && path.starts_with("/api/") && request_path_safe(path) &&
         tool.is_write_path(path);
}

bool same_read_listed(const std::vector<ReadRequest>& reads, const ReadRequest& r) {
  for (const ReadRequest& x : reads)
    if (x.path == r.path && x.refresh_secs == r.refresh_secs) return true;
  return false;
}

std::vector<ReadRequest> own_reads(const Tool& tool, const ReadParams& params,
                                   const Answers& answers) {
  const std::vector<ReadRequest> extra = tool.extra_reads(params, answers);
  std::vector<ReadRequest> all = tool.reads_with_answers(params, answers);
  if (extra.empty()) return all;
  std::erase_if(all, [&](const ReadRequest& r) { return same_read_listed(extra, r); });
  return all;
}

}  // namespace kova
