// The two images a plug-in holds, named once for the program and the plug-ins alike. The
// numbers are the interface's (tessil/plugin.h) and equal the display selector's index.
#pragma once

#include <tessil/plugin.h>

#include <cstdint>

namespace tessil {

enum ImageKind : std::int32_t { kFileImage = TESSIL_FILE_IMAGE, kChipImage = TESSIL_CHIP_IMAGE };

constexpr bool IsImageKind(std::int32_t kind) {
  return kind == kFileImage || kind == kChipImage;
}

// "file image", "chip image": how a plug-in names the image it shows; "" for no image kind.
constexpr const char* ImageKindName(std::int32_t kind) {
  return kind == kFileImage ? "file image" : kind == kChipImage ? "chip image" : "";
}

}  // namespace tessil
