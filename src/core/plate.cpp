#include "core/plate.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "core/text.h"

namespace core {

namespace {

// Compiled once; a compiled pattern may be shared by threads, match data may not.
const pcre2_code* platePattern() {
  static const pcre2_code* re = [] {
    int code = 0;
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>("^\\p{Han}[A-Z][A-Z0-9]{5,6}$"),
                         PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &code, &offset,
                         nullptr);
  }();
  return re;
}

}  // namespace

std::optional<std::string> normalizePlate(std::string_view typed) {
  std::string plate = trim(typed);
  for (char& ch : plate)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  std::erase(plate, ' ');

  const pcre2_code* re = platePattern();
  if (re == nullptr) return std::nullopt;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(re, nullptr), &pcre2_match_data_free);
  if (!md) return std::nullopt;
  // Text that is not valid UTF-8 fails the match (a negative answer) and is refused.
  int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(plate.data()), plate.size(), 0, 0, md.get(),
                       nullptr);
  if (rc < 0) return std::nullopt;
  return plate;
}

}  // namespace core
