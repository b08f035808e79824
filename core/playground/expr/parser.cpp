// The expression parser: characters, then tokens, then a precedence-climbing
// grammar that counts nodes and nesting as it builds.

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/playground/expr/expr.h"
#include "core/text/white_space.h"

namespace kova::playground {
namespace {

constexpr size_t kMaxChars = 300;
constexpr size_t kMaxTokens = 160;
constexpr size_t kMaxNameLen = 48;
constexpr size_t kMaxTextChars = 60;
constexpr int kMaxDepth = 12;
constexpr int kMaxParts = 80;

auto parse_fail(std::string text) { return fail(std::move(text), ErrorKind::parse); }

bool expr_is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool expr_is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits of a number token (separators already removed). Decimal
// floating point: one point at most, a digit before any exponent, a digit in
// the exponent. Too large gives infinity, too small zero.
std::optional<double> read_number_text(const std::string& s) {
  size_t i = 0, mant_digits = 0, points = 0;
  int64_t first_nonzero = -1, point_pos = -1, int_digits = 0;
  while (i < s.size() && (expr_is_digit(s[i]) || s[i] == '.')) {
    if (s[i] == '.') {
      ++points;
      point_pos = static_cast<int64_t>(mant_digits);
    } else {
      if (first_nonzero < 0 && s[i] != '0') first_nonzero = static_cast<int64_t>(mant_digits);
      ++mant_digits;
    }
    ++i;
  }
  if (points > 1 || mant_digits == 0) return std::nullopt;
  int_digits = point_pos < 0 ? static_cast<int64_t>(mant_digits) : point_pos;
  int64_t exp = 0;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    size_t exp_digits = 0;
    while (i < s.size() && expr_is_digit(s[i])) {
      if (exp < 1'000'000'000) exp = exp * 10 + (s[i] - '0');
      ++i, ++exp_digits;
    }
    if (exp_digits == 0 || i != s.size()) return std::nullopt;
    if (neg) exp = -exp;
  }
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (first_nonzero < 0) return 0.0;
    // Decimal magnitude of the first significant digit decides infinity or zero.
    int64_t magnitude = int_digits - first_nonzero + exp;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string token_text(const ExprToken& t) {
  switch (t.kind) {
    case ExprTokenKind::number:
      return plain_number_text(t.number);
    case ExprTokenKind::text:
      return "'" + t.text + "'";
    case ExprTokenKind::name:
      return t.text;
    case ExprTokenKind::param:
      return "$" + t.text;
    case ExprTokenKind::op:
      return "\"" + t.text + "\"";
    case ExprTokenKind::open:
      return "\"(\"";
    case ExprTokenKind::close:
      return "\")\"";
    case ExprTokenKind::comma:
      return "\",\"";
  }
  return {};
}

Result<std::vector<ExprToken>> tokenize(std::string_view src) {
  std::vector<ExprToken> out;
  out.reserve(src.size() / 2 + 1);
  size_t i = 0;
  while (i < src.size()) {
    char c = src[i];
    // ASCII bytes are read directly; only other bytes are decoded.
    Utf8Char ch = static_cast<unsigned char>(c) < 0x80 ? Utf8Char{static_cast<char32_t>(c), 1} : utf8_char_at(src, i);
    if (c == ' ' || is_white_space(ch.cp)) {
      i += ch.len;
      continue;
    }
    if (expr_is_digit(c) || (c == '.' && i + 1 < src.size() && expr_is_digit(src[i + 1]))) {
      size_t j = i;
      while (j < src.size() && (expr_is_digit(src[j]) || src[j] == '.' || src[j] == '_')) ++j;
      if (j < src.size() && (src[j] == 'e' || src[j] == 'E') && j + 1 < src.size() &&
          (expr_is_digit(src[j + 1]) || src[j + 1] == '+' || src[j + 1] == '-')) {
        j += 2;
        while (j < src.size() && expr_is_digit(src[j])) ++j;
      }
      std::string digits;
      for (size_t k = i; k < j; ++k)
        if (src[k] != '_') digits.push_back(src[k]);
      auto v = read_number_text(digits);
      if (!v) return parse_fail("\"" + digits + "\" is not a number");
      out.push_back({ExprTokenKind::number, *v, {}});
      i = j;
      continue;
    }
    if (expr_is_letter(c) || c == '_' || c == '$') {
      bool param = c == '$';
      size_t start = param ? i + 1 : i;
      size_t j = start;
      while (j < src.size() && (expr_is_letter(src[j]) || expr_is_digit(src[j]) || src[j] == '.' || src[j] == '_')) ++j;
      size_t len = j - start;
      if (len < 1 || len > kMaxNameLen) return parse_fail("a name is 1 to 48 letters, digits or _");
      out.push_back({param ? ExprTokenKind::param : ExprTokenKind::name, 0, std::string(src.substr(start, len))});
      i = j;
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t close = src.find(c, i + 1);
      if (close == std::string_view::npos) return parse_fail("a text in quotes is not closed");
      // Keep the first 60 characters, cut at a character boundary.
      size_t j = i + 1, count = 0;
      while (j < close && count < kMaxTextChars) {
        j += static_cast<unsigned char>(src[j]) < 0x80 ? 1 : utf8_char_at(src, j).len;
        ++count;
      }
      if (j > close) j = close;
      out.push_back({ExprTokenKind::text, 0, std::string(src.substr(i + 1, j - i - 1))});
      i = close + 1;
      continue;
    }
    if (i + 1 < src.size()) {
      char d = src[i + 1];
      bool two = ((c == '<' || c == '>' || c == '=' || c == '!') && d == '=') || (c == '&' && d == '&') ||
                 (c == '|' && d == '|');
      if (two) {
        out.push_back({ExprTokenKind::op, 0, std::string(src.substr(i, 2))});
        i += 2;
        continue;
      }
    }
    switch (c) {
      case '!':
      case '%':
      case '*':
      case '+':
      case '-':
      case '/':
      case '<':
      case '>':
      case '^':
        out.push_back({ExprTokenKind::op, 0, std::string(1, c)});
        ++i;
        continue;
      case '=':
        out.push_back({ExprTokenKind::op, 0, "=="});
        ++i;
        continue;
      case '(':
        out.push_back({ExprTokenKind::open, 0, {}});
        ++i;
        continue;
      case ')':
        out.push_back({ExprTokenKind::close, 0, {}});
        ++i;
        continue;
      case ',':
        out.push_back({ExprTokenKind::comma, 0, {}});
        ++i;
        continue;
      default:
        break;
    }
    // An invalid byte is named as U+FFFD so the message stays valid UTF-8.
    std::string shown = ch.cp == 0xFFFD && ch.len == 1 ? std::string("\xEF\xBF\xBD") : std::string(src.substr(i, ch.len));
    return parse_fail("\"" + shown + "\" is not allowed in an expression");
  }
  return out;
}

// Operator tokens as small codes, so the grammar compares bytes, not texts.
enum class OpCode : uint8_t { none, logical_or, logical_and, lt, le, gt, ge, eq, ne, add, sub, mul, div, mod, pow, bang };

OpCode op_code_of(const ExprToken& t) {
  if (t.kind != ExprTokenKind::op) return OpCode::none;
  const std::string& s = t.text;
  char a = s[0], b = s.size() > 1 ? s[1] : '\0';
  switch (a) {
    case '|':
      return OpCode::logical_or;
    case '&':
      return OpCode::logical_and;
    case '<':
      return b == '=' ? OpCode::le : OpCode::lt;
    case '>':
      return b == '=' ? OpCode::ge : OpCode::gt;
    case '=':
      return OpCode::eq;
    case '!':
      return b == '=' ? OpCode::ne : OpCode::bang;
    case '+':
      return OpCode::add;
    case '-':
      return OpCode::sub;
    case '*':
      return OpCode::mul;
    case '/':
      return OpCode::div;
    case '%':
      return OpCode::mod;
    case '^':
      return OpCode::pow;
  }
  return OpCode::none;
}

struct ExprParser {
  const std::vector<ExprToken>& toks;
  std::vector<OpCode> codes;
  size_t pos = 0;
  int parts = 0;

  explicit ExprParser(const std::vector<ExprToken>& t) : toks(t) {
    codes.reserve(t.size());
    for (const ExprToken& k : t) codes.push_back(op_code_of(k));
  }

  const ExprToken* peek() const { return pos < toks.size() ? &toks[pos] : nullptr; }
  OpCode peek_code() const { return pos < toks.size() ? codes[pos] : OpCode::none; }
  bool peek_kind(ExprTokenKind k) const {
    const ExprToken* t = peek();
    return t && t->kind == k;
  }

  Result<void> count_part() {
    if (++parts > kMaxParts) return parse_fail("an expression has at most 80 parts");
    return {};
  }
  static Result<void> open_level(int depth) {
    if (depth + 1 > kMaxDepth) return parse_fail("an expression nests at most 12 deep");
    return {};
  }

  // Operators of binary levels 0 to 4.
  static std::optional<ExprOp> level_op(int level, OpCode c) {
    switch (level) {
      case 0:
        if (c == OpCode::logical_or) return ExprOp::logical_or;
        break;
      case 1:
        if (c == OpCode::logical_and) return ExprOp::logical_and;
        break;
      case 2:
        if (c == OpCode::lt) return ExprOp::lt;
        if (c == OpCode::le) return ExprOp::le;
        if (c == OpCode::gt) return ExprOp::gt;
        if (c == OpCode::ge) return ExprOp::ge;
        if (c == OpCode::eq) return ExprOp::eq;
        if (c == OpCode::ne) return ExprOp::ne;
        break;
      case 3:
        if (c == OpCode::add) return ExprOp::add;
        if (c == OpCode::sub) return ExprOp::sub;
        break;
      case 4:
        if (c == OpCode::mul) return ExprOp::mul;
        if (c == OpCode::div) return ExprOp::div;
        if (c == OpCode::mod) return ExprOp::mod;
        break;
    }
    return std::nullopt;
  }

  Result<ExprPtr> parse_binary_level(int level, int depth) {
    auto next = [&]() { return level == 4 ? parse_unary(depth) : parse_binary_level(level + 1, depth); };
    auto left = next();
    if (!left) return left;
    ExprPtr acc = std::move(*left);
    while (pos < toks.size()) {
      auto op = level_op(level, codes[pos]);
      if (!op) break;
      ++pos;
      auto right = next();
      if (!right) return right;
      if (auto c = count_part(); !c) return tl::unexpected(c.error());
      acc = make_binary_expr(*op, std::move(acc), std::move(*right));
    }
    return acc;
  }

  Result<ExprPtr> parse_unary(int depth) {
    OpCode code = peek_code();
    if (code == OpCode::add || code == OpCode::sub || code == OpCode::bang) {
      char c = code == OpCode::add ? '+' : code == OpCode::sub ? '-' : '!';
      ++pos;
      if (auto r = open_level(depth); !r) return tl::unexpected(r.error());
      auto child = parse_unary(depth + 1);
      if (!child || c == '+') return child;
      if (auto r = count_part(); !r) return tl::unexpected(r.error());
      return make_unary_expr(c == '-' ? ExprKind::negate : ExprKind::logical_not, std::move(*child));
    }
    auto base = parse_primary(depth);
    if (!base) return base;
    if (peek_code() == OpCode::pow) {
      ++pos;
      if (auto r = open_level(depth); !r) return tl::unexpected(r.error());
      auto right = parse_unary(depth + 1);
      if (!right) return right;
      if (auto r = count_part(); !r) return tl::unexpected(r.error());
      return make_binary_expr(ExprOp::pow, std::move(*base), std::move(*right));
    }
    return base;
  }

  Result<ExprPtr> leaf(ExprPtr e) {
    if (auto r = count_part(); !r) return tl::unexpected(r.error());
    return e;
  }

  Result<ExprPtr> parse_primary(int depth) {
    const ExprToken* t = peek();
    if (!t) return parse_fail("the expression ends too early");
    switch (t->kind) {
      case ExprTokenKind::number:
        ++pos;
        return leaf(make_number_expr(t->number));
      case ExprTokenKind::text:
        ++pos;
        return leaf(make_text_expr(t->text));
      case ExprTokenKind::param:
        ++pos;
        return leaf(make_parameter_expr(t->text));
      case ExprTokenKind::op:
      case ExprTokenKind::close:
      case ExprTokenKind::comma:
        return parse_fail("unexpected " + token_text(*t));
      case ExprTokenKind::open: {
        ++pos;
        if (auto r = open_level(depth); !r) return tl::unexpected(r.error());
        auto inner = parse_binary_level(0, depth + 1);
        if (!inner) return inner;
        if (!peek_kind(ExprTokenKind::close)) return parse_fail("a \"(\" is not closed");
        ++pos;
        return inner;
      }
      case ExprTokenKind::name:
        break;
    }
    const std::string& name = t->text;
    ++pos;
    if (peek_kind(ExprTokenKind::open)) {
      ++pos;
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::vector<ExprPtr> args;
      if (peek_kind(ExprTokenKind::close)) {
        ++pos;
      } else {
        if (auto r = open_level(depth); !r) return tl::unexpected(r.error());
        for (;;) {
          auto a = parse_binary_level(0, depth + 1);
          if (!a) return a;
          args.push_back(std::move(*a));
          if (peek_kind(ExprTokenKind::comma)) {
            ++pos;
            continue;
          }
          if (peek_kind(ExprTokenKind::close)) {
            ++pos;
            break;
          }
          return parse_fail("the call to " + lower + "( is not closed");
        }
      }
      if (auto r = count_part(); !r) return tl::unexpected(r.error());
      return make_call_expr(std::move(lower), std::move(args));
    }
    if (name == "true") return leaf(make_number_expr(1));
    if (name == "false") return leaf(make_number_expr(0));
    size_t dot = name.find('.');
    if (dot == std::string::npos) return leaf(make_column_expr(name));
    std::string table = name.substr(0, dot), column = name.substr(dot + 1);
    if (table.empty() || column.empty() || column.find('.') != std::string::npos)
      return parse_fail("\"" + name + "\" is not a column or table.column");
    return leaf(make_table_column_expr(std::move(table), std::move(column)));
  }
};

}  // namespace

Result<ExprPtr> parse_expression(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_char_at(text, i).len)
    if (++chars > kMaxChars) return parse_fail("an expression is at most 300 characters");
  auto toks = tokenize(text);
  if (!toks) return tl::unexpected(std::move(toks.error()));
  if (toks->size() > kMaxTokens) return parse_fail("the expression is too long");
  if (toks->empty()) return parse_fail("the expression is empty");
  ExprParser p{*toks};
  auto tree = p.parse_binary_level(0, 0);
  if (!tree) return tree;
  if (const ExprToken* t = p.peek()) return parse_fail("unexpected " + token_text(*t) + " after the end of the expression");
  return tree;
}

}  // namespace kova::playground
