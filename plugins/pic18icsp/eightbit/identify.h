// Which part of the 8-bit-command families sits on the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugins/pic18icsp/eightbit/families.h"
#include "plugins/pic18icsp/eightbit/protocol.h"

namespace pic18icsp::eightbit {

struct Identity {
  std::uint16_t device_id = 0;
  std::uint16_t revision_id = 0;
  const Part* part = nullptr;  // nothing: the chip answers but is not in the catalogue
};

// Enters programming mode the given way, reads the revision and device IDs with the 8-bit
// commands (reads only: nothing is written or erased), and leaves with every line safe. Nothing
// when no chip of these families answers: its revision ID lacks the fixed bits 1010, which is
// also what a released data line (all ones) or a chip of another command set gives.
std::optional<Identity> Identify(Port& port, const Lines& lines, const Timing& timing,
                                 nanoseconds step, Entry entry);

// "PIC18F26Q43, revision B1", or the ID of a part the catalogue does not know.
std::string Describe(const Identity& identity);

// Why the plug-in will not write to this chip, or nothing when it may.
std::optional<std::string> WriteRefusal(const Identity& identity);

}  // namespace pic18icsp::eightbit
