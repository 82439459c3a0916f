// common/shown_name.h — a name from outside, made safe to print.
//
// File names come from the command line and from the file system; a name may hold
// any byte but '/' and 0. Printed raw, its control bytes would reach the terminal
// as commands (escape sequences that retitle, clear or recolour it, a carriage
// return that overwrites the line). Every message and title that shows a name
// shows it through shownName: control bytes 00h-1Fh and 7Fh become \xHH, every
// other byte stays as it is, so a name without control bytes prints unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravo {

// True for the bytes a terminal may act on: C0 controls and DEL.
constexpr bool isControlByte(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// name with each control byte written as \x and two lower-case hex digits.
inline std::string shownName(std::string_view name) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (!isControlByte(byte)) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
  }
  return shown;
}

}  // namespace ravo
