#include "plugins/pic18icsp/port/port_name.h"

namespace pic18icsp {

std::optional<PortName> ParsePortName(std::string_view text) {
  if (text.empty() || text.front() == '/') return PortName{PortKind::kParallel, std::string(text)};
  if (text == "ftdi") return PortName{PortKind::kFtdi, {}};
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  const auto kind = text.substr(0, colon);
  const auto argument = std::string(text.substr(colon + 1));
  if (kind == "ftdi") return PortName{PortKind::kFtdi, argument};
  if (kind == "gpio") return PortName{PortKind::kGpio, argument};
  return std::nullopt;
}

}  // namespace pic18icsp
