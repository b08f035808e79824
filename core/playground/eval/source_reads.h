#pragma once
// One evaluation's reads of its data sources: arguments resolved against the
// `$` values, inline rows answered at once, every other source through the
// shared source cache.

#include <cstdint>
#include <memory>

#include "core/playground/data/source_cache.h"
#include "core/playground/expr/value.h"
#include "core/playground/tooldoc/data_sources.h"

namespace kova::playground {

struct ResolvedArgs {
  SourceKind kind = SourceKind::quote;
  SourceArgs args;
};

// Each "$name" argument replaced by its value (a number in its shortest
// decimal text, a text as it is); other texts kept. Fails with
// "$<name> has no value".
tl::expected<ResolvedArgs, std::string> resolve_source_args(const DataSourceSpec& source, const ParamValues& values);

// The source's outcome within `wait_ms`: an inline source at once (ready, age
// 0, origin "agent"), any other through the cache. Never fails.
SourceView read_source_on_worker(SourceCache& cache, const std::shared_ptr<SourceReader>& reader,
                                 const DataSourceSpec& source, const ResolvedArgs& args, int64_t wait_ms);

}  // namespace kova::playground
