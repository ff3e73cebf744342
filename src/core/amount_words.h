// The amount in capital Chinese numerals, as a receipt writes it: "壹佰贰拾叁元肆角伍分",
// "…元整" when there are no jiao and fen, with the zero rules of financial writing.
#pragma once

#include <cstdint>
#include <string>

namespace core {

// cents -> "壹仟零壹元整", "壹拾万元零伍分", "伍角", "零元整"; negative amounts start with "负".
std::string amountInWords(int64_t cents);

}  // namespace core
