#include "native/src/shell/group_labels.h"

namespace kova {

namespace group_labels_detail {

struct GroupFacts {
  std::string_view name, arabic;
  uint32_t icon;
};

constexpr GroupFacts kGroups[] = {
    {"GEX", "جاما", 0xE2A3},
    {"Flow", "التدفق", 0xE038},
    {"News", "الأخبار", 0xE34C},
    {"Quant", "الكمّي", 0xE3CB},
    {"Tools", "أدوات", 0xE1B1},
    {"Charts", "الرسوم", 0xE4AD},
    {"Crypto", "الكريبتو", 0xE05F},
    {"Protect", "الحماية", 0xE15C},
    {"Trading", "التداول", 0xE4AD},
    {"Overview", "نظرة عامة", 0xE1C1},
    {"Workspace", "مساحة العمل", 0xE108},
    {"Volatility", "التذبذب", 0xE191},
    {"Legacy ZQF", "ZQF القديم", 0xE1F5},
    {"Edge Journey", "رحلة الأفضلية", 0xE09F},
    {"Market Structure", "بنية السوق", 0xE1BF},
};

const GroupFacts* find_group(std::string_view group) {
  for (const GroupFacts& g : kGroups)
    if (g.name == group) return &g;
  return nullptr;
}

}  // namespace group_labels_detail

uint32_t group_icon(std::string_view group) {
  const auto* g = group_labels_detail::find_group(group);
  return g ? g->icon : 0xE1B1;
}

std::string_view group_label(std::string_view group, bool arabic) {
  if (!arabic) return group;
  const auto* g = group_labels_detail::find_group(group);
  return g ? g->arabic : group;
}


}  // namespace kova
