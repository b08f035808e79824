// The document limits of a spec: size, depth and the text reader.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/playground/data/source_catalogue.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {
namespace {

JsonValue small_spec() {
  return *json::parse_strict(R"({"v": 1, "title": "T", "components": [{"id": "a", "type": "text", "text": "x"}]})");
}

// A spec whose compact JSON is exactly `bytes` long, padded in "description"
// (integers and strings only), which holds `marker` at its start.
JsonValue spec_of_size(std::size_t bytes, std::string_view marker) {
  JsonValue doc = small_spec();
  doc.get_object()["description"] = boost::json::array{1, std::string(marker)};
  const std::size_t base = json::write(doc).size();
  doc.get_object()["description"].get_array()[1] = std::string(marker) + std::string(bytes - base, 'a');
  EXPECT_EQ(json::write(doc).size(), bytes);
  return doc;
}

TEST(ToolSpecDocument, SizeLimitBoundary) {
  EXPECT_TRUE(parse_tool_spec(spec_of_size(32768, "")));
  auto over = parse_tool_spec(spec_of_size(32769, "www."));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), (std::vector<SpecError>{{"/", "the spec is 32769 bytes; at most 32768",
                                                  "fewer components or shorter texts"}}));
  auto at_limit = parse_tool_spec(spec_of_size(32768, "www."));
  ASSERT_FALSE(at_limit);
  EXPECT_EQ(at_limit.error().at(0).path, "/description/1");
  // A chart description has no size limit and no outside-reference refusal.
  EXPECT_TRUE(parse_tool_spec(spec_of_size(100000, "www."), SpecOrigin::chart_description));
}

TEST(ToolSpecDocument, DeepValuesGiveErrorsInBothModes) {
  for (const char* key : {"description", "layout", "params", "data", "compute", "components"}) {
    for (SpecOrigin origin : {SpecOrigin::document, SpecOrigin::chart_description}) {
      SCOPED_TRACE(key);
      JsonValue doc = small_spec();
      JsonValue deep = boost::json::array();
      JsonValue* inner = &deep;
      for (int i = 0; i < 10000; ++i) {  // about 20 KB, under the size limit
        inner->get_array().emplace_back(boost::json::array());
        inner = &inner->get_array().back();
      }
      doc.get_object()[key] = std::move(deep);
      const bool harmless = std::string_view(key) == "description";
      EXPECT_EQ(static_cast<bool>(parse_tool_spec(doc, origin)), harmless);
    }
  }
}

TEST(ToolSpecDocument, SpecTextReader) {
  auto bad = parse_tool_spec_text("{\"v\": 1,");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (std::vector<SpecError>{{"/", "unexpected end of input at byte 8", ""}}));
  std::string deep(65, '[');
  deep += std::string(65, ']');
  auto too_deep = read_spec_text(deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error()[0].message, "nesting deeper than 64 at byte 64");
  auto twice = parse_tool_spec_text(
      R"({"title": "A", "v": 1, "title": "B", "components": [{"id": "a", "type": "text"}]})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->title_en, "B");
}

TEST(SourceCatalogue, TableAndLookups) {
  ASSERT_EQ(data_sources().size(), 11u);
  EXPECT_EQ(find_data_source("inline"), nullptr);
  EXPECT_EQ(source_kind_by_name("inline"), SourceKind::inline_rows);
  EXPECT_EQ(find_data_source("backtest")->kind, SourceKind::backtest);
  EXPECT_EQ(source_origin(SourceKind::bars), "platform");
  EXPECT_EQ(source_origin(SourceKind::backtest), "history");
  EXPECT_EQ(source_origin(SourceKind::inline_rows), "agent");
  EXPECT_EQ(source_origin(SourceKind::pace), "live");
  EXPECT_EQ(default_refresh(SourceKind::calendar), (SourceRefresh{SourceRefresh::Mode::every, 300}));
  const std::string topic = data_sources_topic();
  EXPECT_TRUE(topic.starts_with("- **quote** (symbol*: symbol): the latest price of one underlying"));
  EXPECT_NE(topic.find("- **flow** (symbol: symbol, step: 1m|5m|15m|30m|60m, minutes: 5..390): "), std::string::npos);
  EXPECT_NE(topic.find("- **flow_summary** (symbols: [symbols], window: 1m|5m|15m|60m|session|day): "), std::string::npos);
  EXPECT_NE(topic.find("(dataset*: bars|options|flow|ladder, symbol*: symbol, from*: YYYY-MM-DD, to: YYYY-MM-DD, "
                       "bucket: front|week|month|all, fields: [columns]): "),
            std::string::npos);
  EXPECT_EQ(std::count(topic.begin(), topic.end(), '\n'), 11);
}

}  // namespace
}  // namespace kova::playground
