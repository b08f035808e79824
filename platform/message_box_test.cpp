#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kova {
namespace {

// Sets environment variables for the scope.
class EnvVars {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVars() {
    for (auto& [k, v] : saved_) {
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string read_all(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

std::FILE* input_of(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

const MessageBoxRequest kQuestion{"Kova Terminal 0.12.6 — Another copy",
                                  "Another copy of Kova Terminal is running on this PC but shows no window.\n\n"
                                  "Close it and start the program again?",
                                  MessageBoxKind::yes_no};

TEST(MessageBox, ConsoleQuestionReadsTheAnswer) {
  const std::pair<const char*, MessageBoxAnswer> cases[] = {
      {"y\n", MessageBoxAnswer::yes},  {"YES\n", MessageBoxAnswer::yes}, {"  yes  \r\n", MessageBoxAnswer::yes},
      {"نعم\n", MessageBoxAnswer::yes}, {"n\n", MessageBoxAnswer::no},    {"\n", MessageBoxAnswer::no},
      {"", MessageBoxAnswer::no},      {"yess\n", MessageBoxAnswer::no},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    std::FILE* out = std::tmpfile();
    std::FILE* in = input_of(typed);
    EXPECT_EQ(message_box_on_console(kQuestion, out, in), expected);
    EXPECT_EQ(read_all(out), kQuestion.caption + "\n" + kQuestion.text + "\n[y/N] ");
    std::fclose(in);
    std::fclose(out);
  }
  // Nobody to ask: the answer is No, and the output says so.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(message_box_on_console(kQuestion, out, nullptr), MessageBoxAnswer::no);
  EXPECT_TRUE(read_all(out).ends_with("\n(No)\n"));
  std::fclose(out);
}

TEST(MessageBox, ErrorBoxWithoutDisplayGoesToStandardError) {
  EnvVars env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  ASSERT_FALSE(display_available());
  MessageBoxRequest error{"Kova Terminal 0.12.6 — Cannot open its window", "the window could not be created",
                          MessageBoxKind::error};
  testing::internal::CaptureStderr();
  EXPECT_EQ(show_message_box(error), MessageBoxAnswer::ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), error.caption + "\n" + error.text + "\n");
}

TEST(MessageBox, DisplayDetection) {
  EnvVars env;
  struct Case {
    const char* display;
    const char* wayland;
    const char* driver;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false}, {"", "", nullptr, false},        {":0", nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true}, {":0", nullptr, "offscreen", false}, {":0", nullptr, "dummy", false},
      {":0", nullptr, "x11", true},
  };
  for (const Case& c : cases) {
    env.set("DISPLAY", c.display);
    env.set("WAYLAND_DISPLAY", c.wayland);
    env.set("SDL_VIDEODRIVER", c.driver);
    EXPECT_EQ(display_available(), c.expected) << (c.display ? c.display : "-") << " " << (c.driver ? c.driver : "-");
  }
}

TEST(MessageBox, PresenterCanBeReplaced) {
  std::vector<MessageBoxRequest> shown;
  auto old = set_message_box_presenter([&](const MessageBoxRequest& r) {
    shown.push_back(r);
    return MessageBoxAnswer::yes;
  });
  MessageBoxRequest q = kQuestion;
  q.arabic = true;
  EXPECT_EQ(show_message_box(q), MessageBoxAnswer::yes);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, q.caption);
  EXPECT_TRUE(shown[0].arabic);
  set_message_box_presenter(old);
}

}  // namespace
}  // namespace kova
