#include "plugins/pic18icsp/programmer.h"

#include <algorithm>
#include <cstdio>

#include "plugins/pic18icsp/bus.h"
#include "plugins/pic18icsp/engine/eight_bit.h"
#include "plugins/pic18icsp/engine/identify.h"
#include "plugins/pic18icsp/ppdev/ppdev_port.h"

namespace pic18icsp {
namespace {

// Reads and verifies go in pieces of this many bytes, so that progress moves and a cancel is
// heard within a fraction of a second.
constexpr std::size_t kReadChunk = 1024;

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

bool Blank(std::span<const std::uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0xFF; });
}

// Thrown inside a session when the user stops it.
struct Cancelled {};

class Tracker {
 public:
  Tracker(const Progress& progress, std::size_t total) : progress_(progress), total_(total) {}
  void Add(std::size_t work) {
    done_ += work;
    if (progress_ && !progress_(std::min(done_, total_), total_)) throw Cancelled{};
  }

 private:
  const Progress& progress_;
  std::size_t total_;
  std::size_t done_ = 0;
};

// Reads `out.size()` bytes of `region` in pieces, reporting each.
void ReadRegion(Engine& engine, Region region, std::span<std::uint8_t> out, Tracker& tracker) {
  for (std::size_t at = 0; at < out.size(); at += kReadChunk) {
    const std::size_t n = std::min(kReadChunk, out.size() - at);
    engine.Read(region, static_cast<std::uint32_t>(at), out.subspan(at, n));
    tracker.Add(n);
  }
}

// The first difference between what was meant and what was read, as a message; empty if none.
std::string Compare(const char* what, std::uint32_t base, std::span<const std::uint8_t> meant,
                    std::span<const std::uint8_t> read, std::span<const std::uint8_t> masks = {}) {
  for (std::size_t i = 0; i < meant.size() && i < read.size(); ++i) {
    const std::uint8_t mask = i < masks.size() ? masks[i] : 0xFF;
    if ((meant[i] & mask) != (read[i] & mask))
      return std::string("Verification failed: ") + what +
             Format(" at 0x%06X was written 0x%02X but reads 0x%02X.",
                    static_cast<unsigned>(base + i), meant[i] & mask, read[i] & mask);
  }
  return {};
}

}  // namespace

std::unique_ptr<Port> OpenParallelPort(const HardwareValues& values, const PluginOptions& options,
                                       std::chrono::nanoseconds step) {
  const std::string path = options.port.empty() ? FindParport(values[kPortAddress]) : options.port;
  return std::make_unique<PpdevPort>(path, values[kDataFromPicMask], step);
}

Programmer::Programmer(HardwareValues values, PluginOptions options, PortOpener opener)
    : values_(values), options_(std::move(options)), opener_(std::move(opener)) {}

Programmer::~Programmer() {
  Close();
}

void Programmer::Configure(const HardwareValues& values, const PluginOptions& options) {
  if (values == values_ && options == options_) return;
  Close();
  values_ = values;
  options_ = options;
  last_part_.reset();
}

std::chrono::nanoseconds Programmer::StepTime() const {
  std::chrono::nanoseconds step{std::int64_t{values_[kDelayIO]} * 10};
  for (const Family* family : Families()) step = std::max(step, family->min_step);
  return step;
}

EngineSettings Programmer::Settings() const {
  return EngineSettings{
      .row_time = std::chrono::microseconds{std::int64_t{values_[kDelayProg]} * 100},
      .low_voltage = options_.low_voltage};
}

Port& Programmer::OpenPort() {
  if (!port_) port_ = opener_(values_, options_, StepTime());
  return *port_;
}

Result Programmer::CheckPort() {
  try {
    OpenPort();
  } catch (const PortError& error) {
    return {Outcome::kNoPort, error.what()};
  }
  Safe();
  return {};
}

void Programmer::Safe() noexcept {
  if (port_) Bus(*port_, MakeWiring(values_, options_)).Safe();
}

void Programmer::Close() noexcept {
  Safe();
  port_.reset();
}

Result Programmer::RunTarget() {
  try {
    Bus bus(OpenPort(), MakeWiring(values_, options_));
    bus.Step({.vdd = true});
    bus.Flush();
    return {};
  } catch (const PortError& error) {
    port_.reset();
    return {Outcome::kNoPort, error.what()};
  }
}

PartMatch Programmer::ImagePart() const {
  if (auto chosen = FindPart(options_.device)) return *chosen;
  if (last_part_) return *last_part_;
  return *FindPart("PIC18F452");
}

Result Programmer::Session(const std::function<Result(Engine&, const PartMatch&)>& work) {
  Port* port = nullptr;
  try {
    port = &OpenPort();
  } catch (const PortError& error) {
    return {Outcome::kNoPort, error.what()};
  }
  Result result;
  bool port_failed = false;
  {
    Bus bus(*port, MakeWiring(values_, options_));
    std::unique_ptr<Engine> engine;
    try {
      // The engines to ask for the device ID: the chosen part's, or one of each kind.
      const std::optional<PartMatch> chosen = FindPart(options_.device);
      std::vector<PartMatch> probes;
      if (chosen) {
        probes.push_back(*chosen);
      } else if (options_.device != "auto") {
        return {Outcome::kWrongPart,
                UnconfirmedPart(options_.device)
                    .value_or("The part \"" + options_.device +
                              "\" in the settings is not one this plug-in programs.")};
      }
      std::uint16_t id = 0;
      std::optional<PartMatch> found;
      if (!chosen) {
        // "auto": both command sets, the 4-bit one first (engine/identify.h).
        if (const auto identity = pic18icsp::Identify(bus, Settings())) {
          id = identity->device_id;
          found = identity->match;
        }
      }
      for (const PartMatch& probe : probes) {
        engine = MakeEngine(probe, bus, Settings());
        engine->Enter();
        id = engine->ReadDeviceId();
        found = FindPartById(id);
        if (found && found->family->make_engine == probe.family->make_engine) break;
        engine->Exit();
        engine.reset();
      }
      if (!found) {
        if (id == 0x0000 || id == 0xFFFF)
          result = {Outcome::kNoChip,
                    "No chip answers: check the programmer's supply, the cable and the chip in its "
                    "socket."};
        else
          result = {Outcome::kNoChip,
                    Format("The chip's device ID 0x%04X names no part this plug-in programs.", id)};
      } else if (chosen && chosen->part != found->part) {
        result = {Outcome::kWrongPart, "The chip is a " + std::string(found->part->name) +
                                           ", not the " + std::string(chosen->part->name) +
                                           " chosen in the settings."};
      } else if (auto refusal = part_check_ ? part_check_(*found) : std::nullopt) {
        result = {Outcome::kWrongPart, *refusal};
      } else {
        last_part_ = found;
        // Same engine code, but the part's own data (sizes, timing) matter from here on.
        if (engine) engine->Exit();
        engine = MakeEngine(*found, bus, Settings());
        engine->Enter();
        result = work(*engine, *found);
      }
    } catch (const Cancelled&) {
      result = {Outcome::kCancelled, "Stopped by the user."};
    } catch (const PortError& error) {
      port_failed = true;
      result = {Outcome::kNoPort, error.what()};
    } catch (const EngineError& error) {
      result = {Outcome::kRefused, error.what()};
    }
    if (engine) {
      engine->Exit();
    } else {
      bus.Safe();
    }
  }
  if (port_failed) port_.reset();
  return result;
}

Result Programmer::Identify(Identity& identity) {
  return Session([&](Engine& engine, const PartMatch& part) {
    identity.device_id = engine.ReadDeviceId();
    identity.revision_id = ReadEightBitRevision(engine);
    identity.part = part;
    return Result{};
  });
}

Result Programmer::Read(ChipMemory& memory, const Progress& progress) {
  return Session([&](Engine& engine, const PartMatch& match) {
    const Part& part = *match.part;
    memory.program.assign(part.program_bytes, 0xFF);
    memory.eeprom.assign(part.eeprom_bytes, 0xFF);
    memory.config.assign(part.config.size(), 0);
    Tracker tracker(progress, part.program_bytes + part.eeprom_bytes);
    ReadRegion(engine, Region::kProgram, memory.program, tracker);
    ReadRegion(engine, Region::kEeprom, memory.eeprom, tracker);
    engine.Read(Region::kId, 0, memory.id);
    engine.Read(Region::kConfig, 0, memory.config);
    if (Blank(memory.program) && Blank(memory.eeprom)) return Result{Outcome::kBlank, {}};
    return Result{};
  });
}

Result Programmer::ReadConfig(std::vector<std::uint8_t>& config) {
  return Session([&](Engine& engine, const PartMatch& match) {
    config.assign(match.part->config.size(), 0);
    engine.Read(Region::kConfig, 0, config);
    if (match.family->code_protected(*match.part, config))
      return Result{Outcome::kLocked,
                    "The chip is code-protected: its memory reads as zeros until a bulk erase."};
    return Result{};
  });
}

Result Programmer::ReadId(std::array<std::uint8_t, 8>& id) {
  return Session([&](Engine& engine, const PartMatch&) {
    engine.Read(Region::kId, 0, id);
    return Result{};
  });
}

Result Programmer::ProgramMemory(const ChipMemory& memory, const Progress& progress) {
  return Session([&](Engine& engine, const PartMatch& match) {
    const Part& part = *match.part;
    const std::span<const std::uint8_t> program =
        std::span(memory.program)
            .first(std::min<std::size_t>(memory.program.size(), part.program_bytes));
    const std::span<const std::uint8_t> eeprom =
        std::span(memory.eeprom)
            .first(std::min<std::size_t>(memory.eeprom.size(), part.eeprom_bytes));
    const std::size_t row = engine.WriteUnit(Region::kProgram);
    Tracker tracker(progress, 2 * (program.size() + eeprom.size()));
    engine.EraseAll();
    for (std::size_t at = 0; at + row <= program.size(); at += row) {
      const auto bytes = program.subspan(at, row);
      if (!Blank(bytes)) engine.Write(Region::kProgram, static_cast<std::uint32_t>(at), bytes);
      tracker.Add(row);
    }
    for (std::size_t at = 0; at < eeprom.size(); ++at) {
      if (eeprom[at] != 0xFF)
        engine.Write(Region::kEeprom, static_cast<std::uint32_t>(at), eeprom.subspan(at, 1));
      tracker.Add(1);
    }
    std::vector<std::uint8_t> back(program.size());
    ReadRegion(engine, Region::kProgram, back, tracker);
    std::string difference = Compare("program memory", 0, program, back);
    if (difference.empty()) {
      back.assign(eeprom.size(), 0);
      ReadRegion(engine, Region::kEeprom, back, tracker);
      difference = Compare("data EEPROM", 0, eeprom, back);
    }
    if (!difference.empty()) return Result{Outcome::kVerifyFailed, difference};
    return Result{};
  });
}

Result Programmer::ProgramConfig(const std::vector<std::uint8_t>& config) {
  return Session([&](Engine& engine, const PartMatch& match) {
    const auto masks = ConfigMasks(*match.part);
    // The byte holding WRTC (CONFIG6H) goes last: once programmed it may lock the others.
    constexpr std::size_t kConfig6H = 11;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < masks.size() && i < config.size(); ++i)
      if (masks[i] != 0 && i != kConfig6H) order.push_back(i);
    if (kConfig6H < masks.size() && kConfig6H < config.size() && masks[kConfig6H])
      order.push_back(kConfig6H);
    for (std::size_t i : order) {
      const std::uint8_t byte = config[i] & masks[i];
      engine.Write(Region::kConfig, static_cast<std::uint32_t>(i), {&byte, 1});
    }
    std::vector<std::uint8_t> back(masks.size());
    engine.Read(Region::kConfig, 0, back);
    const std::string difference =
        Compare("configuration byte", 0x300000,
                std::span(config).first(std::min(config.size(), masks.size())), back, masks);
    if (!difference.empty()) return Result{Outcome::kVerifyFailed, difference};
    return Result{};
  });
}

Result Programmer::ProgramId(const std::array<std::uint8_t, 8>& id) {
  return Session([&](Engine& engine, const PartMatch&) {
    if (!Blank(id)) engine.Write(Region::kId, 0, id);
    std::array<std::uint8_t, 8> back{};
    engine.Read(Region::kId, 0, back);
    const std::string difference = Compare("ID location", 0x200000, id, back);
    if (!difference.empty()) return Result{Outcome::kVerifyFailed, difference};
    return Result{};
  });
}

Result Programmer::BulkErase() {
  return Session([&](Engine& engine, const PartMatch&) {
    engine.EraseAll();
    return Result{};
  });
}

}  // namespace pic18icsp
