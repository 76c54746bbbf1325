#include "plugins/kit/core/device.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "plugins/kit/core/catalogue.h"

namespace tessil::kit {
namespace {

using catalogue::kDevices;
using catalogue::kEightBitDevices;

template <typename Pred>
const Device* Find(std::span<const Device> list, Pred pred) {
  auto it = std::ranges::find_if(list, pred);
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

std::span<const Device> Devices() {
  return kDevices;
}

std::span<const Device> EightBitDevices() {
  return kEightBitDevices;
}

const Device& DefaultDevice() {
  return kDevices[0];
}

const Device* FindDevice(std::string_view name) {
  const Device* found = FindDevice(name, kDevices);
  return found ? found : FindDevice(name, kEightBitDevices);
}

const Device* FindDevice(std::string_view name, std::span<const Device> among) {
  return Find(among, [&](const Device& d) { return tessil::EqualsNoCase(d.name, name); });
}

const Device* FindDeviceById(std::uint16_t device_id) {
  auto named = [&](const Device& d) { return d.device_id == (device_id & d.device_id_mask); };
  const Device* found = Find(kDevices, named);
  return found ? found : Find(kEightBitDevices, named);
}

std::string ConfigRegisterName(std::size_t index) {
  return "CONFIG" + std::to_string(index / 2 + 1) + (index % 2 ? "H" : "L");
}

std::string ConfigRegisterName(const Device& device, std::size_t index) {
  return device.byte_registers ? "CONFIG" + std::to_string(index + 1) : ConfigRegisterName(index);
}

std::string HeaderFileName(const Device& device) {
  std::string name = "p";
  for (char c : device.name.substr(3))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".inc";
}

}  // namespace tessil::kit
