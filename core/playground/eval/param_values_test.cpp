// The member's settings read into `$` values and control texts.
#include <gtest/gtest.h>

#include "core/playground/eval/param_values.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {
namespace {

// 2026-03-31 15:00 UTC (New York summer time, a Tuesday, market open).
constexpr int64_t kTuesdayOpen = 1'774'969'200'000;

std::vector<SpecParam> read_params(std::string_view params_json) {
  const std::string text = std::string(R"({"v": 1, "title": "T", "params": )") + std::string(params_json) +
                           R"(, "components": [{"id": "a", "type": "text", "text": "x"}]})";
  auto spec = parse_tool_spec_text(text);
  EXPECT_TRUE(spec) << (spec ? "" : spec.error().front().path + " " + spec.error().front().message);
  return spec ? spec->params : std::vector<SpecParam>{};
}

std::string text_of(const ScalarValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return "#" + shortest_number_text(std::get<double>(v));
}

struct SettingCase {
  const char* params;
  const char* setting;  // nullptr: absent
  const char* name;     // the value looked at
  const char* value;    // its text, "#" for numbers
  const char* shown;    // the control text
};

TEST(ParamValues, SettingsByType) {
  const SettingCase cases[] = {
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", " spy ", "s", "SPY", "SPY"},
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", "$spx", "s", "SPX", "SPX"},
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", "es1!", "s", "ES1!", "ES1!"},
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", "brk b", "s", "BRKB", "BRKB"},
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", "abcdefghijklmno", "s", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
      {R"({"s": {"type": "symbol", "default": "QQQ"}})", "$$$", "s", "QQQ", "QQQ"},
      {R"({"d": {"type": "date_range", "default": 10}})", "30d", "d.days", "#30", "30d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "30", "d.days", "#30", "30d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "+7", "d.days", "#7", "7d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "0", "d.days", "#10", "10d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "367", "d.days", "#10", "10d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "-5", "d.days", "#10", "10d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "d", "d.days", "#10", "10d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "+", "d.days", "#10", "10d"},
      {R"({"d": {"type": "date_range", "default": 10}})", "99999999999999999999", "d.days", "#10", "10d"},
      {R"({"p": {"type": "dropdown", "options": ["a", "b"], "default": "b"}})", "A", "p", "b", "b"},
      {R"({"p": {"type": "dropdown", "options": ["a", "b"], "default": "b"}})", "a", "p", "a", "a"},
      {R"({"v": {"type": "slider", "min": 5, "max": 60, "step": 5, "default": 10}})", "22", "v", "#20", "20"},
      {R"({"v": {"type": "slider", "min": 5, "max": 60, "step": 5, "default": 10}})", "23", "v", "#25", "25"},
      {R"({"v": {"type": "slider", "min": 5, "max": 60, "step": 5, "default": 10}})", "61", "v", "#10", "10"},
      {R"({"v": {"type": "slider", "min": 5, "max": 60, "step": 5, "default": 10}})", "NaN", "v", "#10", "10"},
      {R"({"v": {"type": "slider", "min": 5, "max": 60, "step": 5, "default": 10}})", "inf", "v", "#10", "10"},
      {R"({"v": {"type": "slider", "min": 0, "max": 1, "step": 0.4, "default": 0}})", "1", "v", "#1.2000000000000002",
       "1.2"},
      {R"({"v": {"type": "slider", "min": 0, "max": 1, "step": 0.1, "default": 0}})", ".5e0", "v", "#0.5", "0.5"},
      {R"({"t": {"type": "toggle", "default": true}})", "true", "t", "#1", "on"},
      {R"({"t": {"type": "toggle", "default": true}})", "TRUE", "t", "#0", "off"},
      {R"({"t": {"type": "toggle", "default": true}})", "0", "t", "#0", "off"},
      {R"({"t": {"type": "toggle", "default": true}})", "  ", "t", "#1", "on"},
      {R"({"r": {"type": "range", "min": 0, "max": 100, "step": 5, "default": [10, 90]}})", "80:20", "r.lo", "#20",
       "20:80"},
      {R"({"r": {"type": "range", "min": 0, "max": 100, "step": 5, "default": [10, 90]}})", "-3:7", "r.hi", "#5",
       "0:5"},
      {R"({"r": {"type": "range", "min": 0, "max": 100, "step": 5, "default": [10, 90]}})", "10", "r.lo", "#10",
       "10:90"},
      {R"({"r": {"type": "range", "min": 0, "max": 100, "step": 5, "default": [10, 90]}})", "a:20", "r.lo", "#10",
       "10:90"},
      {R"({"h": {"type": "time_range", "default": ["10:00", "15:30"]}})", "10:00:15:30", "h.from", "#600",
       "600:930"},
      {R"({"h": {"type": "time_range", "default": ["10:00", "15:30"]}})", "570 : 960", "h.to", "#960", "570:960"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(std::string(c.params) + " setting " + (c.setting ? c.setting : "(none)"));
    const auto params = read_params(c.params);
    ASSERT_EQ(params.size(), 1u);
    ParamSettings settings;
    if (c.setting) settings[params[0].id] = c.setting;
    const ResolvedParams r = resolve_param_values(params, settings, kTuesdayOpen);
    ASSERT_TRUE(r.values.contains(c.name));
    EXPECT_EQ(text_of(r.values.at(c.name)), c.value);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].second, c.shown);
  }
}

TEST(ParamValues, StepThatIsNotPositiveDoesNotSnap) {
  SpecParam slider;
  slider.id = "v";
  slider.kind = ParamKind::slider;
  slider.min = 0;
  slider.max = 10;
  for (const double step : {0.0, -1.0, std::nan("")}) {
    slider.step = step;
    const auto r = resolve_param_values({slider}, {{"v", "3.3"}}, kTuesdayOpen);
    EXPECT_EQ(std::get<double>(r.values.at("v")), 3.3);
  }
}

TEST(ParamValues, BuiltInsDatesAndReplacement) {
  const auto params = read_params(R"({"d": {"type": "date_range", "default": 30},
                                      "market_open": {"type": "toggle", "default": "no"}})");
  const auto r = resolve_param_values(params, {}, kTuesdayOpen);
  EXPECT_EQ(std::get<std::string>(r.values.at("market_state")), "open");
  EXPECT_EQ(std::get<std::string>(r.values.at("market_words")), "US market open");
  EXPECT_FALSE(std::get<std::string>(r.values.at("market_words_ar")).empty());
  EXPECT_EQ(std::get<double>(r.values.at("market_open")), 0);  // the toggle took its place
  EXPECT_EQ(std::get<std::string>(r.values.at("d.from")), "2026-03-01");
  EXPECT_EQ(std::get<std::string>(r.values.at("d.to")), "2026-03-31");
  EXPECT_EQ(r.values.size(), 4u + 3u);

  // 03:30 UTC in New York summer time is still the day before.
  const auto early = resolve_param_values(params, {}, kTuesdayOpen - (11 * 60 + 30) * 60'000);
  EXPECT_EQ(std::get<std::string>(early.values.at("d.to")), "2026-03-30");
}

TEST(ParamValues, NumberTexts) {
  EXPECT_EQ(param_number_text(20), "20");
  EXPECT_EQ(param_number_text(0.30000000000000004), "0.3");
  EXPECT_EQ(param_number_text(1234.5), "1234.5");
  EXPECT_EQ(param_number_text(0.0000004), "0");
  EXPECT_EQ(param_number_text(-2.5), "-2.5");
  EXPECT_EQ(shortest_number_text(1e21), "1000000000000000000000");
}

}  // namespace
}  // namespace kova::playground
