#include <gtest/gtest.h>

#include "toolkit/input/value.h"

namespace kova::ui {
namespace {

TEST(InputValue, WordBoundaries) {
  struct Case {
    const char* text;
    size_t at;
    size_t start_before, end_after;
  } cases[] = {
      {"ab  cd", 6, 4, 6}, {"ab  cd", 4, 0, 6}, {"ab  cd", 0, 0, 2}, {"ab  cd", 2, 0, 6},
      {"hello, world", 5, 0, 6}, {"hello, world", 6, 5, 12}, {"foo.bar", 0, 0, 7}, {"3.14", 4, 0, 4},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const InputValue v = InputValue::from_text(c.text);
    EXPECT_EQ(v.word_start_before(c.at), c.start_before) << c.text << " @" << c.at;
    EXPECT_EQ(v.word_end_after(c.at), c.end_after) << c.text << " @" << c.at;
  }
}

TEST(InputValue, GraphemesStayWhole) {
  InputValue v;
  TextCursor c;
  edit_insert(v, c, "e");
  edit_insert(v, c, "\u0301");  // combining acute joins the e
  EXPECT_EQ(v.length(), 1u);
  EXPECT_EQ(c, TextCursor::index(1));

  // A mark typed inside the text joins the grapheme before the caret; the
  // caret stays after that grapheme instead of jumping past the next one.
  struct Mark {
    const char* text;
    size_t caret;
    const char* mark;
    const char* then;
    const char* result;
    size_t caret_after;
  } marks[] = {
      {"ab", 1, "\u0301", "x", "a\u0301xb", 2},
      {"\u0639\u0631\u0628", 1, "\u064E", "\u0651", "\u0639\u064E\u0651\u0631\u0628", 1},
      {"\U0001F1EF\U0001F1F5z", 1, "\u200D", "y", "\U0001F1EF\U0001F1F5\u200Dyz", 2},
  };
  for (const auto& m : marks) {
    InputValue mv = InputValue::from_text(m.text);
    TextCursor mc = TextCursor::index(m.caret);
    edit_insert(mv, mc, m.mark);
    edit_insert(mv, mc, m.then);
    EXPECT_EQ(mv.to_text(), m.result) << m.text;
    EXPECT_EQ(mc, TextCursor::index(m.caret_after)) << m.text;
  }

  // A flag and a joined family are one grapheme each: one backspace removes one whole.
  v = InputValue::from_text("a\U0001F1EF\U0001F1F5\U0001F468\u200D\U0001F469\u200D\U0001F467");
  ASSERT_EQ(v.length(), 3u);
  c = TextCursor::index(kTextEnd);
  edit_backspace(v, c);
  EXPECT_EQ(v.to_text(), "a\U0001F1EF\U0001F1F5");
  c.caret_back(v);
  EXPECT_EQ(c, TextCursor::index(1));
  EXPECT_EQ(InputValue::from_text("ab").masked().to_text(), "\u2022\u2022");
  EXPECT_EQ(InputValue().masked().length(), 0u);
}

TEST(TextCursor, ReadingsClampToTheLength) {
  EXPECT_EQ(TextCursor::index(kTextEnd).normalised(5), TextCursor::index(5));
  EXPECT_EQ(TextCursor::selection(2, 9).normalised(5), TextCursor::selection(2, 5));
  EXPECT_EQ(TextCursor::selection(7, 9).normalised(5), TextCursor::index(5));
  const InputValue v = InputValue::from_text("abcde");
  TextCursor c = TextCursor::selection(4, 5);
  c.extend_back(v);
  EXPECT_EQ(c, TextCursor::index(4));
  c = TextCursor::selection(1, 3);
  c.caret_forward(v);
  EXPECT_EQ(c, TextCursor::index(3));
  InputValue empty;
  c = TextCursor::index(3);
  c.select_all(empty);
  EXPECT_EQ(c, TextCursor::index(0));
}

TEST(Edits, SelectionIsReplacedOrRemoved) {
  InputValue v = InputValue::from_text("hello world");
  TextCursor c = TextCursor::selection(6, 11);
  edit_paste(v, c, InputValue::from_text("there"));
  EXPECT_EQ(v.to_text(), "hello there");
  EXPECT_EQ(c, TextCursor::index(11));
  c = TextCursor::selection(5, 0);
  edit_insert(v, c, "X");
  EXPECT_EQ(v.to_text(), "X there");
  EXPECT_EQ(c, TextCursor::index(1));
  c = TextCursor::index(7);
  edit_delete(v, c);  // at the end: nothing
  EXPECT_EQ(v.to_text(), "X there");
  c = TextCursor::index(0);
  edit_backspace(v, c);  // at the start: nothing
  edit_delete(v, c);
  EXPECT_EQ(v.to_text(), " there");
}

}  // namespace
}  // namespace kova::ui
