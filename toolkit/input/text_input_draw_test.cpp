#include <gtest/gtest.h>

#include "toolkit/input/text_input.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

// A 100-wide input (text box 90 wide at x 5) drawn once; what it recorded.
struct Drawn {
  std::vector<Point> paragraphs;     // positions of the paragraphs drawn
  std::vector<Rectangle> carets;     // 1-wide quads
  std::vector<Rectangle> highlights; // the selection's quads
};

struct Input {
  Instant now = Instant{} + std::chrono::hours(3);
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui{{300, 40}};
  std::string value;
  bool secure = false;
  TextDirection neutral = TextDirection::LeftToRight;

  Input(std::string v, bool sec = false) : value(std::move(v)), secure(sec) {
    set_ui_clock([this] { return now; });
    rebuild();
  }
  ~Input() { set_ui_clock(nullptr); }
  void rebuild() {
    ui.drop_view();
    ui.rebuild(TextInput<std::string>("Placeholder text", value)
                   .id("f")
                   .secure(secure)
                   .neutral_direction(neutral)
                   .width(Length::fixed(100))
                   .on_change([](std::string s) { return s; }),
               r);
  }
  void focus() {
    FocusInput op("f", true);
    ui.operate(r, op);
  }
  void key(NamedKey k, uint8_t mods = 0) {
    std::vector<std::string> out;
    const Event e[] = {event::KeyPressed{Key{k, {}, {}}, Modifiers{mods}, {}}};
    ui.update(e, Cursor::unavailable(), r, cb, out);
  }
  Drawn draw() {
    r.clear();
    ui.draw(r, current_theme(), {}, Cursor::unavailable());
    Drawn d;
    for (const Layer& l : r.layers().active_layers()) {
      for (const auto& q : l.quads)
        if (q.quad.bounds.width == 1) d.carets.push_back(q.quad.bounds);
        else if (q.quad.bounds.width < 100 && q.quad.bounds.x >= 5) d.highlights.push_back(q.quad.bounds);
      for (const auto& item : l.text)
        for (const auto& t : item.items())
          if (auto* p = std::get_if<text_item::Paragraph>(&t)) d.paragraphs.push_back(p->position);
    }
    return d;
  }
  float text_width() { return ui.state().state_as<TextInputState>().value_paragraph.min_bounds().width; }
};

TEST(TextInputDrawing, LeftToRightScrollsToKeepTheCaretInside) {
  Input in("abcdefghijklmnopqrstuvwxyz0123456789");
  ASSERT_GT(in.text_width(), 90);
  Drawn unfocused = in.draw();
  ASSERT_EQ(unfocused.paragraphs.size(), 1u);
  EXPECT_EQ(unfocused.paragraphs[0].x, 5);
  EXPECT_TRUE(unfocused.carets.empty());
  in.focus();  // caret at the end
  Drawn end = in.draw();
  ASSERT_EQ(end.carets.size(), 1u);
  EXPECT_NEAR(end.carets[0].x, 5 + 90 - 5, 1.0);
  EXPECT_LT(end.paragraphs[0].x, 5);
  in.key(NamedKey::Home);
  Drawn home = in.draw();
  EXPECT_EQ(home.paragraphs[0].x, 5);
  EXPECT_EQ(home.carets[0].x, 5);
  // The caret blinks: off for the second half second after the key press.
  in.now += std::chrono::milliseconds(700);
  std::vector<std::string> out;
  const Event redraw[] = {event::WindowRedrawRequested{in.now}};
  in.ui.update(redraw, Cursor::unavailable(), in.r, in.cb, out);
  EXPECT_TRUE(in.draw().carets.empty());
  // A key press after that redraw shows the caret at once, before any further redraw.
  in.now += std::chrono::milliseconds(100);
  in.key(NamedKey::End);
  EXPECT_EQ(in.draw().carets.size(), 1u);
}

TEST(TextInputDrawing, RightToLeftKeepsTheCaretFivePixelsInsideTheLeftEdge) {
  std::string arabic;
  for (int i = 0; i < 6; ++i) arabic += "\u0639\u0631\u0628\u064A ";
  Input in(arabic);
  ASSERT_GT(in.text_width(), 90);
  in.focus();  // the logical end lies on the left
  Drawn d = in.draw();
  ASSERT_EQ(d.carets.size(), 1u);
  EXPECT_GE(d.carets[0].x, 5 + 5 - 1);
  EXPECT_LE(d.carets[0].x, 5 + 5 + 1);
  in.key(NamedKey::Home);  // logical start: the right end of the text
  Drawn home = in.draw();
  EXPECT_NEAR(home.paragraphs[0].x + in.text_width(), 95, 1.0);
}

TEST(TextInputDrawing, PlaceholderSideFollowsTheInterfaceLanguage) {
  Input in("");
  in.neutral = TextDirection::RightToLeft;
  in.rebuild();
  in.focus();
  Drawn ar = in.draw();
  const float placeholder = in.ui.state().state_as<TextInputState>().placeholder_paragraph.min_bounds().width;
  ASSERT_EQ(ar.paragraphs.size(), 1u);
  EXPECT_NEAR(ar.paragraphs[0].x, 95 - std::min(placeholder, 90.0f), 0.01);
  ASSERT_EQ(ar.carets.size(), 1u);
  EXPECT_EQ(ar.carets[0].x, 94) << "at the right edge, one pixel inside";
  in.neutral = TextDirection::LeftToRight;
  in.rebuild();
  Drawn en = in.draw();
  EXPECT_EQ(en.paragraphs[0].x, 5);
  EXPECT_EQ(en.carets[0].x, 5);
}

TEST(TextInputDrawing, SecureFieldDrawsBulletsWithThePlainModel) {
  Input in("\u0639\u0631\u0628\u064A", true);
  in.focus();
  EXPECT_EQ(in.ui.state().state_as<TextInputState>().value_paragraph.paragraph().buffer().text,
            "\u2022\u2022\u2022\u2022");
  Drawn d = in.draw();
  EXPECT_EQ(d.paragraphs[0].x, 5) << "bullets read left to right from the left edge";
  in.key(NamedKey::Home, Modifiers::kShift);
  Drawn sel = in.draw();
  EXPECT_EQ(sel.highlights.size(), 1u);
}

}  // namespace
}  // namespace kova::ui
