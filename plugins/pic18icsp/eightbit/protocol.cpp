#include "plugins/pic18icsp/eightbit/protocol.h"

#include <algorithm>

namespace pic18icsp::eightbit {
namespace {

// Reads and writes go to the port a program memory page at a time (128 words [Q43 DS §10.3]):
// one round trip per page on a batched port.
constexpr std::size_t kBatchWords = 128;

// Payloads carry their data between a Start bit and a Stop bit, right-aligned before the Stop
// bit [Q43 PS §3.1.3]: the value sits in bits 22..1 of the 24-bit field.
constexpr std::uint32_t Payload(std::uint32_t value) {
  return (value & 0x3FFFFF) << 1;
}

}  // namespace

std::uint32_t Levels(const Lines& lines, bool clock, bool data, bool vpp, bool vdd) {
  const std::uint32_t wanted = (clock ? lines.clock : 0) | (data ? lines.data : 0) |
                               (vpp ? lines.vpp : 0) | (vdd ? lines.vdd : 0);
  const std::uint32_t all = lines.clock | lines.data | lines.vpp | lines.vdd | lines.pgm;
  return (wanted ^ lines.inverted) & all;
}

std::uint32_t Safe(const Lines& lines) {
  return Levels(lines, false, false, false, false);
}

// The steps of one batch, built up command by command.
struct Session::Batch {
  const Session& session;
  std::vector<Step> steps;

  std::uint32_t Out(bool clock, bool data) const {
    return Levels(session.lines_, clock, data, session.vpp_, true);
  }
  void Clock(bool data, bool sample = false) {
    steps.push_back({Out(true, data), sample});
    steps.push_back({Out(false, data), false});
  }
  void Idle(nanoseconds time) {
    const auto count = (time + session.step_ - nanoseconds(1)) / session.step_;
    steps.insert(steps.end(), static_cast<std::size_t>(count), Step{Out(false, false), false});
  }
  void Command(std::uint8_t code) {
    for (int bit = 7; bit >= 0; --bit) Clock(code >> bit & 1);
    Idle(session.timing_.command_delay);
  }
  void Command(std::uint8_t code, std::uint32_t value) {
    Command(code);
    const auto payload = Payload(value);
    for (int bit = 23; bit >= 0; --bit) Clock(payload >> bit & 1);
  }
  // A payload from the chip: the data line released (high) and read at every clock.
  void Read(std::uint8_t code) {
    Command(code);
    for (int bit = 0; bit < 24; ++bit) Clock(true, true);
  }
};

Session::Session(Port& port, const Lines& lines, const Timing& timing, nanoseconds step,
                 Entry entry)
    : port_(port),
      lines_(lines),
      timing_(timing),
      step_(std::max(step, nanoseconds(1))),
      vpp_(entry == Entry::kHighVoltage) {
  // Clock and data low before the supply and MCLR rise (TENTS), then TENTH before the first
  // command [Q43 PS §4].
  Batch batch{*this, {}};
  batch.steps.push_back({Safe(lines_), false});
  batch.steps.push_back({Levels(lines_, false, false, false, true), false});
  batch.Idle(timing_.entry_setup);
  if (entry == Entry::kHighVoltage) {
    batch.steps.push_back({batch.Out(false, false), false});
  } else {
    // MCLR stays low for the whole session; the key goes in MSb first.
    for (int bit = 31; bit >= 0; --bit) batch.Clock(kLowVoltageKey >> bit & 1);
  }
  batch.Idle(timing_.entry_hold);
  port_.Run(batch.steps);
}

Session::~Session() {
  try {
    Leave();
  } catch (const PortError&) {
    // The port is gone; there is nothing left to put in a safe state.
  }
}

void Session::Leave() {
  // MCLR/VPP first, then the supply.
  const Step steps[] = {{Levels(lines_, false, false, false, true), false}, {Safe(lines_), false}};
  port_.Run(steps);
}

std::vector<std::uint16_t> Session::ReadWords(std::uint32_t address, std::size_t count) {
  std::vector<std::uint16_t> words;
  words.reserve(count);
  while (words.size() < count) {
    const auto n = std::min(kBatchWords, count - words.size());
    Batch batch{*this, {}};
    batch.Command(command::kLoadPc, address + 2 * static_cast<std::uint32_t>(words.size()));
    for (std::size_t i = 0; i < n; ++i) batch.Read(command::kReadDataIncrement);
    const auto levels = port_.Run(batch.steps);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t word = 0;
      // Bits 7..22 of the field are the word, MSb first (Start, 6 Pad bits, 16 data bits, Stop).
      for (std::size_t bit = 7; bit < 23; ++bit)
        word = static_cast<std::uint16_t>(word << 1 |
                                          (levels[24 * i + bit] != lines_.data_in_inverted));
      words.push_back(word);
    }
  }
  return words;
}

std::vector<std::uint8_t> Session::ReadBytes(std::uint32_t address, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count);
  while (bytes.size() < count) {
    const auto n = std::min(2 * kBatchWords, count - bytes.size());
    Batch batch{*this, {}};
    batch.Command(command::kLoadPc, address + static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < n; ++i) batch.Read(command::kReadDataIncrement);
    const auto levels = port_.Run(batch.steps);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t byte = 0;
      // Bits 15..22: Start, 14 Pad bits, 8 data bits, Stop.
      for (std::size_t bit = 15; bit < 23; ++bit)
        byte = static_cast<std::uint8_t>(byte << 1 |
                                         (levels[24 * i + bit] != lines_.data_in_inverted));
      bytes.push_back(byte);
    }
  }
  return bytes;
}

void Session::BulkErase(unsigned regions) {
  Batch batch{*this, {}};
  batch.Command(command::kBulkErase, regions);
  port_.Run(batch.steps);
  port_.Hold(std::chrono::duration_cast<microseconds>(timing_.bulk_erase));
}

void Session::PageErase(std::uint32_t address) {
  Batch batch{*this, {}};
  batch.Command(command::kLoadPc, address);
  batch.Command(command::kPageErase);
  port_.Run(batch.steps);
  port_.Hold(std::chrono::duration_cast<microseconds>(timing_.page_erase));
}

void Session::ProgramWords(std::uint32_t address, std::span<const std::uint16_t> words) {
  for (std::size_t first = 0; first < words.size(); first += kBatchWords) {
    Batch batch{*this, {}};
    std::uint32_t pc = 0;
    bool pc_known = false;
    for (std::size_t i = first; i < std::min(first + kBatchWords, words.size()); ++i) {
      if (words[i] == 0xFFFF) continue;
      const auto at = address + 2 * static_cast<std::uint32_t>(i);
      if (!pc_known || pc != at) batch.Command(command::kLoadPc, at);
      batch.Command(command::kProgramDataIncrement, words[i]);
      batch.Idle(timing_.word_write);
      pc = at + 2;
      pc_known = true;
    }
    if (!batch.steps.empty()) port_.Run(batch.steps);
  }
}

void Session::ProgramBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  Batch batch{*this, {}};
  batch.Command(command::kLoadPc, address);
  for (auto byte : bytes) {
    batch.Command(command::kProgramDataIncrement, byte);
    batch.Idle(timing_.byte_write);
  }
  port_.Run(batch.steps);
}

}  // namespace pic18icsp::eightbit
