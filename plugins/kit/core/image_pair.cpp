#include "plugins/kit/core/image_pair.h"

#include <span>

namespace tessil::kit {
namespace {

std::uint8_t Result(bool ok) {
  return ok ? TESSIL_OK : TESSIL_FAILED;
}

}  // namespace

void ImagePair::Refit(const Device& device) {
  device_ = &device;
  for (Image& image : images_) image = FitImage(image, device);
}

std::uint8_t ImagePair::GetMemorySize(std::uint32_t* count, std::int32_t kind) const {
  const bool ok = count && get(kind);
  if (ok) *count = device_->words();
  return Result(ok);
}

std::uint8_t ImagePair::GetMemoryBuffer(std::uint16_t* words, std::int32_t kind) const {
  const Image* source = get(kind);
  if (words && source) CopyWords(*source, std::span(words, device_->words()));
  return Result(words && source);
}

std::uint8_t ImagePair::SetMemoryBuffer(const std::uint16_t* words, std::int32_t kind) {
  Image* target = get(kind);
  if (words && target) SetWords(*target, std::span(words, device_->words()));
  return Result(words && target);
}

std::uint8_t ImagePair::GetIDValue(std::uint8_t* value, std::uint8_t index,
                                   std::int32_t kind) const {
  const Image* source = get(kind);
  const bool ok = value && source && index < kIdBytes;
  if (ok) *value = source->id[index];
  return Result(ok);
}

std::uint8_t ImagePair::SetIDValue(std::uint8_t index, std::uint8_t value, std::int32_t kind) {
  Image* target = get(kind);
  const bool ok = target && index < kIdBytes;
  if (ok) target->id[index] = value;
  return Result(ok);
}

std::uint8_t ImagePair::ComputeGeneralChecksum(std::uint16_t* checksum, std::int32_t kind) const {
  const Image* source = get(kind);
  if (checksum && source) *checksum = Checksum(*source, *device_);
  return Result(checksum && source);
}

}  // namespace tessil::kit
