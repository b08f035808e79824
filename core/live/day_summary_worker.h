#pragma once
// The "day" worker: reads day-summary (MDY1) frames off the live thread. One
// frame is read at a time; a newer frame replaces one still waiting, so a
// burst of frames never piles up threads or copies of whole days.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kova::live {

class DaySummaryWorker {
 public:
  using Reader = std::function<void(std::vector<uint8_t> frame)>;
  explicit DaySummaryWorker(Reader reader);
  ~DaySummaryWorker();  // drops a waiting frame, finishes the one being read
  DaySummaryWorker(const DaySummaryWorker&) = delete;
  DaySummaryWorker& operator=(const DaySummaryWorker&) = delete;

  // Never blocks; gives true when it replaced a waiting frame.
  bool submit(std::vector<uint8_t> frame);
  // Waits until nothing is being read or waiting (tests).
  void wait_idle();

 private:
  void run();

  Reader reader_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::optional<std::vector<uint8_t>> waiting_;
  bool reading_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kova::live
