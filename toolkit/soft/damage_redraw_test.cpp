#include <gtest/gtest.h>

#include "toolkit/soft/redraw_check_test_support.h"
#include "toolkit/soft/test_scene.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::expect_damage_matches_whole_redraw;
using testing::Frame;

// The reference scene under a sign-in style button whose label switches
// between English and Arabic, a card with a shadow that moves, and a price
// that changes: all at fractional positions, as layouts place them.
Frame scene_frame(int k) {
  return [k](Renderer& r) -> std::shared_ptr<void> {
    struct Alive {
      UserInterface<int> ui{testing::kSceneSize};
      std::vector<Paragraph> texts;
    };
    auto alive = std::make_shared<Alive>();
    alive->ui.rebuild(testing::scene_view<int>(), r);
    alive->ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
    r.with_layer(Rectangle::from_size(testing::kSceneSize), [&](Renderer&) {
      const Rectangle button{40.5f, 150.25f, 130.5f, 34.5f};
      r.fill_quad(Quad{button, Border{kTransparent, 0, Radius(6)}, {}}, Color::hex(0x2962FF));
      TextSpec spec;
      spec.content = k % 2 ? "\u062a\u0633\u062c\u064a\u0644 \u0627\u0644\u062f\u062e\u0648\u0644" : "Sign in";
      spec.size = 14.5f;
      spec.shaping = Shaping::Advanced;
      r.fill_paragraph(alive->texts.emplace_back(Paragraph::with_text(spec)),
                       {button.x + 12.3f + 1.7f * float(k % 3), button.y + 8.6f}, kWhite, button);
      spec.content = k % 2 ? "5,400.25" : "5,401.5";
      spec.shaping = Shaping::Basic;
      r.fill_paragraph(alive->texts.emplace_back(Paragraph::with_text(spec)), {300.4f, 20.7f}, kWhite,
                       Rectangle::from_size(testing::kSceneSize));
      const Rectangle card{210.3f + 17.35f * float(k), 110.6f + 6.2f * float(k % 2), 60.5f, 30.25f};
      r.fill_quad(Quad{card, Border{Color::hex(0x363A45), 1, Radius(4)}, Shadow{Color::rgb8(0, 0, 0, 0.7f), {3, 6}, 9}},
                  Color::hex(0x1E222D));
    });
    return alive;
  };
}

// A small layer whose quad casts a shadow past the layer, and a mark that
// changes beside the layer, inside the shadow: the damage there meets the
// shadow but not the layer.
Frame spilled_shadow_frame(int k) {
  return [k](Renderer& r) -> std::shared_ptr<void> {
    r.fill_quad(Quad{{0, 0, 200, 120}, {}, {}}, Color::hex(0x1E222D));
    r.with_layer({60, 30, 60, 40}, [&](Renderer& in) {
      in.fill_quad(Quad{{70.5f + 2.25f * float(k / 2), 38.5f, 40, 24}, Border{kWhite, 1, Radius(5)},
                        Shadow{Color::rgb8(0, 0, 0, 0.9f), {0, 14}, 16}},
                   Color::hex(0x2962FF));
    });
    r.with_layer({0, 0, 200, 120}, [&](Renderer& over) {
      over.fill_quad(Quad{{80.5f, 88.25f, 8.5f + float(k % 3), 6}, {}, {}}, Color::rgb8(255, 255, 255, 0.25f));
    });
    return nullptr;
  };
}

TEST(DamageRedraw, EveryFrameMatchesAWholeRedraw) {
  theme_for_look(Look{});
  std::vector<Frame> frames;
  for (int k = 0; k < 6; ++k) frames.push_back(scene_frame(k));
  frames.push_back(scene_frame(0));  // and back to where it started
  std::vector<Frame> spilled;
  for (int k = 0; k < 4; ++k) spilled.push_back(spilled_shadow_frame(k));
  for (float scale : {1.0f, 1.25f, 2.0f}) {
    expect_damage_matches_whole_redraw(frames, testing::kSceneSize, scale);
    expect_damage_matches_whole_redraw(spilled, {200, 120}, scale);
  }
}

}  // namespace
}  // namespace kova::ui
