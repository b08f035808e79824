#include <gtest/gtest.h>

#include "toolkit/graphics/renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {
namespace {

Quad plain(Rectangle b) { return Quad{b, {}, {}}; }

struct Window {
  Renderer recorder;
  SoftRenderer soft;
  SoftSurface surface{200, 100};
  std::vector<Rectangle> present(Color bg = kBlack) {
    return surface.present(soft, Viewport{{200, 100}, 1}, bg, recorder.layers().active_layers());
  }
};

TEST(SoftSurface, FirstFrameIsWholeAndAnIdenticalOneDrawsNothing) {
  Window w;
  w.recorder.fill_quad(plain({10, 10, 20, 20}), kWhite);
  EXPECT_EQ(w.present(), (std::vector<Rectangle>{{0, 0, 200, 100}}));
  w.recorder.clear();
  w.recorder.fill_quad(plain({10, 10, 20, 20}), kWhite);
  EXPECT_TRUE(w.present().empty());
  EXPECT_EQ(w.surface.buffer().rgba_at(15, 15)[0], 255);
}

TEST(SoftSurface, AMovedQuadDamagesItsOldAndNewPlace) {
  Window w;
  w.recorder.fill_quad(plain({10, 10, 20, 20}), kWhite);
  w.present();
  w.recorder.clear();
  w.recorder.fill_quad(plain({15, 10, 20, 20}), kWhite);
  // Old 9..31 and new 14..36 grown by one; near enough to merge.
  EXPECT_EQ(w.present(), (std::vector<Rectangle>{{9, 9, 27, 22}}));
  EXPECT_EQ(w.surface.buffer().rgba_at(12, 15)[0], 0);
  EXPECT_EQ(w.surface.buffer().rgba_at(33, 15)[0], 255);
}

TEST(SoftSurface, ANewBackgroundLookOrSizeRedrawsEverything) {
  Window w;
  w.present();
  EXPECT_EQ(w.present(Color::rgb8(1, 2, 3)).size(), 1u);
  EXPECT_TRUE(w.present(Color::rgb8(1, 2, 3)).empty());
  theme_for_look(Look{});
  EXPECT_EQ(w.present(Color::rgb8(1, 2, 3)), (std::vector<Rectangle>{{0, 0, 200, 100}}));
  w.surface.configure(200, 100);
  EXPECT_EQ(w.present(Color::rgb8(1, 2, 3)), (std::vector<Rectangle>{{0, 0, 200, 100}}));
}

TEST(SoftSurface, AnEmptyOrNegativeSizeDrawsNothingAndDoesNotThrow) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{-4, 10}, std::pair{10, -4}}) {
    Renderer recorder;
    recorder.fill_quad(plain({0, 0, 10, 10}), kWhite);
    SoftRenderer soft;
    EXPECT_NO_THROW({
      SoftSurface surface(w, h);
      surface.present(soft, Viewport{{float(w), float(h)}, 1}, kBlack,
                      recorder.layers().active_layers());
      EXPECT_TRUE(surface.buffer().pixels.empty());
    }) << w << " x " << h;
  }
}

TEST(Damage, ChangedPriceTextRedrawsOnlyItsRectangle) {
  auto frame = [](const Paragraph& label, const Paragraph& price, Renderer& r) {
    r.clear();
    r.fill_quad(plain({0, 0, 400, 30}), Color::hex(0x161A25));
    r.fill_paragraph(label, {5, 5}, kWhite, {0, 0, 400, 30});
    r.fill_paragraph(price, {300, 5}, kWhite, {0, 0, 400, 30});
  };
  TextSpec spec;
  spec.content = "SPX";
  const Paragraph label = Paragraph::with_text(spec);
  spec.content = "5,400.25";
  const Paragraph p1 = Paragraph::with_text(spec);
  spec.content = "5,400.50";
  const Paragraph p2 = Paragraph::with_text(spec);
  Renderer a, b;
  frame(label, p1, a);
  frame(label, p2, b);
  const auto damage = frame_damage(a.layers().active_layers(), b.layers().active_layers());
  ASSERT_EQ(damage.size(), 2u);
  for (const auto& d : damage) {
    EXPECT_EQ(d.x, 293);  // the box less half the font size, where glyphs may reach
    EXPECT_LT(d.width, 80);
  }
}

TEST(Damage, ScrolledCanvasLabelsCountAsMoved) {
  // The same labels under another translation: not equal, so both places are damaged.
  TextRun run;
  run.content = "label";
  run.bounds = {50, 20};
  auto record = [&](Renderer& r, float dy) {
    r.clear();
    r.start_transformation(Transformation::translate(0, dy));
    r.fill_text(run, {10, 10}, kWhite, {0, 0, 100, 100});
    r.end_transformation();
  };
  Renderer a, b;
  record(a, 0);
  record(b, 30);
  const auto damage = frame_damage(a.layers().active_layers(), b.layers().active_layers());
  ASSERT_EQ(damage.size(), 2u);
  EXPECT_EQ(damage[0].y, 10 - 7);  // less half the font size, where glyphs may reach
  EXPECT_EQ(damage[1].y, 40 - 7);
}

TEST(Damage, AQuadReachesAsFarAsItsShadow) {
  auto layer_with = [](Rectangle b) {
    Layer l;
    l.bounds = {0, 0, 400, 400};
    l.quads.push_back({Quad{b, {}, Shadow{Color::rgb8(0, 0, 0, 0.5f), {4, 10}, 6}}, Background{kWhite}});
    return l;
  };
  // Bounds 100..140 x 100..120 and the shadow 98..150 x 104..136, each one
  // pixel more; the shadow is not cut to the layer.
  EXPECT_EQ(layer_damage(layer_with({100, 100, 40, 20}), layer_with({100, 100, 40, 21})),
            (std::vector<Rectangle>{{99, 99, 42, 22}, {97, 103, 54, 34}, {99, 99, 42, 23}, {97, 103, 54, 35}}));
  Layer small = layer_with({100, 100, 40, 20});
  small.bounds = {0, 0, 120, 400};
  const auto cut = layer_damage(small, layer_with({100, 100, 40, 20}));  // bounds differ: both whole
  EXPECT_EQ(cut.size(), 2u);
  Layer moved = small;
  moved.quads[0].quad.bounds.x = 60;
  EXPECT_EQ(layer_damage(small, moved),
            (std::vector<Rectangle>{{99, 99, 21, 22}, {97, 103, 54, 34}, {59, 99, 42, 22}, {57, 103, 54, 34}}));
}

TEST(Damage, LayerChangesAndCachedCanvases) {
  Layer p, c;
  p.bounds = {0, 0, 100, 100};
  c.bounds = {0, 0, 100, 120};
  EXPECT_EQ(layer_damage(p, c), (std::vector<Rectangle>{p.bounds, c.bounds}));

  auto shared = std::make_shared<const std::vector<Primitive>>();
  LayerItem<Primitive> cached;
  cached.kind = LayerItem<Primitive>::Kind::Cached;
  cached.cached = shared;
  cached.clip_bounds = {0, 0, 50, 50};
  Layer q = p, r = p;
  q.primitives.push_back(cached);
  r.primitives.push_back(cached);
  EXPECT_TRUE(layer_damage(q, r).empty());
  Path path;
  path.rectangle({5, 5, 10, 10});
  q.primitives.push_back(
      LayerItem<Primitive>::live(primitive::Fill{path, kWhite, FillRule::NonZero}));
  r.primitives.push_back(
      LayerItem<Primitive>::live(primitive::Fill{path, kWhite, FillRule::NonZero}));
  EXPECT_EQ(layer_damage(q, r).size(), 2u);  // a live canvas is damage in every frame
}

TEST(Damage, GroupingMergesNeighboursAndDropsSlivers) {
  EXPECT_EQ(group_damage({{0, 0, 100, 100}, {150, 0, 100, 100}}, {1000, 1000}),
            (std::vector<Rectangle>{{0, 0, 250, 100}}));
  EXPECT_EQ(group_damage({{400, 400, 100, 100}, {0, 0, 100, 100}}, {1000, 1000}),
            (std::vector<Rectangle>{{0, 0, 100, 100}, {400, 400, 100, 100}}));
  EXPECT_TRUE(group_damage({{10, 10, 0.5f, 40}}, {1000, 1000}).empty());
  EXPECT_EQ(group_damage({{-10, -10, 30, 30}}, {1000, 1000}),
            (std::vector<Rectangle>{{0, 0, 20, 20}}));
}

}  // namespace
}  // namespace kova::ui
