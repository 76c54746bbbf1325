#include "plugins/pic18icsp/engine/identify.h"

#include <cstdio>

#include "plugins/pic18icsp/engine/eight_bit.h"
#include "plugins/pic18icsp/engine/four_bit.h"

namespace pic18icsp {
namespace {

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

bool IsEightBit(const Family* family) {
  return family == &kFamilyQ10 || family == &kFamilyQ43 || family == &kFamilyQ84;
}

// A match only within the command set that answered: an ID read one way names no part of the
// other.
std::optional<PartMatch> Within(std::uint16_t id, bool eight_bit) {
  const auto match = FindPartById(id);
  if (!match || IsEightBit(match->family) != eight_bit) return std::nullopt;
  return match;
}

}  // namespace

std::optional<Identity> Identify(Bus& bus, const EngineSettings& settings) {
  // Any part of a 4-bit family reads the ID the same way.
  const PartMatch probe{&kFamily2xxx4xxx, &kFamily2xxx4xxx.parts[0]};
  const auto engine = MakeEngine(probe, bus, settings);
  std::uint16_t id = 0;
  try {
    engine->Enter();
    id = engine->ReadDeviceId();
  } catch (...) {
    engine->Exit();
    throw;
  }
  engine->Exit();
  // 0000h or FFFFh: a released line, no 4-bit chip answering.
  if (id != 0x0000 && id != 0xFFFF) return Identity{id, std::nullopt, false, Within(id, false)};

  if (const auto ids = ProbeEightBit(bus, settings))
    return Identity{ids->device_id, ids->revision_id, true, Within(ids->device_id, true)};
  return std::nullopt;
}

std::string Describe(const Identity& identity) {
  std::string revision;
  if (identity.revision_id)
    revision = RevisionName(*identity.revision_id).value_or(Hex(*identity.revision_id));
  else
    revision = std::to_string(identity.device_id & 0x1F);  // DEVID1 bits 4:0 of the 4-bit parts
  if (!identity.match)
    return "an unknown part with device ID " + Hex(identity.device_id) + ", revision " + revision;
  return std::string(identity.match->part->name) + ", revision " + revision;
}

std::optional<std::string> Refusal(const Identity& identity) {
  if (!identity.match)
    return "The chip answers with device ID " + Hex(identity.device_id) +
           ", which this plug-in does not know. Nothing was written to it.";
  return ReadOnlyReason(*identity.match);
}

}  // namespace pic18icsp
