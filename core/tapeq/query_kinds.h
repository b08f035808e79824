#pragma once
// The tape metric kinds of the local answerer, registered in its table.

namespace kova::local {
class LocalAnswerer;
}

namespace kova::tapeq {

// "top_prints", "by_contract", "prints", "reference", ...
void register_tape_query_kinds(local::LocalAnswerer& answerer);

}  // namespace kova::tapeq
