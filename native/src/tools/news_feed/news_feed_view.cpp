#include <algorithm>
#include <cstdio>

#include "core/news/answer_text.h"
#include "core/news/news_dates.h"
#include "core/text/white_space.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/shell/tool_widgets.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tools/news_feed/news_feed.h"
#include "native/src/ui/news_widgets.h"

namespace kova::tools::news_feed {

std::string_view day_tag(int64_t day, int64_t today, bool arabic) {
  if (day == today) return arabic ? "اليوم" : "Today";
  if (day == today - 1) return arabic ? "أمس" : "Yesterday";
  return "";
}

namespace news_feed_view_detail {

namespace c = ui::news_colors;
using Elem = ToolElement;
using namespace pane_view;

int64_t utc_day(int64_t s) { return s / 86'400 - (s % 86'400 < 0 ? 1 : 0); }

std::string hh_mm(int64_t s) {
  const int64_t in_day = s - utc_day(s) * 86'400;
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", int(in_day / 3'600), int(in_day % 3'600 / 60));
  return out;
}

struct ImpactLook {
  std::string_view tag_en, tag_ar;
  ui::Color color;  // tag and time
  ui::Color border;
};
ImpactLook impact_look(std::string_view impact) {
  if (impact == "high") return {"High impact", "أهمية عالية", c::kRed, ui::Color{c::kRed.r, c::kRed.g, c::kRed.b, 0.6f}};
  if (impact == "medium")
    return {"Medium impact", "أهمية متوسطة", c::kAmber, ui::Color{c::kAmber.r, c::kAmber.g, c::kAmber.b, 0.5f}};
  if (impact == "data-release") return {"Data release", "إصدار بيانات", c::kBlue, c::kFaint};
  return {"", "", c::kMuted, c::kFaint};
}

}  // namespace news_feed_view_detail

ToolElement outline_tag(std::string_view t, ui::Color color) {
  namespace d = news_feed_view_detail;
  return ui::Container<PaneMsg>(ToolElement(d::line(t, 11, color)))
      .padding(ui::Padding(0, 5))
      .style([color](const ui::Theme&) {
        ui::ContainerStyle s;
        s.border = ui::Border{ui::Color{color.r, color.g, color.b, 0.5f}, 1, ui::Radius(4)};
        return s;
      });
}

ToolElement news_filter_row(const ViewCtx& ctx, std::vector<ToolElement> extra) {
  namespace d = news_feed_view_detail;
  using d::tr;
  using Elem = ToolElement;
  const bool ar = is_arabic(ctx.lang);
  const ui::PaneParamMap& params = *ctx.params;
  std::vector<Elem> items;
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "impact", "all",
      {{"all", std::string(tr(ar, "All", "الكل"))},
       {"high", std::string(tr(ar, "High", "أهمية عالية"))},
       {"medium", std::string(tr(ar, "Medium", "أهمية متوسطة"))},
       {"data-release", std::string(tr(ar, "Data releases", "إصدارات البيانات"))}},
      d::set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "limit", "60",
      {{"60", std::string(tr(ar, "Last 60", "آخر 60"))}, {"150", "150"}, {"300", "300"}},
      d::set_param()));
  items.push_back(ui::search_field<PaneMsg>(
      params,
      std::string(tr(ar, "Search headlines, topics, currencies", "ابحث في العناوين والمواضيع والعملات")),
      230, d::set_param()));
  for (Elem& e : extra) items.push_back(std::move(e));
  return ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                   d::set_param());
}

namespace news_feed_view_detail {

Elem card(const news::NewsItem& item, int64_t now_s, bool ar) {
  const ImpactLook look = impact_look(item.impact);
  ui::Column<PaneMsg> time_col;
  time_col.width(ui::Length::fixed(78))
      .push(line(hh_mm(item.ts), 13, look.color))
      .push(line(news::ago_label(ar, now_s - item.ts), 11, c::kMuted));
  ui::Column<PaneMsg> body;
  body.spacing(2).width(ui::Length::fill()).push(line(item.headline, 13, c::kText));
  if (!item.summary.empty()) body.push(line(item.summary, 12, c::kMid));
  ui::Row<PaneMsg> tags;
  tags.spacing(6).align(ui::Alignment::Center);
  size_t n = 0;
  if (!look.tag_en.empty()) tags.push(outline_tag(tr(ar, look.tag_en, look.tag_ar), look.color)), ++n;
  if (!item.topic.empty()) tags.push(outline_tag(news::topic_label(item.topic, ar), c::kMid)), ++n;
  for (const std::string& cur : item.currencies) tags.push(outline_tag(cur, c::kMuted)), ++n;
  if (item.is_source) tags.push(outline_tag(tr(ar, "Source text", "نص المصدر"), c::kMuted)), ++n;
  if (n > 0) body.push(std::move(tags));
  return ui::Container<PaneMsg>(Elem(ui::Row<PaneMsg>().spacing(8).push(std::move(time_col)).push(std::move(body))))
      .padding(ui::Padding(6, 8))
      .width(ui::Length::fill())
      .style(ui::NewsCardStyle{look.border});
}

}  // namespace news_feed_view_detail

ToolElement news_feed_view(const ViewCtx& ctx, int64_t now_s) {
  namespace d = news_feed_view_detail;
  namespace c = ui::news_colors;
  const bool ar = is_arabic(ctx.lang);
  const ReadRequest read = news_feed_reads(ctx.read_params());
  const ModelLookup<news::NewsFeed> answer = typed_answer<news::NewsFeed>(ctx, read.path);
  if (!answer.ready()) {
    return ui::Column<PaneMsg>()
        .spacing(6)
        .push(news_filter_row(ctx, {}))
        .push(muted_note_or_loading<PaneMsg>(
            answer.failed() ? std::optional<std::string_view>(error_text(answer.error, ctx.lang)) : std::nullopt, ar));
  }
  const news::NewsFeed& feed = *answer.model;
  const ReadParams rp = ctx.read_params();
  const std::string topics_value(rp.param("topics"));
  const std::vector<std::string> chosen = news::split_list(topics_value, '|');
  const std::string_view impact = rp.param("impact").empty() ? "all" : rp.param("impact");
  const std::string needle = news::lower_text(trim_white_space(rp.param("search")));
  const std::vector<const news::NewsItem*> shown =
      news::news_feed_filter(feed.items, impact, chosen, needle, ar);
  size_t high = 0;
  for (const news::NewsItem* i : shown) high += i->impact == "high";

  std::vector<ToolElement> extra;
  if (feed.as_of) {
    extra.push_back(d::line(std::string(d::tr(ar, "As of", "حتى")) + " " + d::hh_mm(*feed.as_of) + " UTC", 11,
                            c::kMuted));
  }
  extra.push_back(
      d::line(std::to_string(shown.size()) + " " + std::string(d::tr(ar, "headlines", "عنوان")), 11, c::kMuted));
  if (high > 0)
    extra.push_back(
        d::line(std::to_string(high) + " " + std::string(d::tr(ar, "high impact", "أهمية عالية")), 11, c::kRed));

  std::vector<ToolElement> chips;
  chips.push_back(ui::news_chip<PaneMsg>(d::tr(ar, "All topics", "كل المواضيع"), chosen.empty(),
                                         PaneMsg{PaneMsg::SetParam{"topics", ""}}));
  for (const auto& [topic, count] : news::topic_counts(feed.items)) {
    const bool on = std::find(chosen.begin(), chosen.end(), topic) != chosen.end();
    chips.push_back(ui::news_chip<PaneMsg>(
        std::string(news::topic_label(topic, ar)) + " " + std::to_string(count), on,
        PaneMsg{PaneMsg::SetParam{"topics", news::toggle_list_value(topics_value, topic, '|')}}));
  }

  ui::Column<PaneMsg> list;
  list.spacing(6).width(ui::Length::fill());
  if (feed.items.empty()) {
    list.push(muted_caption_padded<PaneMsg>(
        d::tr(ar, "No headlines yet. The feed fills in as news is published.",
                "لا عناوين بعد. تمتلئ القائمة مع نشر الأخبار.")));
  } else if (shown.empty()) {
    list.push(muted_caption_padded<PaneMsg>(
        d::tr(ar, "No headlines match your filters. Try clearing some filters or the search.",
                "لا عناوين تطابق الفلاتر. جرّب مسح بعض الفلاتر أو البحث.")));
  } else {
    const int64_t today = d::utc_day(now_s);
    for (size_t i = 0; i < shown.size(); ++i) {
      const int64_t day = d::utc_day(shown[i]->ts);
      if (i == 0 || day != d::utc_day(shown[i - 1]->ts)) {
        size_t count = 0;
        for (size_t j = i; j < shown.size() && d::utc_day(shown[j]->ts) == day; ++j) ++count;
        list.push(ui::Row<PaneMsg>()
                      .spacing(8)
                      .align(ui::Alignment::Center)
                      .push(d::line(std::string(news::weekday_label(day, ar)) + " " +
                                        news::day_month_label(day, ar),
                                    13, c::kText))
                      .push(d::line(day_tag(day, today, ar), 11, c::kAmber))
                      .push(d::line(std::to_string(count) + " " + std::string(d::tr(ar, "headlines", "عنوان")),
                                    11, c::kMuted)));
      }
      list.push(d::card(*shown[i], now_s, ar));
    }
  }
  return ui::Column<PaneMsg>()
      .spacing(6)
      .push(news_filter_row(ctx, std::move(extra)))
      .push(ui::pane_toolbar<PaneMsg>(std::move(chips), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                      d::set_param()))
      .push(ui::scroll_body<PaneMsg>(std::move(list)))
      .push(d::line(d::tr(ar, "An automatic rewrite of published news, not a recommendation",
                            "إعادة صياغة آلية لأخبار منشورة وليست توصية"),
                    11, c::kMuted));
}

}  // namespace kova::tools::news_feed
