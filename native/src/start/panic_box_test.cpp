#include "native/src/start/panic_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/diag/crash_report.h"
#include "core/diag/diag_test_support.h"
#include "core/diag/named_thread.h"
#include "platform/message_box.h"

namespace {

using WindowPanic = kova::diag_test::TempHome;

TEST_F(WindowPanic, WorkerFailureShowsTheBoxInTheMembersLanguage) {
  std::vector<kova::MessageBoxRequest> shown;
  auto before = kova::set_message_box_presenter([&](const kova::MessageBoxRequest& r) {
    shown.push_back(r);
    return kova::MessageBoxAnswer::ok;
  });
  write(settings() / "layout.json", R"({"lang":"ar"})");
  kova::install_window_panic_hook();
  auto worker = kova::spawn_named_thread("agents-conn", [] {
    kova::panic(std::string(1000, 'x') + " aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dE3fG5hJ7k");
  });
  ASSERT_TRUE(worker);
  worker->join();
  kova::install_panic_hook(kova::PanicForm::console);
  kova::set_message_box_presenter(before);

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, kova::MessageBoxKind::error);
  EXPECT_TRUE(shown[0].arabic);
  EXPECT_EQ(shown[0].caption, "Kova Terminal 0.12.6 \u2014 Error");
  EXPECT_THAT(shown[0].text, ::testing::HasSubstr("\n" + std::string(300, 'x') + "\n"));
  EXPECT_THAT(shown[0].text, ::testing::HasSubstr((logs() / "startup.log").string()));
  EXPECT_THAT(shown[0].text, ::testing::StartsWith("توقّف"));
}

}  // namespace
