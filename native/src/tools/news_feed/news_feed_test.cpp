#include "native/src/tools/news_feed/news_feed.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/json/json.h"
#include "core/news/news_dates.h"
#include "native/src/tool/tool_ref.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::news_feed {
namespace {

TEST(NewsFeedReads, PathsByLanguageLimitAndImpact) {
  struct Case {
    PaneParams params;
    bool arabic;
    ReadRequest want;
  };
  const Case cases[] = {
      {{}, false, {"/api/news/feed?lang=en&limit=60", 30}},
      {{{"limit", "100"}}, false, {"/api/news/feed?lang=en&limit=60", 30}},
      {{{"limit", "300"}, {"impact", "high"}}, true, {"/api/news/feed?lang=ar&limit=300&impact=high", 60}},
      {{{"limit", "150"}, {"impact", "data-release"}}, false,
       {"/api/news/feed?lang=en&limit=150&impact=data-release", 60}},
      {{{"impact", "High"}}, false, {"/api/news/feed?lang=en&limit=60", 30}},
      {{{"impact", "high&x=1"}}, false, {"/api/news/feed?lang=en&limit=60", 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.path);
    EXPECT_EQ(news_feed_reads(ReadParams{"", &c.params, lang_from_arabic(c.arabic)}), c.want);
  }
  const std::optional<ToolRef> tool = tool_by_id("news");
  ASSERT_TRUE(tool) << "the old id opens the pane";
  EXPECT_EQ((*tool)->id(), "news-feed");
}

// A feed at a fixed "today": two items either side of midnight UTC, a high
// one, a future one.
class NewsFeedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = *tool_by_id("news-feed");
    now_ = *news::parse_date_time_secs("2024-03-10T12:00:00Z");
  }
  void answer(std::string_view json) {
    const PaneParams none;
    const std::string path = news_feed_reads(ReadParams{"", &params_, Lang::en}).path;
    cache_[ReadKey{"news-feed", path}].model =
        std::get<PaneModel>(tool_->parse_answer(ReadRequest{path, 30}, *json::parse_strict(json)));
  }
  // The rows of the page and the rows of the list inside its scroll body.
  std::pair<size_t, size_t> layout() {
    ui::Renderer r;
    ui::UserInterface<PaneMsg> pane({900, 700});
    pane.rebuild(news_feed_view(ViewCtx{"news-feed", &cache_, &params_, "", nullptr, Lang::en}, now_), r);
    const ui::LayoutBox& root = pane.layout();
    size_t list = 0;
    if (root.children.size() == 4) {
      const ui::LayoutBox* b = &root.children[2];
      while (b->children.size() == 1) b = &b->children[0];
      list = std::max<size_t>(1, b->children.size());
    }
    return {root.children.size(), list};
  }

  ToolRef tool_;
  int64_t now_ = 0;
  PaneParams params_;
  ResponseCache cache_;
};

TEST_F(NewsFeedViewTest, StatesGroupsAndFilters) {
  EXPECT_EQ(layout().first, 2u) << "filter row and the loading note";
  answer(R"({"items":[]})");
  EXPECT_EQ(layout(), (std::pair<size_t, size_t>{4, 1})) << "no headlines yet";
  answer(R"({"as_of":"2024-03-10T11:59:00Z","items":[
      {"headline":"late","ts":"2024-03-09T23:59:00Z","impact":"high","topic":"FX","currencies":["USD"]},
      {"headline":"early","ts":"2024-03-10T00:01:00Z","topic":"Equities","status":"source"},
      {"headline":"future","ts":"2024-03-10T13:00:00Z","summary":"s"}]})");
  // Two day headers and three cards.
  EXPECT_EQ(layout(), (std::pair<size_t, size_t>{4, 5}));
  params_["topics"] = "|FX||";
  EXPECT_EQ(layout(), (std::pair<size_t, size_t>{4, 2}));
  params_["topics"] = "";
  params_["impact"] = "High";
  EXPECT_EQ(layout(), (std::pair<size_t, size_t>{4, 1})) << "no headlines match";

  EXPECT_EQ(day_tag(5, 5, false), "Today");
  EXPECT_EQ(day_tag(4, 5, true), "أمس");
  EXPECT_EQ(day_tag(3, 5, false), "");
}

}  // namespace
}  // namespace kova::tools::news_feed
