// Which part sits in the socket, whatever its command family: the "auto" of the Device setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugins/pic18icsp/engine/family.h"

namespace pic18icsp {

struct Identity {
  std::uint16_t device_id = 0;
  std::optional<std::uint16_t> revision_id;  // the 8-bit families' REVISIONID word
  bool eight_bit = false;                    // which command set answered
  std::optional<PartMatch> match;            // nothing: it answers, but the catalogue lacks it
};

// Asks with the 4-bit commands first, then with the 8-bit ones, each entering programming mode
// its family's way (high voltage; with `settings.low_voltage`, the PGM pin, then the 8-bit key
// with MCLR low), each with reading commands only. The 4-bit stream comes first because, read as
// 8-bit commands, it forms none of that set: nothing an 8-bit chip would act on. The 8-bit stream,
// read as 4-bit commands, does form table writes that start programming (harmless while EECON1
// has no write enabled, as after entry, but not nothing). Nothing when no chip answers. Leaves
// every line safe.
std::optional<Identity> Identify(Bus& bus, const EngineSettings& settings);

// "PIC18F26Q43, revision B1", "PIC18F452, revision 3", or the ID of a part the catalogue lacks.
std::string Describe(const Identity& identity);

// Why nothing may be written to this chip, or nothing when it may be programmed.
std::optional<std::string> Refusal(const Identity& identity);

}  // namespace pic18icsp
