#include "core/Json.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/KelvoError.h"

namespace {

// The members of an object as the vector they are kept in (ordered_map hides its index operator).
TJson::object_t::Container& Members(TJson& object) {
  return static_cast<TJson::object_t::Container&>(object.get_ref<TJson::object_t&>());
}

// Binary subtype that marks a node holding the literal text of a number.
constexpr std::uint64_t NumberLiteralSubtype = 0x4E;

bool IsNumberLiteral(const TJson& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == NumberLiteralSubtype;
}

std::string LiteralText(const TJson& value) {
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

// A JSON number literal as a double. strtod would follow LC_NUMERIC, which Qt sets to the user's
// locale at start, so "0.25" would read as 0 under a decimal comma.
double LiteralToDouble(const std::string& literal) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return strtod_l(literal.c_str(), nullptr, cLocale);
}

const char HexDigits[] = "0123456789ABCDEF";

void AppendUnitEscape(std::string& out, unsigned unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HexDigits[(unit >> shift) & 0xF];
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i. Bytes that are not
// valid UTF-8 (not produced by the parser, which validates) pass through as Latin-1.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return b0;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

void AppendString(std::string& out, const std::string& s, const TJsonStyle& style) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (!style.escapeNonAscii) {
        out += s[i++];
        continue;
      }
      const char32_t cp = NextCodePoint(s, i);
      if (cp > 0xFFFF) {
        const char32_t v = cp - 0x10000;
        AppendUnitEscape(out, 0xD800 + (v >> 10));
        AppendUnitEscape(out, 0xDC00 + (v & 0x3FF));
      } else {
        AppendUnitEscape(out, cp);
      }
      continue;
    }
    ++i;
    if (c < 0x20 && !style.shortEscapes) {
      AppendUnitEscape(out, c);
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20)
          AppendUnitEscape(out, c);
        else
          out += char(c);
    }
  }
  out += '"';
}

class TJsonWriter {
 public:
  explicit TJsonWriter(const TJsonStyle& style) : fStyle(style) {}

  void Write(const TJson& value, int depth) {
    switch (value.type()) {
      case TJson::value_t::object: WriteContainer(value, depth, '{', '}', true); break;
      case TJson::value_t::array: WriteContainer(value, depth, '[', ']', false); break;
      case TJson::value_t::string:
        AppendString(fOut, value.get_ref<const std::string&>(), fStyle);
        break;
      case TJson::value_t::boolean: fOut += value.get<bool>() ? "true" : "false"; break;
      case TJson::value_t::null: fOut += "null"; break;
      case TJson::value_t::binary:
        if (!IsNumberLiteral(value)) throw EJsonError(QStringLiteral("Binary data has no JSON text"));
        [[fallthrough]];
      default: fOut += JsonNumberText(value);
    }
  }

  std::string Take() { return std::move(fOut); }

 private:
  void NewLine(int depth) {
    fOut += fStyle.lineBreak;
    fOut.append(size_t(depth) * 2, ' ');
  }

  void WriteContainer(const TJson& value, int depth, char open, char close, bool isObject) {
    fOut += open;
    if (value.empty()) {
      if (fStyle.indented && fStyle.openEmpty) NewLine(depth);
      fOut += close;
      return;
    }
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) fOut += ',';
      first = false;
      if (fStyle.indented) NewLine(depth + 1);
      if (isObject) {
        AppendString(fOut, it.key(), fStyle);
        fOut += fStyle.indented ? ": " : ":";
      }
      Write(*it, depth + 1);
    }
    if (fStyle.indented) NewLine(depth);
    fOut += close;
  }

  const TJsonStyle& fStyle;
  std::string fOut;
};

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Calls visit(start, end) for every number token outside strings, in text order.
template <class TVisit>
void ForEachNumberToken(std::string_view text, TVisit visit) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = i;
      while (i < text.size() && IsNumberChar(text[i])) ++i;
      visit(start, i);
    } else {
      ++i;
    }
  }
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0')
    ++i;
  else if (digits() == 0)
    return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// nlohmann refuses number literals that overflow a double. Such literals are replaced by "0" before
// parsing and put back as literal nodes, keyed by their position among all numbers of the text.
// In JSON text a number always ends where the run of number characters ends, so a run that is not
// one whole number is no JSON (and must not be carried into a file as "1e999e5" or "01e999").
std::map<size_t, std::string> TakeOverflowingNumbers(std::string_view text, std::string& patched) {
  std::map<size_t, std::string> found;
  size_t index = 0;
  ForEachNumberToken(text, [&](size_t start, size_t end) {
    const std::string literal(text.substr(start, end - start));
    if (!IsJsonNumber(literal))
      throw EJsonError(
          QStringLiteral("Invalid number \"%1\"").arg(QString::fromStdString(literal)));
    const bool mayOverflow = literal.find_first_of("eE") != std::string::npos || literal.size() > 300;
    if (mayOverflow && !std::isfinite(LiteralToDouble(literal))) found.emplace(index, literal);
    ++index;
  });
  if (found.empty()) return found;
  index = 0;
  size_t copied = 0;
  ForEachNumberToken(text, [&](size_t start, size_t end) {
    if (found.count(index++)) {
      patched.append(text.substr(copied, start - copied));
      patched += '0';
      copied = end;
    }
  });
  patched.append(text.substr(copied));
  return found;
}

// Whether FormatJsonFloat gives the literal back, decided from the text alone for the plain
// literals files are made of: at most 15 significant digits (which a double always keeps), a
// point, no trailing zero after it unless ".0" follows a whole number, no exponent, and a
// magnitude from 1E-4 to below 1E15, where the format writes no exponent either. False says
// nothing: the caller then formats the value and compares.
bool WrittenAsItIs(std::string_view literal) {
  if (!literal.empty() && literal[0] == '-') literal.remove_prefix(1);
  const size_t point = literal.find('.');
  if (point == std::string_view::npos || point == 0 || point + 1 == literal.size()) return false;
  const std::string_view whole = literal.substr(0, point);
  const std::string_view fraction = literal.substr(point + 1);
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction)) return false;
  if (whole == "0") {
    const size_t zeros = fraction.find_first_not_of('0');
    return zeros != std::string_view::npos && zeros <= 3 && fraction.back() != '0' &&
           fraction.size() - zeros <= 15;
  }
  if (whole[0] == '0') return false;
  if (fraction == "0") return whole.size() <= 15;
  return fraction.back() != '0' && whole.size() + fraction.size() <= 15;
}

// nlohmann's error number for a number literal that overflows a double.
constexpr int NumberOverflowError = 406;
// From this many members on an object's names are looked up through an index.
constexpr size_t IndexedMembers = 32;

class TTreeBuilder : public nlohmann::json_sax<TJson> {
 public:
  explicit TTreeBuilder(std::map<size_t, std::string> overflowing)
      : fOverflowing(std::move(overflowing)) {}

  TJson& Root() { return fRoot; }
  const std::string& Error() const { return fError; }

  bool null() override { return Add(TJson(nullptr)); }
  bool boolean(bool v) override { return Add(TJson(v)); }
  bool number_integer(number_integer_t v) override { return AddNumber(TJson(v)); }
  bool number_unsigned(number_unsigned_t v) override { return AddNumber(TJson(v)); }
  bool number_float(number_float_t v, const string_t& lexeme) override {
    // The lexer puts LC_NUMERIC's decimal point in place of the text's point.
    std::string literal = lexeme;
    for (char& c : literal)
      if (!IsNumberChar(c)) c = '.';
    if (WrittenAsItIs(literal) || FormatJsonFloat(v) == literal) return AddNumber(TJson(v));
    return AddNumber(JsonNumberLiteral(literal));
  }
  bool string(string_t& v) override { return Add(TJson(std::move(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(TJson::object()); }
  bool key(string_t& v) override {
    fKey = std::move(v);
    return true;
  }
  bool end_object() override {
    fStack.pop_back();
    fMemberIndex.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return Open(TJson::array()); }
  bool end_array() override {
    fStack.pop_back();
    fMemberIndex.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    fError = e.what();
    fOverflow = e.id == NumberOverflowError;
    return false;
  }
  // The parser refused a number literal that overflows a double.
  bool Overflow() const { return fOverflow; }

 private:
  TJson* Insert(TJson&& v) {
    if (fStack.empty()) {
      fRoot = std::move(v);
      return &fRoot;
    }
    TJson& parent = *fStack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // A later member of the same name replaces the earlier one. A small object is searched
    // member by member; a large one gets an index of its names, since the object's own look-up
    // walks all members and would make it take quadratic time.
    auto& members = Members(parent);
    auto& index = fMemberIndex.back();
    if (members.size() < IndexedMembers) {
      for (auto& member : members)
        if (member.first == fKey) {
          member.second = std::move(v);
          return &member.second;
        }
      JsonAppendMember(parent, std::move(fKey), std::move(v));
      return &members.back().second;
    }
    if (index.empty())
      for (size_t i = 0; i < members.size(); ++i)
        index.emplace(members[i].first, i);
    const auto [known, added] = index.try_emplace(fKey, members.size());
    if (added) {
      JsonAppendMember(parent, std::move(fKey), std::move(v));
      return &members.back().second;
    }
    TJson& slot = members[known->second].second;
    slot = std::move(v);
    return &slot;
  }
  bool Add(TJson v) { return Insert(std::move(v)) != nullptr; }
  bool AddNumber(TJson v) {
    const auto it = fOverflowing.find(fNumberIndex++);
    if (it != fOverflowing.end()) v = JsonNumberLiteral(it->second);
    return Add(std::move(v));
  }
  bool Open(TJson container) {
    if (int(fStack.size()) >= MaxJsonDepth) {
      fError = "JSON nesting too deep";
      return false;
    }
    fStack.push_back(Insert(std::move(container)));
    fMemberIndex.emplace_back();
    return true;
  }

  TJson fRoot;
  std::vector<TJson*> fStack;
  // Per open container: the position of each member name, once an object has IndexedMembers
  // (empty for arrays and small objects).
  std::vector<std::unordered_map<std::string, size_t>> fMemberIndex;
  std::string fKey;
  std::string fError;
  std::map<size_t, std::string> fOverflowing;
  size_t fNumberIndex = 0;
  bool fOverflow = false;
};

}  // namespace

std::string JsonToUtf8(const TJson& value, const TJsonStyle& style) {
  TJsonWriter writer(style);
  writer.Write(value, 0);
  return writer.Take();
}

QString JsonToText(const TJson& value, const TJsonStyle& style) {
  return QString::fromStdString(JsonToUtf8(value, style));
}

namespace {

bool Parse(std::string_view text, TTreeBuilder& builder) {
  try {
    return TJson::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& e) {
    throw EJsonError(QString::fromUtf8(e.what()));
  }
}

}  // namespace

TJson ParseJson(std::string_view utf8) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (utf8.substr(0, 3) == ByteOrderMark) utf8.remove_prefix(3);
  // The lexer takes a NUL for the end of the text and skips a byte-order mark of its own, so either
  // would let a text pass whose rest is never read (and is lost at the next write).
  if (utf8.substr(0, 3) == ByteOrderMark)
    throw EJsonError(QStringLiteral("Second byte-order mark"));
  if (utf8.find('\0') != std::string_view::npos)
    throw EJsonError(QStringLiteral("NUL character in JSON text"));
  TTreeBuilder builder({});
  if (Parse(utf8, builder)) return std::move(builder.Root());
  std::string error = builder.Error();
  // Literals that overflow a double are rare, so the text is patched only once the parser has
  // refused one.
  if (builder.Overflow()) {
    std::string patched;
    auto overflowing = TakeOverflowingNumbers(utf8, patched);
    if (!overflowing.empty()) {
      TTreeBuilder again(std::move(overflowing));
      if (Parse(patched, again)) return std::move(again.Root());
      error = again.Error();
    }
  }
  throw EJsonError(error.empty() ? QStringLiteral("Invalid JSON") : QString::fromStdString(error));
}

TJson ParseJson(const QString& text) { return ParseJson(std::string_view(text.toStdString())); }

TJson JsonNumberLiteral(std::string_view literal) {
  return TJson::binary(std::vector<std::uint8_t>(literal.begin(), literal.end()), NumberLiteralSubtype);
}

bool JsonIsNumber(const TJson& value) { return value.is_number() || IsNumberLiteral(value); }

double JsonNumber(const TJson& value) {
  if (value.is_number()) return value.get<double>();
  if (IsNumberLiteral(value)) return LiteralToDouble(LiteralText(value));
  return std::numeric_limits<double>::quiet_NaN();
}

std::string JsonNumberText(const TJson& value) {
  switch (value.type()) {
    case TJson::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case TJson::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case TJson::value_t::number_float: {
      const double v = value.get<double>();
      return std::isfinite(v) ? FormatJsonFloat(v) : "null";
    }
    default: return IsNumberLiteral(value) ? LiteralText(value) : std::string();
  }
}

std::string FormatJsonFloat(double value) {
  if (value == 0 || !std::isfinite(value)) return "0.0";
  // 15 significant digits: d.dddddddddddddde±XX (to_chars: no locale, no printf parsing)
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string text(buffer, written.ptr);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  const int pointPos = exponent + 1;  // digits before the decimal point
  if (pointPos > 15 || pointPos < -3) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
  }
  if (pointPos <= 0) {
    out += "0." + std::string(size_t(-pointPos), '0') + digits;
  } else if (int(digits.size()) <= pointPos) {
    out += digits + std::string(size_t(pointPos) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, size_t(pointPos)) + "." + digits.substr(size_t(pointPos));
  }
  return out;
}

void JsonAppendMember(TJson& object, std::string name, TJson value) {
  if (object.is_null()) object = TJson::object();
  auto& members = Members(object);
  if (members.size() == members.capacity()) {
    // The vector would copy every member with its whole tree when it grows, since a pair with a
    // const name cannot be moved; the values are moved over by hand instead.
    std::remove_reference_t<decltype(members)> grown;
    grown.reserve(std::max<size_t>(4, members.size() * 2));
    for (auto& member : members)
      grown.emplace_back(member.first, std::move(member.second));
    members.swap(grown);
  }
  members.emplace_back(std::move(name), std::move(value));
}

QString JsonQString(const TJson& value) {
  if (!value.is_string()) return {};
  return QString::fromStdString(value.get_ref<const std::string&>());
}
