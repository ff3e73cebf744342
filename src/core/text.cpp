/*
 * Treats text as UTF-8 bytes, viewing its input and handing back fresh strings, numbers or flags.
 * Trimming probes both ends for ASCII blanks and two multi-byte spaces, and integer parsing starts
 * from the trimmed form. Case folding changes ASCII letters alone, so multi-byte characters pass
 * through intact. The functions keep no state between calls.
 */
#include "core/text.h"

#include <fmt/format.h>
#include <charconv>

namespace core {

namespace {

// Length of the white-space character starting at s[i], 0 when there is none.
size_t spaceAt(std::string_view s, size_t i) {
  unsigned char c = s[i];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
  // U+3000 ideographic space, U+00A0 no-break space
  if (s.substr(i, 3) == "\xE3\x80\x80") return 3;
  if (s.substr(i, 2) == "\xC2\xA0") return 2;
  return 0;
}

// Mirror of spaceAt for the other end: the length of the white-space character that finishes just
// before `end`, which is exclusive.
size_t spaceBefore(std::string_view s, size_t end) {
  if (end >= 1) {
    unsigned char c = s[end - 1];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
  }
  // The length test comes first because `end - 3` is unsigned and would wrap.
  if (end >= 3 && s.substr(end - 3, 3) == "\xE3\x80\x80") return 3;
  if (end >= 2 && s.substr(end - 2, 2) == "\xC2\xA0") return 2;
  return 0;
}

}  // namespace

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e) {
    size_t n = spaceAt(s, b);
    if (n == 0) break;
    b += n;
  }
  while (e > b) {
    size_t n = spaceBefore(s, e);
    if (n == 0) break;
    e -= n;
  }
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    // npos as the count takes the rest of the text. "a,,b" gives "a", "", "b", and empty text
    // gives one empty string.
    out.emplace_back(s.substr(start, pos == std::string_view::npos ? pos : pos - start));
    if (pos == std::string_view::npos) return out;
    start = pos + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

size_t codePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

int64_t ParseIntDefault(std::string_view text, int64_t def) {
  std::string t = trim(text);
  std::string_view v = t;
  bool plus = !v.empty() && v[0] == '+';
  if (plus) v.remove_prefix(1);
  // one sign at most: "+-5" is not a number
  if (v.empty() || v[0] == '+' || (plus && v[0] == '-')) return def;
  int64_t out = 0;
  // from_chars accepts a minus but no plus, hence the prefix removed above. Trailing characters
  // ("12a") or a value beyond 64 bits yield def.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || ptr != v.data() + v.size()) return def;
  return out;
}

std::string yuan(int64_t cents) {
  bool neg = cents < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  uint64_t abs = neg ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  return fmt::format("{}{}.{:02}", neg ? "-" : "", abs / 100, abs % 100);
}

std::string halfWidth(std::string_view s) {
  // U+FF01..U+FF5E are EF BC 81..EF BC BF and EF BD 80..EF BD 9E; U+3000 is E3 80 80.
  if (s.find('\xEF') == std::string_view::npos && s.find('\xE3') == std::string_view::npos)
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (i + 2 < s.size() && b(0) == 0xEF && (b(1) == 0xBC || b(1) == 0xBD)) {
      // "Ａ" is EF BC A1: 0xFF00 + 0 + 0x21 = 0xFF21, which becomes 0x41, "A". A second byte of BD
      // adds 0x40.
      unsigned cp = 0xFF00 + ((b(1) & 0x3) << 6) + (b(2) & 0x3F);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {
        out += static_cast<char>(cp - 0xFF01 + 0x21);
        i += 2;
        continue;
      }
    }
    if (i + 2 < s.size() && b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
      out += ' ';
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace core
