// The two images every plug-in holds, the file image and the chip image, and the six entry
// points that only look at them. A plug-in forwards those entry points here unchanged.
#pragma once

#include <tessil/plugin.h>

#include <array>
#include <cstdint>

#include "common/image_kind.h"
#include "plugins/kit/core/device.h"
#include "plugins/kit/core/image.h"

namespace tessil::kit {

class ImagePair {
 public:
  explicit ImagePair(const Device& device)
      : device_(&device), images_{ErasedImage(device), ErasedImage(device)} {}

  const Device& device() const { return *device_; }
  // kFileImage or kChipImage; nullptr for any other kind.
  Image* get(std::int32_t kind) {
    return IsImageKind(kind) ? &images_[static_cast<std::size_t>(kind)] : nullptr;
  }
  const Image* get(std::int32_t kind) const { return const_cast<ImagePair*>(this)->get(kind); }
  // Both images fitted to another part (see FitImage).
  void Refit(const Device& device);

  // The entry points: TESSIL_OK, or TESSIL_FAILED for a null pointer, an unknown kind or an
  // ID index past TESSIL_ID_BYTES - 1. Word arrays hold device().words() words.
  std::uint8_t GetMemorySize(std::uint32_t* count, std::int32_t kind) const;
  std::uint8_t GetMemoryBuffer(std::uint16_t* words, std::int32_t kind) const;
  std::uint8_t SetMemoryBuffer(const std::uint16_t* words, std::int32_t kind);
  std::uint8_t GetIDValue(std::uint8_t* value, std::uint8_t index, std::int32_t kind) const;
  std::uint8_t SetIDValue(std::uint8_t index, std::uint8_t value, std::int32_t kind);
  std::uint8_t ComputeGeneralChecksum(std::uint16_t* checksum, std::int32_t kind) const;

 private:
  const Device* device_;
  std::array<Image, 2> images_;
};

}  // namespace tessil::kit
