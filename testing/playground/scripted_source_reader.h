#pragma once
// A SourceReader for tests: every operation answers what the test put in,
// the clock and the data revision are set by hand, and calls are counted.

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "core/playground/data/source_reader.h"

namespace kova::testing {

class ScriptedSourceReader final : public playground::SourceReader {
 public:
  using Json = boost::json::value;

  explicit ScriptedSourceReader(int64_t now_ms = 1'773'000'000'000) : now_ms_(now_ms) {}

  // Answers keyed by tool name, path or symbol; anything not scripted fails
  // with "no data here" (or answers empty).
  void set_tool_answer(const std::string& tool, playground::ReaderResult<Json> answer) {
    std::lock_guard g(mu_);
    tools_[tool] = std::move(answer);
  }
  void set_platform_answer(const std::string& path, playground::ReaderResult<Json> answer) {
    std::lock_guard g(mu_);
    platform_[path] = std::move(answer);
  }
  void set_backtest_answer(const std::string& path, playground::ReaderResult<playground::BacktestAnswer> answer) {
    std::lock_guard g(mu_);
    backtest_[path] = std::move(answer);
  }
  void set_price_points(const std::string& symbol, std::vector<playground::PricePoint> points) {
    std::lock_guard g(mu_);
    prices_[symbol] = std::move(points);
  }
  void set_lab_answer(playground::ReaderResult<Json> answer) {
    std::lock_guard g(mu_);
    lab_ = std::move(answer);
  }
  void set_clock_ms(int64_t ms) { now_ms_ = ms; }
  void advance_clock_ms(int64_t ms) { now_ms_ += ms; }
  void set_revision(uint64_t revision) { revision_ = revision; }
  void bump_revision() { ++revision_; }
  size_t calls() const { return calls_; }
  std::vector<std::string> backtest_paths() const {
    std::lock_guard g(mu_);
    return backtest_paths_;
  }

  playground::ReaderResult<Json> call_agent_tool(const std::string& tool, const boost::json::object&) override {
    ++calls_;
    std::lock_guard g(mu_);
    const auto it = tools_.find(tool);
    return it == tools_.end() ? tl::unexpected(std::string("no data here")) : it->second;
  }
  playground::ReaderResult<Json> platform_get(const std::string& path) override {
    ++calls_;
    std::lock_guard g(mu_);
    const auto it = platform_.find(path);
    return it == platform_.end() ? tl::unexpected(std::string("no data here")) : it->second;
  }
  playground::ReaderResult<playground::BacktestAnswer> backtest_get(const std::string& path) override {
    ++calls_;
    std::lock_guard g(mu_);
    backtest_paths_.push_back(path);
    const auto it = backtest_.find(path);
    return it == backtest_.end() ? tl::unexpected(std::string("no data here")) : it->second;
  }
  std::vector<playground::PricePoint> price_points(const std::string& symbol) override {
    ++calls_;
    std::lock_guard g(mu_);
    const auto it = prices_.find(symbol);
    return it == prices_.end() ? std::vector<playground::PricePoint>{} : it->second;
  }
  std::optional<playground::PricesWithSource> levels_with_source(const std::string&, int64_t) override {
    ++calls_;
    return std::nullopt;
  }
  playground::PriceRelation price_relation(const std::string&) override {
    ++calls_;
    return {};
  }
  playground::ReaderResult<Json> run_lab_step(const boost::json::object&) override {
    ++calls_;
    std::lock_guard g(mu_);
    return lab_;
  }
  int64_t clock_ms() override { return now_ms_; }
  uint64_t data_revision() override { return revision_; }

 private:
  mutable std::mutex mu_;
  std::map<std::string, playground::ReaderResult<Json>> tools_;
  std::map<std::string, playground::ReaderResult<Json>> platform_;
  std::map<std::string, playground::ReaderResult<playground::BacktestAnswer>> backtest_;
  std::map<std::string, std::vector<playground::PricePoint>> prices_;
  playground::ReaderResult<Json> lab_ = tl::unexpected(std::string("Lab not installed"));
  std::vector<std::string> backtest_paths_;
  std::atomic<int64_t> now_ms_;
  std::atomic<uint64_t> revision_{0};
  std::atomic<size_t> calls_{0};
};

}  // namespace kova::testing
