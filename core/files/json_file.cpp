#include "core/files/json_file.h"

#include <string>
#include <string_view>

namespace kova {
namespace json_file_detail {

std::string render(const boost::json::value& value, const JsonFileOptions& options) {
  return options.layout == JsonLayout::pretty ? json::write_pretty(value, options.write)
                                              : json::write(value, options.write);
}

}  // namespace json_file_detail

Result<boost::json::value> read_json_file(const std::filesystem::path& path, json::Limits limits) {
  Result<std::string> bytes = read_file_bytes(path);
  if (!bytes) return tl::unexpected(bytes.error());
  return json::parse_strict(*bytes, limits);
}

Recovered<boost::json::value> read_json_file_with_recovery(const std::filesystem::path& path,
                                                           json::Limits limits, SetAside how) {
  return read_with_recovery(
      path, [limits](std::string_view bytes) { return json::parse_strict(bytes, limits); }, how);
}

Result<void> write_json_file(const std::filesystem::path& path, const boost::json::value& value,
                             JsonFileOptions options) {
  return write_file_atomic(path, json_file_detail::render(value, options), options.file);
}

Result<void> write_json_file_keeping_backup(const std::filesystem::path& path,
                                            const boost::json::value& value,
                                            JsonFileOptions options) {
  return write_file_keeping_backup(
      path, json_file_detail::render(value, options),
      [](std::string_view previous) {
        return json::parse_strict(previous, {.max_depth = 1024}).has_value();
      },
      options.file);
}

}  // namespace kova
