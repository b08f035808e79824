#include "native/src/shell/banners.h"

#include <gtest/gtest.h>

#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/space.h"

namespace kova {
namespace {

ShellAlertBanner banner_of(uint64_t id, ShellAlertBanner::Author author) {
  ShellAlertBanner b;
  b.id = id;
  b.at_ms = 1'767'225'599'999;  // 2025-12-31 23:59:59.999 UTC
  b.author = author;
  b.source = "big-call";
  b.label = "Big calls";
  b.line = "SPX 6000C 2026-01-02";
  return b;
}

ShellState banner_state(bool arabic) {
  ShellState s = shell_testing::desk_state(arabic);
  s.banners = {banner_of(4, ShellAlertBanner::Author::member), banner_of(5, ShellAlertBanner::Author::builtin)};
  s.banners[1].replay_day = "2026-03-02";
  s.agent_notes = {{9, "Check the skew", "Puts are bid into the close."}};
  return s;
}

TEST(Banners, UtcTimeOfDay) {
  EXPECT_EQ(banner_time_text(1'767'225'599'999), "23:59:59 UTC");
  EXPECT_EQ(banner_time_text(1'767'225'600'000), "00:00:00 UTC");
  EXPECT_EQ(banner_time_text(-1), "23:59:59 UTC");
}

TEST(Banners, NoBannerLeavesTheContentAlone) {
  ShellState s = shell_testing::desk_state(false);
  shell_testing::ViewDriver v(banner_layer(s, 1, ui::Space<ShellMsg>(ui::Length::fill(), ui::Length::fill())),
                              {1200, 800});
  EXPECT_TRUE(v.texts().empty());
}

// Cards stack from the bottom right corner, 36 above the bottom edge, 8
// apart and 360 wide, in both languages; texts by author and replay.
TEST(Banners, CornerStackAndCardTexts) {
  for (bool ar : {false, true}) {
    SCOPED_TRACE(ar ? "ar" : "en");
    ShellState s = banner_state(ar);
    shell_testing::ViewDriver v(banner_layer(s, 1, ui::Space<ShellMsg>(ui::Length::fill(), ui::Length::fill())),
                                {1200, 800});
    const auto a = v.bounds_of("banner-4");
    const auto b = v.bounds_of("banner-5");
    const auto n = v.bounds_of("note-9");
    ASSERT_TRUE(a && b && n);
    EXPECT_FLOAT_EQ(n->y + n->height, 800 - 36);
    EXPECT_FLOAT_EQ(b->y + b->height + 8, n->y);
    EXPECT_FLOAT_EQ(a->y + a->height + 8, b->y);
    for (const ui::Rectangle& r : {*a, *b, *n}) {
      EXPECT_FLOAT_EQ(r.width, 360);
      EXPECT_FLOAT_EQ(r.x + r.width, 1200 - 16);
    }
    const auto title = v.text(ar ? "تنبيه" : "ALERT");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->color, shell_colors::kMuted);
    const auto replay = v.text(ar ? "إعادة 2026-03-02 · تنبيه" : "REPLAY 2026-03-02 · ALERT");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->color, shell_colors::kBlue);
    EXPECT_TRUE(v.text("23:59:59 UTC"));
    ASSERT_TRUE(v.text("KOVA")) << "the built-in rules' tag is the same in Arabic";
    EXPECT_EQ(v.text("KOVA")->color, shell_colors::kSoft);
    EXPECT_TRUE(v.text(ar ? "قاعدتي" : "BY ME"));
    const auto kind = v.text("Big calls");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->size, 14);
    EXPECT_TRUE(v.text(ar ? "من وكيلك" : "FROM YOUR AGENT"));
    // In Arabic the header reads from the right: the title right of the time.
    const auto time = v.text("23:59:59 UTC");
    EXPECT_EQ(title->box.x > time->box.x, ar);
  }
}

TEST(Banners, ButtonsSendTheirMessages) {
  ShellState s = banner_state(false);
  s.banners.resize(1);
  shell_testing::ViewDriver v(banner_layer(s, 3, ui::Space<ShellMsg>(ui::Length::fill(), ui::Length::fill())),
                              {1200, 800});
  const auto show = shell_testing::first_msg<shell_msg::ShowAlert>(v.click_text("Show me"));
  ASSERT_TRUE(show);
  EXPECT_EQ(show->window, 3u);
  EXPECT_EQ(show->banner, 4u);
  EXPECT_EQ(shell_testing::first_msg<shell_msg::QuietAlert>(v.click_text("Quiet for 10 min"))->banner, 4u);
  std::vector<ShellMsg> dismissed = v.click_text("Dismiss");
  ASSERT_TRUE(shell_testing::first_msg<shell_msg::DismissAlert>(dismissed));
  // The note's own Dismiss is the second drawn.
  std::vector<shell_testing::DrawnText> dismiss;
  for (const auto& t : v.texts())
    if (t.text == "Dismiss") dismiss.push_back(t);
  ASSERT_EQ(dismiss.size(), 2u);
  const auto note = shell_testing::first_msg<shell_msg::DismissAgentNote>(v.click(dismiss[1].box.center()));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->note, 9u);
}

TEST(Banners, ParagraphTextByFirstStrongLetter) {
  EXPECT_EQ(bidi_paragraph_text("Puts 5% bid").look().content, "Puts 5% bid");
  const auto ar = bidi_paragraph_text("الطلب على 5% من العقود").look();
  EXPECT_EQ(ar.content, "\u200Fالطلب على \u20665%\u2069 من العقود");
  EXPECT_EQ(ar.font->name, "Noto Sans Arabic");
  // A Latin first letter keeps the left-to-right paragraph.
  EXPECT_EQ(bidi_paragraph_text("SPX فوق").look().content.rfind("\u200F", 0), std::string::npos);
}

}  // namespace
}  // namespace kova
