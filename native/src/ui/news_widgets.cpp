#include "native/src/ui/news_widgets.h"

namespace kova::ui {

Color impact_colour(std::string_view impact) {
  if (impact == "high") return news_colors::kRed;
  if (impact == "medium") return news_colors::kAmber;
  if (impact == "low") return news_colors::kMuted;
  if (impact == "holiday") return news_colors::kBlue;
  return news_colors::kFaint;
}

}  // namespace kova::ui
