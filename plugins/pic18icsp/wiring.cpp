#include "plugins/pic18icsp/wiring.h"

#include <variant>

#include "plugins/kit/core/plugin_settings.h"

namespace pic18icsp {
namespace {

std::uint32_t Bit(const LineBit& line, bool level) {
  return level != line.inverted ? line.mask : 0;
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
  return tessil::kit::LoadHardwareValues(store);
}

PluginOptions LoadPluginOptions(const tessil::Store& store) {
  using tessil::kit::ReadNumber;
  using tessil::kit::ReadText;
  PluginOptions options;
  options.port = ReadText(store, kPluginKey, "Port").value_or("");
  options.device = ReadText(store, kPluginKey, "Device").value_or("");
  if (options.device.empty()) options.device = "auto";
  options.low_voltage = ReadNumber(store, kPluginKey, "LowVoltage").value_or(0) != 0;
  options.pgm_mask = ReadNumber(store, kPluginKey, "PGM_MASK").value_or(0);
  options.confirm_erase = ReadNumber(store, kPluginKey, "ConfirmErase").value_or(1) != 0;
  return options;
}

void SaveHardwareValues(tessil::Store& store, const HardwareValues& values) {
  tessil::kit::SaveHardwareValues(store, values);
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
