#include "native/src/brokers/data_links.h"

#include <mutex>

namespace kova {

namespace data_links_detail {
std::mutex g_mu;
std::optional<std::filesystem::path> g_folder;
}  // namespace data_links_detail

void load_data_links(const std::filesystem::path& settings_dir) {
  // The link clients read and unseal brokers.json themselves once they are
  // built in; until then the links are none and the file stays untouched.
  std::lock_guard lock(data_links_detail::g_mu);
  data_links_detail::g_folder = settings_dir;
}

std::optional<std::filesystem::path> data_links_folder() {
  std::lock_guard lock(data_links_detail::g_mu);
  return data_links_detail::g_folder;
}

}  // namespace kova
