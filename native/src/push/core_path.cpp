#include "native/src/push/core_path.h"

#include <chrono>
#include <cstring>

#include "core/base/hash.h"
#include "core/local/core_path.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace core_path_detail {

int64_t wall_secs(const LocalRevisionSources& s) {
  if (s.now_secs) return s.now_secs();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint64_t hash_numbers(uint64_t a, uint64_t b) {
  char buf[16];
  std::memcpy(buf, &a, 8);
  std::memcpy(buf + 8, &b, 8);
  return siphash13(std::string_view(buf, 16), 0, 0);
}

}  // namespace core_path_detail

std::optional<int> by_contract_order(std::string_view text) {
  static constexpr std::string_view names[] = {"premium",        "contracts",    "prints",
                                               "bought_premium", "sold_premium", "net_premium",
                                               "largest_print"};
  for (int i = 0; i < 7; ++i)
    if (names[i] == text) return i;
  return std::nullopt;
}

uint64_t local_request_revision(const LocalRevisionSources& s, std::string_view path) {
  const local::LocalRequest req = local::parse_core_path(path);
  auto tape = [&]() -> std::optional<uint64_t> {
    return s.tape_revision ? s.tape_revision() : std::nullopt;
  };
  if (req.kind == "edge_scan") {
    return tape().value_or(0) * 1'000'003ull ^ push_doc_version("push:/edge/inputs");
  }
  if (req.kind == "tquotes") {
    return static_cast<uint64_t>(core_path_detail::wall_secs(s)) +
           31 * (s.quote_updates ? s.quote_updates() : 0);
  }
  if (req.kind == "greeks") {
    const std::string symbol = canonical_ticker(req.args.get("symbol").value_or(std::string_view()));
    if (s.chain_numbers) {
      if (auto n = s.chain_numbers(symbol))
        return core_path_detail::hash_numbers(n->second, n->first);
    }
    const auto now = static_cast<uint64_t>(core_path_detail::wall_secs(s));
    return core_path_detail::hash_numbers(now, 0);
  }
  const std::optional<uint64_t> t = tape();
  if (!t) return 0;
  const std::optional<std::string_view> symbol = req.args.get("symbol");
  if (!symbol || req.kind == "status") return *t;
  if (!s.ticker_revision) return 0;
  return s.ticker_revision(*symbol).value_or(0);
}

}  // namespace kova
