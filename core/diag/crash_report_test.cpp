#include "core/diag/crash_report.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"
#include "core/diag/named_thread.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const std::string kToken40 = "aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dE3fG5hJ7k";

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CrashReportText, RedactsBeforeCuttingTo300Characters) {
  const std::string message = kToken40 + " " + std::string(1000, 'e');
  const std::string report = kova::panic_report_text(message);
  EXPECT_EQ(report.substr(0, 9), "[hidden] ");
  EXPECT_EQ(report.size(), 300u);

  std::string arabic;
  for (int i = 0; i < 400; ++i) arabic += "خ";  // two bytes each
  EXPECT_EQ(kova::panic_report_text(arabic).size(), 600u);

  kova::PanicInfo info{message, "core/tape/store.cpp", 88, "tape"};
  EXPECT_EQ(kova::panic_log_text(info),
            "PANIC in thread tape at core/tape/store.cpp:88: " + report);
  EXPECT_EQ(kova::panic_stderr_text(info),
            "kova-terminal: panic at core/tape/store.cpp:88: " + report + "\n");
  info.file.clear();
  EXPECT_EQ(kova::panic_location(info), "unknown");
}

TEST(CrashReportText, BoxInBothLanguages) {
  const auto en = kova::panic_box_text("boom", "/s/logs/startup.log", false);
  EXPECT_EQ(en.caption, "Kova Terminal 0.12.6 \u2014 Error");
  EXPECT_EQ(en.text,
            "Kova Terminal stopped because of an error:\nboom\n\nA report was saved to:\n"
            "/s/logs/startup.log\n\nPlease send that file to support. You can start the program "
            "again; if it happens again, start \"Kova Terminal (safe drawing)\" from the Start "
            "menu.");
  const auto ar = kova::panic_box_text("boom", "/s/logs/startup.log", true);
  EXPECT_EQ(ar.caption, en.caption);
  EXPECT_THAT(ar.text, ::testing::StartsWith("توقّف Kova Terminal بسبب خطأ:\nboom\n\nحُفظ تقرير في:\n"
                                             "/s/logs/startup.log\n\n"));
}

TEST(CrashReportText, WhatExceptionsCarry) {
  const auto from = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return kova::panic_info_from_exception(std::current_exception());
    }
  };
  EXPECT_EQ(from(std::runtime_error("disk full")).message, "disk full");
  EXPECT_EQ(from(std::string("text")).message, "text");
  EXPECT_EQ(from(42).message, "unknown error");
  EXPECT_EQ(kova::panic_info_from_exception(nullptr).message, "unknown error");
  try {
    kova::panic("bad index");
  } catch (...) {
    const auto info = kova::panic_info_from_exception(std::current_exception());
    EXPECT_EQ(info.message, "bad index");
    EXPECT_THAT(info.file, HasSubstr("crash_report_test.cpp"));
    EXPECT_GT(info.line, 0u);
  }
}

TEST(ThreadNames, MainUnnamedAndNamed) {
  EXPECT_EQ(kova::current_thread_name(), "main");
  std::string unnamed;
  std::thread([&] { unnamed = kova::current_thread_name(); }).join();
  EXPECT_EQ(unnamed, "?");

  std::string full, kernel;
  auto t = kova::spawn_named_thread("agent-link-watch", [&] {
    full = kova::current_thread_name();
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    kernel = buf;
  });
  ASSERT_TRUE(t.has_value());
  t->join();
  EXPECT_EQ(full, "agent-link-watch");
  EXPECT_EQ(kernel, "agent-link-watc");
}

using CrashReport = kova::diag_test::TempHome;

std::atomic<int> g_boxes{0};
std::string g_box_report;
std::promise<void>* g_box_done = nullptr;
void record_box(const kova::PanicInfo& info, const std::string& report) {
  g_box_report = info.thread + ": " + report;
  ++g_boxes;
  if (g_box_done != nullptr) g_box_done->set_value();
}

TEST_F(CrashReport, FailureOnNamedThreadEndsOnlyThatThread) {
  kova::install_panic_hook(kova::PanicForm::window, record_box);
  g_boxes = 0;
  bool after = false;
  auto t = kova::spawn_named_thread("lab alerts", [&] {
    kova::panic("lost the notebook, key " + kToken40);
    after = true;
  });
  ASSERT_TRUE(t.has_value());
  t->join();
  kova::install_panic_hook(kova::PanicForm::console);

  EXPECT_FALSE(after);
  EXPECT_EQ(g_boxes.load(), 1);
  EXPECT_EQ(g_box_report, "lab alerts: lost the notebook, key [hidden]");
  const std::string log = read(logs() / "startup.log");
  EXPECT_THAT(log,
              MatchesRegex(".* PANIC in thread lab alerts at .*crash_report_test\\.cpp:[0-9]+: "
                           "lost the notebook, key \\[hidden\\]\n"));

  // Console form: the log line, no box.
  auto u = kova::spawn_named_thread("market-px", [] { throw std::runtime_error("out of range"); });
  u->join();
  EXPECT_EQ(g_boxes.load(), 1);
  EXPECT_THAT(read(logs() / "startup.log"),
              HasSubstr("PANIC in thread market-px at unknown: out of range\n"));

  // A detached thread reports the same way; the box shower tells us it is done.
  std::promise<void> reported;
  g_box_done = &reported;
  kova::install_panic_hook(kova::PanicForm::window, record_box);
  ASSERT_TRUE(kova::spawn_detached_named_thread("trim", [] { kova::panic("detached"); }));
  reported.get_future().wait();
  g_box_done = nullptr;
  kova::install_panic_hook(kova::PanicForm::console);
  EXPECT_EQ(g_box_report, "trim: detached");
}

TEST_F(CrashReport, FatalSignalIsReportedThenEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        kova::install_panic_hook(kova::PanicForm::console);
        ::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV),
      "kova-terminal: panic at unknown: fatal signal SIGSEGV \\(invalid memory access\\)");
  const std::string log = read(logs() / "startup.log");
  EXPECT_THAT(log, MatchesRegex("[0-9-]{10} [0-9:]{8}Z pid [0-9]+ v0\\.12\\.6 PANIC in thread main "
                                "at unknown: fatal signal SIGSEGV .*\n"));
}

TEST_F(CrashReport, UncaughtExceptionIsReportedOnce) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        kova::install_panic_hook(kova::PanicForm::console);
        try {
          throw std::runtime_error("no session " + kToken40);
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::KilledBySignal(SIGABRT),
      "kova-terminal: panic at unknown: no session \\[hidden\\]");
  const std::string log = read(logs() / "startup.log");
  EXPECT_EQ(count_of(log, "PANIC"), 1u);
  EXPECT_THAT(log, HasSubstr("PANIC in thread main at unknown: no session [hidden]\n"));
}

}  // namespace
