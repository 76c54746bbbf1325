// The simulator is written in the plug-in kit's vocabulary: its devices, images, HEX files
// and user interface.
#pragma once

namespace tessil::kit {}

namespace pic18sim {
using namespace tessil::kit;
}  // namespace pic18sim
