#include "testing/http_types.h"

namespace kova::testing {

std::string_view RecordedRequest::path() const {
  std::string_view t = target;
  return t.substr(0, t.find('?'));
}

std::string_view RecordedRequest::query() const {
  std::string_view t = target;
  const size_t q = t.find('?');
  return q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const Header& h : headers)
    if (header_name_equals(h.name, name)) return h.value;
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> out;
  for (const Header& h : headers)
    if (header_name_equals(h.name, name)) out.push_back(h.value);
  return out;
}

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.headers.push_back({"Content-Type", std::move(content_type)});
  r.body = std::move(body);
  return r;
}

Reply Reply::json(int status, std::string body) {
  return text(status, std::move(body), "application/json");
}

Reply Reply::empty(int status) {
  Reply r;
  r.status = status;
  return r;
}

Reply Reply::close_connection() {
  Reply r;
  r.action = Action::close;
  return r;
}

Reply Reply::raw_bytes(std::string bytes) {
  Reply r;
  r.action = Action::raw;
  r.body = std::move(bytes);
  return r;
}

Reply& Reply::with_header(std::string name, std::string value) {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

Reply& Reply::after(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

Reply& Reply::held() {
  hold = true;
  return *this;
}

bool header_name_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace kova::testing
