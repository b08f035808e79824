#include <gtest/gtest.h>

#include "toolkit/graphics/gpu_quads.h"
#include "toolkit/graphics/renderer.h"
#include "toolkit/text/paragraph.h"

namespace kova::ui {
namespace {

TEST(LayerStack, NestedClipsAreCutByTheirParents) {
  LayerStack s;
  s.start_layer({0, 0, 300, 250});
  s.start_layer({0, 100, 300, 200});
  EXPECT_EQ(s.active_layers()[2].bounds, (Rectangle{0, 100, 300, 150}));
  s.start_layer({500, 500, 10, 10});  // misses its parent altogether
  EXPECT_EQ(s.active_layers()[3].bounds, (Rectangle{500, 500, 0, 0}));
  s.end_layer();
  EXPECT_EQ(s.current_index(), 2u);
  s.end_layer();
  s.end_layer();
  EXPECT_EQ(s.current_index(), 0u);
}

TEST(LayerStack, SpareLayersAreReused) {
  LayerStack s;
  for (int i = 0; i < 3; ++i) {
    s.start_layer({0, 0, 10, 10});
    s.end_layer();
  }
  EXPECT_EQ(s.layer_capacity(), 4u);
  s.clear_layers();
  s.start_layer({0, 0, 5, 5});
  s.end_layer();
  EXPECT_EQ(s.layer_capacity(), 4u);
  EXPECT_EQ(s.active_count(), 2u);
  EXPECT_TRUE(s.active_layers()[1].quads.empty());
}

TEST(Renderer, RecordsUnderTheCurrentTransformation) {
  Renderer r;
  r.with_translation({10, 20}, [](Renderer& rr) {
    rr.fill_quad(Quad{{0, 0, 5, 5}, Border{kWhite, 2, Radius(3)}, Shadow{kBlack, {1, 1}, 4}},
                 kWhite);
  });
  const QuadEntry& q = r.layers().active_layers()[0].quads.at(0);
  EXPECT_EQ(q.quad.bounds, (Rectangle{10, 20, 5, 5}));
  EXPECT_EQ(q.quad.border.radius, Radius(3));
  EXPECT_EQ(q.quad.shadow.blur_radius, 4);

  r.start_transformation(Transformation::scale(2));
  TextRun run;
  run.content = "x";
  run.size = 12;
  run.line_height = LineHeight::relative(1.3f);
  run.bounds = {50, 20};
  r.fill_text(run, {1, 1}, kWhite, {0, 0, 100, 100});
  r.end_transformation();
  const auto& cached =
      std::get<text_item::Cached>(r.layers().active_layers()[0].text.at(0).items()[0]);
  EXPECT_EQ(cached.size, 24);
  EXPECT_FLOAT_EQ(cached.line_height, 31.2f);
  EXPECT_EQ(cached.bounds, (Rectangle{2, 2, 100, 40}));
}

TEST(Renderer, ADroppedParagraphLeavesADeadReference) {
  Renderer r;
  {
    TextSpec spec;
    spec.content = "gone";
    Paragraph p = Paragraph::with_text(spec);
    r.fill_paragraph(p, {0, 0}, kWhite, {0, 0, 100, 100});
  }
  const auto& item =
      std::get<text_item::Paragraph>(r.layers().active_layers()[0].text.at(0).items()[0]);
  EXPECT_TRUE(item.buffer.expired());
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(GpuQuads, RunsKeepTheRecordedOrderAcrossBothLists) {
  Layer l;
  Gradient g;
  g.add_stop(0, kWhite);
  l.quads.push_back({Quad{{0, 0, 10, 10}, {}, {}}, Background{kWhite}});
  l.quads.push_back({Quad{{0, 0, 10, 10}, {}, {}}, Background{g}});
  l.quads.push_back({Quad{{0, 0, 10, 10}, {}, {}}, Background{g}});
  const GpuQuadBatch b = gpu_quads(l);
  EXPECT_EQ(b.runs, (std::vector<GpuQuadRun>{{GpuQuadKind::Solid, 1}, {GpuQuadKind::Gradient, 2}}));
  EXPECT_EQ(b.gradients[0].offsets[1], to_half_float(2.0f));
  EXPECT_EQ(to_half_float(1.0f), 0x3C00);
  EXPECT_EQ(to_half_float(0.5f), 0x3800);
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.214f, 0.001f);
  EXPECT_FLOAT_EQ(srgb_to_linear(0.02f), 0.02f / 12.92f);
}

}  // namespace
}  // namespace kova::ui
