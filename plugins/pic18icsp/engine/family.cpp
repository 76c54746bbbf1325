#include "plugins/pic18icsp/engine/family.h"

#include "plugins/pic18icsp/engine/eight_bit.h"
#include "plugins/pic18icsp/engine/four_bit.h"
#include "settings/key_tree.h"

namespace pic18icsp {
namespace {

// New families join this list; the order is the order "auto" tries nothing in (an ID names one
// part), and the order the settings dialog lists the parts in.
constexpr const Family* kFamilies[] = {
    &kFamilyFxx2, &kFamily2xxx4xxx, &kFamilyK22, &kFamilyQ10, &kFamilyQ43, &kFamilyQ84,
};

template <typename Pred>
std::optional<PartMatch> Find(Pred pred) {
  for (const Family* family : kFamilies)
    for (const Part& part : family->parts)
      if (pred(part)) return PartMatch{family, &part};
  return std::nullopt;
}

}  // namespace

std::span<const Family* const> Families() {
  return kFamilies;
}

std::optional<PartMatch> FindPart(std::string_view name) {
  return Find([&](const Part& p) { return tessil::EqualsNoCase(p.name, name); });
}

std::optional<PartMatch> FindPartById(std::uint16_t device_id) {
  return Find([&](const Part& p) { return (device_id & p.device_id_mask) == p.device_id; });
}

void CheckPartRange(const Part& part, Region region, std::uint32_t offset, std::size_t size) {
  std::size_t limit = 0;
  switch (region) {
    case Region::kProgram:
      limit = part.program_bytes;
      break;
    case Region::kEeprom:
      limit = part.eeprom_bytes;
      break;
    case Region::kId:
      limit = 8;
      break;
    case Region::kConfig:
      limit = part.config.size();
      break;
  }
  if (offset > limit || size > limit - offset)
    throw EngineError("The address lies outside the part's memory.");
}

}  // namespace pic18icsp
