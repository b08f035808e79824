#pragma once
// A small scene that touches every piece of drawing: rows, columns,
// containers, a stack, an overlay, Latin, Arabic and mixed text, a gradient
// and rounded borders. Shared by the headless and the window reference tests.

#include <filesystem>
#include <numbers>

#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/stack.h"
#include "toolkit/widget/text.h"

namespace kova::ui::testing {

inline constexpr Size kSceneSize{400, 240};

// A pop-up box floating at a fixed place.
template <class Msg>
struct ScenePopup final : Overlay<Msg> {
  LayoutBox layout(Renderer&, Size) override {
    LayoutBox b(Size{120, 36});
    b.move_to({260, 180});
    return b;
  }
  void draw(Renderer& r, const Theme&, const InheritedStyle&, const LayoutBox& l,
            const Cursor&) const override {
    r.fill_quad(Quad{l.bounds, Border{Color::hex(0x42A5F5), 1, Radius(6)},
                     Shadow{Color::rgb8(0, 0, 0, 0.6f), {0, 2}, 6}},
                Color::hex(0x1E222D));
    TextRun run;
    run.content = "\u25B2 +1.25%";
    run.size = 14;
    run.bounds = {110, 20};
    r.fill_text(run, {l.bounds.x + 10, l.bounds.y + 9}, Color::hex(0x26A69A), l.bounds);
  }
};

template <class Msg>
struct SceneAnchor final : Widget<Msg> {
  Lengths size() const override { return {Length::fixed(1), Length::fixed(1)}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& l) override {
    return LayoutBox(l.resolve(size().width, size().height, {}));
  }
  void draw(const StateTree&, Renderer&, const Theme&, const InheritedStyle&, const LayoutBox&,
            const Cursor&, const Rectangle&) const override {}
  std::optional<OverlayElement<Msg>> overlay(StateTree&, const LayoutBox&, Renderer&,
                                             Vector) override {
    return OverlayElement<Msg>(ScenePopup<Msg>{});
  }
};

template <class Msg>
Element<Msg> scene_view() {
  auto card = [](std::string title, std::string value) {
    return Element<Msg>(
        Container<Msg>(Column<Msg>()
                           .push(Text<Msg>(std::move(title)).size(12).color(Color::hex(0x9598A1)))
                           .push(Text<Msg>(std::move(value)).size(18))
                           .spacing(4))
            .padding(Padding(8))
            .width(Length::fill())
            .style([](const Theme&) {
              return ContainerStyle{std::nullopt, Background{Color::hex(0x1E222D)},
                                    Border{Color::hex(0x363A45), 1, Radius(8)}, Shadow{}};
            }));
  };
  Gradient g;
  g.angle = float(std::numbers::pi / 2);
  g.add_stop(0, Color::hex(0x26A69A)).add_stop(1, Color::hex(0xEF5350));
  auto bar = Container<Msg>(Space<Msg>(Length::fill(), Length::fixed(14)))
                 .width(Length::fill())
                 .style([g](const Theme&) {
                   return ContainerStyle{std::nullopt, Background{g},
                                         Border{kTransparent, 0, Radius(7)}, Shadow{}};
                 });
  auto badge = Container<Msg>(Text<Msg>("LIVE").size(11).color(kWhite))
                   .padding(Padding(2, 6))
                   .style([](const Theme&) {
                     return ContainerStyle{std::nullopt, Background{Color::hex(0xEF5350)},
                                           Border{kWhite, 2, Radius(10)}, Shadow{}};
                   });
  auto stack = Stack<Msg>()
                   .push(Container<Msg>(Space<Msg>(Length::fixed(120), Length::fixed(40)))
                             .style([](const Theme&) {
                               return ContainerStyle{std::nullopt, Background{Color::hex(0x2A2E39)},
                                                     Border{}, Shadow{}};
                             }))
                   .push(Container<Msg>(std::move(badge)).padding(Padding(8)));
  return Element<Msg>(
      Column<Msg>()
          .push(Row<Msg>()
                    .push(card("SPX", "5,400.25"))
                    .push(card("\u0627\u0644\u0633\u0639\u0631",
                               "\u0645\u0631\u062D\u0628\u0627 123"))
                    .spacing(8))
          .push(std::move(bar))
          .push(Row<Msg>()
                    .push(std::move(stack))
                    .push(Text<Msg>("Net \u0627\u0644\u062A\u062F\u0641\u0642 +2.5M").size(14))
                    .push(SceneAnchor<Msg>{})
                    .spacing(10)
                    .align(Alignment::Center))
          .padding(Padding(12))
          .spacing(10)
          .width(Length::fill())
          .height(Length::fill()));
}

// Finds a file under toolkit/soft/testdata from the build or source tree.
inline std::filesystem::path scene_reference_path() {
  namespace fs = std::filesystem;
  const fs::path rel = fs::path("toolkit") / "soft" / "testdata" / "scene.png";
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "toolkit" / "soft" / "testdata")) return dir / rel;
    if (dir == dir.parent_path()) break;
  }
  return fs::path(__FILE__).parent_path() / "testdata" / "scene.png";
}

}  // namespace kova::ui::testing
