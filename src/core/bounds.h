// Upper bounds of the amounts an office can have. They keep every sum over a whole community
// far inside int64 cents, so no total, summary or export can overflow.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/error.h"

namespace core {

inline constexpr int64_t kMaxMoneyCents = 9'999'999'999;  // 99,999,999.99 yuan
inline constexpr double kMaxArea = 1'000'000;             // square metres

// label + "不能超过 99,999,999.99 元" when |cents| is above the bound (the sign is each rule's own
// business); ok otherwise.
inline Status checkMoney(int64_t cents, std::string_view label) {
  if (cents > kMaxMoneyCents || cents < -kMaxMoneyCents)
    return fail(std::string(label) + "不能超过 99,999,999.99 元");
  return {};
}

}  // namespace core
