// What a plug-in asks of its user interface. The defaults are a host without dialogs:
// progress is not shown and never cancelled, dialogs change nothing, errors go to stderr.
// The Qt layer (plugins/kit/qt) gives the dialogs; tests give scripted answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/kit/core/config_header.h"
#include "plugins/kit/core/device.h"
#include "plugins/kit/core/image.h"

namespace tessil::kit {

// What the configuration-bits dialog shows and edits.
struct ConfigForm {
  const Device* device = nullptr;
  std::string title;                    // "Configuration bits - PIC18F452 (file image)"
  ConfigBytes config{};                 // the image's bytes
  std::vector<ConfigSetting> settings;  // empty: edit the bytes themselves
};

class Ui {
 public:
  // `name` starts the plug-in's lines on stderr and the object names of its windows:
  // "pic18sim".
  explicit Ui(std::string name = "plug-in") : name_(std::move(name)) {}
  virtual ~Ui() = default;
  const std::string& name() const { return name_; }

  // A device operation of `steps` steps starts, has done `done` of them, ends. Progress() is
  // called after every step and returns false once the user has asked to cancel.
  virtual void BeginProgress(std::string_view /*title*/, std::uint32_t /*steps*/) {}
  virtual bool Progress(std::uint32_t /*done*/) { return true; }
  virtual void EndProgress() {}

  // A modal dialog owned by the host's window `owner`; nullopt when cancelled.
  virtual std::optional<ConfigBytes> EditConfig(std::uintptr_t /*owner*/,
                                                const ConfigForm& /*form*/) {
    return std::nullopt;
  }

  // Tells the user what went wrong. `owner` is the host's window (the last one the program
  // handed over); 0 means there is no window, and then nothing is shown: the text goes to
  // stderr, where it always goes too, so a log keeps it.
  virtual void ReportError(std::uintptr_t /*owner*/, std::string_view text) {
    std::fprintf(stderr, "%s: %.*s\n", name_.c_str(), static_cast<int>(text.size()), text.data());
  }

 private:
  std::string name_;
};

}  // namespace tessil::kit
