// What the entry points ask of the hardware, in whole operations: identify the chip, read it,
// program and verify it, erase it, let it run. Opens the port when first needed and keeps it
// claimed until Close; every operation leaves the lines in their safe state (or, for RunTarget,
// with only the supply on), whichever way it ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/pic18icsp/engine/family.h"
#include "plugins/pic18icsp/port/port.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

// The contents of a chip, byte-addressed within each region.
struct ChipMemory {
  std::vector<std::uint8_t> program;
  std::vector<std::uint8_t> eeprom;
  std::array<std::uint8_t, 8> id{};
  std::vector<std::uint8_t> config;

  bool operator==(const ChipMemory&) const = default;
};

enum class Outcome {
  kDone,
  kBlank,         // a read found program memory and EEPROM erased
  kLocked,        // the configuration protects code
  kVerifyFailed,  // what was read back differs from what was written
  kCancelled,     // the user stopped it
  kNoChip,        // no chip answers (or one the plug-in does not know)
  kWrongPart,     // a chip answers, but not the part chosen in the settings
  kNoPort,        // the port cannot be opened or claimed, or it failed
  kRefused,       // the request cannot be met as asked (see EngineError); nothing was written
};

struct Result {
  Outcome outcome = Outcome::kDone;
  std::string message;  // for the user, when there is something to say
};

// Opens the port the settings name; throws PortError with a message for the user.
using PortOpener = std::function<std::unique_ptr<Port>(
    const HardwareValues& values, const PluginOptions& options, std::chrono::nanoseconds step)>;
// The real one: ppdev, by `Port` or by LPT_port_@.
std::unique_ptr<Port> OpenParallelPort(const HardwareValues& values, const PluginOptions& options,
                                       std::chrono::nanoseconds step);

// Called with work done and work to do; false stops the operation.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

class Programmer {
 public:
  Programmer(HardwareValues values, PluginOptions options, PortOpener opener = OpenParallelPort);
  ~Programmer();

  // New settings take effect from the next operation; the port is reopened.
  void Configure(const HardwareValues& values, const PluginOptions& options);
  const HardwareValues& values() const { return values_; }
  const PluginOptions& options() const { return options_; }

  // Whether the port opens and can be claimed (it stays claimed); lines are made safe.
  Result CheckPort();
  // Lines safe; the port stays claimed.
  void Safe() noexcept;
  // Lines safe and the port released.
  void Close() noexcept;
  // Programming voltage off, supply on: the chip runs its program.
  Result RunTarget();

  // Enters programming mode, reads the device ID, leaves. `part` is set when the ID names a known
  // part; kWrongPart/kNoChip otherwise, as the settings' part asks.
  struct Identity {
    std::uint16_t device_id = 0;
    std::optional<PartMatch> part;
    std::optional<std::uint16_t> revision_id = std::nullopt;  // REVISIONID: the 8-bit families
  };
  Result Identify(Identity& identity);

  // Asked of every identified part before any work on it: a reason to refuse it, or nothing.
  // The plug-in refuses the parts its images cannot hold.
  using PartCheck = std::function<std::optional<std::string>(const PartMatch& part)>;
  void SetPartCheck(PartCheck check) { part_check_ = std::move(check); }

  // The part the images are sized for: the chosen one, or (with "auto") the last identified,
  // PIC18F452 before any.
  PartMatch ImagePart() const;

  Result Read(ChipMemory& memory, const Progress& progress);
  Result ReadConfig(std::vector<std::uint8_t>& config);
  Result ReadId(std::array<std::uint8_t, 8>& id);
  // Erases the chip, writes every row of program memory and every EEPROM byte that is not blank,
  // then reads both back and compares.
  Result ProgramMemory(const ChipMemory& memory, const Progress& progress);
  Result ProgramConfig(const std::vector<std::uint8_t>& config);
  Result ProgramId(const std::array<std::uint8_t, 8>& id);
  Result BulkErase();

 private:
  // Runs `work` in programming mode on the identified part, with the port open; the lines are
  // safe again afterwards whatever happens.
  Result Session(const std::function<Result(Engine&, const PartMatch&)>& work);
  Port& OpenPort();
  std::chrono::nanoseconds StepTime() const;
  EngineSettings Settings() const;

  HardwareValues values_;
  PluginOptions options_;
  PortOpener opener_;
  std::unique_ptr<Port> port_;
  std::optional<PartMatch> last_part_;
  PartCheck part_check_;
};

}  // namespace pic18icsp
