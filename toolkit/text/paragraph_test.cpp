#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "toolkit/text/font_system.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/segments.h"
#include "toolkit/text/text_cache.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {
namespace {

const std::string kArabic = "\u0645\u0631\u062D\u0628\u0627";  // five letters, one word
TextSpec spec_of(std::string text, float width = kInfinity, Font font = Font::with_name("Inter")) {
  TextSpec s;
  s.content = std::move(text);
  s.bounds = {width, kInfinity};
  s.size = 20;
  s.font = std::move(font);
  return s;
}

TEST(FontSystem, EmbeddedFacesAreLoadedAndResolved) {
  auto& fs = FontSystem::instance();
  ASSERT_GE(fs.face_count(), 20u);
  std::unique_lock lk(fs.lock());
  EXPECT_EQ(fs.face_info(fs.resolve_face(Font::with_name("Inter", Weight::Semibold))).weight, 600);
  EXPECT_EQ(fs.face_info(fs.resolve_face(Font::with_name("Kova Display"))).family, "Space Grotesk");
  EXPECT_EQ(fs.face_info(fs.resolve_face(Font::with_name("No Such Face"))).family, "Inter");
  EXPECT_EQ(fs.face_info(fs.resolve_face(Font::monospace())).family, "JetBrains Mono");
}

TEST(Shaping, LatinTextLaysOutLeftToRight) {
  Paragraph p = Paragraph::with_text(spec_of("Price 101.25"));
  const ShapedLine& line = p.buffer().lines.at(0);
  EXPECT_FALSE(line.rtl);
  ASSERT_EQ(line.glyphs.size(), 12u);
  for (size_t i = 1; i < line.glyphs.size(); ++i) EXPECT_GT(line.glyphs[i].x, line.glyphs[i - 1].x);
  EXPECT_EQ(line.glyphs[0].start, 0u);
  EXPECT_EQ(line.glyphs[0].end, 1u);
  EXPECT_GT(p.min_bounds().width, 50);
  EXPECT_FLOAT_EQ(p.min_bounds().height, 26);  // one line of 1.3 x 20
}

TEST(Shaping, ArabicFallsBackToAnArabicFaceAndRunsRightToLeft) {
  Paragraph p = Paragraph::with_text(spec_of(kArabic));
  const ShapedLine& line = p.buffer().lines.at(0);
  EXPECT_TRUE(line.rtl);
  ASSERT_FALSE(line.glyphs.empty());
  auto& fs = FontSystem::instance();
  EXPECT_NE(fs.face_info(line.glyphs[0].face).family, "Inter");
  // Visual order: the first glyph on screen holds the last letter.
  EXPECT_GT(line.glyphs.front().start, line.glyphs.back().start);
  for (const auto& g : line.glyphs) EXPECT_EQ(g.level, 1);
}

TEST(Shaping, MixedTextGetsBidiLevels) {
  // An Arabic word, then a number: right-to-left paragraph, number at level 2.
  const std::string text = kArabic + " 123";
  Paragraph p = Paragraph::with_text(spec_of(text));
  const ShapedLine& line = p.buffer().lines.at(0);
  EXPECT_TRUE(line.rtl);
  std::set<int> levels;
  for (const auto& g : line.glyphs) levels.insert(g.level);
  EXPECT_EQ(levels, (std::set<int>{1, 2}));
  // The digits lie left of the Arabic word on screen and keep their own order.
  float digit_x = -1, arabic_x = -1;
  for (const auto& g : line.glyphs) {
    if (text[g.start] == '1') digit_x = g.x;
    if (g.start == 0) arabic_x = g.x;
  }
  EXPECT_LT(digit_x, arabic_x);
  // Latin first: a left-to-right paragraph with the Arabic word at level 1.
  Paragraph q = Paragraph::with_text(spec_of("SPX " + kArabic));
  EXPECT_FALSE(q.buffer().lines[0].rtl);
}

TEST(Shaping, GraphemesCountUserPerceivedCharacters) {
  // e + combining acute, a flag pair, a plain letter.
  Paragraph p = Paragraph::with_text(spec_of("e\u0301\U0001F1FA\U0001F1F8a"));
  EXPECT_EQ(p.buffer().grapheme_count(0, uint32_t(p.buffer().text.size())), 3u);
  EXPECT_EQ(p.buffer().grapheme_start(1), 3u);
}

TEST(Shaping, LinesBreakAtWordsThenBetweenGlyphs) {
  Paragraph words = Paragraph::with_text(spec_of("alpha beta gamma", 80));
  ASSERT_GE(words.buffer().lines.size(), 2u);
  EXPECT_EQ(words.buffer().lines[0].end, 6u);  // "alpha " ends the first line
  EXPECT_EQ(words.buffer().lines[1].start, 6u);
  EXPECT_LE(words.min_bounds().width, 80);

  Paragraph long_word = Paragraph::with_text(spec_of("abcdefghijklmnopqrstuvwxyz", 60));
  EXPECT_GE(long_word.buffer().lines.size(), 3u);
  for (const auto& l : long_word.buffer().lines) EXPECT_LE(l.width, 60.5f);

  Paragraph unbounded = Paragraph::with_text(spec_of("alpha beta gamma", 2'000'000));
  EXPECT_EQ(unbounded.buffer().lines.size(), 1u);
  Paragraph hard = Paragraph::with_text(spec_of("one\ntwo"));
  EXPECT_EQ(hard.buffer().lines.size(), 2u);
  EXPECT_FLOAT_EQ(hard.min_bounds().height, 52);
}

TEST(Shaping, RightAlignedLinesEndAtTheBlocksRightEdge) {
  TextSpec s = spec_of("a\nlonger line");
  s.horizontal = Horizontal::Right;
  Paragraph p = Paragraph::with_text(s);
  const auto& short_line = p.buffer().lines[0];
  EXPECT_FLOAT_EQ(short_line.glyphs.back().x + short_line.glyphs.back().width,
                  p.min_bounds().width);
}

TEST(Paragraph, GraphemePositionFollowsDirection) {
  Paragraph ltr = Paragraph::with_text(spec_of("abc"));
  const auto& g = ltr.buffer().lines[0].glyphs;
  EXPECT_FLOAT_EQ(ltr.grapheme_position(0)->x, g[0].x);
  EXPECT_FLOAT_EQ(ltr.grapheme_position(1)->x, g[1].x);
  EXPECT_FLOAT_EQ(ltr.grapheme_position(3)->x, g[2].x + g[2].width);  // past the end: trailing edge

  Paragraph rtl = Paragraph::with_text(spec_of(kArabic));
  const auto& line = rtl.buffer().lines[0];
  const ShapedGlyph* first_char = nullptr;
  const ShapedGlyph* last_char = nullptr;
  for (const auto& gl : line.glyphs) {
    if (gl.start == 0) first_char = &gl;
    if (gl.end == kArabic.size()) last_char = &gl;
  }
  ASSERT_TRUE(first_char && last_char);
  EXPECT_FLOAT_EQ(rtl.grapheme_position(0)->x,
                  first_char->x + first_char->x_offset * 20 + first_char->width);
  EXPECT_FLOAT_EQ(rtl.grapheme_position(99)->x, last_char->x + last_char->x_offset * 20);
  EXPECT_FALSE(Paragraph::with_text(spec_of("")).grapheme_position(0));
}

TEST(Paragraph, TextOfSizeZeroHasFiniteCaretPositions) {
  TextSpec s = spec_of("ab");
  s.size = 0;
  s.line_height = LineHeight::absolute(10);
  const Paragraph p = Paragraph::with_text(s);
  for (size_t i : {0, 1, 2}) {
    const auto pos = p.grapheme_position(i);
    ASSERT_TRUE(pos) << i;
    EXPECT_TRUE(std::isfinite(pos->x) && std::isfinite(pos->y)) << i;
  }
}

TEST(Paragraph, HitTestFindsTheCharacterUnderThePoint) {
  Paragraph p = Paragraph::with_text(spec_of("abc"));
  const auto& g = p.buffer().lines[0].glyphs;
  EXPECT_EQ(p.hit_test({g[1].x + 1, 5}), 1u);
  EXPECT_EQ(p.hit_test({-5, 5}), 0u);
  EXPECT_EQ(p.hit_test({1000, 5}), 3u);
}

TEST(PlainParagraph, ReshapesOnlyWhenTheTextOrSettingsChange) {
  PlainParagraph pp;
  TextSpec s = spec_of("alpha beta gamma", 500);
  pp.update(s);
  EXPECT_EQ(pp.shape_count(), 1u);
  pp.update(s);
  EXPECT_EQ(pp.shape_count(), 1u);
  s.bounds = {80, kInfinity};  // new bounds: laid out again, not reshaped
  pp.update(s);
  EXPECT_EQ(pp.shape_count(), 1u);
  EXPECT_GE(pp.paragraph().buffer().lines.size(), 2u);
  s.content = "alpha";
  pp.update(s);
  EXPECT_EQ(pp.shape_count(), 2u);
  s.size = 21;
  pp.update(s);
  EXPECT_EQ(pp.shape_count(), 3u);
}

TEST(Paragraph, ResizeLeavesOtherHoldersAlone) {
  Paragraph a = Paragraph::with_text(spec_of("alpha beta gamma", 500));
  Paragraph b = a;
  auto before = a.buffer_ref();
  a.resize({80, kInfinity});
  EXPECT_EQ(b.buffer().lines.size(), 1u);
  EXPECT_GE(a.buffer().lines.size(), 2u);
  EXPECT_FALSE(before.expired());  // still held by b
  EXPECT_NE(before.lock().get(), &a.buffer());
}

TEST(TextCache, KeepsRunsWhileDrawnAndAliasesMeasuredSizes) {
  TextCache cache;
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  TextCacheKey key{"12.5", 14, 18, Font::with_name("Inter"), {200, 100}, Shaping::Basic};
  auto [hash, entry] = cache.allocate(key);
  EXPECT_EQ(cache.shapes(), 1u);
  TextCacheKey measured = key;
  measured.bounds = entry->min_bounds;
  EXPECT_EQ(cache.allocate(measured).first, hash);
  measured.bounds = {200, entry->min_bounds.height};
  EXPECT_EQ(cache.allocate(measured).first, hash);
  EXPECT_EQ(cache.shapes(), 1u);
  cache.trim();
  cache.allocate(key);
  cache.trim();  // drawn in this frame: kept
  cache.trim();  // not drawn: dropped
  EXPECT_EQ(cache.size(), 0u);
  cache.allocate(key);
  EXPECT_EQ(cache.shapes(), 2u);
}

TEST(TextCache, ALineHeightTooSmallOrNotANumberBecomesTheSmallestPositive) {
  TextCache cache;
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  for (float lh : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TextCacheKey key{"ab", 14, lh, Font::with_name("Inter"), {200, 0}, Shaping::Basic};
    const Size mb = cache.allocate(key).second->min_bounds;
    EXPECT_GT(mb.width, 0) << lh;
    EXPECT_EQ(mb.height, std::numeric_limits<float>::min()) << lh;
  }
}

TEST(TextCache, SymbolsTakeFullShapingAndANewLookReshapes) {
  EXPECT_TRUE(symbol_shaping_rule("\u25B2 12"));
  EXPECT_FALSE(symbol_shaping_rule("AB12"));
  EXPECT_FALSE(symbol_shaping_rule("caf\u00E9"));
  EXPECT_FALSE(symbol_shaping_rule(""));
  TextCache cache;
  TextCacheKey key{"\u25B2 12", 14, 18, Font::with_name("Inter"), {200, 100}, Shaping::Basic};
  const uint64_t before = text_cache_hash(key);
  {
    auto& fs = FontSystem::instance();
    std::unique_lock lk(fs.lock());
    EXPECT_EQ(cache.allocate(key).second->shaping, Shaping::Advanced);
  }
  theme_for_look(Look{.skin = 1});
  EXPECT_NE(text_cache_hash(key), before);
  theme_for_look(Look{});
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(Segments, GraphemesWordsAndProperties) {
  EXPECT_EQ(grapheme_boundaries("e\u0301x"), (std::vector<uint32_t>{0, 3, 4}));
  EXPECT_EQ(word_boundaries("buy 10 SPX"), (std::vector<uint32_t>{0, 3, 4, 6, 7, 10}));
  EXPECT_EQ(word_boundaries("\u0633\u0639\u0631 5"), (std::vector<uint32_t>{0, 6, 7, 8}));
  EXPECT_EQ(grapheme_boundaries(""), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(is_alphabetic(0x0633));
  EXPECT_FALSE(is_alphabetic('5'));
  EXPECT_TRUE(is_white_space(0x00A0));
  EXPECT_FALSE(is_white_space('x'));
}

}  // namespace
}  // namespace kova::ui
