#include <gtest/gtest.h>

#include "toolkit/input/text_input.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

}  // namespace
void PrintTo(const TextCursor& c, std::ostream* os) {
  *os << (c.kind == TextCursor::Kind::Index ? "Index(" : "Selection(") << c.start << ", " << c.end << ")";
}
namespace {

struct Clock {
  Instant now = Instant{} + std::chrono::hours(1);
  Clock() { set_ui_clock([this] { return now; }); }
  ~Clock() { set_ui_clock(nullptr); }
  void advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// One input in a 400-wide window; the application stores what it publishes.
struct Field {
  Clock clock;
  Renderer r;
  MemoryClipboard clipboard;
  UserInterface<std::string> ui{{400, 60}};
  std::string value;
  bool secure = false;
  bool submit = false;
  bool enabled = true;
  TextDirection direction = TextDirection::Auto;
  std::vector<std::string> published;
  Cursor cursor = Cursor::unavailable();

  explicit Field(std::string initial = "", bool secure_field = false) : value(std::move(initial)), secure(secure_field) {
    rebuild();
  }
  void rebuild() {
    auto input = TextInput<std::string>("Search", value)
                     .id("f")
                     .secure(secure)
                     .direction(direction);
    if (enabled) input.on_change([](std::string t) { return t; });
    if (submit) input.on_submit("submit");
    ui.drop_view();
    ui.rebuild(std::move(input), r);
  }
  EventStatus send(const Event& e) {
    if (auto* m = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(m->position);
    const Event events[] = {e};
    std::vector<std::string> out;
    auto status = ui.update(events, cursor, r, clipboard, out).statuses.at(0);
    for (auto& m : out) {
      published.push_back(m);
      if (m != "submit") value = m;
    }
    if (!out.empty()) rebuild();
    return status;
  }
  EventStatus click(float x) {
    send(event::CursorMoved{{x, 15}});
    auto s = send(event::ButtonPressed{MouseButton::Left});
    send(event::ButtonReleased{MouseButton::Left});
    return s;
  }
  void focus() {
    FocusInput op("f", true);
    ui.operate(r, op);
  }
  EventStatus key(NamedKey k, uint8_t mods = 0) { return send(event::KeyPressed{Key{k, {}, {}}, Modifiers{mods}, {}}); }
  // A character key: what the layout types and the US letter at its position.
  EventStatus chord(std::string typed, std::string physical, uint8_t mods = Modifiers::kControl) {
    return send(event::KeyPressed{Key{NamedKey::None, std::move(typed), std::move(physical)}, Modifiers{mods}, {}});
  }
  EventStatus type(std::string text) {
    return send(event::KeyPressed{Key{NamedKey::None, text, {}}, Modifiers{}, text});
  }
  TextInputState& state() { return ui.state().state_as<TextInputState>(); }
  TextCursor cursor_now() { return state().text_cursor.normalised(InputValue::from_text(value).length()); }
};

TEST(TextInput, TypingPublishesTheWholeTextAndKeysEdit) {
  Field f;
  EXPECT_EQ(f.click(100), EventStatus::Captured);
  ASSERT_TRUE(f.state().is_focused());
  for (const char* s : {"h", "e", "l", "l", "o", " ", "w"}) f.type(s);
  EXPECT_EQ(f.value, "hello w");
  f.key(NamedKey::Backspace);
  f.key(NamedKey::ArrowLeft, Modifiers::kControl);  // to the start of "hello"... after the space: word back
  EXPECT_EQ(f.cursor_now(), TextCursor::index(0));
  f.key(NamedKey::ArrowRight, Modifiers::kControl);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(5));
  f.key(NamedKey::End, Modifiers::kShift);
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(5, 6));
  f.key(NamedKey::Delete);
  EXPECT_EQ(f.value, "hello");
  f.key(NamedKey::Backspace, Modifiers::kControl);  // word back removed whole
  EXPECT_EQ(f.value, "");
  EXPECT_EQ(f.key(NamedKey::Tab), EventStatus::Ignored);
  EXPECT_EQ(f.key(NamedKey::ArrowUp), EventStatus::Ignored);
  const size_t before = f.published.size();
  EXPECT_EQ(f.key(NamedKey::Enter), EventStatus::Captured);  // no on_submit: consumed, nothing published
  EXPECT_EQ(f.published.size(), before);
  f.key(NamedKey::Escape);
  EXPECT_FALSE(f.state().is_focused());
  EXPECT_EQ(f.type("x"), EventStatus::Ignored);  // unfocused
}

TEST(TextInput, ShortcutsFollowThePhysicalKeyUnderAnArabicLayout) {
  Field f("alpha beta");
  f.focus();
  // The Arabic layout types "ش" on the A key, "ؤ" on C, "ء" on X and "ر" on V.
  f.chord("\u0634", "a");
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(0, 10));
  f.chord("\u0624", "c");
  EXPECT_EQ(f.clipboard.read(), "alpha beta");
  f.key(NamedKey::End);
  f.chord("\u0631", "v");
  EXPECT_EQ(f.value, "alpha betaalpha beta");
  // A key the platform could not name still copies by its position.
  f.clipboard.write("");
  f.chord("a", "a");
  f.send(event::KeyPressed{Key{NamedKey::Unidentified, {}, "c"}, Modifiers{Modifiers::kControl}, {}});
  EXPECT_EQ(f.clipboard.read(), "alpha betaalpha beta");
  f.key(NamedKey::End);
  // A word move with Control also works whatever the layout.
  f.key(NamedKey::ArrowLeft, Modifiers::kControl);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(16));
  // A Latin layout keeps its own letters: on AZERTY the key marked A sits where
  // a US keyboard has Q, and Ctrl on it selects everything; Ctrl+Q does not.
  f.key(NamedKey::End);
  f.chord("q", "a");
  EXPECT_EQ(f.cursor_now(), TextCursor::index(20));
  f.chord("a", "q");
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(0, 20));
}

TEST(TextInput, CutWithNothingSelectedChangesNothing) {
  Field f("abc");
  f.focus();
  f.clipboard.write("kept");
  f.key(NamedKey::Home);
  EXPECT_EQ(f.chord("x", "x"), EventStatus::Captured);
  EXPECT_EQ(f.value, "abc");
  EXPECT_EQ(f.clipboard.read(), "kept");
  EXPECT_TRUE(f.published.empty());
  f.key(NamedKey::ArrowRight, Modifiers::kShift);
  f.chord("x", "x");
  EXPECT_EQ(f.value, "bc");
  EXPECT_EQ(f.clipboard.read(), "a");
}

TEST(TextInput, PasteStripsControlsAndHeldPasteRepeatsTheSameContent) {
  Field f("");
  f.focus();
  f.clipboard.write("a\tb\r\nc");
  f.chord("v", "v");
  EXPECT_EQ(f.value, "abc");
  f.clipboard.write("other");
  f.chord("v", "v");  // held: the pending paste again
  EXPECT_EQ(f.value, "abcabc");
  f.send(event::KeyReleased{Key{NamedKey::None, "v", "v"}, Modifiers{Modifiers::kControl}});
  f.chord("v", "v");
  EXPECT_EQ(f.value, "abcabcother");
  // Pasting into a selection replaces it.
  f.chord("a", "a");
  f.send(event::KeyReleased{Key{NamedKey::None, "v", "v"}, {}});
  f.chord("v", "v");
  EXPECT_EQ(f.value, "other");
}

TEST(TextInput, ADisabledInputTakesNoKeyThatTypes) {
  Field f("abc");
  f.enabled = false;
  f.submit = true;
  f.rebuild();
  f.focus();
  // Enter typing a carriage return, as some platforms report it.
  EXPECT_EQ(f.send(event::KeyPressed{Key{NamedKey::Enter, {}, {}}, Modifiers{}, "\r"}), EventStatus::Ignored);
  EXPECT_EQ(f.type("x"), EventStatus::Ignored);
  EXPECT_TRUE(f.published.empty());
  EXPECT_EQ(f.key(NamedKey::Home), EventStatus::Captured);  // moving the caret still works
}

TEST(TextInput, AKeyThatTypesSeveralCharactersInsertsThemAll) {
  Field f("");
  f.focus();
  f.type("\u0644\u0627");  // the lam-alef key
  EXPECT_EQ(f.value, "\u0644\u0627");
  EXPECT_EQ(f.published.size(), 1u);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(2));
}

TEST(TextInput, SecureFieldNeverShapesNorCopiesTheRealText) {
  Field f("pa ss", true);
  f.focus();
  EXPECT_EQ(f.state().value_paragraph.text(), "\u2022\u2022\u2022\u2022\u2022");
  f.type("w");
  // The paragraph rebuilt right after the edit holds bullets too.
  EXPECT_EQ(f.state().value_paragraph.text(), "\u2022\u2022\u2022\u2022\u2022\u2022");
  f.clipboard.write("before");
  f.chord("a", "a");
  f.chord("c", "c");
  f.chord("x", "x");
  EXPECT_EQ(f.clipboard.read(), "before");
  EXPECT_EQ(f.value, "pa ssw");
  // Under an Arabic layout the C key reports its letter as text with the chord.
  f.send(event::KeyPressed{Key{NamedKey::None, "\u0624", "c"}, Modifiers{Modifiers::kControl}, "\u0624"});
  EXPECT_EQ(f.value, "pa ssw");
  f.key(NamedKey::End);
  f.key(NamedKey::ArrowLeft, Modifiers::kControl);  // one grapheme, not a word
  EXPECT_EQ(f.cursor_now(), TextCursor::index(5));
  f.key(NamedKey::Backspace, Modifiers::kControl);  // everything before the caret
  EXPECT_EQ(f.value, "w");
  // A double click selects everything.
  f.click(20);
  f.clock.advance(100);
  f.click(20);
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(0, 1));
  EXPECT_FALSE(text_input_visual_runs(true, TextDirection::RightToLeft, TextDirection::LeftToRight, f.state().value_paragraph.paragraph(),
                                      InputValue::from_text(f.value)));
}

TEST(TextInput, ClickKindsFollowTheThreeHundredMillisecondRule) {
  Field f("one two three");
  f.click(40);
  f.clock.advance(300);
  f.click(40);
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(4, 7));  // the word "two"
  f.clock.advance(100);
  f.click(40);
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(0, 13));
  f.clock.advance(100);
  f.click(40);  // after a triple: a word again
  EXPECT_EQ(f.cursor_now(), TextCursor::selection(4, 7));
  f.clock.advance(301);
  f.click(40);
  EXPECT_EQ(f.cursor_now().kind, TextCursor::Kind::Index);
  f.clock.advance(10);
  f.click(41);  // one pixel apart: single
  EXPECT_EQ(f.cursor_now().kind, TextCursor::Kind::Index);
  // A click left of the text start puts the caret at 0; outside the field unfocuses.
  f.click(2);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(0));
  f.send(event::CursorMoved{{200, 55}});
  f.send(event::ButtonPressed{MouseButton::Left});
  EXPECT_FALSE(f.state().is_focused());
}

TEST(TextInput, BlinkRedrawsAtTheNextEdge) {
  Field f("abc");
  f.focus();
  f.clock.advance(0);
  const Instant t = f.state().focus->updated_at + std::chrono::milliseconds(730);
  Renderer& r = f.r;
  std::vector<std::string> out;
  const Event e[] = {event::WindowRedrawRequested{t}};
  auto outcome = f.ui.update(e, f.cursor, r, f.clipboard, out);
  ASSERT_TRUE(outcome.redraw);
  EXPECT_EQ(outcome.redraw->at, t + std::chrono::milliseconds(270));
}

TEST(BidiCaret, BaseDirectionFromTheFirstLetter) {
  EXPECT_EQ(base_direction("abc \u0639\u0631\u0628\u064A"), BaseDirection::LeftToRight);
  EXPECT_EQ(base_direction("\u0639\u0631\u0628\u064A abc"), BaseDirection::RightToLeft);
  EXPECT_EQ(base_direction("123 456"), BaseDirection::Undetermined);
  EXPECT_EQ(base_direction("\u0661\u0662\u0663"), BaseDirection::Undetermined);
  // Digits only: the interface language decides.
  const Paragraph p = Paragraph::with_text(TextSpec{"123 456"});
  const auto v = InputValue::from_text("123 456");
  auto ar = text_input_visual_runs(false, TextDirection::Auto, TextDirection::RightToLeft, p, v);
  auto en = text_input_visual_runs(false, TextDirection::Auto, TextDirection::LeftToRight, p, v);
  ASSERT_TRUE(ar);
  EXPECT_TRUE(ar->base_right_to_left);
  EXPECT_FALSE(en);
}

TEST(BidiCaret, CaretPositionsSpansAndOrigin) {
  // Two graphemes of one right-to-left glyph pair, meeting runs, a ligature.
  std::vector<CaretBox> rtl = {{20, 30, 1}, {10, 20, 1}, {0, 10, 1}};
  EXPECT_EQ(caret_x(rtl, 0), 30);
  EXPECT_EQ(caret_x(rtl, 3), 0);
  EXPECT_EQ(nearest_caret(rtl, 12), 2u);
  // Latin "ab" then Arabic at level 1 laid out right of it.
  std::vector<CaretBox> mixed = {{0, 10, 0}, {10, 20, 0}, {30, 40, 1}, {20, 30, 1}};
  EXPECT_EQ(caret_x(mixed, 2), 40);  // start of the Arabic run: its right edge
  EXPECT_EQ(caret_x(mixed, 4), 20);
  EXPECT_EQ(nearest_caret(mixed, 15), 1u) << "equal distance keeps the lower position";
  EXPECT_EQ(selection_spans(mixed, 1, 3), (std::vector<Span>{{10, 20}, {30, 40}}));
  EXPECT_EQ(selection_spans(mixed, 0, 4), (std::vector<Span>{{0, 40}}));
  // Origins: right-to-left keeps the caret 5 px inside the left edge; left-to-right inside the right.
  EXPECT_EQ(text_origin(true, Horizontal::Left, 100, 40, std::nullopt), 60);
  EXPECT_EQ(text_origin(true, Horizontal::Left, 100, 300, 0.0f), 5);
  EXPECT_EQ(text_origin(false, Horizontal::Left, 100, 300, 300.0f), -205);
  EXPECT_EQ(text_origin(false, Horizontal::Center, 100, 40, std::nullopt), 30);
}

TEST(BidiCaret, VisualMovesOnArabicText) {
  // "عربي نص": two Arabic words, all right to left.
  const std::string text = "\u0639\u0631\u0628\u064A \u0646\u0635";
  const auto v = InputValue::from_text(text);
  const Paragraph p = Paragraph::with_text(TextSpec{text});
  auto layout = text_input_visual_runs(false, TextDirection::Auto, TextDirection::LeftToRight, p, v);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->carets.size(), 7u);
  EXPECT_TRUE(layout->base_right_to_left);
  TextCursor c = TextCursor::index(3);
  visual_key_move(v, c, *layout, MoveKey::Right, {});
  EXPECT_EQ(c, TextCursor::index(2)) << "Right goes towards the start in right-to-left text";
  c = TextCursor::index(0);
  visual_key_move(v, c, *layout, MoveKey::Right, {});
  EXPECT_EQ(c, TextCursor::index(0)) << "rightmost position: stays";
  visual_key_move(v, c, *layout, MoveKey::Left, Modifiers{Modifiers::kShift});
  EXPECT_EQ(c, TextCursor::selection(0, 1));
  visual_key_move(v, c, *layout, MoveKey::Right, {});
  EXPECT_EQ(c, TextCursor::index(0)) << "Right collapses to the right end on screen";
  c = TextCursor::index(7);
  visual_key_move(v, c, *layout, MoveKey::Right, Modifiers{Modifiers::kControl});
  EXPECT_EQ(c, TextCursor::index(5)) << "Control+Right: start of the previous word";
  visual_key_move(v, c, *layout, MoveKey::Left, Modifiers{Modifiers::kControl});
  EXPECT_EQ(c, TextCursor::index(7));
}

TEST(BidiCaret, MixedTextSelectionShowsTwoSpans) {
  const std::string text = "abc \u0639\u0631\u0628\u064A";
  const Paragraph p = Paragraph::with_text(TextSpec{text});
  auto layout = text_input_visual_runs(false, TextDirection::Auto, TextDirection::LeftToRight, p, InputValue::from_text(text));
  ASSERT_TRUE(layout) << "an Arabic run at an odd level brings the model in";
  EXPECT_FALSE(layout->base_right_to_left);
  // "c" and the first Arabic letter (drawn at the far right of the run) are apart on screen.
  EXPECT_EQ(selection_spans(layout->carets, 2, 5).size(), 2u);

  // Right walks the screen left to right: through the Arabic run backwards in
  // text order, then on into the Latin text after it; Left walks back the same way.
  const std::string walk = text + " def";
  const auto wv = InputValue::from_text(walk);
  const Paragraph wp = Paragraph::with_text(TextSpec{walk});
  auto wl = text_input_visual_runs(false, TextDirection::Auto, TextDirection::LeftToRight, wp, wv);
  ASSERT_TRUE(wl);
  const std::vector<size_t> screen = {0, 1, 2, 3, 8, 7, 6, 5, 4, 9, 10, 11, 12};
  TextCursor c = TextCursor::index(0);
  for (size_t k = 1; k < screen.size(); ++k) {
    visual_key_move(wv, c, *wl, MoveKey::Right, {});
    EXPECT_EQ(c, TextCursor::index(screen[k])) << "step " << k;
  }
  for (size_t k = screen.size() - 1; k-- > 0;) {
    visual_key_move(wv, c, *wl, MoveKey::Left, {});
    EXPECT_EQ(c, TextCursor::index(screen[k])) << "back step " << k;
  }
}

TEST(TextInput, ArabicFieldClickAndKeysUseScreenOrder) {
  Field f("\u0639\u0631\u0628\u064A");
  f.focus();
  // Right-to-left, aligned to the right edge: the far right is the start of the text.
  f.click(394);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(0));
  f.key(NamedKey::ArrowLeft);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(1));
  f.key(NamedKey::End);
  f.key(NamedKey::ArrowLeft);
  EXPECT_EQ(f.cursor_now(), TextCursor::index(4));
}

}  // namespace
}  // namespace kova::ui
