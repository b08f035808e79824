#include <gtest/gtest.h>

#include "toolkit/theme/theme.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using T = Text<int>;

TEST(TextWidget, SizesFromItsParagraph) {
  Renderer r(Font::with_name("Inter"), 16);
  UserInterface<int> ui({300, 400});
  ui.rebuild(Element<int>(T("alpha beta gamma delta")), r);
  const Size shrink = ui.layout().bounds.size();
  EXPECT_GT(shrink.width, 100);
  EXPECT_FLOAT_EQ(shrink.height, 16 * 1.3f);

  ui.rebuild(Element<int>(T("alpha beta gamma delta").width(Length::fill())), r);
  EXPECT_EQ(ui.layout().bounds.width, 300);

  ui.rebuild(Element<int>(T("alpha beta gamma delta").width(Length::fixed(60))), r);
  EXPECT_EQ(ui.layout().bounds.width, 60);
  EXPECT_GT(ui.layout().bounds.height, 2 * 16 * 1.3f);  // wrapped by words
}

TEST(TextWidget, RightAlignedTextDrawsFromTheBoxsRightEdge) {
  Renderer r;
  UserInterface<int> ui({300, 100});
  ui.rebuild(Element<int>(T("12.50").width(Length::fill()).align_x(Horizontal::Right)), r);
  ui.draw(r, current_theme(), {}, Cursor::unavailable());
  const auto& item =
      std::get<text_item::Paragraph>(r.layers().active_layers()[0].text.at(0).items()[0]);
  EXPECT_EQ(item.position.x, 300);
  EXPECT_EQ(item.horizontal, Horizontal::Right);
}

TEST(TextWidget, UnchangedTextIsNotShapedAgainAcrossViews) {
  Renderer r;
  UserInterface<int> ui({300, 100});
  auto view = [](std::string s) { return Element<int>(row_of<int>(T("label"), T(std::move(s)))); };
  ui.rebuild(view("1.00"), r);
  ui.rebuild(view("1.00"), r);
  EXPECT_EQ(ui.state().children[0].state_as<PlainParagraph>().shape_count(), 1u);
  EXPECT_EQ(ui.state().children[1].state_as<PlainParagraph>().shape_count(), 1u);
  ui.rebuild(view("1.01"), r);
  EXPECT_EQ(ui.state().children[0].state_as<PlainParagraph>().shape_count(), 1u);
  EXPECT_EQ(ui.state().children[1].state_as<PlainParagraph>().shape_count(), 2u);
}

TEST(TextWidget, ColourComesFromItsClassOrIsInherited) {
  Renderer r;
  UserInterface<int> ui({300, 100});
  ui.rebuild(Element<int>(row_of<int>(T("a"), T("b").color(kBlack))), r);
  ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
  const auto& text = r.layers().active_layers()[0].text;
  EXPECT_EQ(std::get<text_item::Paragraph>(text[0].items()[0]).color, Color::hex(0xD1D4DC));
  EXPECT_EQ(std::get<text_item::Paragraph>(text[1].items()[0]).color, kBlack);
}

}  // namespace
}  // namespace kova::ui
