// The plate rule of the vehicle register: how a typed plate is normalised and what counts
// as a plate at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Trims, upper-cases ASCII letters and drops every remaining U+0020, then requires one Han
// character, one capital letter and five or six capitals or digits (粤B12345, 粤AD12345).
// nullopt when the result is not such a plate.
std::optional<std::string> normalizePlate(std::string_view typed);

}  // namespace core
