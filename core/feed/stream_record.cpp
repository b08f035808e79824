#include "core/feed/stream_record.h"

#include <algorithm>

namespace kova::feed {

void raise_part_marks(StreamRecord& record, const std::vector<int64_t>& values) {
  if (values.empty() || values.size() != record.part_names.size() || record.parts.empty()) return;
  for (size_t i = 0; i < values.size(); ++i) {
    auto it = record.parts.find(record.part_names[i]);
    if (it == record.parts.end()) continue;
    const int64_t v = record.cap > 0 ? std::min(values[i], record.cap) : values[i];
    it->second.mark = std::max(it->second.mark, v);
  }
}

MergeOutcome merge_stream_record(StreamRecord& record, const StreamUpdate& update) {
  if (update.key != record.key) return merge::Refused{};
  const int64_t base = update.base_run ? static_cast<int64_t>(*update.base_run) : -1;
  if (!update.reset && (!record.run || static_cast<int64_t>(*record.run) != base))
    return merge::AnotherRun{base, record.run};
  for (const std::string& name : update.required) {
    const bool delivered = std::any_of(update.entries.begin(), update.entries.end(),
                                       [&](const PartEntry& e) { return e.name == name; });
    const bool held = !update.reset && !record.parts.empty() && record.parts.count(name);
    if (!delivered && !held) return merge::MissingPart{name};
  }
  if (update.reset) record.parts.clear();
  merge::Merged out;
  for (const PartEntry& e : update.entries) {
    PartState& p = record.parts[e.name];
    const int64_t mark = p.mark;
    p = PartState{e.data, e.first, e.second, update.new_run, e.flag, mark};
    out.delivered.push_back(e.name);
  }
  record.part_names = update.required;
  record.run = update.new_run;
  record.overall_mark = std::max(record.overall_mark, update.overall_mark);
  raise_part_marks(record, update.values);
  return out;
}

}  // namespace kova::feed
