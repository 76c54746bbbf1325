#include "plugins/kit/core/plugin_settings.h"

#include <charconv>

#include "settings/file_store.h"

namespace tessil::kit {

std::unique_ptr<Store> OpenProgramStore() {
  return std::make_unique<FileStore>(DefaultStorePath());
}

HardwareValues LoadHardwareValues(const Store& store) {
  HardwareValues values{};
  for (std::size_t i = 0; i < kHardwareValues.size(); ++i) {
    values[i] = ReadNumber(store, kHardwareKey, kHardwareValues[i].name)
                    .value_or(static_cast<std::uint32_t>(kHardwareValues[i].value));
  }
  return values;
}

void SaveHardwareValues(Store& store, const HardwareValues& values) {
  store.CreateKey(kHardwareKey);
  for (std::size_t i = 0; i < kHardwareValues.size(); ++i)
    store.Write(kHardwareKey, kHardwareValues[i].name, values[i]);
}

std::string PluginKey(std::string_view name) {
  return std::string(keys::kDll) + "\\" + std::string(name);
}

std::optional<std::uint32_t> ReadNumber(const Store& store, std::string_view key,
                                        std::string_view name) {
  std::optional<StoreValue> value = store.Read(key, name);
  if (!value || !std::holds_alternative<std::uint32_t>(*value)) return std::nullopt;
  return std::get<std::uint32_t>(*value);
}

std::optional<std::string> ReadText(const Store& store, std::string_view key,
                                    std::string_view name) {
  std::optional<StoreValue> value = store.Read(key, name);
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tessil::kit
