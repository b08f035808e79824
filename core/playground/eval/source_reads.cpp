#include "core/playground/eval/source_reads.h"

#include "core/playground/eval/param_values.h"

namespace kova::playground {

tl::expected<ResolvedArgs, std::string> resolve_source_args(const DataSourceSpec& source, const ParamValues& values) {
  ResolvedArgs out{source.source, {}};
  for (const auto& [key, text] : source.args) {
    if (text.empty() || text.front() != '$') {
      out.args.emplace(key, text);
      continue;
    }
    const std::string_view name = std::string_view(text).substr(1);
    const auto it = values.find(name);
    if (it == values.end()) return tl::unexpected("$" + std::string(name) + " has no value");
    if (const double* number = std::get_if<double>(&it->second))
      out.args.emplace(key, shortest_number_text(*number));
    else
      out.args.emplace(key, std::get<std::string>(it->second));
  }
  return out;
}

SourceView read_source_on_worker(SourceCache& cache, const std::shared_ptr<SourceReader>& reader,
                                 const DataSourceSpec& source, const ResolvedArgs& args, int64_t wait_ms) {
  if (source.inline_table || source.source == SourceKind::inline_rows) {
    SourceView view;
    view.state = SourceViewState::ready;
    view.table = source.inline_table ? source.inline_table : std::make_shared<const ToolTable>();
    view.fetch_age_ms = 0;
    view.origin = std::string(source_origin(SourceKind::inline_rows));
    return view;
  }
  return cache.request_source(reader, args.kind, args.args, source.refresh, wait_ms);
}

}  // namespace kova::playground
