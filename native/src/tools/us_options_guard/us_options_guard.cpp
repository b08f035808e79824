#include "native/src/tools/us_options_guard/us_options_guard.h"

#include <boost/json.hpp>

#include "core/family/families.h"
#include "core/family/level_source.h"
#include "native/src/shell/text_widgets.h"

namespace kova {

namespace {

class UsOptionsGuard final : public Tool {
 public:
  explicit UsOptionsGuard(std::unique_ptr<Tool> inner) : inner_(std::move(inner)) {}
  std::string_view id() const override { return inner_->id(); }
  std::string_view group() const override { return inner_->group(); }
  std::string_view title(Lang lang) const override { return inner_->title(lang); }
  std::string_view description(Lang lang) const override { return inner_->description(lang); }
  bool takes_symbol() const override { return inner_->takes_symbol(); }
  bool edge_to_edge(const ReadParams& p) const override {
    return !blocked(p.symbol) && inner_->edge_to_edge(p);
  }
  std::vector<ReadRequest> reads(const ReadParams& p) const override {
    if (blocked(p.symbol)) return {};
    return inner_->reads(p);
  }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& p,
                                              const Answers& a) const override {
    if (blocked(p.symbol)) return {};
    return inner_->reads_with_answers(p, a);
  }
  std::vector<ReadRequest> extra_reads(const ReadParams&, const Answers&) const override {
    return {};
  }
  bool is_write_path(std::string_view path) const override { return inner_->is_write_path(path); }
  ParsedAnswer parse_answer(const ReadRequest& r, const boost::json::value& body) const override {
    return inner_->parse_answer(r, body);
  }
  std::vector<LiveFeedRequest> live_feeds(const ReadParams& p, const Answers& a) const override {
    if (blocked(p.symbol)) return {};
    return inner_->live_feeds(p, a);
  }
  std::optional<PaneModel> apply_frame(
      const ReadRequest& r, const PaneModel& m,
      std::span<const std::shared_ptr<const LiveFrame>> frames) const override {
    return inner_->apply_frame(r, m, frames);
  }
  ToolElement view(const ViewCtx& ctx) const override {
    if (!blocked(ctx.symbol)) return inner_->view(ctx);
    ui::Column<PaneMsg> col;
    col.spacing(8).max_width(620);
    for (GuardNoticeLine& line : us_options_notice_lines(ctx.symbol, title(ctx.lang), is_arabic(ctx.lang)))
      col.push(bidi_text<PaneMsg>(line.text).size(line.size).color(line.color));
    return ui::Container<PaneMsg>(std::move(col)).padding(16);
  }
  std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const override {
    if (!blocked(ctx.symbol)) return inner_->agent_read(ctx);
    return us_options_agent_record(ctx.symbol, title(Lang::en));
  }
  std::optional<PaneMsg> command(const PaneMsg::Command& c, const ReadParams& p) const override {
    return inner_->command(c, p);
  }
  uint64_t replan_ms() const override { return inner_->replan_ms(); }
  bool follows_chain() const override { return inner_->follows_chain(); }
  ParamPairs chain_params(const ChainChoice& c) const override { return inner_->chain_params(c); }
  bool follows_alerts() const override { return inner_->follows_alerts(); }
  bool shows_alerts() const override { return inner_->shows_alerts(); }

 private:
  bool blocked(std::string_view symbol) const { return us_options_blocked(*inner_, symbol); }
  std::unique_ptr<Tool> inner_;
};

}  // namespace

bool us_options_blocked(const Tool& inner, std::string_view symbol) {
  if (!inner.takes_symbol() || symbol.empty()) return false;
  FamilyLookup found = family_of_ticker(symbol);
  return found.family != nullptr && found.kind != MemberKind::Options;
}

std::array<GuardNoticeLine, 3> us_options_notice_lines(std::string_view symbol,
                                                       std::string_view title, bool arabic) {
  FamilyLookup found = family_of_ticker(symbol);
  std::string family;
  if (found.family) family = std::string(arabic ? found.family->name_ar : found.family->name_en);
  std::string first =
      arabic ? "لا يوجد شريط صفقات خيارات أو سلسلة أسهم لـ " + found.ticker + " (" + family +
                   "): أداة «" + std::string(title) + "» تقرأ شريط وسلسلة خيارات الأسهم الأمريكية."
             : "No option-trade tape or equity option chain for " + found.ticker + " (" + family +
                   "): " + std::string(title) + " reads the US equity options tape and chain.";
  std::string sources = family_option_sources_text(symbol, arabic).value_or(std::string());
  std::string third =
      arabic ? "المتاح لهذا الرمز: المستويات والفائدة المفتوحة والحجم لكل ضربة من تغذية خيارات "
               "العقود الآجلة — في «مستويات جاما» و«مساحة عمل جاما» و«الحجم / الفائدة / جاما» "
               "و«جاما والفائدة عموديًا»، والسعر في «الرسم المباشر»."
             : "What is available for it: levels, open interest and volume by strike from the "
               "futures options feed — in Gamma Levels, GEX Workspace, Vol/OI/SG and Vertical "
               "SG/OI — and its price in the Live chart.";
  return {GuardNoticeLine{std::move(first), 13, shell_colors::kLight},
          GuardNoticeLine{std::move(sources), 11, shell_colors::kAmber},
          GuardNoticeLine{std::move(third), 11, shell_colors::kMuted}};
}

boost::json::value us_options_agent_record(std::string_view symbol, std::string_view title_en) {
  FamilyLookup found = family_of_ticker(symbol);
  boost::json::object o;
  o["available"] = false;
  std::optional<std::string> sources = family_option_sources_text(symbol, false);
  if (sources)
    o["family"] = *sources;
  else
    o["family"] = nullptr;
  o["symbol"] = found.ticker;
  o["use_instead"] = boost::json::array{"gamma-levels", "realtime-gex", "volume-oi-spotgamma",
                                        "vertical-spotgamma-oi"};
  o["why"] = std::string(title_en) + " reads the US equity options tape and chain; " +
             found.ticker + " has none.";
  return o;
}

std::unique_ptr<Tool> make_us_options_guard(std::unique_ptr<Tool> inner) {
  return std::make_unique<UsOptionsGuard>(std::move(inner));
}

}  // namespace kova
