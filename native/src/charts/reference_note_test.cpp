#include "native/src/charts/reference_note.h"

#include <gtest/gtest.h>

namespace kova::charts {
namespace {

LevelsAnswer merged_on_close(std::optional<std::string> futures_mapped_on) {
  LevelsAnswer a;
  a.mode = "consolidated";
  a.built_on = "close";
  a.close_date = "2025-03-13";
  a.source_symbol = "SPX";
  a.spot = 5600;
  LevelMember spx;
  spx.symbol = "SPX";
  spx.kind = "index";
  a.members.push_back(spx);
  if (futures_mapped_on) {
    LevelMember es;
    es.symbol = "ES";
    es.kind = "futures";
    es.spot = 5650;
    es.mapped_on = futures_mapped_on;
    a.members.push_back(es);
  }
  return a;
}

TEST(LevelReferenceNote, CloseFuturesPartAndLiveOffset) {
  LevelsAnswer live = merged_on_close(std::nullopt);
  live.built_on = "live";
  EXPECT_FALSE(level_reference_note(live, false, std::nullopt));
  LevelsAnswer futures = merged_on_close(std::nullopt);
  futures.mode = "futures";
  EXPECT_FALSE(level_reference_note(futures, false, std::nullopt));

  const std::string head = *level_reference_note(merged_on_close(std::nullopt), false, 5700.0);
  EXPECT_EQ(head.rfind("merged on the ", 0), 0u) << head;
  EXPECT_NE(head.find(" close (SPX 5,600.00)"), std::string::npos) << head;
  EXPECT_EQ(head.find(" · "), std::string::npos) << "no futures part: the note is complete";

  EXPECT_NE(level_reference_note(merged_on_close("close"), false, 5700.0)->find(" · its ES part at that close's "
                                                                                "cash-futures ratio"),
            std::string::npos);
  // Live: ES 5650 then, 5621.75 now: -0.50 %, 28 points of 5600.
  const std::string moved = *level_reference_note(merged_on_close("live"), false, 5621.75);
  EXPECT_NE(moved.find(" · its ES part is placed at ES now: 0.50 % (28 pts) below where the estimate from the future "
                       "puts it"),
            std::string::npos)
      << moved;
  EXPECT_EQ(level_reference_note(merged_on_close("live"), false, 5652.0)->find(" · "), std::string::npos)
      << "under 0.05 %";
  EXPECT_EQ(level_reference_note(merged_on_close("live"), false, std::nullopt)->find(" · "), std::string::npos);
  EXPECT_NE(level_reference_note(merged_on_close("live"), true, 5700.0)->find("فوق"), std::string::npos);
  LevelsAnswer no_date = merged_on_close(std::nullopt);
  no_date.close_date.reset();
  EXPECT_EQ(*level_reference_note(no_date, false, std::nullopt), "merged on the  close (SPX 5,600.00)");
}

}  // namespace
}  // namespace kova::charts
