#include <algorithm>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/space.h"

namespace kova {

// The least of the top bar: the product mark at the reading start.
ShellElement top_bar(const ShellState& s, ShellWindowId) {
  using Msg = ShellMsg;
  const bool ar = s.arabic();
  std::vector<ShellElement> items;
  items.push_back(
      ui::Text<Msg>(ar ? ui::isolate_latin_runs("منصة KOVA") : std::string("Kova Terminal"))
          .font(face(ar ? "Kova Display Arabic" : "Kova Display"))
          .size(14)
          .color(shell_colors::kLight)
          .shaping(ui::Shaping::Advanced)
          .wrapping(ui::Wrapping::None));
  items.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  return ui::Column<Msg>()
      .width(ui::Length::fill())
      .push(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(items), ar)
                                   .width(ui::Length::fill())
                                   .align(ui::Alignment::Center))
                .width(ui::Length::fill())
                .height(ui::Length::fixed(kTopBarHeight - 1))
                .padding(ui::Padding(0, 14))
                .align_y(ui::Vertical::Center)
                .style(fill_style(shell_colors::kBackdrop)))
      .push(horizontal_rule<Msg>());
}

// The least of the status bar: its strip with the rule above it.
ShellElement status_bar(const ShellState&, ShellWindowId) {
  using Msg = ShellMsg;
  return ui::Column<Msg>()
      .width(ui::Length::fill())
      .push(horizontal_rule<Msg>())
      .push(ui::Container<Msg>(ui::Space<Msg>(ui::Length::fill(), ui::Length::fill()))
                .width(ui::Length::fill())
                .height(ui::Length::fixed(kStatusBarHeight - 1))
                .style(fill_style(shell_colors::kCard)));
}

// The least of the pane title bar: the tool's title and the pane's symbol.
ShellElement pane_title_bar(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record) {
  using Msg = ShellMsg;
  const bool ar = ctx.arabic;
  std::vector<ShellElement> items;
  if (record.tool) {
    items.push_back(
        text_auto_direction<Msg>((*record.tool)->title(lang_from_arabic(ar))).size(12).color(shell_colors::kLight));
    // The symbol opens the underlying chooser under this pane.
    if ((*record.tool)->takes_symbol() && !record.symbol.empty())
      items.push_back(tooltip_wrapper<Msg>(
          ui::Button<Msg>(ui::Element<Msg>(text_label<Msg>(record.symbol).size(12).color(shell_colors::kMuted)))
              .on_press(Msg{shell_msg::OpenChooser{ctx.window, pane}})
              .padding(ui::Padding(1, 4))
              .style(list_entry_style),
          ar ? "غيّر الأصل" : "Change the underlying", ui::TooltipPosition::Bottom));
  } else {
    items.push_back(text_auto_direction<Msg>(ar ? "اختر أداة" : "Choose a tool")
                        .size(12)
                        .color(shell_colors::kMuted));
  }
  items.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  bool focused = false;
  if (ctx.state) {
    auto w = ctx.state->windows.find(ctx.window);
    focused = w != ctx.state->windows.end() && w->second.focused == pane;
  }
  // Inside a rounded pane card the bar follows the card's corners and fill.
  const ui::Theme& theme = ui::current_theme();
  const bool rounded = theme.rounded_chrome;
  const float radius = rounded ? std::max(theme.radius_large - 1, 0.0f) : theme.radius_small;
  return ui::Container<Msg>(row_in_reading_order<Msg>(std::move(items), ar)
                                .spacing(8)
                                .width(ui::Length::fill())
                                .align(ui::Alignment::Center))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(kPaneTitleHeight))
      .padding(ui::Padding(0, 10))
      .align_y(ui::Vertical::Center)
      .style([radius, focused, rounded](const ui::Theme& t) {
        ui::ContainerStyle st = title_bar_container_style(t, radius, focused, false);
        if (rounded) st.background = ui::Background{focused ? shell_colors::kHover : shell_colors::kCard};
        return st;
      });
}

}  // namespace kova
