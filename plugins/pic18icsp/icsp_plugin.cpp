#include "plugins/pic18icsp/icsp_plugin.h"

#include <algorithm>
#include <cstring>

#include "common/atomic_file.h"
#include "plugins/kit/core/config_header.h"
#include "plugins/kit/core/intel_hex.h"
#include "plugins/kit/core/plugin_settings.h"
#include "plugins/pic18icsp/lines.h"

namespace pic18icsp {
namespace {

using tessil::kit::Image;

// The interface's result codes, typed as the entry points return them.
constexpr std::uint8_t kOk = TESSIL_OK, kFailed = TESSIL_FAILED, kRefused = TESSIL_REFUSED,
                       kBlank = TESSIL_BLANK, kVerifyFailed = TESSIL_VERIFY_FAILED,
                       kLocked = TESSIL_LOCKED, kDeviceFound = TESSIL_DEVICE_FOUND,
                       kHwAbsent = TESSIL_HW_ABSENT, kAborted = TESSIL_ABORTED;

const tessil::kit::Device& CatalogueDevice(const PartMatch& part) {
  const tessil::kit::Device* device = tessil::kit::FindDevice(part.part->name);
  return device ? *device : tessil::kit::DefaultDevice();
}

// The images come from the kit's catalogue; a part it lacks (the engine knows every part the
// catalogue holds, but a family may gain parts first) cannot be held in them, so nothing is read
// into them from it or written to it from them.
std::optional<std::string> ImagesHold(const PartMatch& part) {
  if (tessil::kit::FindDevice(part.part->name)) return std::nullopt;
  return "The chip is a " + std::string(part.part->name) +
         ", which the plug-in's images do not cover yet: nothing was read or written.";
}

// The part's own configuration bytes: the image holds room for the largest part's.
std::vector<std::uint8_t> ConfigOf(const Image& image, const tessil::kit::Device& device) {
  const auto bytes = std::span(image.config).first(device.config.size());
  return {bytes.begin(), bytes.end()};
}

ChipMemory ToMemory(const Image& image, const tessil::kit::Device& device) {
  return ChipMemory{image.program, image.eeprom, image.id, ConfigOf(image, device)};
}

}  // namespace

IcspPlugin::IcspPlugin(PluginSetup setup)
    : setup_(std::move(setup)),
      ui_(setup_.ui ? *setup_.ui : default_ui_),
      programmer_(DefaultHardwareValues(), {}, setup_.open_port),
      images_(CatalogueDevice(programmer_.ImagePart())) {
  const SettingsForm form = LoadForm();
  programmer_.Configure(form.values, form.options);
  programmer_.SetPartCheck(ImagesHold);
  FollowPart();
}

SettingsForm IcspPlugin::LoadForm() {
  SettingsForm form{DefaultHardwareValues(), {}};
  try {
    if (setup_.open_store) {
      const std::unique_ptr<tessil::Store> store = setup_.open_store();
      form.values = LoadHardwareValues(*store);
      form.options = LoadPluginOptions(*store);
    }
  } catch (const std::exception& e) {
    ui_.ReportError(0, std::string("The settings could not be read: ") + e.what());
  }
  return form;
}

void IcspPlugin::FollowPart() {
  const tessil::kit::Device& device = CatalogueDevice(programmer_.ImagePart());
  if (&device != &images_.device()) images_.Refit(device);
}

Progress IcspPlugin::ShowProgress(const std::string& title, bool& begun) {
  return [this, title, &begun](std::size_t done, std::size_t total) {
    if (!begun) {
      ui_.BeginProgress(title, static_cast<std::uint32_t>(total));
      begun = true;
    }
    return ui_.Progress(static_cast<std::uint32_t>(done));
  };
}

// --- images and files -------------------------------------------------------------------------

std::uint8_t IcspPlugin::ShowDLL(std::uintptr_t owner) {
  owner_ = owner;
  return kOk;
}

std::uint8_t IcspPlugin::ParseFile(const char* path) {
  if (!path) return kRefused;
  tessil::kit::HexResult hex = tessil::kit::ReadHexFile(path, device());
  if (!hex.ok()) {
    ReportError("HEX file refused: " + hex.error);
    return kRefused;
  }
  *images_.get(tessil::kFileImage) = std::move(hex.image);
  return kOk;
}

std::uint8_t IcspPlugin::UnParseFile(const char* path, std::int32_t kind) {
  const Image* source = images_.get(kind);
  if (!path || !*path || !source) return kRefused;
  const std::string error =
      tessil::WriteFileAtomically(path, tessil::kit::FormatHex(*source, device()));
  if (error.empty()) return kOk;
  ReportError("HEX file not written: " + error);
  return kRefused;
}

std::uint8_t IcspPlugin::GetMemorySize(std::uint32_t* count, std::int32_t kind) {
  return images_.GetMemorySize(count, kind);
}
std::uint8_t IcspPlugin::GetMemoryBuffer(std::uint16_t* words, std::int32_t kind) {
  return images_.GetMemoryBuffer(words, kind);
}
std::uint8_t IcspPlugin::SetMemoryBuffer(const std::uint16_t* words, std::int32_t kind) {
  return images_.SetMemoryBuffer(words, kind);
}
std::uint8_t IcspPlugin::GetIDValue(std::uint8_t* value, std::uint8_t index, std::int32_t kind) {
  return images_.GetIDValue(value, index, kind);
}
std::uint8_t IcspPlugin::SetIDValue(std::uint8_t index, std::uint8_t value, std::int32_t kind) {
  return images_.SetIDValue(index, value, kind);
}
std::uint8_t IcspPlugin::ComputeGeneralChecksum(std::uint16_t* checksum, std::int32_t kind) {
  return images_.ComputeGeneralChecksum(checksum, kind);
}

// --- the hardware -----------------------------------------------------------------------------

std::uint8_t IcspPlugin::InitHardware() {
  const SettingsForm form = LoadForm();
  programmer_.Configure(form.values, form.options);
  programmer_.CheckPort();  // opens and claims the port when it can, and makes the lines safe
  return kOk;
}

std::uint8_t IcspPlugin::IsHWPresent() {
  return programmer_.CheckPort().outcome == Outcome::kNoPort ? kHwAbsent : kOk;
}

std::uint8_t IcspPlugin::PowerOn() {
  return programmer_.CheckPort().outcome == Outcome::kNoPort ? kFailed : kOk;
}

std::uint8_t IcspPlugin::PowerOff() {
  programmer_.Safe();
  return kOk;
}

std::uint8_t IcspPlugin::RunTarget() {
  return programmer_.RunTarget().outcome == Outcome::kDone ? kOk : kFailed;
}

std::uint8_t IcspPlugin::ReadRevDev(std::uint8_t* area) {
  if (area) std::memset(area, 0, TESSIL_REVDEV_SIZE);
  Programmer::Identity identity;
  if (programmer_.Identify(identity).outcome != Outcome::kDone || !identity.part) return kFailed;
  FollowPart();
  // The name, zero-terminated within the area.
  if (area) std::ranges::copy(identity.part->part->name.substr(0, TESSIL_REVDEV_SIZE - 1), area);
  return kDeviceFound;
}

// --- the device operations --------------------------------------------------------------------

std::uint8_t IcspPlugin::ReadMem() {
  ChipMemory memory;
  bool begun = false;
  const Result result = programmer_.Read(memory, ShowProgress("Reading the chip", begun));
  if (begun) ui_.EndProgress();
  if (result.outcome != Outcome::kDone && result.outcome != Outcome::kBlank) {
    if (result.outcome != Outcome::kCancelled) ReportError(result.message);
    return kAborted;
  }
  FollowPart();
  Image& chip = *images_.get(tessil::kChipImage);
  memory.program.resize(chip.program.size(), 0xFF);
  memory.eeprom.resize(chip.eeprom.size(), 0xFF);
  chip.program = std::move(memory.program);
  chip.eeprom = std::move(memory.eeprom);
  return result.outcome == Outcome::kBlank ? kBlank : kOk;
}

std::uint8_t IcspPlugin::ReadConfig() {
  std::vector<std::uint8_t> config;
  const Result result = programmer_.ReadConfig(config);
  if (result.outcome != Outcome::kDone && result.outcome != Outcome::kLocked) return kFailed;
  Image& chip = *images_.get(tessil::kChipImage);
  std::copy_n(config.begin(), std::min(config.size(), chip.config.size()), chip.config.begin());
  return result.outcome == Outcome::kLocked ? kLocked : kOk;
}

std::uint8_t IcspPlugin::ReadID() {
  std::array<std::uint8_t, 8> id{};
  if (programmer_.ReadId(id).outcome != Outcome::kDone) return kFailed;
  images_.get(tessil::kChipImage)->id = id;
  return kOk;
}

std::uint8_t IcspPlugin::ProgramMem(std::int32_t kind) {
  const Image* source = images_.get(kind);
  if (!source) return kFailed;
  // A copy: the progress window lets events run, and nothing they do may pull the image away.
  const ChipMemory memory = ToMemory(*source, device());
  bool begun = false;
  const Result result =
      programmer_.ProgramMemory(memory, ShowProgress("Programming the chip", begun));
  if (begun) ui_.EndProgress();
  switch (result.outcome) {
    case Outcome::kDone:
      return kOk;
    case Outcome::kVerifyFailed:
      ui_.ReportError(0, result.message);  // the details go to the log; the program says the rest
      return kVerifyFailed;
    case Outcome::kCancelled:
      return kAborted;
    default:
      ReportError(result.message);
      return kAborted;
  }
}

std::uint8_t IcspPlugin::WriteOutcome(const Result& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      return kOk;
    case Outcome::kVerifyFailed:
      ui_.ReportError(0, result.message);
      return kVerifyFailed;
    case Outcome::kRefused:
      ReportError(result.message);
      return kFailed;
    default:
      ui_.ReportError(0, result.message);
      return kFailed;
  }
}

std::uint8_t IcspPlugin::ProgramConfig(std::int32_t kind) {
  const Image* source = images_.get(kind);
  if (!source) return kFailed;
  return WriteOutcome(programmer_.ProgramConfig(ConfigOf(*source, device())));
}

std::uint8_t IcspPlugin::ProgramID(std::int32_t kind) {
  const Image* source = images_.get(kind);
  if (!source) return kFailed;
  return WriteOutcome(programmer_.ProgramId(source->id));
}

std::uint8_t IcspPlugin::DoBulkErase(std::uintptr_t owner) {
  owner_ = owner;
  if (programmer_.options().confirm_erase &&
      !ui_.Confirm(owner,
                   "Erase the whole chip: program memory, data EEPROM, ID and configuration?"))
    return kAborted;
  const Result result = programmer_.BulkErase();
  if (result.outcome == Outcome::kDone) return kOk;
  ReportError(result.message);
  return kFailed;
}

// --- dialogs ----------------------------------------------------------------------------------

std::uint8_t IcspPlugin::ShowSettings(std::uintptr_t owner) {
  owner_ = owner;
  std::unique_ptr<tessil::Store> store;
  SettingsForm form{programmer_.values(), programmer_.options()};
  try {
    if (setup_.open_store) {
      store = setup_.open_store();
      form = {LoadHardwareValues(*store), LoadPluginOptions(*store)};
    }
  } catch (const std::exception& e) {
    ReportError(std::string("The settings could not be read: ") + e.what());
    store.reset();
  }
  const SettingsForm before{programmer_.values(), programmer_.options()};
  const Ui::Test test = [this](const SettingsForm& typed) {
    if (auto problem = CheckSettings(typed.values, typed.options)) return *problem;
    programmer_.Configure(typed.values, typed.options);
    Programmer::Identity identity;
    return DescribeTest(programmer_.Identify(identity), identity);
  };
  const std::optional<SettingsForm> edited = ui_.EditSettings(owner, form, test);
  programmer_.Configure(edited ? edited->values : before.values,
                        edited ? edited->options : before.options);
  if (!edited) return kOk;
  try {
    if (!store) throw std::runtime_error("there is no readable settings store");
    SaveHardwareValues(*store, edited->values);
    SavePluginOptions(*store, edited->options);
  } catch (const std::exception& e) {
    ReportError(std::string("The settings could not be saved: ") + e.what() +
                "\nThey apply until the plug-in is unloaded.");
  }
  FollowPart();
  return kOk;
}

std::uint8_t IcspPlugin::ShowConfig(std::uintptr_t owner, std::int32_t kind) {
  owner_ = owner;
  Image* target = images_.get(kind);
  if (!target) return kFailed;
  tessil::kit::ConfigForm form;
  form.device = &device();
  form.title = "Configuration bits - " + std::string(device().name) + " (" +
               std::string(tessil::ImageKindName(kind)) + ")";
  form.config = target->config;
  form.settings = tessil::kit::LoadConfigSettings(setup_.header_folder, device());
  // The dialog may let events run; it edits a copy that is stored only on OK.
  if (std::optional<tessil::kit::ConfigBytes> edited = ui_.EditConfig(owner, form)) {
    if (Image* again = images_.get(kind)) again->config = *edited;
  }
  return kOk;
}

}  // namespace pic18icsp
