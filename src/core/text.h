// Small text helpers shared by the store modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Removes surrounding white space (ASCII and the Unicode spaces a user can paste).
std::string trim(std::string_view s);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Full-width ASCII forms (U+FF01..U+FF5E: "１栋Ａ") and the ideographic space as their
// ASCII characters; everything else unchanged.
std::string halfWidth(std::string_view s);
// Number of Unicode code points of UTF-8 text.
size_t codePoints(std::string_view s);
std::string lower(std::string_view s);
bool contains(std::string_view haystack, std::string_view needle);
// The trimmed text read as a decimal integer with optional sign; def when that fails.
int64_t ParseIntDefault(std::string_view text, int64_t def);
// Cents as yuan with exactly two decimals: 12345 -> "123.45", -5 -> "-0.05".
std::string yuan(int64_t cents);

}  // namespace core
