#include "plugins/pic18icsp/eightbit/identify.h"

#include <cstdio>

namespace pic18icsp::eightbit {
namespace {

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

std::optional<Identity> Identify(Port& port, const Lines& lines, const Timing& timing,
                                 nanoseconds step, Entry entry) {
  Session session(port, lines, timing, step, entry);
  // Revision ID and device ID are consecutive words [Q43 PS, memory map].
  const auto words = session.ReadWords(kRevisionId, 2);
  if (!RevisionName(words[0])) return std::nullopt;
  return Identity{words[1], words[0], FindPart(words[1])};
}

std::string Describe(const Identity& identity) {
  const auto revision = RevisionName(identity.revision_id).value_or(Hex(identity.revision_id));
  if (!identity.part)
    return "an unknown part with device ID " + Hex(identity.device_id) + ", revision " + revision;
  return std::string(identity.part->name) + ", revision " + revision;
}

std::optional<std::string> WriteRefusal(const Identity& identity) {
  if (!identity.part)
    return "The chip answers with device ID " + Hex(identity.device_id) +
           ", which this plug-in does not know. Nothing was written to it.";
  if (identity.part->family->write == WriteMethod::kUnconfirmed)
    return std::string(identity.part->name) +
           " can be read, but this plug-in does not program the " +
           std::string(identity.part->family->name) +
           " family yet: its programming commands could not be confirmed. Nothing was written "
           "to it.";
  return std::nullopt;
}

}  // namespace pic18icsp::eightbit
