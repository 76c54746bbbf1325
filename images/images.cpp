#include <sys/mman.h>

#include <algorithm>
#include <string>

#include "images/memory_images.h"
#include "plugin/plugin_host.h"

namespace tessil {

namespace {

// Every word array handed to the plug-in lies at the start of this area, which
// has room for the largest count a plug-in can report (2^32 - 1 words). A
// plug-in that trusts its own count therefore never runs past it, whatever
// array the program holds. It is reserved once and kept; untouched pages cost
// no memory.
constexpr std::size_t kAreaBytes = (std::size_t{1} << 32) * sizeof(std::uint16_t);
constexpr std::size_t kImageBytes = std::size_t{kMaxImageWords} * sizeof(std::uint16_t);

std::uint16_t* TransferArea() {
  static std::uint16_t* const area = [] {
    // Straight from mmap, so that neither the allocator nor AddressSanitizer
    // takes it for a heap block.
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* p = mmap(nullptr, kAreaBytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
    if (p == MAP_FAILED) {
      // A system that commits all writable memory up front: only the part an
      // image can use is writable, and a plug-in that runs past it faults
      // rather than writing into the program's memory.
      p = mmap(nullptr, kAreaBytes, PROT_NONE, kFlags, -1, 0);
      if (p == MAP_FAILED || mprotect(p, kImageBytes, PROT_READ | PROT_WRITE) != 0) {
        throw ImageError("No room to exchange images with the plug-in.");
      }
    }
    return static_cast<std::uint16_t*>(p);
  }();
  return area;
}

// Lends the area to one plug-in call; afterwards whatever the plug-in wrote
// past the largest image is given back, so those pages cost nothing again.
class AreaLoan {
 public:
  AreaLoan() : area_(TransferArea()) {}
  ~AreaLoan() {
    madvise(reinterpret_cast<char*>(area_) + kImageBytes, kAreaBytes - kImageBytes, MADV_DONTNEED);
  }
  AreaLoan(const AreaLoan&) = delete;
  AreaLoan& operator=(const AreaLoan&) = delete;
  std::uint16_t* words() const { return area_; }

 private:
  std::uint16_t* area_;
};

}  // namespace

void ReplaceImage(MemoryImages& images, ImageSlot slot, ImageKind sizeKind, ImageKind sourceKind,
                  PluginHost& plugin) {
  std::uint32_t count = 0;
  plugin.GetMemorySize(&count, sizeKind);
  ReplaceImageWithCount(images, slot, count, sourceKind, plugin);
}

void ReplaceImageWithCount(MemoryImages& images, ImageSlot slot, std::uint32_t count,
                           ImageKind sourceKind, PluginHost& plugin) {
  if (count > kMaxImageWords) {
    throw ImageError("The plug-in reports an image of " + std::to_string(count) +
                     " words; at most " + std::to_string(kMaxImageWords) +
                     " words are supported.\nThe images were left as they were.");
  }
  AreaLoan loan;
  auto& array = slot == ImageSlot::File ? images.FileImage : images.ChipImage;
  if (images.DisplayedImage == array.get()) images.DisplayedImage = nullptr;
  array.reset();
  // The plug-in fills by its own count of sourceKind, which may differ from
  // `count` (the after-program copy sizes by the chip image and fills from the
  // file image); the array keeps the first `count` words. Words the plug-in
  // leaves out read as erased.
  std::fill_n(loan.words(), count, 0xFFFF);
  plugin.GetMemoryBuffer(loan.words(), sourceKind);
  array = std::make_unique<WordArray>(loan.words(), loan.words() + count);
  images.DisplayedImage = array.get();
}

void CopyDisplayedToPlugin(const MemoryImages& images, ImageKind kind, PluginHost& plugin) {
  const WordArray& shown = *images.DisplayedImage;
  AreaLoan loan;
  // Past the shown words a plug-in with a larger count reads erased words.
  std::fill(std::copy(shown.begin(), shown.end(), loan.words()), loan.words() + kMaxImageWords,
            0xFFFF);
  plugin.SetMemoryBuffer(loan.words(), kind);
}

}  // namespace tessil
