// Small facts about single-byte text that the program and the plug-ins share.
#pragma once

#include <string_view>
#include <vector>

namespace tessil {

// ASCII-only case folding: names are single-byte text, and the registry and the device names
// fold the same way for every name this program uses.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Takes the next line off the front of `text` into `line`, without its line end (LF or CRLF);
// false when `text` is empty. Reads a whole file line by line without a copy.
bool NextLine(std::string_view& text, std::string_view& line);

// The lines of `text`, split at LF, each without its line end (LF or CRLF). A final line end
// gives no empty line after it; empty lines inside stay, so a line's index + 1 is its number.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace tessil
