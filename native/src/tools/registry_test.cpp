#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <set>

#include "native/src/tool/registry.h"
#include "native/src/tool/tool.h"

namespace kova {
namespace {

TEST(ToolRegistry, SixtyFiveUniqueEntriesInPickerOrder) {
  ASSERT_EQ(TOOLS.size(), 65u);
  std::set<std::string_view> ids;
  for (const ToolRef& t : TOOLS) EXPECT_TRUE(ids.insert(t.id()).second) << t.id();
  struct Pos {
    size_t n;
    std::string_view id, group, en, ar;
    bool symbol;
  };
  const Pos cases[] = {
      {1, "protect", "Protect", "Protect", "الحماية", false},
      {9, "options-flow", "Flow", "Options Tape", "شريط الخيارات", true},
      {19, "data-links", "Workspace", "Data links", "روابط البيانات", false},
      {42, "realtime-gex", "GEX", "GEX Workspace", "مساحة عمل جاما", true},
      {50, "option-change-tracker", "Tools", "Oru Kaldan 2.0 — contract change",
       "أورو كالدان 2.0 — تغيّر العقود", true},
      {56, "trades-chart-reformed", "Legacy ZQF", "Trades (reformed)", "الصفقات (المطوّر)", false},
      {65, "trade-links", "Trading", "Execution links", "روابط التنفيذ", false},
  };
  for (const Pos& c : cases) {
    SCOPED_TRACE(c.n);
    const Tool& t = *TOOLS[c.n - 1];
    EXPECT_EQ(t.id(), c.id);
    EXPECT_EQ(t.group(), c.group);
    EXPECT_EQ(t.title(Lang::en), c.en);
    EXPECT_EQ(t.title(Lang::ar), c.ar);
    EXPECT_EQ(t.takes_symbol(), c.symbol);
    EXPECT_FALSE(t.description(Lang::en).empty());
    EXPECT_FALSE(t.description(Lang::ar).empty());
  }
}

TEST(ToolRegistry, SymbolAndGuardSetsAndGroups) {
  size_t symbols = 0, guarded = 0;
  std::vector<std::string_view> groups;
  for (const ToolEntry& e : tool_entries()) {
    symbols += e.takes_symbol;
    if (e.has(kToolGuarded)) {
      ++guarded;
      EXPECT_TRUE(e.takes_symbol) << e.id;
    }
    if (std::find(groups.begin(), groups.end(), e.group) == groups.end()) groups.push_back(e.group);
  }
  EXPECT_EQ(symbols, 22u);
  EXPECT_EQ(guarded, 14u);
  const std::vector<std::string_view> want{
      "Protect",      "Crypto",    "Overview", "Flow",       "Quant",
      "Tools",        "Workspace", "Charts",   "Volatility", "Market Structure",
      "Edge Journey", "News",      "GEX",      "Legacy ZQF", "Trading"};
  EXPECT_EQ(groups, want);
}

TEST(ToolRegistry, LookupByIdAndOldIds) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"gamma", "gamma-levels"},
      {"news", "news-feed"},
      {"drift", "net-drift"},
      {"climate", "market-climate"},
      {"calendar", "economic-calendar"},
      {"protect", "protect"},
      {"trade-links", "trade-links"},
      {"Gamma", std::nullopt},
      {"", std::nullopt},
      {"gamma-levels ", std::nullopt},
      {"nope", std::nullopt},
  };
  for (const auto& [id, want] : cases) {
    SCOPED_TRACE(id);
    const auto got = tool_by_id(id);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (got) {
      EXPECT_EQ(got->id(), *want);
    }
  }
  EXPECT_EQ(*tool_by_id("gamma"), *tool_by_id("gamma-levels"));
}

TEST(ToolRegistry, DefaultOperations) {
  const PaneParams none;
  const ReadParams p{"SPX", &none, Lang::en};
  const ResponseCache cache;
  const boost::json::value body = boost::json::parse(R"({"a":1})");
  const auto built = built_tool_ids();
  for (const ToolRef& t : TOOLS) {
    SCOPED_TRACE(t.id());
    // The entries the "not available yet" tool serves keep every default.
    if (std::find(built.begin(), built.end(), t.id()) != built.end()) continue;
    const Answers a{t.id(), &cache};
    EXPECT_EQ(t->reads_with_answers(p, a), t->reads(p));
    EXPECT_TRUE(t->extra_reads(p, a).empty());
    EXPECT_FALSE(t->is_write_path("/api/x"));
    EXPECT_FALSE(t->apply_frame({"/api/x", 5}, PaneModel::make(1), {}).has_value());
    const ParsedAnswer parsed = t->parse_answer({"/api/x", 5}, body);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    const bool device_only = t.id() == "live-scanner" || t.id() == "feed-status" ||
                             t.id() == "tug-of-war" || t.id() == "pace-meter";
    EXPECT_EQ(std::get<std::string>(parsed), device_only ? kMakesNoRequest : kInternalError);
  }
}

TEST(ToolRegistry, EdgeToEdgeRules) {
  const ToolRef flow = *tool_by_id("options-flow");
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"", true}, {"stream", true}, {"server", false}, {"Stream", false}};
  for (const auto& [src, want] : cases) {
    PaneParams params;
    if (src) params["src"] = *src;
    EXPECT_EQ(flow->edge_to_edge({"SPY", &params, Lang::en}), want) << src.value_or("<absent>");
  }
  const PaneParams none;
  EXPECT_TRUE((*tool_by_id("live-chart"))->edge_to_edge({"SPY", &none, Lang::en}));
  EXPECT_FALSE((*tool_by_id("gamma-levels"))->edge_to_edge({"SPY", &none, Lang::en}));
}

// A tool whose extra reads overlap its own: only exact (path, interval) pairs drop.
struct OverlapTool final : Tool {
  std::string_view id() const override { return "overlap"; }
  std::string_view group() const override { return "GEX"; }
  std::string_view title(Lang) const override { return "Overlap"; }
  std::string_view description(Lang) const override { return ""; }
  std::vector<ReadRequest> reads(const ReadParams&) const override {
    return {{"/api/a", 5}, {"local:levels/x", 10}, {"/api/b", 5}, {"local:levels/x", 20}};
  }
  std::vector<ReadRequest> extra_reads(const ReadParams&, const Answers&) const override {
    return {{"local:levels/x", 10}};
  }
  ToolElement view(const ViewCtx&) const override { return {}; }
};

// A tool that claims every path it is asked about.
struct WriterTool final : Tool {
  std::string_view id() const override { return "writer"; }
  std::string_view group() const override { return "Trading"; }
  std::string_view title(Lang) const override { return "Writer"; }
  std::string_view description(Lang) const override { return ""; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  bool is_write_path(std::string_view) const override { return true; }
  ToolElement view(const ViewCtx&) const override { return {}; }
};

TEST(ToolRegistry, WriteActionsNeedTheToolTheFormAndASession) {
  const WriterTool writer;
  const std::tuple<std::string_view, bool, bool> cases[] = {
      {"/api/terminal/trade/order", true, true},
      {"/api/terminal/trade/order", false, false},
      {"/api/", true, true},
      {"/api", true, false},
      {"/apix/order", true, false},
      {"/api/../auth/logout", true, false},
      {"/api/a..b", true, false},
      {"/api/%2e%2e/auth/logout", true, false},
      {"/api/x%2forder", true, false},
      {"/api/x\\order", true, false},
      {"https://x/api/order", true, false},
      {"", true, false},
  };
  for (const auto& [path, signed_in, want] : cases)
    EXPECT_EQ(write_action_allowed(writer, path, signed_in), want) << path << " " << signed_in;
  // A registered tool that does not claim the path.
  EXPECT_FALSE(
      write_action_allowed(**tool_by_id("gamma-levels"), "/api/terminal/trade/order", true));
}

TEST(ToolRegistry, OwnReadsLeaveOutExtraReads) {
  const OverlapTool t;
  const PaneParams none;
  const ResponseCache cache;
  const auto own = own_reads(t, {"SPX", &none, Lang::en}, {"overlap", &cache});
  const std::vector<ReadRequest> want{{"/api/a", 5}, {"/api/b", 5}, {"local:levels/x", 20}};
  EXPECT_EQ(own, want);
}

TEST(ToolRegistry, BuiltToolsServeTheirOwnEntry) {
  for (std::string_view id : built_tool_ids()) {
    SCOPED_TRACE(std::string(id));
    const ToolEntry* entry = tool_entry(id);
    ASSERT_NE(entry, nullptr) << "a built tool without a registry entry would never be shown";
    const auto tool = tool_by_id(id);
    ASSERT_TRUE(tool);
    EXPECT_EQ((*tool)->title(Lang::en), entry->title_en);
    EXPECT_EQ((*tool)->title(Lang::ar), entry->title_ar);
  }
}

}  // namespace
}  // namespace kova
