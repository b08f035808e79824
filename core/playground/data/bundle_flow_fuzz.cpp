// libFuzzer target: any bytes as the history bundle's answer to a flow read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json.h"
#include "core/playground/data/bundle_flow.h"

namespace {

class FuzzBundleReader final : public kova::playground::SourceReader {
 public:
  explicit FuzzBundleReader(boost::json::value body) : body_(std::move(body)) {}
  kova::playground::ReaderResult<boost::json::value> call_agent_tool(const std::string&,
                                                                     const boost::json::object&) override {
    return tl::unexpected(std::string("no data here"));
  }
  kova::playground::ReaderResult<boost::json::value> platform_get(const std::string&) override {
    return tl::unexpected(std::string("no data here"));
  }
  kova::playground::ReaderResult<kova::playground::BacktestAnswer> backtest_get(const std::string&) override {
    return kova::playground::BacktestAnswer{200, body_};
  }
  std::vector<kova::playground::PricePoint> price_points(const std::string&) override { return {}; }
  std::optional<kova::playground::PricesWithSource> levels_with_source(const std::string&, int64_t) override {
    return std::nullopt;
  }
  kova::playground::PriceRelation price_relation(const std::string&) override { return {}; }
  kova::playground::ReaderResult<boost::json::value> run_lab_step(const boost::json::object&) override {
    return tl::unexpected(std::string("no lab"));
  }
  int64_t clock_ms() override { return 1'773'000'000'000; }
  uint64_t data_revision() override { return 0; }

 private:
  boost::json::value body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  FuzzBundleReader reader(std::move(*doc));
  kova::ManualClock clock;
  for (const int64_t bucket : {300'000, 3'600'000}) {
    auto read = kova::playground::fetch_bundle_source(reader, {{"symbol", "SPY"}}, bucket, clock);
    if (read && read->table.names.size() != 5) __builtin_trap();
  }
  return 0;
}
