/*
 * Moves values between C++ and JSON at the scalar level, where the header's templates end up after
 * walking through vectors, optionals and records. The encode overloads give tree nodes, the
 * writeJson overloads append text to a string the caller owns, and the decode overloads fill a
 * reference from a tree node. A decode that meets the wrong type throws with the path it was
 * handed, so the templates must extend that path at each step down. NestingWithin works on raw
 * text alone, so it can run before a tree is built.
 */
#include "app/codec.h"

#include <charconv>

namespace app {

json encode(int64_t v) {
  return v;
}
json encode(int v) {
  return v;
}
json encode(double v) {
  // JSON has no NaN or infinity, and the library would dump them as null; 0 keeps the field a
  // number for its reader.
  return std::isfinite(v) ? json(v) : json(0);
}
json encode(bool v) {
  return v;
}
json encode(const std::string& v) {
  return v;
}

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), the form the
// tree's writer passes through unchanged.
bool validUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    // Bounds for the second byte only; later bytes may span 80 to BF. The lead byte narrows them:
    // ED A0 80 would be the surrogate U+D800, and it fails because A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Must precede the reads below: a sequence cut off at the end of the text would otherwise be
    // read past its end.
    if (i + len > n) return false;
    auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

void writeJson(std::string& out, int64_t v) {
  // The longest int64, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and ec needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void writeJson(std::string& out, int v) {
  writeJson(out, static_cast<int64_t>(v));
}

void writeJson(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += '0';  // as encode(double)
    return;
  }
  // to_chars gives the shortest text that parses back to the same double, at most 24 characters.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string_view text(buf, end - buf);
  out += text;
  // a whole number still reads as a floating-point one, as the tree writes it
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void writeJson(std::string& out, bool v) {
  out += v ? "true" : "false";
}

void writeJson(std::string& out, const std::string& v) {
  // The slow path: the library's dump replaces bad bytes with U+FFFD and adds the quotes itself,
  // hence the early return.
  if (!validUtf8(v)) {
    out += json(v).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  // start marks the first byte not yet copied, so plain runs are appended whole. For a"b the quote
  // at index 1 flushes a, writes the escape and sets start to 2; the append after the loop adds b.
  size_t start = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    auto c = static_cast<unsigned char>(v[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(v, start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(v, start, std::string::npos);
  out += '"';
}

void writeJson(std::string& out, const json& v) {
  out += v.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeJson(std::string& out, const std::map<std::string, std::string>& m) {
  out += '{';
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) out += ',';
    first = false;
    // Unlike record keys, map keys are runtime data and need the escaping of the string overload.
    writeJson(out, k);
    out += ':';
    writeJson(out, v);
  }
  out += '}';
}

void decode(const json& j, int64_t& out, const std::string& path) {
  out = 0;
  if (j.is_null()) return;
  // Tested before is_number_integer, which is also true for unsigned values and would let large
  // ones past the range check.
  if (j.is_number_unsigned()) {
    // above the int64 range it would wrap to a negative id
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) throw DecodeError{path, "整数"};
    out = static_cast<int64_t>(u);
    return;
  }
  if (j.is_number_integer()) {
    out = j.get<int64_t>();
    return;
  }
  // 3.0 from a page is a whole number; 3.5 is not
  if (j.is_number_float()) {
    double d = j.get<double>();
    // The bound lies below 2^63, about 9.22e18, because casting a double outside the int64 range
    // is undefined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
      out = static_cast<int64_t>(d);
      return;
    }
  }
  throw DecodeError{path, "整数"};
}

void decode(const json& j, int& out, const std::string& path) {
  int64_t v = 0;
  decode(j, v, path);
  out = static_cast<int>(v);
}

void decode(const json& j, double& out, const std::string& path) {
  out = 0;
  if (j.is_null()) return;
  // Integers pass too: 3 decodes as 3.0.
  if (!j.is_number()) throw DecodeError{path, "数字"};
  out = j.get<double>();
}

void decode(const json& j, bool& out, const std::string& path) {
  out = false;
  if (j.is_null()) return;
  if (!j.is_boolean()) throw DecodeError{path, "布尔值"};
  out = j.get<bool>();
}

void decode(const json& j, std::string& out, const std::string& path) {
  out.clear();
  if (j.is_null()) return;
  if (!j.is_string()) throw DecodeError{path, "文本"};
  // A reference, so an oversized text is refused before it is copied. The limit counts bytes, not
  // characters: a Chinese character usually takes three.
  const auto& text = j.get_ref<const std::string&>();
  if (text.size() > kMaxTextBytes) throw TooLongError{path};
  out = text;
}

bool NestingWithin(std::string_view text, int maxDepth) {
  // One counter serves both bracket kinds: with maxDepth 1, [{ fails at the brace.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and brackets after it are still
      // ignored.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;  // a stray closer never buys depth for what follows
    }
  }
  return true;
}

}  // namespace app
