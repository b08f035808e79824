// The pane as drawn: the filter row, chips, day headers, cards, tags, notes
// and footnote with their texts and colours, in both languages, on a wall
// clock fixed at Sunday 2024-03-10 12:00 UTC.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/news_feed/news_feed.h"
#include "native/src/ui/drawn_texts.h"
#include "native/src/ui/news_widgets.h"
#include "platform/clock.h"

namespace kova::tools::news_feed {
namespace {

namespace c = ui::news_colors;

constexpr std::string_view kFourItems = R"({"as_of":"2024-03-10T11:59:30Z","items":[
    {"headline":"late {0}","ts":"2024-03-09T23:59:00Z","impact":"high","topic":"FX","summary":"s1",
     "currencies":["USD","يورو"]},
    {"headline":"early","ts":"2024-03-10T00:01:00Z","topic":"Equities","status":"source"},
    {"headline":"future","ts":"2024-03-10T13:00:00Z","impact":"data-release"},
    {"headline":"older","ts":"2024-03-08T10:00:00Z","impact":"medium","topic":"FX"}]})";

class NewsFeedDrawn : public ::testing::Test {
 protected:
  void answer(std::string_view json) {
    const std::string path = news_feed_reads(ReadParams{"", &params_, lang_}).path;
    cache_[ReadKey{"news-feed", path}].model =
        std::get<PaneModel>(tool_->parse_answer(ReadRequest{path, 30}, *json::parse_strict(json)));
  }
  ui::DrawnView<PaneMsg> draw(float width = 1000) {
    ViewCtx ctx{"news-feed", &cache_, &params_, "", nullptr, lang_};
    ctx.content_width = width;
    ctx.wall_clock = &clock_;
    return ui::DrawnView<PaneMsg>(tool_->view(ctx), {width, 900});
  }
  static ui::DrawnText text(const ui::DrawnView<PaneMsg>& v, std::string_view s) {
    const std::optional<ui::DrawnText> t = v.text(s);
    EXPECT_TRUE(t) << s;
    return t.value_or(ui::DrawnText{});
  }

  ToolRef tool_ = *tool_by_id("news-feed");
  ManualClock clock_{1'710'072'000'000'000};  // 2024-03-10T12:00:00Z
  PaneParams params_;
  ResponseCache cache_;
  Lang lang_ = Lang::en;
};

TEST_F(NewsFeedDrawn, PageInEnglish) {
  answer(kFourItems);
  const ui::DrawnView<PaneMsg> v = draw();
  const std::vector<std::string> lines = v.lines();
  const std::vector<std::string> want = {
      "All | High | Medium | Data releases | Last 60 | 150 | 300 | Search headlines, topics, currencies | As of 11:59 UTC "
      "| 4 headlines | 1 high impact",
      "All topics | FX 2 | Equities 1",
      "Sun Mar 10 | Today | 2 headlines",
      "13:00 | future",
      "just now | Data release",
      "00:01 | early",
      "11 h ago | Equities | Source text",
      "Sat Mar 9 | Yesterday | 1 headlines",
      "23:59 | late {0}",
      "12 h ago | s1",
      "High impact | FX | USD | يورو",
      "Fri Mar 8 | 1 headlines",
      "10:00 | older",
      "2 d ago | Medium impact | FX",
      "An automatic rewrite of published news, not a recommendation",
  };
  EXPECT_EQ(lines, want);

  struct Want {
    std::string_view text;
    float size;
    ui::Color color;
  };
  const Want wants[] = {
      {"As of 11:59 UTC", 11, c::kMuted}, {"4 headlines", 11, c::kMuted},   {"1 high impact", 11, c::kRed},
      {"All topics", 12, c::kAmber},      {"FX 2", 12, c::kMid},            {"Sun Mar 10", 13, c::kText},
      {"Today", 11, c::kAmber},           {"2 headlines", 11, c::kMuted},   {"13:00", 13, c::kBlue},
      {"just now", 11, c::kMuted},        {"future", 13, c::kText},         {"Data release", 11, c::kBlue},
      {"00:01", 13, c::kMuted},           {"Equities", 11, c::kMid},        {"Source text", 11, c::kMuted},
      {"23:59", 13, c::kRed},             {"High impact", 11, c::kRed},     {"s1", 12, c::kMid},
      {"USD", 11, c::kMuted},             {"10:00", 13, c::kAmber},         {"Medium impact", 11, c::kAmber},
      {"An automatic rewrite of published news, not a recommendation", 11, c::kMuted},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.text);
    const ui::DrawnText t = text(v, w.text);
    EXPECT_EQ(t.size, w.size);
    EXPECT_EQ(t.color, w.color);
  }
  // The time column is 78 wide and the content 8 beyond it.
  EXPECT_NEAR(text(v, "future").box.x - text(v, "13:00").box.x, 86, 0.5f);
}

TEST_F(NewsFeedDrawn, FiltersCountsAndChips) {
  answer(kFourItems);
  params_["topics"] = "FX";
  {
    ui::DrawnView<PaneMsg> v = draw();
    // Headline counts follow the filters, chip counts all items.
    EXPECT_TRUE(v.text("2 headlines") && v.text("FX 2") && v.text("Equities 1") && v.text("1 high impact"));
    EXPECT_EQ(text(v, "FX 2").color, c::kAmber);
    EXPECT_EQ(text(v, "All topics").color, c::kMid);
    // Pressing a chip toggles its topic in the list.
    const ui::DrawnText eq = text(v, "Equities 1");
    const std::vector<PaneMsg> msgs = v.click({eq.box.x + 2, eq.box.y + 2});
    ASSERT_EQ(msgs.size(), 1u);
    const auto* set = std::get_if<PaneMsg::SetParam>(&msgs[0].kind);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->key, "topics");
    EXPECT_EQ(set->value, "FX|Equities");
  }
  // No high item among the matches: no high count, though the model holds one.
  params_["topics"] = "|Equities||";
  {
    const ui::DrawnView<PaneMsg> v = draw();
    EXPECT_TRUE(v.text("1 headlines"));
    for (const ui::DrawnText& t : v.texts()) EXPECT_EQ(t.text.find("high impact"), std::string::npos);
  }
  params_["topics"] = "";
  params_["search"] = "  uSd ";
  EXPECT_TRUE(draw().text("1 headlines")) << "trimmed, lower-cased, and the currencies are searched";
  params_["search"] = "الأسهم";
  EXPECT_TRUE(draw().text("0 headlines")) << "the Arabic topic label is searched only in Arabic";
  params_["search"] = "";
  params_["impact"] = "High";
  {
    const ui::DrawnView<PaneMsg> v = draw();
    EXPECT_EQ(text(v, "No headlines match your filters. Try clearing some filters or the search.").color, c::kMuted);
  }
}

TEST_F(NewsFeedDrawn, ArabicNotesAndNoAsOf) {
  lang_ = Lang::ar;
  answer(R"({"items":[]})");
  {
    const ui::DrawnView<PaneMsg> v = draw();
    const ui::DrawnText note = text(v, "لا عناوين بعد. تمتلئ القائمة مع نشر الأخبار.");
    EXPECT_EQ(note.size, 12);
    EXPECT_EQ(note.color, c::kMuted);
    EXPECT_TRUE(v.text("0 عنوان"));
    EXPECT_TRUE(v.text("إعادة صياغة آلية لأخبار منشورة وليست توصية"));
    for (const ui::DrawnText& t : v.texts()) EXPECT_EQ(t.text.find("حتى"), std::string::npos) << "no as_of";
  }
  answer(R"({"items":[{"headline":"عنوان","ts":"2024-03-09T10:00:00Z","topic":"Central Banks","impact":"medium"},
                      {"headline":"h2","ts":"2024-03-03T10:00:00Z","topic":"Other"}]})");
  const ui::DrawnView<PaneMsg> v = draw();
  for (const std::string_view s : {"كل المواضيع", "البنوك المركزية 1", "أخرى 1", "السبت 9 مارس", "أمس", "1 عنوان",
                                   "قبل 1 يوم", "أهمية متوسطة", "البنوك المركزية", "الأحد 3 مارس", "قبل 7 يوم"})
    EXPECT_TRUE(v.text(s)) << s;
  params_["search"] = "المركزية";
  EXPECT_TRUE(draw().text("1 عنوان")) << "the Arabic topic label is searched";
}

TEST_F(NewsFeedDrawn, NotReadyStates) {
  {
    const ui::DrawnView<PaneMsg> v = draw();
    EXPECT_EQ(text(v, "Loading…").color, c::kMuted);
    EXPECT_TRUE(v.text("Last 60")) << "the filter row stays";
    EXPECT_FALSE(v.text("All topics"));
  }
  const std::string path = news_feed_reads(ReadParams{"", &params_, lang_}).path;
  cache_[ReadKey{"news-feed", path}].error = read_error("No connection to the platform.");
  EXPECT_TRUE(draw().text("No connection to the platform."));
  answer(kFourItems);
  EXPECT_TRUE(draw().text("4 headlines")) << "a held model wins over a later failure";
}

}  // namespace
}  // namespace kova::tools::news_feed
