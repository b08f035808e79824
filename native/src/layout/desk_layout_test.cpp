#include "native/src/layout/desk_layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kova {
namespace {

Saved one_window_saved() {
  Saved s;
  WinSpec w;
  w.w = 1360;
  w.h = 860;
  w.tree = split_tree(true, 0.58f, pane_tree({"gamma-levels", "SPX", {}, 0}),
                      pane_tree({"news-feed", "", {{"b", "2"}, {"a", "1"}}, 3}));
  s.last.push_back(w);
  return s;
}

TEST(DeskLayout, WritesTheExactText) {
  const std::string expected = R"({
  "lang": "en",
  "last": [
    {
      "x": null,
      "y": null,
      "w": 1360.0,
      "h": 860.0,
      "tree": {
        "kind": "Split",
        "horizontal": true,
        "ratio": 0.58,
        "a": {
          "kind": "Pane",
          "tool": "gamma-levels",
          "symbol": "SPX"
        },
        "b": {
          "kind": "Pane",
          "tool": "news-feed",
          "symbol": "",
          "params": {
            "a": "1",
            "b": "2"
          },
          "link": 3
        }
      }
    }
  ],
  "setups": [],
  "chain": {
    "underlyings": "SPX",
    "expiry": "nearest",
    "strikes": "20",
    "every": 0
  }
})";
  EXPECT_EQ(layout_to_json(one_window_saved()), expected);
}

TEST(DeskLayout, OptionalKeysAreWrittenOnlyWhenSetAndRoundTrip) {
  Saved s = one_window_saved();
  s.lang = Lang::ar;
  s.desk = "Morning";
  s.recent["00ff00ff00ff00ff"] = {"QQQ", "SPX"};
  s.recent["0000000000000001"] = {"NVDA"};
  s.last[0].x = 100.5f;
  s.last[0].y = -20.0f;
  kova::Setup setup{"Desk 1", {s.last[0]}};
  s.setups.push_back(setup);
  s.chain.every = 300;
  const std::string text = layout_to_json(s);
  EXPECT_NE(text.find("\"desk\": \"Morning\""), std::string::npos);
  EXPECT_LT(text.find("\"0000000000000001\""), text.find("\"00ff00ff00ff00ff\""));
  auto back = layout_from_json(text);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, s);
  EXPECT_EQ(layout_to_json(*back), text);
}

TEST(DeskLayout, EmptyObjectGivesDefaults) {
  auto s = layout_from_json("  {}  ");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Saved{});
  EXPECT_EQ(s->chain.underlyings, "SPX");
  EXPECT_EQ(s->chain.expiry, "nearest");
  EXPECT_EQ(s->chain.strikes, "20");
  EXPECT_EQ(s->chain.every, 0u);
}

TEST(DeskLayout, ReadsLooseButValidForms) {
  auto s = layout_from_json(R"({"zzz": 1, "last": [{"x": null, "y": 120, "w": 1000, "h": 700.5, "extra": true,
    "tree": {"tool": "net-drift", "kind": "Pane", "params": {"k": "1", "k2": "x"}}}],
    "recent": {"m": []}})");
  ASSERT_TRUE(s) << s.error().text;
  const WinSpec& w = s->last.at(0);
  EXPECT_FALSE(w.x.has_value());
  EXPECT_EQ(w.y, 120.0f);
  EXPECT_EQ(w.w, 1000.0f);
  const auto& p = std::get<PaneSpec>(w.tree.node);
  EXPECT_EQ(p.tool, "net-drift");
  EXPECT_EQ(p.symbol, "");
  EXPECT_EQ(p.link, 0);
  EXPECT_EQ(p.params.size(), 2u);
}

TEST(DeskLayout, RefusesTheWholeFileOnAnyFault) {
  const std::string pane = R"({"kind":"Pane","tool":"t"})";
  struct Case {
    std::string text;
    std::string error_part;
  };
  const Case cases[] = {
      {"", "end of input"},
      {"[]", "expected object"},
      {R"({"lang":"en","lang":"ar"})", "repeated key"},
      {"{} x", "text after"},
      {R"({"last":[{"w":1,"tree":)" + pane + "}]}", "last[0]: missing key \"h\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"Split","horizontal":true,"a":)" + pane + ",\"b\":" + pane + "}}]}",
       "last[0].tree: missing key \"ratio\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"Pane"}}]})", "missing key \"tool\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"pane","tool":"t"}}]})", "unknown kind \"pane\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"tool":"t"}}]})", "missing key \"kind\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"Pane","tool":"t","link":256}}]})", "link: number out of range"},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"Pane","tool":"t","link":2.5}}]})", "link: expected whole number"},
      {R"({"last":[{"w":"1","h":1,"tree":{"kind":"Pane","tool":"t"}}]})", "last[0].w: expected number, found text"},
      {R"({"chain":{"every":4294967296}})", "chain.every: number out of range"},
      {R"({"chain":{"every":-1}})", "chain.every: number out of range"},
      {R"({"setups":[{"windows":[]}]})", "setups[0]: missing key \"name\""},
      {R"({"last":[{"w":1,"h":1,"tree":{"kind":"Pane","tool":"t","params":{"a":1}}}]})", "params.a: expected text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = layout_from_json(c.text);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::parse);
    EXPECT_NE(s.error().text.find(c.error_part), std::string::npos) << s.error().text;
  }
}

TEST(DeskLayout, NestingLimitIs128Levels) {
  auto nested = [](int splits) {
    std::string t = R"({"kind":"Pane","tool":"t"})";
    for (int i = 0; i < splits; ++i) {
      t = R"({"kind":"Split","horizontal":false,"ratio":0.5,"a":{"kind":"Pane","tool":"t"},"b":)" + t + "}";
    }
    return R"({"last":[{"w":1,"h":1,"tree":)" + t + "}]}";
  };
  // object, list, window, tree: 4 levels, then one per split.
  EXPECT_TRUE(layout_from_json(nested(124)));
  EXPECT_FALSE(layout_from_json(nested(125)));
}

TEST(DeskLayout, NonFiniteNumbersAreNeverWritten) {
  Saved s = one_window_saved();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  s.last[0].x = nan;
  s.last[0].y = inf;
  s.last[0].w = inf;
  s.last[0].h = nan;
  std::get<SplitSpec>(s.last[0].tree.node).ratio = nan;
  const std::string text = layout_to_json(s);
  auto back = layout_from_json(text);
  ASSERT_TRUE(back) << text;
  const WinSpec& w = back->last[0];
  EXPECT_FALSE(w.x);
  EXPECT_FALSE(w.y);
  EXPECT_EQ(w.w, 7680.0f);
  EXPECT_EQ(w.h, 680.0f);
  EXPECT_EQ(std::get<SplitSpec>(w.tree.node).ratio, 0.5f);
}

TEST(DeskLayout, CountsPanes) {
  EXPECT_EQ(count_last_panes(one_window_saved()), 2u);
  EXPECT_EQ(count_last_panes(Saved{}), 0u);
}

}  // namespace
}  // namespace kova
