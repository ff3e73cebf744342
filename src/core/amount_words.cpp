#include "core/amount_words.h"

#include <array>

namespace core {

namespace {

constexpr std::array<const char*, 10> kDigit = {"零", "壹", "贰", "叁", "肆",
                                                "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<const char*, 4> kPlace = {"", "拾", "佰", "仟"};
constexpr std::array<const char*, 5> kGroup = {"", "万", "亿", "万亿", "亿亿"};

// One group of four digits (1..9999) without leading zeros; inner zeros read as one "零".
std::string group(int g) {
  std::string out;
  bool started = false, zero = false;
  for (int place = 3, div = 1000; place >= 0; --place, div /= 10) {
    int d = g / div % 10;
    if (d == 0) {
      zero = started;
      continue;
    }
    if (zero) out += kDigit[0];
    out += kDigit[d];
    out += kPlace[place];
    started = true;
    zero = false;
  }
  return out;
}

// The yuan part (> 0): groups of four digits from the highest, with one "零" wherever a
// group is missing or starts with a zero below a higher group.
std::string yuan(uint64_t n) {
  std::array<int, 5> groups{};
  int top = 0;
  for (int i = 0; n > 0; ++i, n /= 10000) {
    groups[i] = static_cast<int>(n % 10000);
    top = i;
  }
  std::string out;
  bool gap = false;
  for (int i = top; i >= 0; --i) {
    int g = groups[i];
    if (g == 0) {
      gap = !out.empty();
      continue;
    }
    if (!out.empty() && (gap || g < 1000)) out += kDigit[0];
    out += group(g);
    out += kGroup[i];
    gap = false;
  }
  return out;
}

}  // namespace

std::string amountInWords(int64_t cents) {
  // Work in unsigned so that INT64_MIN negates without overflow.
  uint64_t abs = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  uint64_t whole = abs / 100;
  int jiao = static_cast<int>(abs / 10 % 10), fen = static_cast<int>(abs % 10);
  std::string out = cents < 0 ? "负" : "";
  if (whole > 0) out += yuan(whole) + "元";
  if (jiao == 0 && fen == 0) return whole > 0 ? out + "整" : out + "零元整";
  if (jiao > 0) out += std::string(kDigit[jiao]) + "角";
  if (fen > 0) {
    if (jiao == 0 && whole > 0) out += kDigit[0];
    out += std::string(kDigit[fen]) + "分";
  }
  return out;
}

}  // namespace core
