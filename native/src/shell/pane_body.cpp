#include <algorithm>
#include <cctype>
#include <cmath>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/input/text_input.h"
#include "toolkit/widget/mapped.h"
#include "toolkit/widget/space.h"
#include "core/text/symbol_text.h"

namespace kova {

namespace pane_body_detail {

using Msg = ShellMsg;

std::string lower_ascii(std::string_view s) { return ascii_lower_text(s); }

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

float lookup(const std::map<ShellPaneId, float>& m, ShellPaneId id) {
  auto it = m.find(id);
  return it == m.end() ? kUnknownPaneSize : it->second;
}

ShellElement header_line(std::string_view group, uint32_t glyph, std::string_view label) {
  auto row = ui::Row<Msg>()
                 .spacing(6)
                 .align(ui::Alignment::Center)
                 .push(ui::Text<Msg>(utf8_of(glyph))
                           .font(face(kFaceIcons))
                           .size(13)
                           .color(shell_colors::kMuted))
                 .push(text_label_str<Msg>(label).size(10).color(shell_colors::kMuted));
  (void)group;
  return ui::Container<Msg>(std::move(row)).padding(ui::Padding(10, 4, 2, 4));
}

ShellElement picker_entry(std::string_view title, std::string_view subtitle, Msg msg, bool plain) {
  auto body = ui::Column<Msg>()
                  .spacing(2)
                  .width(ui::Length::fill())
                  .push(bidi_text<Msg>(title).size(13).color(shell_colors::kLight))
                  .push(bidi_text<Msg>(subtitle).size(11).color(shell_colors::kMuted));
  return ui::Button<Msg>(std::move(body))
      .width(ui::Length::fill())
      .padding(ui::Padding(6, 10))
      .on_press(std::move(msg))
      .style(plain ? ui::ButtonClass(plain_button_style) : ui::ButtonClass(list_entry_style));
}

}  // namespace pane_body_detail

float pane_content_width(float body_width, bool edge_to_edge) {
  if (!std::isfinite(body_width)) return kUnknownPaneSize;
  return edge_to_edge ? body_width : body_width - 2 * kPaneMargin;
}

float pane_content_height(float body_height, bool edge_to_edge) {
  if (!std::isfinite(body_height)) return kUnknownPaneSize;
  return body_height - kPaneTitleHeight - (edge_to_edge ? 0 : 2 * kPaneMargin);
}

std::optional<std::string> pane_refresh_error(const Tool& tool, const ReadParams& params,
                                              const Answers& answers) {
  for (const ReadRequest& r : tool.reads_with_answers(params, answers))
    if (auto e = cached_read_refresh_error(answers, r.path)) return error_text(*e, params.lang);
  return std::nullopt;
}

std::string normalised_picker_query(std::string_view typed) {
  size_t a = 0, b = typed.size();
  while (a < b && std::isspace(static_cast<unsigned char>(typed[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(typed[b - 1]))) --b;
  return pane_body_detail::lower_ascii(typed.substr(a, b - a));
}

std::vector<PickerLine> picker_lines(std::string_view query) {
  namespace d = pane_body_detail;
  std::vector<PickerLine> out;
  std::optional<std::string_view> last_group;
  for (const ToolRef& t : TOOLS) {
    const bool shown = query.empty() || d::contains(d::lower_ascii(t->title(Lang::en)), query) ||
                       d::contains(t->title(Lang::ar), query) ||
                       d::contains(d::lower_ascii(t->group()), query);
    if (!shown) continue;
    if (!last_group || *last_group != t->group()) {
      out.push_back(PickerLine{true, t->group(), {}});
      last_group = t->group();
    }
    out.push_back(PickerLine{false, t->group(), t});
  }
  return out;
}

std::vector<const MemberToolItem*> picker_member_tools(const std::vector<MemberToolItem>& tools,
                                                       std::string_view query) {
  std::vector<const MemberToolItem*> out;
  for (const MemberToolItem& t : tools)
    if (query.empty() || pane_body_detail::contains(pane_body_detail::lower_ascii(t.title), query))
      out.push_back(&t);
  return out;
}

ShellElement tool_picker(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record) {
  namespace d = pane_body_detail;
  using Msg = ShellMsg;
  const bool ar = is_arabic(ctx.lang);
  const std::string query = normalised_picker_query(record.picker_query);
  const ShellWindowId window = ctx.window;
  const auto pick = tool_pick_message(window, pane);

  ui::Column<Msg> col;
  col.spacing(6).max_width(460).width(ui::Length::fill());
  col.push(ui::TextInput<Msg>(ar ? "ابحث عن أداة" : "Find a tool", record.picker_query)
               .id("findtool")
               .size(13)
               .padding(ui::Padding(5, 8))
               .on_change([window, pane](std::string t) {
                 return Msg{shell_msg::PickerQuery{window, pane, std::move(t)}};
               }));
  for (const PickerLine& line : picker_lines(query)) {
    if (line.header) {
      col.push(d::header_line(line.group, group_icon(line.group), group_label(line.group, ar)));
      continue;
    }
    col.push(d::picker_entry(line.tool->title(lang_from_arabic(ar)), line.tool->description(lang_from_arabic(ar)),
                             pick(std::string(line.tool.id())), false));
  }
  const auto members = ctx.state ? picker_member_tools(ctx.state->member_tools, query)
                                 : std::vector<const MemberToolItem*>{};
  if (!members.empty()) {
    col.push(d::header_line("", 0xE1B1, ar ? "أدواتي" : "My tools"));
    for (const MemberToolItem* m : members)
      col.push(d::picker_entry(m->title, ar ? "أداة بنيتها" : "A tool you built",
                               Msg{shell_msg::ChooseMemberTool{m->id, window, pane}}, true));
  }
  return ui::Scrollable<Msg>(std::move(col))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .direction(ui::ScrollDirection::vertical_bar(ui::Scrollbar{10, 0, 10}));
}

ui::PaneContent<ShellMsg> pane_body(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record,
                                    bool maximised) {
  namespace d = pane_body_detail;
  using Msg = ShellMsg;
  const Clock* wall_clock = ctx.state ? ctx.state->wall_clock : nullptr;
  const ChartSources* chart_sources = ctx.state ? ctx.state->chart_sources : nullptr;
  DeviceLevels* device_levels = ctx.state ? ctx.state->device_levels : nullptr;
  const ReadParams params{record.symbol, record.params, ctx.lang, wall_clock, chart_sources, device_levels};
  const bool edge = record.tool && (*record.tool)->edge_to_edge(params);

  ShellElement body;
  if (record.tool) {
    const Tool& tool = **record.tool;
    const ResponseCache empty;
    const ResponseCache* cache = ctx.state && ctx.state->cache ? ctx.state->cache : &empty;
    ViewCtx vctx{tool.id(), cache, record.params, record.symbol, record.ui, ctx.lang};
    vctx.wall_clock = wall_clock;
    vctx.animation = ctx.state ? ctx.state->animation : nullptr;
    vctx.chart_sources = chart_sources;
    vctx.device_levels = device_levels;
    vctx.content_width = pane_content_width(d::lookup(ctx.widths, pane), edge);
    vctx.content_height = pane_content_height(d::lookup(ctx.heights, pane), edge);
    const auto bar = record.params->find("_bar");
    vctx.toolbar_unfolded = bar != record.params->end() && !bar->second.empty();
    ToolElement view = tool.view(vctx);
    const std::optional<std::string> error = pane_refresh_error(tool, params, vctx.answers());
    const ShellWindowId window = ctx.window;
    ShellElement mapped = ui::map_element<Msg, PaneMsg>(std::move(view), [window, pane](PaneMsg m) {
      return Msg{shell_msg::Pane{window, pane, std::move(m)}};
    });
    if (error) {
      body = ui::Column<Msg>()
                 .spacing(4)
                 .width(ui::Length::fill())
                 .height(ui::Length::fill())
                 .push(bidi_text<Msg>(*error).size(11).color(shell_colors::kAmber))
                 .push(std::move(mapped));
    } else {
      body = std::move(mapped);
    }
  } else {
    body = tool_picker(ctx, pane, record);
  }

  const ui::Theme& theme = ui::current_theme();
  const bool rounded = theme.rounded_chrome;
  const float inner = std::max(theme.radius_large - 1, 0.0f);
  auto frame = ui::Container<Msg>(std::move(body))
                   .width(ui::Length::fill())
                   .height(ui::Length::fill())
                   .padding(ui::Padding(edge ? 0 : kPaneMargin))
                   .clip(true)
                   .style([rounded, inner](const ui::Theme&) {
                     ui::ContainerStyle st;
                     st.background = ui::Background{rounded ? shell_colors::kCard : shell_colors::kBackdrop};
                     if (rounded) st.border.radius = ui::Radius(0, 0, inner, inner);
                     return st;
                   });
  // Rounded chrome: each pane is a card on the desk's background, its 1 px
  // edge in the rule colour around the title bar and the body.
  ShellElement inset_frame = rounded ? ShellElement(ui::Container<Msg>(ShellElement(std::move(frame)))
                                                        .width(ui::Length::fill())
                                                        .height(ui::Length::fill())
                                                        .padding(ui::Padding(0, 1, 1, 1)))
                                     : ShellElement(std::move(frame));
  ui::PaneContent<Msg> content(std::move(inset_frame));
  content.title_bar(pane_title_bar(ctx, pane, record, maximised));
  if (rounded)
    content.style([](const ui::Theme& t) {
      ui::ContainerStyle st;
      st.background = ui::Background{shell_colors::kCard};
      st.border = ui::Border{shell_colors::kRule, 1, t.radius_large};
      return st;
    });
  return content;
}

}  // namespace kova
