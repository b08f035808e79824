#include "core/live/day_summary_worker.h"

#include "core/diag/crash_report.h"

namespace kova::live {

DaySummaryWorker::DaySummaryWorker(Reader reader) : reader_(std::move(reader)) {
  thread_ = std::thread([this] {
    set_current_thread_name("day");
    prepare_thread_for_fatal_signals();
    run();
  });
}

DaySummaryWorker::~DaySummaryWorker() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    waiting_.reset();
  }
  changed_.notify_all();
  thread_.join();
}

bool DaySummaryWorker::submit(std::vector<uint8_t> frame) {
  bool replaced;
  {
    std::lock_guard lock(mu_);
    replaced = waiting_.has_value();
    waiting_ = std::move(frame);
  }
  changed_.notify_all();
  return replaced;
}

void DaySummaryWorker::wait_idle() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return !reading_ && !waiting_; });
}

void DaySummaryWorker::run() {
  for (;;) {
    std::vector<uint8_t> frame;
    {
      std::unique_lock lock(mu_);
      changed_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      frame = std::move(*waiting_);
      waiting_.reset();
      reading_ = true;
    }
    reader_(std::move(frame));
    {
      std::lock_guard lock(mu_);
      reading_ = false;
    }
    changed_.notify_all();
  }
}

}  // namespace kova::live
