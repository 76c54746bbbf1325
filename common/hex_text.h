// Hexadecimal text both ways, as the window shows numbers and as HEX files spell bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessil {

// The value 0..15 of each character that is a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'),
// -1 for every other one. A table: HEX files and the grid read every digit through it.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['A' + i] = static_cast<std::int8_t>(10 + i);
    t['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return t;
}();

// The digits of each value 0..15, upper case, as the program writes numbers.
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

inline int HexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}
inline bool IsHexDigit(char c) {
  return HexDigitValue(c) >= 0;
}
// Two hexadecimal digits, the high one first, as a byte; both must be digits.
std::uint8_t HexPairValue(char high, char low);
// value in upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string HexUpper(std::uint32_t value, int digits);
// The same after "0x", as the window shows an address or a checksum.
std::string HexNumber(std::uint32_t value, int digits);

}  // namespace tessil
