#include "core/greeks/greeks_answer.h"

#include "core/chain/chain_status.h"
#include "core/greeks/contract_quotes.h"
#include "core/greeks/greeks_board.h"
#include "core/greeks/strike_flow.h"
#include "core/local/answer_cache.h"
#include "core/ticker/canonical_ticker.h"

namespace kova {

std::optional<uint64_t> parse_greeks_seed(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

local::LocalAnswer answer_greeks(GreeksBoardContext& ctx, local::LocalAnswerCache& cache,
                                 const local::LocalRequest& request) {
  const auto symbol = request.args.get("symbol");
  if (!symbol || symbol->empty()) return local::LocalAnswer::fail(kNoSymbol);
  const bool arabic = request.args.get("lang") == std::optional<std::string_view>("ar");
  if (ctx.wants) ctx.wants->mark(canonical_ticker(*symbol), arabic);
  const auto board = greeks_board_for_symbol(ctx, *symbol, arabic, BoardCaller::answerer);
  const auto given_seed = parse_greeks_seed(request.args.get("seed").value_or(""));
  if (!given_seed) {
    local::LocalAnswer whole;
    whole.model = board;
    whole.type = &typeid(GreeksBoard);
    return whole;
  }
  if (!board->figures) return local::LocalAnswer::fail(board->message);
  // The planner names the asking tool; the seed alone would mix two tools'
  // models read over one chain path. A registration made without a tool id
  // stays under the seed itself.
  const auto check = static_cast<uint64_t>(board->built_at_ms);
  uint64_t seed = chain_derivation_key(request.args.get("tool").value_or(""), *given_seed);
  local::LocalAnswer model;
  ChainDerive derive;
  {
    std::lock_guard lock(ctx.store.mu);
    auto it = ctx.store.derivations.find(seed);
    if (it == ctx.store.derivations.end() && seed != *given_seed) {
      it = ctx.store.derivations.find(*given_seed);
      if (it != ctx.store.derivations.end()) seed = *given_seed;
    }
    if (it == ctx.store.derivations.end()) return local::LocalAnswer::fail(kPaneChainMissing);
    model = it->second.model;
    derive = it->second.derive;
  }
  if (auto hit = cache.lookup(seed, check)) return std::move(*hit);
  // The derivation runs with no lock held.
  auto derived = derive ? derive(model, *board) : std::nullopt;
  local::LocalAnswer answer =
      derived && derived->ok() ? std::move(*derived) : local::LocalAnswer::fail(kChainMissesPane);
  cache.put(seed, check, answer);
  return answer;
}

void register_greeks_kinds(local::LocalAnswerer& answerer, std::shared_ptr<GreeksBoardContext> ctx,
                           std::shared_ptr<WantedContractQuotes> wanted) {
  register_strike_flow_kind(answerer);
  // The answers are cached beside the derivations they come from.
  answerer.register_device_kind("greeks", [ctx = std::move(ctx)](const local::LocalRequest& r) {
    return answer_greeks(*ctx, ctx->store.cache, r);
  });
  answerer.register_device_kind("tquotes", [wanted = std::move(wanted)](const local::LocalRequest& r) {
    return local::LocalAnswer::of(
        answer_contract_quotes(*wanted, r.args.get("symbol").value_or(""), r.args.get("c").value_or("")));
  });
}

}  // namespace kova
