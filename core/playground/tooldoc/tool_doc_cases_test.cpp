// Runs the spec case files in testdata/: each case is a spec with either the
// whole ordered error list ([path, message, hint] each) or the parts of the
// accepted model's summary that it states. Every case is also read with the
// members of every object in reverse order, which must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {
namespace {

namespace fs = std::filesystem;

fs::path case_dir() {
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    const fs::path candidate = dir / "core" / "playground" / "tooldoc" / "testdata";
    if (fs::exists(candidate)) return candidate;
    if (dir == dir.parent_path()) break;
  }
  return "core/playground/tooldoc/testdata";
}

std::vector<std::string> case_files() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(case_dir()))
    if (entry.path().extension() == ".json") out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

JsonValue reversed(const JsonValue& v) {
  if (v.is_array()) {
    boost::json::array a;
    for (const JsonValue& item : v.get_array()) a.push_back(reversed(item));
    return a;
  }
  if (!v.is_object()) return v;
  boost::json::object o;
  const boost::json::object& in = v.get_object();
  for (auto it = in.end(); it != in.begin();) {
    --it;
    o[it->key()] = reversed(it->value());
  }
  return o;
}

// Every member the expected value states is in the actual value and equal;
// lists must match element by element.
bool states_the_same(const JsonValue& expected, const JsonValue& actual, std::string& where) {
  if (expected.is_object() && actual.is_object()) {
    for (const auto& kv : expected.get_object()) {
      const JsonValue* a = actual.get_object().if_contains(kv.key());
      where += "/" + std::string(kv.key());
      if (a == nullptr || !states_the_same(kv.value(), *a, where)) return false;
      where.resize(where.rfind('/'));
    }
    return true;
  }
  if (expected.is_array() && actual.is_array()) {
    if (expected.get_array().size() != actual.get_array().size()) return false;
    for (std::size_t i = 0; i < expected.get_array().size(); ++i) {
      where += "/" + std::to_string(i);
      if (!states_the_same(expected.get_array()[i], actual.get_array()[i], where)) return false;
      where.resize(where.rfind('/'));
    }
    return true;
  }
  if (expected.is_number() && actual.is_number())
    return expected.to_number<double>() == actual.to_number<double>();
  return expected == actual;
}

JsonValue errors_json(const std::vector<SpecError>& errors) {
  boost::json::array a;
  for (const SpecError& e : errors) a.emplace_back(boost::json::array{e.path, e.message, e.hint});
  return a;
}

void run_case(const boost::json::object& c) {
  const std::string name(c.at("name").as_string());
  SCOPED_TRACE(name);
  if (c.contains("pending")) {
    testing::Test::RecordProperty("pending", name);  // chart bodies come with the chart reader
    return;
  }
  JsonValue spec;
  if (const JsonValue* text = c.if_contains("spec_text")) {
    auto read = read_spec_text(std::string_view(text->as_string()));
    ASSERT_TRUE(read) << read.error()[0].message;
    spec = *read;
  } else {
    spec = c.at("spec");
  }
  const SpecOrigin origin = c.contains("chart_description") ? SpecOrigin::chart_description
                                                            : SpecOrigin::document;
  for (const JsonValue& doc : {spec, reversed(spec)}) {
    auto result = parse_tool_spec(doc, origin);
    if (const JsonValue* errors = c.if_contains("errors")) {
      ASSERT_FALSE(result) << json::write(tool_spec_summary(*result));
      EXPECT_EQ(json::write_pretty(errors_json(result.error())), json::write_pretty(*errors));
    } else {
      ASSERT_TRUE(result) << json::write_pretty(errors_json(result.error()));
      const JsonValue summary = tool_spec_summary(*result);
      std::string where;
      EXPECT_TRUE(states_the_same(c.at("model"), summary, where))
          << "differs at " << where << "\n" << json::write_pretty(summary);
    }
  }
}

class SpecCaseFile : public testing::TestWithParam<std::string> {};

TEST_P(SpecCaseFile, EveryCase) {
  std::ifstream in(case_dir() / GetParam());
  std::stringstream text;
  text << in.rdbuf();
  auto cases = json::parse_strict(text.str());
  ASSERT_TRUE(cases) << cases.error().text;
  for (const JsonValue& c : cases->as_array()) run_case(c.as_object());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecCaseFile, testing::ValuesIn(case_files()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param.substr(0, info.param.size() - 5);
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace kova::playground
