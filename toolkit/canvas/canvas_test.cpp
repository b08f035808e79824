#include <gtest/gtest.h>

#include "toolkit/canvas/canvas.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

TEST(Frame, TextUnderTranslationAndUniformScaleStaysText) {
  Renderer r;
  Frame f(r, {100, 100});
  f.translate({10, 20});
  f.fill_text(CanvasText{"a", {1, 2}, kWhite, 12, LineHeight::relative(1.3f)});
  f.scale(2);
  f.fill_text(CanvasText{"b", {1, 2}, kWhite, 12, LineHeight::absolute(10)});
  ASSERT_EQ(f.texts().size(), 2u);
  EXPECT_EQ(f.texts()[0].position, (Point{11, 22}));
  EXPECT_EQ(f.texts()[0].run.size, 12);
  EXPECT_FLOAT_EQ(f.texts()[0].run.line_height.value, 15.6f);
  EXPECT_EQ(f.texts()[1].position, (Point{12, 24}));
  EXPECT_EQ(f.texts()[1].run.size, 24);
  EXPECT_EQ(f.texts()[1].run.line_height.value, 20);
  EXPECT_TRUE(f.primitives().empty());
}

TEST(Frame, RotatedTextBecomesOutlines) {
  Renderer r;
  Frame f(r, {100, 100});
  f.rotate(0.5f);
  f.fill_text(CanvasText{"Hi", {50, 50}, kWhite, 14});
  EXPECT_TRUE(f.texts().empty());
  EXPECT_EQ(f.primitives().size(), 2u);  // one filled outline per glyph
  // Right alignment starts the outlines one line width further left.
  Frame left(r, {100, 100}), right(r, {100, 100});
  left.scale_xy(1, 2);
  right.scale_xy(1, 2);
  left.fill_text(CanvasText{"Hi", {50, 50}, kWhite, 14});
  CanvasText rt{"Hi", {50, 50}, kWhite, 14};
  rt.horizontal = Horizontal::Right;
  right.fill_text(rt);
  const float l = std::get<primitive::Fill>(left.primitives()[0]).path.bounds().x;
  const float rr = std::get<primitive::Fill>(right.primitives()[0]).path.bounds().x;
  EXPECT_GT(l - rr, 10);
}

TEST(Gradient, StopsStaySortedAndBounded) {
  LinearGradient g = linear_gradient({0, 0}, {1, 0});
  add_stop(g, 1.5f, kWhite);
  add_stop(g, std::nanf(""), kWhite);
  EXPECT_FALSE(g.stops[0]);
  add_stop(g, 0.5f, kWhite);
  add_stop(g, 0.5f, kBlack);
  add_stop(g, 0.2f, kWhite);
  EXPECT_EQ(g.stops[0]->offset, 0.2f);
  EXPECT_EQ(g.stops[1]->color, kBlack);
  EXPECT_FALSE(g.stops[2]);
  LinearGradient nine = linear_gradient({0, 0}, {1, 0});
  for (int i = 0; i < 9; ++i) add_stop(nine, float(i) / 10, kWhite);
  EXPECT_EQ(nine.stops[7]->offset, 0.7f);
}

TEST(Frame, RectangleEqualsRectanglePath) {
  // Plain, negative sizes (corners swap in the bounds), empty, and beyond a float's reach.
  const Rectangle cases[] = {{1, 2, 3, 4}, {5.5f, -1.25f, -3, 2}, {2, 3, 0, 0}, {1e30f, -1e30f, 1e38f, -1e38f}};
  for (const Rectangle& rect : cases) {
    Renderer r;
    Frame a(r, {10, 10}), b(r, {10, 10});
    a.fill_rectangle({rect.x, rect.y}, {rect.width, rect.height}, Color{1, 0, 0, 1});
    Path p;
    p.rectangle(rect);
    b.fill(p, Color{1, 0, 0, 1});
    EXPECT_EQ(a.primitives(), b.primitives()) << rect.x << " " << rect.width;
  }
}

TEST(Frame, RecordsTheSameShapesIntoTheListsOfReleasedOnes) {
  Renderer r;
  Path tri;
  tri.move_to({0, 0});
  tri.line_to({5, 0});
  tri.line_to({0, 5});
  tri.close();
  Path long_path;
  for (int i = 0; i < 40; ++i) long_path.line_to({float(i), float(i % 3)});
  // Longer and shorter paths than the lists taken back, so stale commands would show.
  const auto record = [&](int round) {
    Frame f(r, {100, 100});
    for (int i = 0; i < 300; ++i) {
      f.fill_rectangle({float(i), float(round)}, {3, 4}, Color::rgb8(1, 2, 3));
      f.fill(i % 2 ? tri : long_path, kWhite);
      f.stroke(tri, CanvasStroke{});
    }
    return std::move(f).into_geometry();
  };
  for (int round = 0; round < 3; ++round) {
    const std::vector<Primitive> want = [&] {
      Geometry g = record(round);
      return *g.primitives;
    }();  // the recording goes back, its path lists with it
    const Geometry again = record(round);
    EXPECT_EQ(*again.primitives, want) << round;
    Path first;
    first.rectangle({0, float(round), 3, 4});
    EXPECT_EQ(std::get<primitive::Fill>(again.primitives->front()).path, first);
    EXPECT_EQ(std::get<primitive::Fill>(again.primitives->at(4)).path, tri);
  }
}

TEST(GeometryCache, ReusesForTheSameSize) {
  Renderer r;
  GeometryCache cache;
  int builds = 0;
  auto build = [&](Frame& f) {
    ++builds;
    f.fill_rectangle({0, 0}, {1, 1}, kWhite);
  };
  auto g1 = cache.draw(r, {10, 10}, build);
  auto g2 = cache.draw(r, {10, 10}, build);
  EXPECT_EQ(g1.primitives, g2.primitives);
  cache.draw(r, {10, 11}, build);
  cache.clear();
  cache.draw(r, {10, 11}, build);
  EXPECT_EQ(builds, 3);
}

struct Clicks : CanvasProgram<std::string, int> {
  int* draws;
  explicit Clicks(int* d) : draws(d) {}
  std::pair<EventStatus, std::optional<std::string>> update(int& count, const Event& e, const Rectangle& b,
                                                            const Cursor& c) const {
    if (is_left_press(e) && c.is_over(b)) return {EventStatus::Captured, "click " + std::to_string(++count)};
    if (std::holds_alternative<event::KeyPressed>(e)) return {EventStatus::Captured, std::nullopt};
    return {EventStatus::Ignored, std::nullopt};
  }
  std::vector<Geometry> draw(const int&, Renderer& r, const Theme&, const Rectangle& b, const Cursor&) const {
    ++*draws;
    Frame f(r, b.size());
    f.fill_rectangle({0, 0}, b.size(), kWhite);
    std::vector<Geometry> out;
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

struct Other : CanvasProgram<std::string, int> {
  std::vector<Geometry> draw(const int&, Renderer&, const Theme&, const Rectangle&, const Cursor&) const { return {}; }
};

TEST(Canvas, StateEventsAndDegenerateBounds) {
  Renderer r;
  MemoryClipboard cb;
  int draws = 0;
  UserInterface<std::string> ui({200, 200});
  ui.rebuild(Canvas<std::string, Clicks>(Clicks(&draws)).width(Length::fixed(50)).height(Length::fixed(50)), r);
  std::vector<std::string> out;
  const Event events[] = {event::CursorMoved{{10, 10}}, event::ButtonPressed{MouseButton::Left},
                          event::ButtonPressed{MouseButton::Left}, event::WindowResized{{10, 10}},
                          event::KeyPressed{}};
  auto outcome = ui.update(events, Cursor::at({10, 10}), r, cb, out);
  EXPECT_EQ(out, (std::vector<std::string>{"click 1", "click 2"}));
  EXPECT_EQ(outcome.statuses[3], EventStatus::Ignored);
  EXPECT_EQ(outcome.statuses[4], EventStatus::Captured);
  ui.draw(r, current_theme(), {}, Cursor::unavailable());
  EXPECT_EQ(draws, 1);
  // Another program type at the same place starts from a fresh state.
  ui.drop_view();
  ui.rebuild(Canvas<std::string, Other>(Other{}), r);
  ui.drop_view();
  ui.rebuild(Canvas<std::string, Clicks>(Clicks(&draws)).width(Length::fixed(50)).height(Length::fixed(0.5f)), r);
  EXPECT_EQ(ui.state().state_as<CanvasStateOf<Clicks>>().value, 0);
  ui.draw(r, current_theme(), {}, Cursor::unavailable());
  EXPECT_EQ(draws, 1) << "under one pixel high: not drawn";
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(Frame, ClipPlacesTheInnerFrameAtTheRectangle) {
  Renderer r;
  Frame f(r, {200, 200});
  f.translate({10, 0});
  f.with_clip({20, 30, 50, 40}, [](Frame& inner) {
    inner.fill_rectangle({0, 0}, {5, 5}, kWhite);
    inner.fill_text(CanvasText{"x", {1, 1}});
    inner.with_clip({10, 10, 5, 5}, [](Frame& deeper) { deeper.fill_rectangle({0, 0}, {1, 1}, kWhite); });
  });
  const Geometry g = std::move(f).into_geometry();
  ASSERT_EQ(g.clipped.size(), 1u);
  const Geometry& c = g.clipped[0];
  EXPECT_EQ(c.clip, (Rectangle{30, 30, 50, 40}));
  EXPECT_EQ(std::get<primitive::Fill>((*c.primitives)[0]).path.bounds(), (Rectangle{30, 30, 5, 5}));
  ASSERT_EQ(c.texts.size(), 1u);
  EXPECT_EQ(c.texts[0].position, (Point{31, 31}));
  EXPECT_EQ(c.texts[0].clip, c.clip);
  ASSERT_EQ(c.clipped.size(), 1u);
  EXPECT_EQ(c.clipped[0].clip, (Rectangle{40, 40, 5, 5}));
}

}  // namespace
}  // namespace kova::ui

#include "toolkit/soft/surface.h"

namespace kova::ui {
namespace {

// A canvas program's rectangle lands at the canvas's place in the window, cut to the canvas.
struct Block : CanvasProgram<std::string> {
  std::vector<Geometry> draw(const std::monostate&, Renderer& r, const Theme&, const Rectangle& b, const Cursor&) const {
    Frame f(r, b.size());
    f.fill_rectangle({10, 10}, {100, 5}, Color::hex(0xFF0000));  // runs past the canvas's right edge
    std::vector<Geometry> out;
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

TEST(Canvas, SoftwarePixelsLandInsideTheCanvas) {
  set_color_substitutions({});
  Renderer r;
  UserInterface<std::string> ui({120, 60});
  ui.rebuild(Row<std::string>().padding(Padding(20)).push(
                 Canvas<std::string, Block>(Block{}).width(Length::fixed(40)).height(Length::fixed(20))),
             r);
  ui.draw(r, current_theme(), {}, Cursor::unavailable());
  SoftRenderer soft;
  SoftSurface surface(120, 60);
  surface.present(soft, Viewport{{120, 60}, 1}, kBlack, r.layers().active_layers());
  const auto& px = surface.buffer();
  EXPECT_GT(px.rgba_at(35, 32)[0], 200);  // inside: canvas (20, 20) + (10..50, 10..15)
  EXPECT_LT(px.rgba_at(25, 32)[0], 50);   // left of the rectangle
  EXPECT_LT(px.rgba_at(65, 32)[0], 50);   // past the canvas's right edge: cut
  theme_for_look(Look{});
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(Frame, AlignedTextsReachTheRendererWithFiniteBounds) {
  Renderer r;
  Frame f(r, {200, 100});
  for (const Horizontal h : {Horizontal::Left, Horizontal::Center, Horizontal::Right}) {
    CanvasText t{"label", {150, 40}, kWhite, 10};
    t.horizontal = h;
    f.fill_text(t);
  }
  r.with_translation({30, 20}, [&](Renderer& rr) { draw_geometry(rr, std::move(f).into_geometry()); });
  const auto& items = r.layers().current_layer().text;
  ASSERT_EQ(items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<Rectangle> v = text_visible_bounds(items[i].group.at(0));
    ASSERT_TRUE(v) << i;
    EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->width)) << i;
    EXPECT_EQ(v->x <= 180, true) << "the anchor at 150 + 30 bounds the box from the left or holds it";
  }
}

}  // namespace
}  // namespace kova::ui
