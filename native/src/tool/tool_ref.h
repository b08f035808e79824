#pragma once
// The tool registry as the start-up and the handler reach it: a tool by id,
// and the type-erased pane model a tool's answer parses into.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace kova {

// A registered tool (static information; the full interface comes with the
// tool framework).
struct ToolInfo {
  const char* id;
  const char* group;
  const char* title_en;
  bool takes_symbol;
};

// A reference to a registered tool; compares by identity.
struct ToolRef {
  const ToolInfo* info = nullptr;
  std::string_view id() const { return info ? info->id : std::string_view{}; }
  bool operator==(const ToolRef& o) const { return info == o.info; }
};

// The registry lookup; none for an unknown id.
std::optional<ToolRef> tool_by_id(std::string_view id);

// A parsed answer: immutable, shared, looked up by type.
struct PaneModel {
  std::shared_ptr<const void> data;
  const std::type_info* type = nullptr;
  template <class T>
  static PaneModel of(std::shared_ptr<const T> p) {
    return PaneModel{std::move(p), &typeid(T)};
  }
  template <class T>
  const T* get() const {
    return type && *type == typeid(T) ? static_cast<const T*>(data.get()) : nullptr;
  }
};

}  // namespace kova
