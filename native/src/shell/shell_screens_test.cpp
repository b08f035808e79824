#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "native/src/shell/shell_test_support.h"
#include "toolkit/controls/button.h"
#include "toolkit/text/paragraph.h"
#include "native/src/shell/text_widgets.h"

namespace kova {
namespace {

// Writes the screens to $KOVA_SHELL_SHOTS when it is set, for looking at them.
void keep_shot(const ui::PixelBuffer& px, const std::string& name) {
  if (const char* dir = std::getenv("KOVA_SHELL_SHOTS")) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ui::write_png(std::filesystem::path(dir) / (name + ".png"), px));
  }
}

TEST(ShellScreens, DrawInBothLanguages) {
  for (bool ar : {false, true}) {
    const std::string lang = ar ? "ar" : "en";
    ShellState s = shell_testing::desk_state(ar);
    s.signed_in = false;
    s.typed_email = "member@example.com";
    s.typed_password = "secret";
    s.signin_error = ar ? "أدخل البريد الإلكتروني وكلمة المرور." : "Enter your email and password.";
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "signin-" + lang);
    for (const ui::Size size : {ui::Size{1000, 600}, ui::Size{480, 700}}) {
      ShellState small = s;
      small.windows[1].width = size.width;
      small.windows[1].height = size.height;
      keep_shot(shell_testing::draw_view(app_view(small, 1), size),
                "signin-" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + "-" + lang);
    }
    s.signed_in = true;
    s.notice_accepted = false;
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "notice-" + lang);
    s.notice_accepted = true;
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "desk-" + lang);
    s.group_list = {1, "GEX"};
    s.windows[1].panes[4].tool.reset();
    s.windows[1].panes[4].picker_query = "  GEX ";
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "desk-list-picker-" + lang);
  }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The shared view driver under the default look, with the centres of widgets by id.
struct Driver : shell_testing::ViewDriver {
  explicit Driver(ShellElement view) : ViewDriver((ui::theme_for_look(ui::Look{}), std::move(view)), {1360, 860}) {}
  ui::Point centre_of(const std::string& id) {
    const std::optional<ui::Rectangle> b = bounds_of(id);
    EXPECT_TRUE(b) << id;
    return b.value_or(ui::Rectangle{}).center();
  }
  static ui::Event key(ui::NamedKey k, std::string text = {}) {
    return ui::event::KeyPressed{ui::Key{k, {}}, {}, std::move(text), false};
  }
};

ShellState signed_out(bool ar) {
  ShellState s;
  s.lang = lang_from_arabic(ar);
  s.windows[1] = ShellWindow{};
  s.windows[1].width = 1360;
  s.windows[1].height = 860;
  s.typed_email = "a@b.co";
  return s;
}

TEST(SignInScreen, FieldsSendEditsAndEnterSignsIn) {
  Driver d(app_view(signed_out(false), 1));
  auto msgs = d.click(d.centre_of("signin.email"));
  msgs = d.send({Driver::key(ui::NamedKey::None, "m")});
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(std::get<shell_msg::EmailEdited>(msgs[0]).text, "a@b.com");
  msgs = d.send({Driver::key(ui::NamedKey::Backspace)});
  EXPECT_EQ(std::get<shell_msg::EmailEdited>(msgs[0]).text, "a@b.co");
  msgs = d.send({Driver::key(ui::NamedKey::Enter)});
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<shell_msg::SignIn>(msgs[0]));

  d.click(d.centre_of("signin.password"));
  msgs = d.send({Driver::key(ui::NamedKey::None, "x"), Driver::key(ui::NamedKey::Enter)});
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(std::get<shell_msg::PasswordEdited>(msgs[0]).text, "x");
  EXPECT_TRUE(std::holds_alternative<shell_msg::SignIn>(msgs[1]));
}

TEST(SignInScreen, ButtonIsInertWhileSigningIn) {
  // The button sits under the two fields; find it from the password field.
  for (bool signing : {false, true}) {
    ShellState s = signed_out(false);
    s.signing_in = signing;
    Driver d(app_view(s, 1));
    ui::Point p = d.centre_of("signin.password");
    p.y += 25 + 18 + 22;  // half the field, the column gap, half the button
    const auto msgs = d.click(p);
    const bool sent = !msgs.empty() && std::holds_alternative<shell_msg::SignIn>(msgs.back());
    EXPECT_EQ(sent, !signing);
  }
}

TEST(SignInScreen, ArabicMirrorsTheCardToTheLeft) {
  for (bool ar : {false, true}) {
    Driver d(app_view(signed_out(ar), 1));
    ui::FindBounds find("signin.email");
    d.ui.operate(d.r, find);
    ASSERT_TRUE(find.found());
    // The card panel is 520 wide with 48 of padding: the field spans 48..472
    // from the card's edge, on the right in English and the left in Arabic.
    EXPECT_EQ(find.found()->x, ar ? 48 : 1360 - 520 + 48) << ar;
    EXPECT_EQ(find.found()->width, 424);
  }
}

// The leftmost and rightmost columns inside `box` holding a pixel that
// `ink` accepts; {-1, -1} when there is none.
template <class Ink>
std::pair<int, int> ink_columns(const ui::PixelBuffer& px, ui::Rectangle box, Ink ink) {
  std::pair<int, int> out{-1, -1};
  for (int y = std::max(0, int(box.y)); y < std::min(px.height, int(box.y + box.height)); ++y)
    for (int x = std::max(0, int(box.x)); x < std::min(px.width, int(box.x + box.width)); ++x) {
      const auto c = px.rgba_at(x, y);
      if (!ink(c[0], c[1], c[2])) continue;
      if (out.first < 0 || x < out.first) out.first = x;
      out.second = std::max(out.second, x);
    }
  return out;
}
bool light_ink(int r, int g, int b) { return std::max({r, g, b}) > 90; }
bool red_ink(int r, int g, int b) { return r > 180 && g < 150 && b < 160; }

// Labels, the error and the typed address: against the right edge in
// Arabic and the left in English, and an address reads from the field's
// left whatever it holds.
TEST(SignInScreen, ArabicLabelsAndErrorAtTheRightAndTheAddressFromTheLeft) {
  for (bool ar : {false, true}) {
    SCOPED_TRACE(ar ? "ar" : "en");
    ShellState s = signed_out(ar);
    s.typed_email = "سعر@example.com";
    s.signin_error = ar ? "أدخل البريد الإلكتروني وكلمة المرور." : "Enter your email and password.";
    Driver d(app_view(s, 1));
    ui::FindBounds find("signin.email");
    d.ui.operate(d.r, find);
    ASSERT_TRUE(find.found());
    const ui::Rectangle field = *find.found();
    const int left = int(field.x), right = int(field.x + field.width) - 1;
    const ui::PixelBuffer px = shell_testing::draw_view(app_view(s, 1), {1360, 860});

    const auto label = ink_columns(px, {field.x, field.y - 24, field.width, 18}, light_ink);
    ASSERT_GE(label.first, 0);
    if (ar) {
      EXPECT_GE(label.second, right - 3);
      EXPECT_GT(label.first, left + 200);
    } else {
      EXPECT_LE(label.first, left + 3);
    }
    const auto error = ink_columns(px, {field.x, field.y, field.width, 300}, red_ink);
    ASSERT_GE(error.first, 0);
    if (ar)
      EXPECT_GE(error.second, right - 3);
    else
      EXPECT_LE(error.first, left + 3);

    const auto typed = ink_columns(px, {field.x + 2, field.y + 8, field.width - 4, field.height - 16}, light_ink);
    ASSERT_GE(typed.first, 0);
    EXPECT_LE(typed.first, left + 1 + 14 + 3) << "the address starts at the field's left";
    EXPECT_LT(typed.second, right - 100);
  }
}

// Every text of a screen drawn whole inside the window, none with a word
// broken across lines or fewer than two words to a line on average (the
// signs of a column too narrow for its text).
std::vector<std::string> unreadable_texts(const ShellState& s, ui::Size size, std::vector<std::string>* drawn = nullptr,
                                          std::vector<std::string>* left_to_right_arabic = nullptr) {
  ui::theme_for_look(ui::Look{});
  ui::Renderer r;
  ui::UserInterface<ShellMsg> ui(size);
  ui.rebuild(app_view(s, 1), r);
  ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
  std::vector<std::string> out;
  for (const ui::Layer& layer : r.layers().active_layers())
    for (const auto& entry : layer.text)
      for (const ui::TextItem& item : entry.items()) {
        const auto* p = std::get_if<ui::text_item::Paragraph>(&item);
        if (!p) continue;
        const auto buffer = p->buffer.lock();
        if (!buffer || buffer->text.empty()) continue;
        if (drawn) drawn->push_back(buffer->text);
        // A figure value such as "EN · ع" starts with its Latin letters and stays as it is.
        const bool sentence = holds_rtl_letters(buffer->text) && !std::isalpha(static_cast<unsigned char>(buffer->text[0]));
        if (left_to_right_arabic && sentence && !buffer->pieces.empty() && !buffer->pieces.front().rtl)
          left_to_right_arabic->push_back(buffer->text);
        const float w = p->min_bounds.width, h = p->min_bounds.height;
        const float left = p->position.x - (p->horizontal == ui::Horizontal::Center ? w / 2
                                            : p->horizontal == ui::Horizontal::Right ? w
                                                                                     : 0);
        const float top = p->position.y - (p->vertical == ui::Vertical::Center ? h / 2
                                           : p->vertical == ui::Vertical::Bottom ? h
                                                                                 : 0);
        size_t words = 1;
        for (size_t i = 1; i < buffer->text.size(); ++i)
          words += buffer->text[i] == ' ' && buffer->text[i - 1] != ' ';
        const bool inside = left >= -1 && top >= -1 && left + w <= size.width + 1 && top + h <= size.height + 1;
        const bool clipped = left < p->clip.x - 1 || left + w > p->clip.x + p->clip.width + 1;
        if (!inside || clipped || buffer->lines.size() > std::max<size_t>(1, (words + 1) / 2)) out.push_back(buffer->text);
      }
  return out;
}

TEST(SignInScreen, EveryTextReadableAtSmallSizes) {
  for (bool ar : {false, true})
    for (const ui::Size size : {ui::Size{1360, 860}, ui::Size{1000, 600}, ui::Size{480, 700}}) {
      SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + (ar ? " ar" : " en"));
      ShellState s = signed_out(ar);
      s.windows[1].width = size.width;
      s.windows[1].height = size.height;
      s.signin_error = "Enter your email and password.";
      std::vector<std::string> drawn;
      EXPECT_EQ(unreadable_texts(s, size, &drawn), std::vector<std::string>{});
      // Wide enough for the hero: its stat tiles are there.
      if (size.width >= 1000)
        for (std::string_view caption : {"age of any value", "أقصى عمر لأي قيمة"})
          if (holds_rtl_letters(caption) == ar)
            EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), caption) != drawn.end()) << caption;
      s.signed_in = true;
      EXPECT_EQ(unreadable_texts(s, size), std::vector<std::string>{}) << "the legal notice";
    }
}

// Every Arabic sentence of the two screens reads right to left as a whole
// (its full stop at its left end), Latin words inside included.
TEST(SignInScreen, ArabicSentencesReadRightToLeft) {
  ShellState s = signed_out(true);
  s.signin_error = "أدخل البريد الإلكتروني وكلمة المرور.";
  std::vector<std::string> drawn, ltr;
  (void)unreadable_texts(s, {1360, 860}, &drawn, &ltr);
  s.signed_in = true;
  (void)unreadable_texts(s, {1360, 860}, &drawn, &ltr);
  EXPECT_GE(drawn.size(), 15u);
  EXPECT_EQ(ltr, std::vector<std::string>{});
}

TEST(MainView, ScreenChoiceLanguageAndUnknownWindows) {
  FrameRing ring;
  ShellState s = shell_testing::desk_state(false);
  s.frame_ring = &ring;
  const std::pair<std::string, bool> langs[] = {
      {"ar", true}, {"AR", false}, {"ar-SA", false}, {"", false}, {"en", false}};
  for (const auto& [lang, ar] : langs) {
    s.lang = lang_from_setting(lang);
    (void)app_view(s, 1);
    EXPECT_EQ(s.arabic(), ar) << lang;
  }
  EXPECT_EQ(ring.size(), 5u);
  s.lang = Lang::ar;
  (void)app_view(s, 42);  // no such window: an empty element, the ring untouched
  EXPECT_EQ(ring.size(), 5u);
  s.notice_accepted = false;
  (void)app_view(s, 1);
  EXPECT_EQ(ring.size(), 5u) << "the legal notice is not a desk frame";
}

TEST(MainView, FrameRingKeepsTheLastSecond) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  FrameRing ring;
  record_desk_frame(ring, t0);
  record_desk_frame(ring, t0 + milliseconds(500));
  EXPECT_EQ(ring.size(), 2u);
  record_desk_frame(ring,
                    t0 + milliseconds(1500));  // the first is now 1.5 s old; the second exactly 1 s
  EXPECT_EQ(ring.size(), 2u);
  record_desk_frame(ring, t0 + milliseconds(2700));
  EXPECT_EQ(ring.size(), 1u);
}

}  // namespace
}  // namespace kova
