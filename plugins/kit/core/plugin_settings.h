// What a plug-in keeps in the program's settings store: the thirteen values of a parallel-port
// programmer under \Software\Tessil\DLL\Settings, which the program seeds, and the plug-in's
// own values under a key of its own below \Software\Tessil\DLL.
//
// Every read and write goes through the program's store: the same file, the same format and
// the same lock, so a plug-in's write never loses a change the program makes at the same time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tessil::kit {

// The program's own store (the file store at its default path, locked for every change),
// opened anew for each use so that changes the program made in between are seen.
std::unique_ptr<Store> OpenProgramStore();

inline constexpr const char* kHardwareKey = keys::kDllSettings;
// The lines of the programmer (mask and inversion each), two delays and the port address,
// with the defaults the program seeds them with.
inline constexpr std::span kHardwareValues{kPluginValueDefaults};
using HardwareValues = std::array<std::uint32_t, kHardwareValues.size()>;

// Missing or mistyped values read as their seeded defaults; errors of the store itself (an
// unreadable file) are raised.
HardwareValues LoadHardwareValues(const Store& store);
// Creates the key when missing and writes all thirteen.
void SaveHardwareValues(Store& store, const HardwareValues& values);

// A plug-in's own key: "\Software\Tessil\DLL\<name>".
std::string PluginKey(std::string_view name);

// A value of the expected type, or nothing when the key or value is missing or of the other
// type: a plug-in then takes its default.
std::optional<std::uint32_t> ReadNumber(const Store& store, std::string_view key,
                                        std::string_view name);
std::optional<std::string> ReadText(const Store& store, std::string_view key,
                                    std::string_view name);

// A whole number from 0 to 4294967295, decimal or hexadecimal after "0x"; surrounding spaces
// are allowed. How the settings dialogs read what the user typed.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);

}  // namespace tessil::kit
