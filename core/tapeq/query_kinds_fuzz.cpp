// Any "core:" path against a small tape: every tape query kind reads its
// arguments from outside bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/local/local_answer.h"
#include "core/tape/store.h"

namespace {

std::shared_ptr<const kova::tape::TapeStore> fuzz_tape() {
  using namespace kova::tape;
  auto ctx = std::make_unique<TapeContext>(std::make_shared<TapeStore>(kLiveTapeBudget));
  std::vector<FeedPrint> prints;
  for (int i = 0; i < 200; ++i) {
    FeedPrint p;
    p.ticker = i % 3 ? "SPY" : "SPX";
    p.time_us = 1'773'028'800'000'000 + 34'200'000'000 + int64_t{i} * 1'500'000;
    p.expiry_day = 20'521 + i % 3;
    p.right = i % 2;
    p.side = static_cast<uint8_t>(i % 3);
    p.strike = 95 + i % 11;
    p.size = 1 + i % 7;
    p.price = 1 + (i % 13) * 0.25;
    p.premium_cents = static_cast<int64_t>(p.price * 10'000) * p.size;
    p.bid = p.price - 0.05;
    p.ask = p.price + 0.05;
    p.oi = i % 4 ? 0 : 3;
    p.trade_sequence = i;
    prints.push_back(p);
  }
  start_tape_day(*ctx, "fuzz", prints, {}, 0);
  return std::shared_ptr<const TapeStore>(ctx->store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kova::local::LocalAnswerer& answerer = *[] {
    static const auto tape = fuzz_tape();
    static kova::local::LocalAnswerer a;
    kova::local::register_builtin_tape_kinds(a);
    a.set_tape_source([] { return tape; });
    return &a;
  }();
  answerer.answer(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
