#include "native/src/update/symbol_setting.h"

#include <gtest/gtest.h>

#include "core/family/families.h"
#include "core/tapeq/tapeq_test_util.h"
#include "native/src/planner/test_tool.h"
#include "native/src/update/app_update.h"

namespace kova {
namespace {

const TestTool kSetSymbolTool{"gamma-levels", "gamma", "Gamma Levels", true};
const TestTool kSetPlainTool{"news", "news", "News", false};

std::vector<std::string> suggested_symbols(const std::vector<Suggestion>& list) {
  std::vector<std::string> out;
  for (const Suggestion& s : list) out.push_back(s.symbol);
  return out;
}

// Two windows: 1 holds panes 1 (red link, symbol tool), 2 (red, no symbol
// tool), 3 (no link); window 2 holds pane 1 (red, no tool yet).
App symbol_linked_desk() {
  App app;
  auto add = [&](WindowId w, PaneId id, const TestTool* tool, uint8_t link) {
    PaneState& p = app.windows[w].panes[id];
    if (tool) p.tool = ToolRef{tool};
    p.symbol = p.symbol_edit = "SPX";
    p.link = link;
  };
  add(1, 1, &kSetSymbolTool, 2);
  add(1, 2, &kSetPlainTool, 2);
  add(1, 3, &kSetSymbolTool, 0);
  add(2, 1, nullptr, 2);
  return app;
}

TEST(UnderlyingSuggestions, TypedTextFixedListsAndRecent) {
  App app;
  app.member_email = " Ann@Example.com ";
  app.saved.recent[recent_symbols_key("ann@example.com")] = {"NVDA", "SPY", "SPXW"};

  const std::vector<Suggestion> all = underlying_suggestions(app, "", nullptr);
  ASSERT_EQ(all.size(), 22u);  // 9 + 12 fixed, NVDA; SPY and SPX(W) already listed
  EXPECT_EQ(all[0], (Suggestion{"SPX", 1, std::nullopt}));
  EXPECT_EQ(all[9], (Suggestion{"XAUUSD", 5, std::nullopt}));
  EXPECT_EQ(all[21], (Suggestion{"NVDA", 2, std::nullopt}));

  struct Case {
    const char* query;
    std::vector<std::string> symbols;
  };
  const Case cases[] = {
      {" spxw ", {"SPX"}},  // typed, mapped; the fixed SPX is a repeat
      {"s", {"S", "SPX", "SPY", "SI"}},
      {"N", {"N", "NDX", "NQ", "NVDA"}},
      {"BRK.B", {}},                   // valid, but not letters and digits only
      {"S&P", {}},                     // not a symbol at all
      {"ABCDEFG", {}},                 // longer than 6
      {"US", {"US", "US500", "USTEC", "US30"}},
  };
  for (const Case& c : cases) EXPECT_EQ(suggested_symbols(underlying_suggestions(app, c.query, nullptr)), c.symbols) << c.query;
  EXPECT_EQ(underlying_suggestions(app, "s", nullptr)[0].kind, 0);

  // Another member sees only their own recent symbols.
  app.member_email = "bob@example.com";
  EXPECT_TRUE(underlying_suggestions(app, "NV", nullptr).size() == 1u);
}

TEST(UnderlyingSuggestions, PickByClickOrIndex) {
  App app;
  ChooserState chooser{"Q", 1, 1, 1};
  EXPECT_EQ(chooser_pick(Suggestion{"XYZ", 4, std::nullopt}, app, chooser, nullptr), "XYZ");
  EXPECT_EQ(chooser_pick(std::nullopt, app, chooser, nullptr), "QQQ");  // "Q", then QQQ
  chooser.selected = 2;
  EXPECT_EQ(chooser_pick(std::nullopt, app, chooser, nullptr), std::nullopt);
}

TEST(SetPaneSymbol, LinkedPanesAndRecentList) {
  App app = symbol_linked_desk();
  EXPECT_FALSE(set_pane_symbol(app, 1, 1, "S&P"));
  EXPECT_TRUE(app.saved.recent.empty()) << "an invalid symbol changes nothing";

  ASSERT_TRUE(set_pane_symbol(app, 1, 1, "  rutw "));
  EXPECT_EQ(app.windows[1].panes[1].symbol, "RUT");
  EXPECT_EQ(app.windows[1].panes[1].symbol_edit, "RUT");
  EXPECT_EQ(app.windows[1].panes[2].symbol, "SPX") << "its tool takes no symbol";
  EXPECT_EQ(app.windows[1].panes[3].symbol, "SPX") << "not linked";
  EXPECT_EQ(app.windows[2].panes[1].symbol, "RUT") << "linked, no tool yet";

  // An unlinked pane changes alone; the signed-out member has a key too.
  ASSERT_TRUE(set_pane_symbol(app, 1, 3, "brk.b"));
  EXPECT_EQ(app.windows[1].panes[1].symbol, "RUT");
  EXPECT_EQ(app.windows[1].panes[3].symbol, "BRK.B");
  const std::string key = recent_symbols_key("");
  EXPECT_EQ(key, "cbf29ce484222325");
  EXPECT_EQ(app.saved.recent[key], (std::vector<std::string>{"BRK.B", "RUT"}));

  for (const char* s : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "RUT"}) set_pane_symbol(app, 1, 3, s);
  EXPECT_EQ(app.saved.recent[key],
            (std::vector<std::string>{"RUT", "I", "H", "G", "F", "E", "D", "C", "B", "A"}));
}

TEST(SetPaneSymbol, MessagesSetTheSymbol) {
  App app = symbol_linked_desk();
  app_update(app, msg::SymbolEdit{1, 1, "ndxp"});
  app_update(app, msg::SymbolCommit{1, 1});
  EXPECT_EQ(app.windows[2].panes[1].symbol, "NDX");
  app_update(app, msg::SymbolEdit{1, 1, "S&P"});
  app_update(app, msg::SymbolCommit{1, 1});
  EXPECT_EQ(app.windows[1].panes[1].symbol_edit, "NDX") << "a refused text goes back";

  app_update(app, msg::ChooserOpen{1, 3});
  app_update(app, msg::ChooserQuery{"q\x01q\tq"});
  ASSERT_TRUE(app.chooser);
  EXPECT_EQ(app.chooser->query, "QQQ");
  app_update(app, msg::ChooserCommit{});
  EXPECT_FALSE(app.chooser);
  EXPECT_EQ(app.windows[1].panes[3].symbol, "QQQ");

  app_update(app, msg::ChooserOpen{1, 3});
  app_update(app, msg::ChooserCommit{Suggestion{"VIXW", 4, std::nullopt}});
  EXPECT_EQ(app.windows[1].panes[3].symbol, "VIX");
}

TEST(RecentFuturesRoots, FocusAndParametersNoteFamilies) {
  Services services;
  DeviceLevelsStore& levels = *services.hub.levels;
  App app = symbol_linked_desk();
  app.windows[1].panes[3].symbol = "NDX";
  app.windows[1].panes[1].symbol = "SPY";
  app_update(app, services, msg::PaneFocus{1, 1});
  app_update(app, services, msg::PaneFocus{1, 3});
  EXPECT_EQ(recent_futures_roots(levels), (std::vector<std::string>{"NQ", "ES"}));
  app_update(app, services, msg::Pane{1, 1, PaneMsg{PaneMsg::SetParam{"view", "x"}}});
  EXPECT_EQ(recent_futures_roots(levels), (std::vector<std::string>{"ES", "NQ"}));
  note_recent_futures_root(levels, "BTC");
  note_recent_futures_root(levels, "NVDA");
  EXPECT_EQ(recent_futures_roots(levels), (std::vector<std::string>{"ES", "NQ"}));

  DeviceLevelsStore fresh;
  std::vector<std::string> roots;
  // Every family member in turn: each family's root once, newest first.
  for (const FamilyMember& m : family_members()) {
    const FamilyLookup found = family_of_ticker(m.ticker);
    note_recent_futures_root(fresh, m.ticker);
    if (!found.family || !found.family->futures_root) continue;
    std::erase(roots, std::string(*found.family->futures_root));
    roots.insert(roots.begin(), std::string(*found.family->futures_root));
  }
  ASSERT_GE(roots.size(), 10u);
  if (roots.size() > 16) roots.resize(16);
  EXPECT_EQ(recent_futures_roots(fresh), roots);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The tape's most active tickers over the last 300 s (with their premium) on
// an empty query, and the tickers it holds once something is typed.
TEST(UnderlyingSuggestions, TapeTickers) {
  using namespace tapeq::testing;
  TapeFixture f;
  const uint64_t open = 9 * kHourUs + 30 * kMinuteUs;
  const uint64_t key = tape::make_contract_key(kExpiry, false, 100'000);
  f.add({plain_print("NFLX", open, key, 1), plain_print("SPY", open + 9 * kMinuteUs, key, 2),
         plain_print("AMD", open + 10 * kMinuteUs, key, 3), plain_print("NVDA", open + 10 * kMinuteUs + 1, key, 5)});
  App app;
  const std::vector<Suggestion> all = underlying_suggestions(app, "", &f.store());
  ASSERT_EQ(all.size(), 23u) << "SPY is already a fixed line";
  EXPECT_EQ(all[21], (Suggestion{"NVDA", 3, 500})) << "5 contracts at $1 a share";
  EXPECT_EQ(all[22], (Suggestion{"AMD", 3, 300}));
  EXPECT_EQ(suggested_symbols(underlying_suggestions(app, "N", &f.store())),
            (std::vector<std::string>{"N", "NDX", "NQ", "NVDA", "NFLX"}));
  EXPECT_EQ(underlying_suggestions(app, "NF", &f.store())[1].kind, 4);
}

}  // namespace
}  // namespace kova
