// The per-user folders of the XDG base directory convention.
#pragma once

#include <filesystem>
#include <optional>

namespace tessil {

// $XDG_CONFIG_HOME, or $HOME/.config when it is unset, empty or not an absolute path (the
// convention says such a value is to be ignored). Nothing when no home folder is known
// either: neither HOME nor the user's password entry names one.
std::optional<std::filesystem::path> ConfigHome();
// $XDG_DATA_HOME, or $HOME/.local/share, on the same terms.
std::optional<std::filesystem::path> DataHome();

}  // namespace tessil
