#include "core/replay/replay_rows.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <boost/json.hpp>

#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova::replay {

std::optional<int64_t> replay_row_live_ms(std::string_view line) {
  if (line.size() > kMaxRowBytes || line.size() < 2 || line.front() != '{' || line.back() != '}')
    return std::nullopt;
  constexpr std::string_view key = "\"live_ms\":";
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + key.size();
  const size_t start = i;
  uint64_t v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    const uint64_t d = static_cast<uint64_t>(line[i] - '0');
    if (v > (static_cast<uint64_t>(INT64_MAX) - d) / 10) return std::nullopt;
    v = v * 10 + d;
    ++i;
  }
  if (i == start || v <= 1'500'000'000'000ULL) return std::nullopt;
  return static_cast<int64_t>(v);
}

// ---- line reader ----

struct MinuteLineReader::Impl {
  std::shared_ptr<const std::string> bytes;
  bool gzip = false;
  bool failed = false;
  bool at_end = false;
  size_t plain_pos = 0;
  z_stream zs{};
  bool z_open = false;
  std::string buf;  // inflated text not yet handed out (64 KiB reads)
  size_t buf_pos = 0;
  std::string line;

  ~Impl() {
    if (z_open) inflateEnd(&zs);
  }

  // Refills `buf` with up to 64 KiB of inflated text; false at the end.
  bool refill() {
    if (at_end || failed) return false;
    buf.erase(0, buf_pos);
    buf_pos = 0;
    const size_t old = buf.size();
    buf.resize(old + 65'536);
    zs.next_out = reinterpret_cast<Bytef*>(buf.data() + old);
    zs.avail_out = 65'536;
    while (zs.avail_out > 0) {
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        // A further gzip member may follow.
        if (zs.avail_in > 0 && inflateReset(&zs) == Z_OK) continue;
        at_end = true;
        break;
      }
      if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
        at_end = true;  // a cut stream ends the file
        break;
      }
      if (rc != Z_OK) {
        failed = true;
        break;
      }
    }
    buf.resize(old + (65'536 - zs.avail_out));
    return buf.size() > old;
  }
};

MinuteLineReader::MinuteLineReader(std::shared_ptr<const std::string> bytes) : impl_(std::make_unique<Impl>()) {
  impl_->bytes = bytes ? std::move(bytes) : std::make_shared<const std::string>();
  const std::string& b = *impl_->bytes;
  if (b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0x1F && static_cast<uint8_t>(b[1]) == 0x8B) {
    impl_->gzip = true;
    if (inflateInit2(&impl_->zs, 16 + MAX_WBITS) != Z_OK) {
      impl_->failed = true;
      return;
    }
    impl_->z_open = true;
    impl_->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data()));
    impl_->zs.avail_in = static_cast<uInt>(std::min<size_t>(b.size(), UINT32_MAX));
  }
}
MinuteLineReader::~MinuteLineReader() = default;
MinuteLineReader::MinuteLineReader(MinuteLineReader&&) noexcept = default;
MinuteLineReader& MinuteLineReader::operator=(MinuteLineReader&&) noexcept = default;

uint64_t MinuteLineReader::byte_count() const { return impl_->bytes->size(); }
bool MinuteLineReader::failed() const { return impl_->failed; }

std::optional<std::string_view> MinuteLineReader::next_line() {
  Impl& s = *impl_;
  if (!s.gzip) {
    const std::string& b = *s.bytes;
    if (s.plain_pos >= b.size()) return std::nullopt;
    const size_t nl = b.find('\n', s.plain_pos);
    const size_t end = nl == std::string::npos ? b.size() : nl;
    std::string_view line(b.data() + s.plain_pos, std::min(end - s.plain_pos, kMaxRowBytes + 1));
    s.plain_pos = nl == std::string::npos ? b.size() : nl + 1;
    return line;
  }
  s.line.clear();
  bool any = false;
  for (;;) {
    if (s.buf_pos >= s.buf.size() && !s.refill()) {
      if (!any) return std::nullopt;
      return std::string_view(s.line);
    }
    any = true;
    const char* from = s.buf.data() + s.buf_pos;
    const size_t left = s.buf.size() - s.buf_pos;
    const void* nl = std::memchr(from, '\n', left);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : left;
    if (s.line.size() <= kMaxRowBytes)
      s.line.append(from, std::min(take, kMaxRowBytes + 1 - s.line.size()));
    s.buf_pos += take + (nl ? 1 : 0);
    if (nl) return std::string_view(s.line);
  }
}

// ---- filter ----

bool ReplayRowFilter::empty() const {
  return !symbols && !(min_premium > 0) && (!side || side->empty()) && (!type || type->empty()) &&
         contract.empty();
}

namespace {

std::string_view replay_param_text(const boost::json::object* params, std::string_view key) {
  if (!params) return {};
  const auto* v = params->if_contains(key);
  if (!v || !v->is_string()) return {};
  return std::string_view(v->as_string());
}

std::string normal_replay_symbol(std::string_view raw) {
  std::string s = to_upper_text(trim_white_space(raw));
  size_t lead = 0;
  while (lead < s.size() && s[lead] == '$') ++lead;
  s.erase(0, lead);
  for (size_t p; (p = s.find(".X")) != std::string::npos;) s.erase(p, 2);
  return s;
}

}  // namespace

ReplayRowFilter replay_filter_from_params(const boost::json::object* params) {
  ReplayRowFilter f;
  std::vector<std::string> symbols;
  auto add = [&](std::string_view raw) {
    std::string s = normal_replay_symbol(raw);
    if (!s.empty()) symbols.push_back(std::move(s));
  };
  if (params)
    if (const auto* v = params->if_contains("symbols")) {
      if (v->is_array()) {
        for (const auto& e : v->as_array())
          if (e.is_string()) add(std::string_view(e.as_string()));
      } else if (v->is_string()) {
        std::string_view t(v->as_string());
        for (size_t from = 0;;) {
          const size_t comma = t.find(',', from);
          add(t.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
      }
    }
  // The first 40 characters of the contract.
  std::string_view contract = replay_param_text(params, "contract");
  size_t bytes = 0;
  for (int chars = 0; bytes < contract.size() && chars < 40; ++chars) {
    size_t len = 1;
    const auto c = static_cast<uint8_t>(contract[bytes]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    bytes = std::min(contract.size(), bytes + len);
  }
  f.contract = std::string(contract.substr(0, bytes));
  if (symbols.empty() && !f.contract.empty()) {
    std::string_view head = f.contract;
    if (head.size() > 6) {
      // Six bytes, unless the sixth ends inside a character.
      const bool cut = (static_cast<uint8_t>(head[6]) & 0xC0) == 0x80;
      if (!cut) head = head.substr(0, 6);
    }
    std::string s = to_upper_text(trim_white_space(head));
    if (!s.empty()) symbols.push_back(std::move(s));
  }
  if (!symbols.empty()) f.symbols = std::move(symbols);
  std::string side = to_lower_text(trim_white_space(replay_param_text(params, "side")));
  if (!side.empty()) side[0] = ascii_upper(side[0]);
  if (side == "Ask" || side == "Bid" || side == "Mid") f.side = side;
  const std::string type = to_upper_text(trim_white_space(replay_param_text(params, "type")));
  if (!type.empty() && (type[0] == 'P' || type[0] == 'C')) f.type = std::string(1, type[0]);
  if (params)
    if (const auto* v = params->if_contains("min_premium"); v && v->is_number()) {
      const double d = v->to_number<double>();
      if (std::isfinite(d) && d > 0) f.min_premium = d;
    }
  return f;
}

namespace {

struct LightRow {
  std::string_view ticker, side, option_type, contract;  // in place, or in `decoded`
  std::optional<double> premium;
  std::string decoded[4];
};

// A light reader of one row: the five keys the filter needs are read, every
// other value is only stepped over.
class LightScan {
 public:
  explicit LightScan(std::string_view t) : t_(t) {}

  // Reads into `r` (whose texts may point into it, so it must not move).
  bool row(LightRow& r) {
    ws();
    if (at('{')) {
      ++i_;
      unsigned seen = 0;
      ws();
      if (at('}')) {
        ++i_;
      } else {
        for (;;) {
          ws();
          std::string_view key;
          if (!key_text(key)) return false;
          ws();
          if (!at(':')) return false;
          ++i_;
          ws();
          int slot = -1;
          if (key == "ticker") slot = 0;
          else if (key == "premium") slot = 1;
          else if (key == "side") slot = 2;
          else if (key == "option_type") slot = 3;
          else if (key == "contract") slot = 4;
          if (slot >= 0) {
            if (seen & (1u << slot)) return false;
            seen |= 1u << slot;
            if (!field(r, slot)) return false;
          } else if (!skip_value(0)) {
            return false;
          }
          ws();
          if (at(',')) {
            ++i_;
            continue;
          }
          if (at('}')) {
            ++i_;
            break;
          }
          return false;
        }
      }
    } else if (at('[')) {
      ++i_;
      for (int slot = 0; slot < 5; ++slot) {
        ws();
        if (slot > 0) {
          if (!at(',')) return false;
          ++i_;
          ws();
        }
        if (!field(r, slot)) return false;
      }
      ws();
      if (!at(']')) return false;
      ++i_;
    } else {
      return false;
    }
    ws();
    if (i_ != t_.size()) return false;
    return true;
  }

 private:
  bool at(char c) const { return i_ < t_.size() && t_[i_] == c; }
  void ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool field(LightRow& r, int slot) {
    switch (slot) {
      case 0:
        return key_text(r.ticker, &r.decoded[0]);
      case 1: {
        if (t_.substr(i_, 4) == "null") {
          i_ += 4;
          return true;
        }
        double d = 0;
        if (!number(&d)) return false;
        r.premium = d;
        return true;
      }
      case 2:
        return key_text(r.side, &r.decoded[1]);
      case 3:
        return key_text(r.option_type, &r.decoded[2]);
      default:
        return key_text(r.contract, &r.decoded[3]);
    }
  }
  static void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool hex4(uint32_t& v) {
    if (i_ + 4 > t_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  // A key or text value: in place when it has no escape, else decoded into
  // `buf` (`key_buf_` when none).
  bool key_text(std::string_view& key, std::string* buf = nullptr) {
    std::string& store = buf ? *buf : key_buf_;
    if (!at('"')) return false;
    const size_t from = i_ + 1;
    size_t j = from;
    while (j < t_.size() && t_[j] != '"' && t_[j] != '\\' && static_cast<uint8_t>(t_[j]) >= 0x20) ++j;
    if (j < t_.size() && t_[j] == '"') {
      key = t_.substr(from, j - from);
      i_ = j + 1;
      return true;
    }
    if (!string_value(store)) return false;
    key = store;
    return true;
  }
  // A string value (decoded into `out` when `keep`).
  bool string_value(std::string& out, bool keep = true) {
    if (!at('"')) return false;
    ++i_;
    if (keep) out.clear();
    for (;;) {
      const size_t from = i_;
      while (i_ < t_.size() && t_[i_] != '"' && t_[i_] != '\\' && static_cast<uint8_t>(t_[i_]) >= 0x20) ++i_;
      if (keep) out.append(t_.data() + from, i_ - from);
      if (i_ >= t_.size() || static_cast<uint8_t>(t_[i_]) < 0x20) return false;
      if (t_[i_] == '"') {
        ++i_;
        return true;
      }
      ++i_;  // backslash
      if (i_ >= t_.size()) return false;
      const char e = t_[i_++];
      char c = 0;
      switch (e) {
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        case '/': c = '/'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo = 0;
            if (t_.substr(i_, 2) != "\\u") return false;
            i_ += 2;
            if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          if (keep) put_utf8(out, cp);
          continue;
        }
        default:
          return false;
      }
      if (keep) out += c;
    }
  }
  bool number(double* out) {
    const size_t from = i_;
    if (at('-')) ++i_;
    if (at('0')) {
      ++i_;
    } else {
      if (!(i_ < t_.size() && t_[i_] >= '1' && t_[i_] <= '9')) return false;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    }
    if (at('.')) {
      ++i_;
      const size_t d = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == d) return false;
    }
    if (at('e') || at('E')) {
      ++i_;
      if (at('+') || at('-')) ++i_;
      const size_t d = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == d) return false;
    }
    if (out) {
      char buf[64];
      const size_t len = i_ - from;
      if (len < sizeof buf) {
        std::memcpy(buf, t_.data() + from, len);
        buf[len] = 0;
        *out = std::strtod(buf, nullptr);
      } else {
        *out = std::strtod(std::string(t_.substr(from, len)).c_str(), nullptr);
      }
      if (!std::isfinite(*out)) return false;
    }
    return true;
  }
  bool skip_value(int depth) {
    if (depth > 64) return false;
    ws();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '"') return string_value(none_, false);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      ws();
      if (at(close)) {
        ++i_;
        return true;
      }
      for (;;) {
        ws();
        if (c == '{') {
          if (!string_value(none_, false)) return false;
          ws();
          if (!at(':')) return false;
          ++i_;
        }
        if (!skip_value(depth + 1)) return false;
        ws();
        if (at(',')) {
          ++i_;
          continue;
        }
        if (at(close)) {
          ++i_;
          return true;
        }
        return false;
      }
    }
    for (std::string_view lit : {"true", "false", "null"})
      if (t_.substr(i_, lit.size()) == lit) {
        i_ += lit.size();
        return true;
      }
    return number(nullptr);
  }

  std::string_view t_;
  size_t i_ = 0;
  std::string key_buf_;
  std::string none_;
};


bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace

bool replay_row_passes(const ReplayRowFilter& f, std::string_view row) {
  if (f.empty()) return true;
  LightRow light;
  if (!LightScan(row).row(light)) return false;
  const LightRow* r = &light;
  if (f.symbols && std::none_of(f.symbols->begin(), f.symbols->end(),
                                [&](const std::string& s) { return ascii_equal_nocase(r->ticker, s); }))
    return false;
  if (!r->premium ? f.min_premium != 0 : f.min_premium > *r->premium) return false;
  if (f.side && !f.side->empty() && r->side != *f.side) return false;
  if (f.type && !f.type->empty()) {
    if (r->option_type.empty() || static_cast<uint8_t>(r->option_type[0]) >= 0x80) return false;
    if (ascii_upper(r->option_type[0]) != (*f.type)[0]) return false;
  }
  if (!f.contract.empty() && r->contract != f.contract) return false;
  return true;
}

}  // namespace kova::replay
