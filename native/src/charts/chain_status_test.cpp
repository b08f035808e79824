#include "native/src/charts/chain_status.h"

#include <gtest/gtest.h>

#include "native/src/ui/drawn_texts.h"

namespace kova::charts {
namespace {

constexpr int64_t kStatusThu1530 = 1'783'020'600'000;  // a Thursday, 15:30 New York

TEST(ChainStatusLine, ProvenanceTooltipAndWarnings) {
  chainnote::ProvenanceInputs in;
  in.now_ms = kStatusThu1530;
  GreeksBoard board;
  BoardFigures fig;
  fig.spot = 5000;
  fig.source_counts[0] = 12;
  board.figures = fig;
  board.symbol = "SPX";
  board.price_note = "the feed's price";
  board.clock_ms = kStatusThu1530 - 500;

  // Live: the teal header, its explanation shown below it on hover.
  ui::DrawnView<PaneMsg> live(greeks_provenance_tooltip(&board, true, "", Lang::en, in), {900, 200});
  const std::string header = "Live greeks · 0.5 s old · price 5000.00 (feed) · OI as of  close";
  const std::optional<ui::DrawnText> h = live.text(header);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->size, 11);
  EXPECT_EQ(h->color, ui::Color::rgb8(77, 208, 196));
  const std::string body =
      "Price 5000.00: the feed's price\nIV: 12 from quotes\nBlack-Scholes, rate 4 %, no dividend; open interest is the "
      "last close's";
  EXPECT_FALSE(live.text(body));
  live.hover({h->box.x + 4, h->box.y + 4});
  const std::optional<ui::DrawnText> tip = live.text(body);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->color, ui::Color::rgb8(209, 212, 220));
  EXPECT_GE(tip->box.y, h->box.y + h->box.height + 6);

  // Not live: the snapshot line alone, amber outside the session.
  ui::DrawnView<PaneMsg> snap(greeks_provenance_tooltip(&board, false, "", Lang::ar, in), {900, 200});
  const std::vector<ui::DrawnText> texts = snap.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "لقطة  · ليست مباشرة: القيم المباشرة قيد الحساب");
  EXPECT_EQ(texts[0].color, ui::Color::rgb8(255, 183, 77));

  // A chain 15 minutes old warns in orange; a live board for a live pane or
  // a sound chain gives the provenance line instead.
  chainnote::ChainSummary s;
  s.time = kStatusThu1530 - 15 * 60'000;
  const chainnote::ChainFreshness stale = chainnote::chain_freshness_marks(s, kStatusThu1530, std::nullopt);
  const ui::DrawnView<PaneMsg> warned(chain_status_line(&board, false, stale, "", Lang::en, in), {900, 200});
  ASSERT_EQ(warned.texts().size(), 1u);
  EXPECT_EQ(warned.texts()[0].text, "STALE · chain of 15:15 NY · 15 min old · the snapshot is 15 min old");
  EXPECT_EQ(warned.texts()[0].color, ui::Color::rgb8(255, 152, 0));
  EXPECT_TRUE(ui::DrawnView<PaneMsg>(chain_status_line(&board, true, stale, "", Lang::en, in), {900, 200}).text(header));
  chainnote::ChainFreshness sound;
  sound.time = kStatusThu1530;
  sound.now_ms = kStatusThu1530;
  EXPECT_TRUE(ui::DrawnView<PaneMsg>(chain_status_line(nullptr, false, sound, "", Lang::en, in), {900, 200})
                  .text("Snapshot  · not live: the live values are being worked out"));
}

}  // namespace
}  // namespace kova::charts
