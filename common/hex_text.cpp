#include "common/hex_text.h"

#include <algorithm>

namespace tessil {

std::uint8_t HexPairValue(char high, char low) {
  return static_cast<std::uint8_t>(16 * HexDigitValue(high) + HexDigitValue(low));
}

std::string HexUpper(std::uint32_t value, int digits) {
  // Called for every cell of every grid page: no formatted output here.
  int length = 1;
  while (length < 8 && (value >> (4 * length)) != 0) ++length;
  length = std::max(length, digits);
  std::string text(static_cast<std::size_t>(length), '0');
  for (int i = length - 1; i >= 0 && value != 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kUpperHexDigits[value & 0xF];
  }
  return text;
}

std::string HexNumber(std::uint32_t value, int digits) {
  return "0x" + HexUpper(value, digits);
}

}  // namespace tessil
