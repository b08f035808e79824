#include "core/lab/expr/lab_expr.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/lab/num/lab_numbers.h"

namespace kova::lab {

namespace {

constexpr LabFunctionSpec kLabFunctions[] = {
    {"lag", 1, 2, "lag(x, k): x k bars earlier in the same session (k = 1 when absent)"},
    {"diff", 1, 2, "diff(x, k): x minus x k bars earlier, same session"},
    {"ret", 1, 1, "ret(n): log return over the past n minutes, basis points, same session"},
    {"rv", 1, 1, "rv(n): realised volatility of the past n minutes of 5-minute returns, annualised %, same session"},
    {"sma", 2, 2, "sma(x, n): mean of the last n bars of x (this bar included)"},
    {"std", 2, 2, "std(x, n): standard deviation of the last n bars of x"},
    {"z", 2, 2, "z(x, n): (x − sma(x, n)) / std(x, n)"},
    {"rmax", 2, 2, "rmax(x, n): highest x of the last n bars"},
    {"rmin", 2, 2, "rmin(x, n): lowest x of the last n bars"},
    {"rank", 2, 2, "rank(x, n): percentile 0-100 of x among the n bars before it"},
    {"orh", 1, 1, "orh(n): high of the session's first n minutes (known once they are over)"},
    {"orl", 1, 1, "orl(n): low of the session's first n minutes (known once they are over)"},
    {"abs", 1, 1, "abs(x)"},
    {"log", 1, 1, "log(x): natural logarithm"},
    {"exp", 1, 1, "exp(x)"},
    {"sqrt", 1, 1, "sqrt(x)"},
    {"sign", 1, 1, "sign(x): −1, 0 or 1"},
    {"min", 2, 2, "min(a, b)"},
    {"max", 2, 2, "max(a, b)"},
    {"clamp", 3, 3, "clamp(x, lo, hi)"},
    {"between", 3, 3, "between(x, lo, hi): 1 when lo ≤ x ≤ hi"},
    {"if", 3, 3, "if(c, a, b)"},
    {"fwd", 1, 1, "fwd(n): TARGET ONLY — log return over the NEXT n minutes, basis points, same session"},
    {"lead", 1, 2, "lead(x, k): TARGET ONLY — x k bars later in the same session"},
};

constexpr std::size_t kMaxExprChars = 300;
constexpr int kMaxExprParts = 80;

// One UTF-8 character: its code point (U+FFFD for a bad byte) and length.
std::pair<char32_t, std::size_t> expr_next_char(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len};
}

std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += expr_next_char(s, i).second) ++n;
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool expr_is_digit(char c) { return c >= '0' && c <= '9'; }
bool expr_is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A decimal literal that must be read whole ("5.", ".5", "1e-3").
std::optional<double> read_decimal(const std::string& text) {
  double v = 0.0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (p != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::strtod(text.c_str(), nullptr);  // ±inf or 0
  if (ec != std::errc()) return std::nullopt;
  return v;
}

class LabParser {
 public:
  explicit LabParser(std::vector<LabToken> tokens) : tokens_(std::move(tokens)) {}

  LabResult<LabExpr> parse_expr_or() { return parse_left_chain(&LabParser::parse_expr_and, {{"||", LabOp::or_}}); }
  LabResult<LabExpr> parse_expr_and() { return parse_left_chain(&LabParser::parse_expr_not, {{"&&", LabOp::and_}}); }

  LabResult<LabExpr> parse_expr_not() {
    if (peek_op("!")) {
      ++pos_;
      if (auto e = count_part(); !e) return tl::unexpected(e.error());
      auto inner = parse_expr_not();
      if (!inner) return inner;
      LabExpr n;
      n.kind = LabExpr::Kind::not_;
      n.args.push_back(std::move(*inner));
      return n;
    }
    auto left = parse_expr_sum();
    if (!left) return left;
    static constexpr std::pair<std::string_view, LabOp> kCompare[] = {
        {"<", LabOp::lt}, {"<=", LabOp::le}, {">", LabOp::gt}, {">=", LabOp::ge}, {"==", LabOp::eq}, {"!=", LabOp::ne}};
    for (auto [text, op] : kCompare)
      if (peek_op(text)) {
        ++pos_;
        if (auto e = count_part(); !e) return tl::unexpected(e.error());
        auto right = parse_expr_sum();
        if (!right) return right;
        return bin(op, std::move(*left), std::move(*right));
      }
    return left;
  }

  LabResult<LabExpr> parse_expr_sum() {
    return parse_left_chain(&LabParser::parse_expr_product, {{"+", LabOp::add}, {"-", LabOp::sub}});
  }
  LabResult<LabExpr> parse_expr_product() {
    return parse_left_chain(&LabParser::parse_expr_primary, {{"*", LabOp::mul}, {"/", LabOp::div}});
  }

  // Unary signs, the primary and a right-associative "^".
  LabResult<LabExpr> parse_expr_primary() {
    if (peek_op("+")) {
      ++pos_;  // a plus sign counts nothing; a primary must follow
    } else if (peek_op("-")) {
      ++pos_;
      if (auto e = count_part(); !e) return tl::unexpected(e.error());
      auto inner = parse_expr_primary();
      if (!inner) return inner;
      LabExpr n;
      n.kind = LabExpr::Kind::neg;
      n.args.push_back(std::move(*inner));
      return n;
    }
    if (auto e = count_part(); !e) return tl::unexpected(e.error());
    auto base = parse_primary_token();
    if (!base) return base;
    if (peek_op("^")) {
      ++pos_;
      if (auto e = count_part(); !e) return tl::unexpected(e.error());
      auto exponent = parse_expr_primary();
      if (!exponent) return exponent;
      return bin(LabOp::pow, std::move(*base), std::move(*exponent));
    }
    return base;
  }

  bool at_end() const { return pos_ >= tokens_.size(); }
  const LabToken& current() const { return tokens_[pos_]; }

 private:
  // Operands of the next level joined left to right by any of `ops`; each
  // operator counts a part.
  LabResult<LabExpr> parse_left_chain(LabResult<LabExpr> (LabParser::*next)(),
                                      std::initializer_list<std::pair<std::string_view, LabOp>> ops) {
    auto left = (this->*next)();
    if (!left) return left;
    for (;;) {
      const auto match = std::find_if(ops.begin(), ops.end(), [&](const auto& o) { return peek_op(o.first); });
      if (match == ops.end()) return left;
      ++pos_;
      if (auto e = count_part(); !e) return tl::unexpected(e.error());
      auto right = (this->*next)();
      if (!right) return right;
      left = bin(match->second, std::move(*left), std::move(*right));
    }
  }

  static LabExpr bin(LabOp op, LabExpr l, LabExpr r) {
    LabExpr b;
    b.kind = LabExpr::Kind::bin;
    b.op = op;
    b.args.push_back(std::move(l));
    b.args.push_back(std::move(r));
    return b;
  }

  LabResult<void> count_part() {
    if (++parts_ > kMaxExprParts) return lab_fail("the expression has more than 80 parts");
    return {};
  }

  bool peek(LabToken::Kind k) const { return pos_ < tokens_.size() && tokens_[pos_].kind == k; }
  bool peek_op(std::string_view text) const { return peek(LabToken::Kind::op) && tokens_[pos_].text == text; }

  LabResult<LabExpr> parse_primary_token() {
    if (at_end()) return lab_fail("the expression ends too early");
    const LabToken& t = tokens_[pos_];
    switch (t.kind) {
      case LabToken::Kind::num: {
        ++pos_;
        LabExpr n;
        n.number = t.number;
        return n;
      }
      case LabToken::Kind::lparen: {
        ++pos_;
        auto inner = parse_expr_or();
        if (!inner) return inner;
        if (!peek(LabToken::Kind::rparen)) return lab_fail("a ')' is missing");
        ++pos_;
        return inner;
      }
      case LabToken::Kind::id: {
        ++pos_;
        if (peek(LabToken::Kind::lparen)) {
          ++pos_;
          return parse_call(t.text);
        }
        LabExpr v;
        v.kind = LabExpr::Kind::var;
        v.name = t.text;
        return v;
      }
      default: return lab_fail(fmt::format("unexpected {} in the expression", lab_token_debug(t)));
    }
  }

  LabResult<LabExpr> parse_call(const std::string& name) {
    LabExpr call;
    call.kind = LabExpr::Kind::call;
    call.name = name;
    if (peek(LabToken::Kind::rparen)) {
      ++pos_;
    } else {
      for (;;) {
        auto arg = parse_expr_or();
        if (!arg) return arg;
        call.args.push_back(std::move(*arg));
        if (!peek(LabToken::Kind::comma)) break;
        ++pos_;
      }
      if (!peek(LabToken::Kind::rparen)) return lab_fail(fmt::format("{}(: a ')' is missing", name));
      ++pos_;
    }
    const LabFunctionSpec* spec = lab_table_find(name);
    if (!spec) {
      std::string names;
      for (const LabFunctionSpec& f : kLabFunctions) names += (names.empty() ? "" : ", ") + std::string(f.name);
      return lab_fail(fmt::format("'{}' is not a Lab function; the functions are: {}", name, names));
    }
    const int n = static_cast<int>(call.args.size());
    if (n < spec->min_args || n > spec->max_args)
      return lab_fail(fmt::format("{} takes {}{} argument(s)", name, spec->min_args,
                                  spec->max_args > spec->min_args ? fmt::format(" to {}", spec->max_args) : ""));
    return call;
  }

  std::vector<LabToken> tokens_;
  std::size_t pos_ = 0;
  int parts_ = 0;
};

void render_expr(const LabExpr& e, std::string& out);

// The shortest text that reads back to the number: plain with a ".0" on
// whole values, in exponent form from 1e16 up and below 1e-4 ("1e16",
// "1.5e-7").
std::string token_number_text(double x) {
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "inf" : "-inf");
  char buf[64];
  const double a = std::fabs(x);
  if (a >= 1e16 || (a != 0.0 && a < 1e-4)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string t(buf, r.ptr);
    const std::size_t e = t.find('e');
    std::string mant = t.substr(0, e), exp = t.substr(e + 1);
    const bool negative = exp[0] == '-';
    exp.erase(0, exp[0] == '-' || exp[0] == '+' ? 1 : 0);
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return mant + "e" + (negative ? "-" : "") + exp;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  std::string t(buf, r.ptr);
  if (t.find('.') == std::string::npos) t += ".0";
  return t;
}

void render_expr_child(const LabExpr& c, std::string& out) {
  if (c.kind == LabExpr::Kind::bin) {
    out += '(';
    render_expr(c, out);
    out += ')';
  } else {
    render_expr(c, out);
  }
}

void render_expr(const LabExpr& e, std::string& out) {
  switch (e.kind) {
    case LabExpr::Kind::number: out += lab_number_text(e.number); break;
    case LabExpr::Kind::var: out += e.name; break;
    case LabExpr::Kind::call:
      out += e.name;
      out += '(';
      for (std::size_t i = 0; i < e.args.size(); ++i) {
        if (i) out += ", ";
        render_expr(e.args[i], out);
      }
      out += ')';
      break;
    case LabExpr::Kind::neg:
      out += '-';
      render_expr_child(e.args[0], out);
      break;
    case LabExpr::Kind::not_:
      out += "not ";
      render_expr_child(e.args[0], out);
      break;
    case LabExpr::Kind::bin:
      render_expr_child(e.args[0], out);
      out += ' ';
      out += lab_op_symbol(e.op);
      out += ' ';
      render_expr_child(e.args[1], out);
      break;
  }
}

}  // namespace

std::string_view lab_op_symbol(LabOp op) {
  static constexpr std::string_view kSymbols[] = {"+", "-", "*", "/", "^", "<", "<=", ">", ">=", "==", "!=", "and", "or"};
  return kSymbols[static_cast<int>(op)];
}

std::string lab_token_debug(const LabToken& t) {
  switch (t.kind) {
    case LabToken::Kind::num: return fmt::format("Num({})", token_number_text(t.number));
    case LabToken::Kind::id: return fmt::format("Id({})", json::write(boost::json::value(t.text)));
    case LabToken::Kind::op: return fmt::format("Op({})", json::write(boost::json::value(t.text)));
    case LabToken::Kind::lparen: return "LParen";
    case LabToken::Kind::rparen: return "RParen";
    case LabToken::Kind::comma: return "Comma";
  }
  return {};
}

LabResult<std::vector<LabToken>> tokenize_lab_expr(std::string_view s) {
  std::vector<LabToken> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto [cp, len] = expr_next_char(s, i);
    if (is_white_space(cp)) {
      i += len;
      continue;
    }
    const char c = s[i];
    if (expr_is_digit(c) || (c == '.' && i + 1 < s.size() && expr_is_digit(s[i + 1]))) {
      const std::size_t start = i;
      while (i < s.size()) {
        const char d = s[i];
        if (expr_is_digit(d) || d == '.' || d == 'e' || ((d == '+' || d == '-') && i > start && s[i - 1] == 'e')) ++i;
        else break;
      }
      const std::string text(s.substr(start, i - start));
      const auto v = read_decimal(text);
      if (!v) return lab_fail(fmt::format("'{}' is not a number", text));
      if (i < s.size() && s[i] == '%') ++i;
      out.push_back({LabToken::Kind::num, *v, {}});
      continue;
    }
    if (expr_is_letter(c) || c == '_') {
      std::string name;
      while (i < s.size() && (expr_is_letter(s[i]) || expr_is_digit(s[i]) || s[i] == '.' || s[i] == '_'))
        name += static_cast<char>(s[i] >= 'A' && s[i] <= 'Z' ? s[i] - 'A' + 'a' : s[i]), ++i;
      if (name == "and") out.push_back({LabToken::Kind::op, 0, "&&"});
      else if (name == "or") out.push_back({LabToken::Kind::op, 0, "||"});
      else if (name == "not") out.push_back({LabToken::Kind::op, 0, "!"});
      else if (name == "true") out.push_back({LabToken::Kind::num, 1.0, {}});
      else if (name == "false") out.push_back({LabToken::Kind::num, 0.0, {}});
      else out.push_back({LabToken::Kind::id, 0, std::move(name)});
      continue;
    }
    const std::string_view two = s.substr(i, 2);
    if (two == "<=" || two == ">=" || two == "==" || two == "!=" || two == "&&" || two == "||") {
      out.push_back({LabToken::Kind::op, 0, std::string(two)});
      i += 2;
      continue;
    }
    switch (c) {
      case '(': out.push_back({LabToken::Kind::lparen, 0, {}}); break;
      case ')': out.push_back({LabToken::Kind::rparen, 0, {}}); break;
      case ',': out.push_back({LabToken::Kind::comma, 0, {}}); break;
      case '=': out.push_back({LabToken::Kind::op, 0, "=="}); break;
      case '!': case '*': case '+': case '-': case '/': case '<': case '>': case '^':
        out.push_back({LabToken::Kind::op, 0, std::string(1, c)});
        break;
      default: {
        const std::string shown = cp == 0xFFFD && len == 1 && static_cast<unsigned char>(c) >= 0x80
                                      ? std::string("\xEF\xBF\xBD")
                                      : std::string(s.substr(i, len));
        return lab_fail(fmt::format(
            "'{}' is not part of the Lab's expressions (numbers, names, + - * / ^, comparisons, and / or / not, "
            "functions)",
            shown));
      }
    }
    i += 1;
  }
  return out;
}

LabResult<LabExpr> parse_lab_expr(std::string_view text) {
  if (scalar_count(text) > kMaxExprChars) return lab_fail("an expression is at most 300 characters");
  bool empty = true;
  for (std::size_t i = 0; i < text.size() && empty; i += expr_next_char(text, i).second)
    empty = is_white_space(expr_next_char(text, i).first);
  if (empty) return lab_fail("the expression is empty");
  auto tokens = tokenize_lab_expr(text);
  if (!tokens) return tl::unexpected(tokens.error());
  LabParser p(std::move(*tokens));
  auto tree = p.parse_expr_or();
  if (!tree) return tree;
  if (!p.at_end()) return lab_fail(fmt::format("unexpected {} after a complete expression", lab_token_debug(p.current())));
  return tree;
}

std::string lab_expr_text(const LabExpr& e) {
  std::string out;
  render_expr(e, out);
  return out;
}

std::span<const LabFunctionSpec> lab_functions() { return kLabFunctions; }

std::vector<std::string_view> lab_function_table() {
  std::vector<std::string_view> names;
  for (const LabFunctionSpec& f : kLabFunctions) names.push_back(f.name);
  return names;
}

const LabFunctionSpec* lab_table_find(std::string_view name) {
  for (const LabFunctionSpec& f : kLabFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace kova::lab
