#include <gtest/gtest.h>

#include "toolkit/widget/builders.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/mapped.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/stack.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Probe;
using testing::ProbeLog;
using Msg = int;
using E = Element<Msg>;

constexpr Length F = Length::fill();
constexpr Length S = Length::shrink();
using testing::fixed;
Length portion(uint16_t s) { return Length::fill_portion(s); }

LayoutBox lay(E& e, Size window) {
  Renderer r;
  StateTree t = StateTree::build(e);
  LayoutBox b = e->layout(t, r, Limits{{0, 0}, window});
  return b;
}

TEST(Limits, ResolveAndNarrowing) {
  const Limits l{{10, 10}, {100, 50}};
  EXPECT_EQ(l.resolve(F, S, {5, 30}), (Size{100, 30}));
  EXPECT_EQ(l.resolve(fixed(500), fixed(1), {}), (Size{100, 10}));
  EXPECT_EQ(l.width(fixed(40)).min.width, 40);
  EXPECT_EQ(l.width(fixed(40)).max.width, 40);
  EXPECT_EQ(l.max_width(5).max.width, 10);  // never below the minimum
  EXPECT_EQ(l.shrink(Padding(60)).max, (Size{0, 0}));
  EXPECT_EQ(S.enclose(portion(3)), portion(3));
  EXPECT_EQ(fixed(3).enclose(F), fixed(3));
}

TEST(Row, SharesSpaceBetweenFixedAndFluidChildren) {
  struct Case {
    const char* name;
    std::vector<Length> widths;
    float spacing;
    std::vector<float> xs, ws;
  };
  const Case cases[] = {
      {"shrink then fill", {fixed(100), F}, 10, {0, 110}, {100, 190}},
      {"portions 1 and 2", {portion(1), portion(2)}, 0, {0, 100}, {100, 200}},
      {"overflowing fixed children come out 0 wide",
       {fixed(200), fixed(200), fixed(50)},
       0,
       {0, 200, 300},
       {200, 100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Row<Msg> row;
    for (Length w : c.widths) row.push(Probe<Msg>(w, fixed(10)));
    E e = std::move(row).width(fixed(300)).spacing(c.spacing);
    LayoutBox b = lay(e, {1000, 1000});
    ASSERT_EQ(b.children.size(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_EQ(b.children[i].bounds.x, c.xs[i]) << i;
      EXPECT_EQ(b.children[i].bounds.width, c.ws[i]) << i;
    }
  }
}

TEST(Row, ShrinkRowGivesFluidChildrenNoRoom) {
  E e = Row<Msg>().push(Probe<Msg>(fixed(50), fixed(10))).push(Probe<Msg>(F, fixed(10))).width(S);
  LayoutBox b = lay(e, {1000, 1000});
  EXPECT_EQ(b.children[1].bounds.width, 0);
  EXPECT_EQ(b.bounds.width, 50);
}

TEST(Row, BuildersEncloseTheFirstFluidHint) {
  auto r1 =
      Row<Msg>().push(Probe<Msg>(S, S)).push(Probe<Msg>(portion(3), S)).push(Probe<Msg>(F, S));
  EXPECT_EQ(r1.size().width, portion(3));
  EXPECT_EQ(r1.size().height, S);
  auto r2 = row_of<Msg>(Probe<Msg>(S, S), Probe<Msg>(fixed(4), S));
  EXPECT_EQ(r2.size(), (Lengths{S, S}));
  // An explicit length afterwards wins.
  auto r3 = Row<Msg>().push(Probe<Msg>(F, S)).width(fixed(9));
  EXPECT_EQ(r3.size().width, fixed(9));
}

TEST(Row, CrossAxisAlignmentAndPadding) {
  for (auto [align, y] :
       {std::pair{Alignment::Start, 5.0f}, {Alignment::Center, 15.0f}, {Alignment::End, 25.0f}}) {
    E e = Row<Msg>()
              .push(Probe<Msg>(fixed(10), fixed(20)))
              .height(fixed(50))
              .padding(Padding(5))
              .align(align);
    LayoutBox b = lay(e, {1000, 1000});
    EXPECT_EQ(b.children[0].bounds.y, y);
    EXPECT_EQ(b.children[0].bounds.x, 5);
    EXPECT_EQ(b.bounds.height, 50);
  }
  E empty = Row<Msg>().padding(Padding(3, 7));
  EXPECT_EQ(lay(empty, {1000, 1000}).bounds.size(), (Size{14, 6}));
}

TEST(Column, MaxWidthCapsWhatChildrenAreOffered) {
  E e = Column<Msg>().push(Probe<Msg>(F, fixed(10))).max_width(400).width(F);
  LayoutBox b = lay(e, {1000, 800});
  EXPECT_EQ(b.bounds.width, 400);
  EXPECT_EQ(b.children[0].bounds.width, 400);
}

TEST(WrappingRow, BreaksIntoLines) {
  Row<Msg> row;
  for (int i = 0; i < 3; ++i) row.push(Probe<Msg>(fixed(120), fixed(i == 2 ? 30 : 20)));
  E e = WrappingRow<Msg>(std::move(row).spacing(10));
  LayoutBox b = lay(e, {300, 1000});
  EXPECT_EQ(b.children[0].bounds.position(), (Point{0, 0}));
  EXPECT_EQ(b.children[1].bounds.position(), (Point{130, 0}));
  EXPECT_EQ(b.children[2].bounds.position(), (Point{0, 30}));
  EXPECT_EQ(b.bounds.size(), (Size{250, 60}));

  Row<Msg> wide;
  wide.push(Probe<Msg>(fixed(500), fixed(10)));
  E w = WrappingRow<Msg>(std::move(wide));
  EXPECT_EQ(lay(w, {300, 1000}).children[0].bounds.position(), (Point{0, 0}));
}

TEST(Space, FillPushesFollowingChildrenToTheEnd) {
  E e = Row<Msg>()
            .push(Probe<Msg>(fixed(20), fixed(10)))
            .push(Space<Msg>::with_width(F))
            .push(Space<Msg>::with_width(fixed(8)))
            .push(Probe<Msg>(fixed(30), fixed(10)))
            .width(fixed(200));
  LayoutBox b = lay(e, {1000, 1000});
  EXPECT_EQ(b.children[2].bounds.width, 8);
  EXPECT_EQ(b.children[3].bounds.x, 170);
}

TEST(Container, PaddingAlignmentAndFitting) {
  E a = Container<Msg>(Probe<Msg>(fixed(100), fixed(30))).padding(Padding(20));
  LayoutBox ba = lay(a, {1000, 1000});
  EXPECT_EQ(ba.bounds.size(), (Size{140, 70}));
  EXPECT_EQ(ba.children[0].bounds.position(), (Point{20, 20}));

  E b = Container<Msg>(Probe<Msg>(fixed(100), fixed(30)))
            .width(fixed(300))
            .align_x(Horizontal::Center);
  EXPECT_EQ(lay(b, {1000, 1000}).children[0].bounds.x, 100);

  // Too narrow: the content is offered what the padding leaves, the padding stays.
  E c = Container<Msg>(Probe<Msg>(fixed(100), fixed(30))).padding(Padding(20)).max_width(110);
  LayoutBox bc = lay(c, {1000, 1000});
  EXPECT_EQ(bc.children[0].bounds.x, 20);
  EXPECT_EQ(bc.children[0].bounds.width, 70);
  EXPECT_EQ(bc.bounds.width, 110);
  auto d = Container<Msg>(Probe<Msg>(F, S));
  EXPECT_EQ(d.size().width, F);
}

TEST(Stack, UpperLayersAreBoundByTheStack) {
  E e =
      Stack<Msg>().push(Probe<Msg>(fixed(100), fixed(50))).push(Probe<Msg>(fixed(400), fixed(400)));
  LayoutBox b = lay(e, {1000, 1000});
  EXPECT_EQ(b.bounds.size(), (Size{100, 50}));
  EXPECT_EQ(b.children[1].bounds.size(), (Size{100, 50}));
  E none = Stack<Msg>().width(fixed(30));
  EXPECT_EQ(lay(none, {1000, 1000}).bounds.size(), (Size{30, 0}));
}

TEST(Cursor, RightAndBottomEdgesAreOutside) {
  const Rectangle r{10, 10, 20, 20};
  EXPECT_TRUE(Cursor::at({10, 10}).is_over(r));
  EXPECT_FALSE(Cursor::at({30, 15}).is_over(r));
  EXPECT_FALSE(Cursor::at({15, 30}).is_over(r));
  EXPECT_FALSE(Cursor::unavailable().is_over(r));
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(Builders, NamedBuildersPushInOrderAndEnclose) {
  using Msg = int;
  auto r = row_of_4<Msg>(Space<Msg>(Length::fixed(1), Length::shrink()),
                         Space<Msg>(Length::fill_portion(2), Length::shrink()),
                         Space<Msg>(Length::fill(), Length::fill()),
                         Space<Msg>(Length::fixed(1), Length::shrink()));
  EXPECT_EQ(r.size(), (Lengths{Length::fill_portion(2), Length::fill()}));
  auto c = container_of_row<Msg>(std::move(r));
  EXPECT_EQ(c.size(), (Lengths{Length::fill(), Length::fill()}));
  auto col = column_push_text<Msg>(Column<Msg>(), Text<Msg>("x"));
  EXPECT_EQ(col.elements().size(), 1u);
}

}  // namespace
}  // namespace kova::ui
