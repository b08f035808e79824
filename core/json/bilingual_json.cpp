#include "core/json/bilingual_json.h"

#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

namespace kova {
namespace bilingual_json_detail {

// A limit of 0 means no limit here.
std::string_view cut_if_limited(std::string_view text, std::size_t limit) {
  return limit == 0 ? text : cut_to_characters(text, limit);
}

std::string half(const boost::json::object& o, std::string_view key, std::size_t limit) {
  const boost::json::value* v = o.if_contains(boost::json::string_view(key.data(), key.size()));
  if (v == nullptr || !v->is_string()) return {};
  const boost::json::string& s = v->get_string();
  return std::string(cut_if_limited({s.data(), s.size()}, limit));
}

}  // namespace bilingual_json_detail

std::string_view cut_to_characters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Count lead bytes: a character starts at every byte that is not 10xxxxxx.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == limit) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::optional<Bilingual> json_bilingual_text(const boost::json::value* value, std::size_t limit,
                                             MissingHalf missing) {
  if (value == nullptr) return std::nullopt;
  if (const boost::json::string* s = value->if_string())
    return Bilingual{
        std::string(bilingual_json_detail::cut_if_limited({s->data(), s->size()}, limit)), {}};
  const boost::json::object* o = value->if_object();
  if (o == nullptr) return std::nullopt;
  Bilingual out{bilingual_json_detail::half(*o, "en", limit),
                bilingual_json_detail::half(*o, "ar", limit)};
  if (missing == MissingHalf::english_from_arabic && out.en.empty()) out.en = out.ar;
  return out;
}

std::optional<Bilingual> json_bilingual_field(const boost::json::value& value, std::string_view key,
                                              std::size_t limit, MissingHalf missing) {
  const boost::json::object* o = value.if_object();
  if (o == nullptr) return std::nullopt;
  return json_bilingual_text(o->if_contains(boost::json::string_view(key.data(), key.size())),
                             limit, missing);
}

}  // namespace kova
