// Costs of the interactive widgets: an open pick list of 2,000 options drawn
// per frame (only the visible rows are), typing into a long text field, and a
// desk of sixteen panes rebuilt and laid out.

#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/controls/pick_list.h"
#include "toolkit/input/text_input.h"
#include "toolkit/panes/pane_grid.h"
#include "toolkit/panes/pane_grid_state.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/user_interface.h"

namespace {

using namespace kova::ui;  // NOLINT: benchmark file

void BM_OpenPickListFrame2000(benchmark::State& state) {
  theme_for_look(Look{});
  std::vector<std::string> options;
  for (int i = 0; i < 2000; ++i) options.push_back("Option " + std::to_string(i));
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui({800, 600});
  ui.rebuild(PickList<std::string, std::string>(options, std::nullopt, [](std::string s) { return s; }).text_size(12),
             r);
  std::vector<std::string> out;
  const Event open[] = {event::CursorMoved{{5, 5}}, event::ButtonPressed{MouseButton::Left}};
  ui.update(open, Cursor::at({5, 5}), r, cb, out);
  for (auto _ : state) {
    r.clear();
    ui.draw(r, current_theme(), {}, Cursor::at({5, 100}));
    benchmark::DoNotOptimize(r.layers().active_count());
  }
}
BENCHMARK(BM_OpenPickListFrame2000)->Unit(benchmark::kMicrosecond);

void BM_TypeIntoLongField(benchmark::State& state) {
  theme_for_look(Look{});
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui({800, 40});
  std::string value(500, 'x');
  auto view = [&] {
    return Element<std::string>(
        TextInput<std::string>("", value).id("f").on_change([](std::string s) { return s; }));
  };
  ui.rebuild(view(), r);
  FocusInput focus("f", true);
  ui.operate(r, focus);
  for (auto _ : state) {
    std::vector<std::string> out;
    const Event key[] = {event::KeyPressed{Key{NamedKey::None, "a", "a"}, {}, "a"}};
    ui.update(key, Cursor::unavailable(), r, cb, out);
    value = out.empty() ? value : out.back();
    ui.drop_view();
    ui.rebuild(view(), r);
    if (value.size() > 2000) value.resize(500);
  }
}
BENCHMARK(BM_TypeIntoLongField)->Unit(benchmark::kMicrosecond);

void BM_DeskOfSixteenPanes(benchmark::State& state) {
  theme_for_look(Look{});
  PaneGridState<int> panes(0);
  std::vector<PaneId> ids{PaneId{1}};
  for (int i = 1; i < 16; ++i) ids.push_back(*panes.split(i % 2 ? SplitAxis::Vertical : SplitAxis::Horizontal, ids[size_t(i) / 2], i));
  Renderer r;
  UserInterface<int> ui({1920, 1080});
  auto view = [&] {
    std::vector<std::pair<PaneId, PaneContent<int>>> contents;
    for (const auto& [id, n] : panes.panes()) {
      PaneContent<int> c{Element<int>(Text<int>("Pane " + std::to_string(n)))};
      c.title_bar(TitleBar<int>(Element<int>(Text<int>("Title"))).padding(Padding(4)));
      contents.emplace_back(id, std::move(c));
    }
    return Element<int>(PaneGrid<int>(std::move(contents), panes.tree()).spacing(2));
  };
  ui.rebuild(view(), r);
  for (auto _ : state) {
    ui.drop_view();
    ui.rebuild(view(), r);
    benchmark::DoNotOptimize(ui.layout().bounds);
  }
}
BENCHMARK(BM_DeskOfSixteenPanes)->Unit(benchmark::kMicrosecond);

}  // namespace
