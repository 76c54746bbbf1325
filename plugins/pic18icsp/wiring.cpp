#include "plugins/pic18icsp/wiring.h"

#include <variant>

namespace pic18icsp {
namespace {

std::uint32_t Bit(const LineBit& line, bool level) {
  return level != line.inverted ? line.mask : 0;
}

std::optional<std::uint32_t> ReadDword(const tessil::Store& store, std::string_view key,
                                       std::string_view name) {
  auto value = store.Read(key, name);
  if (!value || !std::holds_alternative<std::uint32_t>(*value)) return std::nullopt;
  return std::get<std::uint32_t>(*value);
}

}  // namespace

std::uint32_t Encode(const Wiring& wiring, const Lines& lines) {
  return Bit(wiring.clock, lines.pgc) | Bit(wiring.data_out, lines.pgd) |
         Bit(wiring.vpp, lines.vpp) | Bit(wiring.vdd, lines.vdd) | Bit(wiring.pgm, lines.pgm);
}

HardwareValues DefaultHardwareValues() {
  HardwareValues values{};
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::uint32_t>(tessil::kPluginValueDefaults[i].value);
  return values;
}

HardwareValues LoadHardwareValues(const tessil::Store& store) {
  HardwareValues values = DefaultHardwareValues();
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = ReadDword(store, tessil::keys::kDllSettings, tessil::kPluginValueDefaults[i].name)
                    .value_or(values[i]);
  return values;
}

PluginOptions LoadPluginOptions(const tessil::Store& store) {
  PluginOptions options;
  auto text = [&](std::string_view name, std::string& out) {
    auto value = store.Read(kPluginKey, name);
    if (value && std::holds_alternative<std::string>(*value)) out = std::get<std::string>(*value);
  };
  text("Port", options.port);
  text("Device", options.device);
  if (options.device.empty()) options.device = "auto";
  options.low_voltage = ReadDword(store, kPluginKey, "LowVoltage").value_or(0) != 0;
  options.pgm_mask = ReadDword(store, kPluginKey, "PGM_MASK").value_or(0);
  options.confirm_erase = ReadDword(store, kPluginKey, "ConfirmErase").value_or(1) != 0;
  return options;
}

void SaveHardwareValues(tessil::Store& store, const HardwareValues& values) {
  if (!store.KeyExists(tessil::keys::kDllSettings)) store.CreateKey(tessil::keys::kDllSettings);
  for (std::size_t i = 0; i < values.size(); ++i)
    store.Write(tessil::keys::kDllSettings, tessil::kPluginValueDefaults[i].name, values[i]);
}

void SavePluginOptions(tessil::Store& store, const PluginOptions& options) {
  if (!store.KeyExists(kPluginKey)) store.CreateKey(kPluginKey);
  store.Write(kPluginKey, "Port", options.port);
  store.Write(kPluginKey, "Device", options.device);
  store.Write(kPluginKey, "LowVoltage", std::uint32_t{options.low_voltage});
  store.Write(kPluginKey, "PGM_MASK", options.pgm_mask);
  store.Write(kPluginKey, "ConfirmErase", std::uint32_t{options.confirm_erase});
}

Wiring MakeWiring(const HardwareValues& v, const PluginOptions& options) {
  auto line = [](std::uint32_t mask, std::uint32_t inv) { return LineBit{mask, inv == kInverted}; };
  return Wiring{
      .clock = line(v[kClockMask], v[kClockInv]),
      .data_out = line(v[kDataToPicMask], v[kDataToPicInv]),
      .data_in = line(v[kDataFromPicMask], v[kDataFromPicInv]),
      .vpp = line(v[kVppMask], v[kVppInv]),
      .vdd = line(v[kVccMask], v[kVccInv]),
      .pgm = options.low_voltage ? LineBit{options.pgm_mask, false} : LineBit{},
  };
}

}  // namespace pic18icsp
