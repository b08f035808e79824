#include "core/playground/backtest/lab_step.h"
#include "core/playground/table/tool_table.h"

#include <algorithm>
#include <cmath>

#include "core/json/json.h"
#include "core/playground/backtest/lab_step_texts.h"
#include "core/playground/tooldoc/expr_ref_texts.h"
#include "core/playground/tooldoc/lab_refs.h"

namespace kova::playground {

namespace {

const std::vector<std::string_view> kLabStepKeys = {
    "op",      "as",      "study",      "script", "inputs", "params", "outputs",
    "figures", "timeout_ms", "code",    "python", "source", "r"};

bool contains_name(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void read_lab_inputs(SpecErrorList& errors, const JsonValue* v, const std::string& path,
                     const std::vector<std::string>& table_names, LabStepSpec& spec) {
  if (v == nullptr) return;
  const std::string at = child_path(path, "inputs");
  if (!v->is_object()) {
    add_spec_error(errors, at, lab_step_texts::kInputs, lab_step_texts::kInputsHint);
    return;
  }
  const auto members = json::members_in_key_order(v->get_object());
  if (members.size() > 6) add_spec_error(errors, at, lab_step_texts::kTooManyInputs);
  for (std::size_t i = 0; i < members.size() && i < 6; ++i) {
    const std::string name(members[i]->key().data(), members[i]->key().size());
    const JsonValue& table = members[i]->value();
    const std::string entry = child_path(at, name);
    if (!table.is_string()) {
      add_spec_error(errors, entry, lab_step_texts::kInputNotText);
      continue;
    }
    const std::string t(json_text(table));
    if (!contains_name(table_names, t)) {
      add_spec_error_texts(errors, entry, spec_text(expr_ref_texts::kNoTable, t),
                           spec_text(expr_ref_texts::kTablesSoFar, join_names(table_names)));
      continue;
    }
    if (!is_column_name(name)) {
      add_spec_error(errors, entry, lab_step_texts::kInputName);
      continue;
    }
    spec.inputs.emplace_back(name, t);
  }
}

void read_lab_params(SpecErrorList& errors, const JsonValue* v, const std::string& path,
                     LabStepSpec& spec) {
  if (v == nullptr || !v->is_object()) return;
  const auto members = json::members_in_key_order(v->get_object());
  for (std::size_t i = 0; i < members.size() && i < 16; ++i) {
    const std::string name(members[i]->key().data(), members[i]->key().size());
    const JsonValue& value = members[i]->value();
    const bool finite_number = value.is_number() && std::isfinite(*json_number(&value));
    const bool short_text = value.is_string() && count_chars(json_text(value)) <= 64;
    if (value.is_bool() || finite_number || short_text) {
      spec.params.emplace_back(name, value);
      continue;
    }
    add_spec_error(errors, child_path(child_path(path, "params"), name), lab_step_texts::kParam);
  }
}

}  // namespace

std::optional<LabStepSpec> parse_lab_step(SpecErrorList& errors, const JsonValue& step,
                                          std::string_view path_view,
                                          std::vector<std::string>& table_names) {
  const std::string path(path_view);
  auto f = check_object_fields(errors, step, path, kLabStepKeys);
  if (!f) return std::nullopt;
  for (std::string_view key : {"code", "python", "source", "r"})
    if (f->find(key) != nullptr)
      add_spec_error(errors, child_path(path, key), lab_step_texts::kCode, lab_step_texts::kCodeHint);

  LabStepSpec spec;
  if (auto as = text_member(*f->object, "as")) spec.as = *as;
  if (!is_spec_id(spec.as) || spec.as.size() > 12)
    add_spec_error(errors, child_path(path, "as"), lab_step_texts::kAs, lab_step_texts::kAsHint);

  const auto study = text_member(*f->object, "study");
  const auto script = text_member(*f->object, "script");
  if (study && script) {
    add_spec_error(errors, path, lab_step_texts::kBoth);
    return std::nullopt;
  }
  if (!study && !script) {
    add_spec_error(errors, child_path(path, "study"), lab_step_texts::kNeither);
    return std::nullopt;
  }
  spec.lab_ref = study ? *study : *script;
  if (!parse_lab_ref(spec.lab_ref))
    add_spec_error(errors, child_path(path, f->find("study") != nullptr ? "study" : "script"),
                   lab_step_texts::kBadRef, lab_step_texts::kBadRefHint);

  read_lab_inputs(errors, f->find("inputs"), path, table_names, spec);
  read_lab_params(errors, f->find("params"), path, spec);
  spec.outputs = read_lab_names(*f->object, path, errors, "outputs", 6);
  spec.figures = read_lab_names(*f->object, path, errors, "figures", 4);
  for (const std::string& output : spec.outputs) {
    std::string table = spec.as + "_" + output;
    if (contains_name(table_names, table)) {
      add_spec_error_text(errors, child_path(path, "outputs"), spec_text(lab_step_texts::kTableTaken, table));
      continue;
    }
    table_names.push_back(std::move(table));
  }
  if (spec.outputs.empty() && spec.figures.empty())
    add_spec_error(errors, child_path(path, "outputs"), lab_step_texts::kNoOutputs,
                   lab_step_texts::kNoOutputsHint);
  if (auto t = unsigned_whole(f->find("timeout_ms"))) {
    if (*t < 100 || *t > 5000) add_spec_error(errors, child_path(path, "timeout_ms"), lab_step_texts::kTimeout);
    spec.timeout_ms = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*t, 100, 5000));
  }
  return spec;
}

}  // namespace kova::playground
