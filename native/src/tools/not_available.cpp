#include "native/src/tools/not_available.h"

#include "native/src/shell/text_widgets.h"

namespace kova {

ToolElement not_available_view(const ViewCtx& ctx, std::string_view title) {
  ui::Column<PaneMsg> col;
  col.spacing(6).align(ui::Alignment::Center);
  col.push(text_auto_direction<PaneMsg>(title).size(14).color(shell_colors::kLight));
  col.push(bidi_text<PaneMsg>(ctx.arabic ? kNotAvailableAr : kNotAvailableEn)
               .size(13)
               .color(shell_colors::kMuted));
  return ui::Container<PaneMsg>(std::move(col))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .center();
}

}  // namespace kova
