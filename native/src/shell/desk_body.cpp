#include <algorithm>
#include <cmath>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/stable_strip.h"
#include "toolkit/panes/pane_grid.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/widget/space.h"

namespace kova {

namespace desk_body_detail {

using Msg = ShellMsg;

// The grid's drag in the screens' terms: a drop on a pane names it and its
// edge (none for the centre); a drop on the grid's edge names only the edge.
ShellDrag shell_drag(const ui::DragEvent& e) {
  ShellDrag out;
  out.pane = e.pane.value;
  switch (e.kind) {
    case ui::DragEvent::Kind::Picked: out.kind = ShellDrag::Kind::picked; return out;
    case ui::DragEvent::Kind::Canceled: out.kind = ShellDrag::Kind::cancelled; return out;
    case ui::DragEvent::Kind::Dropped: break;
  }
  out.kind = ShellDrag::Kind::dropped;
  if (e.target.grid_edge) {
    out.region = e.target.edge;
  } else {
    out.target = e.target.pane.value;
    if (!e.target.region.center) out.region = e.target.region.edge;
  }
  return out;
}

void place(const ui::PaneNode& n, ui::Rectangle r, float spacing, std::vector<PaneRegion>& out) {
  if (n.kind == ui::PaneNode::Kind::Pane) {
    out.push_back({n.id, r});
    return;
  }
  const float ratio = std::clamp(n.ratio, 0.0f, 1.0f);
  if (n.axis == ui::SplitAxis::Vertical) {
    const float first = std::max(std::round(r.width * ratio - spacing / 2), 0.0f);
    const float second = std::max(r.width - first - spacing, 0.0f);
    place(*n.first, {r.x, r.y, first, r.height}, spacing, out);
    place(*n.second, {r.x + first + spacing, r.y, second, r.height}, spacing, out);
  } else {
    const float first = std::max(std::round(r.height * ratio - spacing / 2), 0.0f);
    const float second = std::max(r.height - first - spacing, 0.0f);
    place(*n.first, {r.x, r.y, r.width, first}, spacing, out);
    place(*n.second, {r.x, r.y + first + spacing, r.width, second}, spacing, out);
  }
}

ShellElement icon_glyph(uint32_t cp, float size) {
  return ui::Text<Msg>(utf8_of(cp))
      .font(face(kFaceIcons))
      .size(size)
      .wrapping(ui::Wrapping::None);
}

// The rail's buttons: 36 px each, 4 px apart, 8 px above and below.
constexpr float kRailButton = 36, kRailGap = 4, kRailPad = 8;

float rail_height_needed(size_t groups) {
  const float buttons = float(groups + 3);
  return 2 * kRailPad + buttons * kRailButton + buttons * kRailGap;
}

ShellElement rail(const ShellState& s, ShellWindowId window, const ShellWindow& w, bool ar) {
  const auto selected = selected_group(s, window, w);
  const bool list_open_here = s.group_list && s.group_list->first == window;
  const ui::TooltipPosition side = ar ? ui::TooltipPosition::Left : ui::TooltipPosition::Right;
  // In a window too low for every button the rail scrolls, the window
  // buttons following the groups; otherwise they sit at its foot.
  const bool fits = w.height - kTopBarHeight - kStatusBarHeight >= rail_height_needed(tool_groups().size());
  ui::Column<Msg> col;
  col.spacing(kRailGap).padding(ui::Padding(kRailPad, 0)).align(ui::Alignment::Center).width(ui::Length::fill());
  if (fits) col.height(ui::Length::fill());
  for (std::string_view g : tool_groups()) {
    std::optional<std::string> target(g);
    if (list_open_here && s.group_list->second == g)
      target.reset();  // pressing the open group closes it
    col.push(with_tooltip<Msg>(sized_button<Msg>(icon_glyph(group_icon(g), 18),
                                                    Msg{shell_msg::ToggleGroupList{target, window}},
                                                    selected && *selected == g, 36, 36),
                                  group_label(g, ar), side));
  }
  col.push(ui::Space<Msg>(ui::Length::shrink(), fits ? ui::Length::fill() : ui::Length::fixed(12)));
  col.push(with_tooltip<Msg>(
      sized_button<Msg>(icon_glyph(0xE42B, 17), Msg{shell_msg::NewWindow{}}, false, 36, 36),
      ar ? "نافذة جديدة" : "New window", side));
  col.push(with_tooltip<Msg>(
      sized_button<Msg>(icon_glyph(0xE108, 17), Msg{shell_msg::OpenTool{"data-links", window}},
                        false, 36, 36),
      ar ? "روابط البيانات" : "Data links", side));
  col.push(
      with_tooltip<Msg>(sized_button<Msg>(icon_glyph(0xE158, 17),
                                             Msg{shell_msg::OpenDeskMenu{window}}, false, 36, 36),
                           ar ? "الحساب والمكاتب" : "Account and desks", side));

  ShellElement buttons = std::move(col);
  if (!fits) {
    ui::Scrollbar thin;
    thin.width = thin.scroller_width = 3;
    buttons = ui::Scrollable<Msg>(std::move(buttons))
                  .id("desk.rail")
                  .direction(ui::ScrollDirection::vertical_bar(thin))
                  .width(ui::Length::fill())
                  .height(ui::Length::fill());
  }
  std::vector<ShellElement> pair;
  pair.push_back(ui::Container<Msg>(std::move(buttons))
                     .width(ui::Length::fixed(51))
                     .height(ui::Length::fill())
                     .style([](const ui::Theme&) {
                       ui::ContainerStyle st;
                       st.background = ui::Background{shell_colors::kCard};
                       st.text_color = shell_colors::kLight;
                       return st;
                     }));
  pair.push_back(vertical_rule<Msg>());
  return row_in_reading_order<Msg>(std::move(pair), ar).height(ui::Length::fill());
}

ShellElement group_list(std::string_view group, ShellWindowId window, bool ar) {
  ui::Column<Msg> col;
  col.spacing(2).padding(ui::Padding(8)).width(ui::Length::fill());
  col.push(ui::Container<Msg>(
               text_label_str<Msg>(group_label(group, ar)).size(10).color(shell_colors::kMuted))
               .padding(ui::Padding(4, 6)));
  for (const ToolRef& t : TOOLS) {
    if (t->group() != group) continue;
    auto body = ui::Column<Msg>()
                    .spacing(2)
                    .width(ui::Length::fill())
                    .push(bidi_text<Msg>(t->title(lang_from_arabic(ar))).size(13).color(shell_colors::kLight))
                    .push(bidi_text<Msg>(t->description(lang_from_arabic(ar))).size(11).color(shell_colors::kMuted));
    col.push(ui::Button<Msg>(std::move(body))
                 .width(ui::Length::fill())
                 .padding(ui::Padding(6, 8))
                 .on_press(Msg{shell_msg::OpenToolFromList{std::string(t.id()), window}})
                 .style(list_entry_style));
  }
  return ui::Container<Msg>(ui::Scrollable<Msg>(std::move(col))
                                .width(ui::Length::fill())
                                .height(ui::Length::fill()))
      .width(ui::Length::fixed(kGroupListWidth))
      .height(ui::Length::fill())
      .clip(true)
      .style(fill_style(shell_colors::kCard, shell_colors::kRule, 0));
}

}  // namespace desk_body_detail

ui::Size pane_area_size(const ShellState& s, ShellWindowId window, const ShellWindow& w) {
  const bool list_here = s.group_list && s.group_list->first == window;
  return {std::max(w.width - kRailWidth - (list_here ? kGroupListWidth : 0.0f), 120.0f),
          std::max(w.height - kTopBarHeight - kStatusBarHeight -
                       (window_shows_stable_strip(w) ? kStableStripHeight + 1 : 0.0f),
                   120.0f)};
}

std::vector<PaneRegion> pane_regions(const ui::PaneNode& layout, ui::Rectangle area,
                                     float spacing) {
  std::vector<PaneRegion> out;
  desk_body_detail::place(layout, area, spacing, out);
  return out;
}

std::vector<std::string_view> tool_groups() {
  std::vector<std::string_view> groups;
  for (const ToolRef& t : TOOLS) {
    const std::string_view g = t->group();
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  }
  return groups;
}

std::optional<std::string_view> selected_group(const ShellState& s, ShellWindowId window,
                                               const ShellWindow& w) {
  if (s.group_list && s.group_list->first == window) return std::string_view(s.group_list->second);
  if (!w.focused) return std::nullopt;
  auto it = w.panes.find(*w.focused);
  if (it == w.panes.end() || !it->second.tool) return std::nullopt;
  return (*it->second.tool)->group();
}

ShellElement desk_body(const ShellState& s, ShellWindowId window, const ShellWindow& w) {
  namespace d = desk_body_detail;
  using Msg = ShellMsg;
  const bool ar = s.arabic();
  const ui::Size area = pane_area_size(s, window, w);
  const ui::Theme& theme = ui::current_theme();

  // Pane widths: the layout's rectangles with 1 px between neighbours, or
  // the whole area for a maximised pane.
  const bool maximised = w.maximised && w.panes.count(*w.maximised) != 0;
  PaneBodyCtx ctx;
  ctx.state = &s;
  ctx.window = window;
  ctx.lang = s.lang;
  ctx.several_panes = w.panes.size() > 1;
  if (maximised) {
    ctx.widths[*w.maximised] = area.width;
    ctx.heights[*w.maximised] = area.height;
  } else {
    for (const PaneRegion& r : pane_regions(*w.layout, {0, 0, area.width, area.height}, 1)) {
      ctx.widths[r.pane] = r.rect.width;
      ctx.heights[r.pane] = r.rect.height;
    }
  }

  // The grid itself, laid out with the theme's pane spacing inside the
  // container's padding.
  const bool inset = theme.rounded_chrome;
  const float gap = theme.spacing;
  const float pad = inset ? gap : 0;
  const ui::Rectangle grid_area{0, 0, std::max(area.width - 2 * pad, 0.0f),
                                std::max(area.height - 2 * pad, 0.0f)};
  auto clicked = [window](ui::PaneId id) { return Msg{shell_msg::PaneClicked{window, id.value}}; };
  auto resized = [window](ui::ResizeEvent e) {
    return Msg{shell_msg::SplitResized{window, e.split.value, e.ratio}};
  };
  std::optional<ui::PaneGrid<Msg>> panes;
  if (maximised) {
    const ShellPaneId id = *w.maximised;
    panes.emplace(ui::PaneGrid<Msg>::maximized(
        ui::PaneId{id}, pane_body(ctx, id, w.panes.at(id), true)));
  } else {
    std::vector<std::pair<ui::PaneId, ui::PaneContent<Msg>>> contents;
    for (const PaneRegion& r : pane_regions(*w.layout, grid_area, gap)) {
      auto it = w.panes.find(r.pane);
      if (it == w.panes.end()) continue;
      contents.emplace_back(ui::PaneId{r.pane}, pane_body(ctx, r.pane, it->second, false));
    }
    panes.emplace(std::move(contents), w.layout);
  }
  auto dragged = [window](ui::DragEvent e) { return Msg{shell_msg::PaneDragged{window, d::shell_drag(e)}}; };
  panes->spacing(gap).on_click(clicked).on_drag(dragged).on_resize(6, resized).style(desk_pane_grid_style);
  auto grid = ui::Container<Msg>(std::move(*panes))
                  .width(ui::Length::fill())
                  .height(ui::Length::fill())
                  .padding(ui::Padding(pad))
                  .clip(true)
                  .style(fill_style(inset ? shell_colors::kBackdrop : shell_colors::kRule));

  std::vector<ShellElement> row;
  row.push_back(d::rail(s, window, w, ar));
  if (s.group_list && s.group_list->first == window)
    row.push_back(d::group_list(s.group_list->second, window, ar));
  row.push_back(std::move(grid));
  if (ar) std::swap(row.front(), row.back());
  return ui::Row<Msg>(std::move(row)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova
