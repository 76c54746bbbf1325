#include "plugins/kit/core/intel_hex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>

#include "common/hex_text.h"
#include "common/text.h"

namespace tessil::kit {
namespace {

// A region of the part that a record may write into.
struct Region {
  std::uint32_t start;
  std::uint32_t size;
  std::uint8_t* bytes;
  std::size_t given;  // the first byte's bit in Parser::given_
};

class Parser {
 public:
  Parser(const Device& device, bool accept_device_id) : device_(device) {
    result_.image = ErasedImage(device);
    Image& image = result_.image;
    // A bit per byte: small enough to stay out of fresh pages, so parsing stays fast.
    given_.assign(
        (device.program_bytes + kIdBytes + device.config.size() + device.eeprom_bytes + 2) / 64 + 1,
        0);
    std::size_t given = 0;
    auto add = [&](std::uint32_t start, std::uint32_t size, std::uint8_t* bytes) {
      regions_[region_count_++] = {start, size, bytes, given};
      given += size;
    };
    add(0, device.program_bytes, image.program.data());
    add(kIdAddress, kIdBytes, image.id.data());
    add(kConfigAddress, static_cast<std::uint32_t>(device.config.size()), image.config.data());
    add(device.eeprom_address, device.eeprom_bytes, image.eeprom.data());
    if (accept_device_id) add(kDeviceIdAddress, 2, device_id_.data());
  }

  HexResult Run(std::string_view text) {
    bool ended = false;
    std::size_t number = 0;
    for (std::string_view line; !ended && NextLine(text, line);) {
      ++number;
      if (line.empty()) continue;
      std::string error = Record(line, ended);
      if (!error.empty()) return Fail("line " + std::to_string(number) + ": " + error);
    }
    if (!ended) return Fail("no end record (type 01)");
    if (region_count_ == 5 && Given(regions_[4].given) && Given(regions_[4].given + 1)) {
      result_.device_id = static_cast<std::uint16_t>(device_id_[0] | device_id_[1] << 8);
    }
    return std::move(result_);
  }

 private:
  HexResult Fail(std::string error) {
    HexResult failed;
    failed.error = std::move(error);
    return failed;
  }

  std::string Record(std::string_view line, bool& ended) {
    if (line[0] != ':') return "a record must start with ':'";
    std::size_t digits = line.size() - 1;
    if (digits < 10 || digits % 2 != 0)
      return "a record needs an even number of at least 10 digits";
    std::array<std::uint8_t, 260> bytes;
    std::size_t count = digits / 2;
    if (count > bytes.size()) return "the record is longer than 255 data bytes";
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      int high = HexDigitValue(line[1 + 2 * i]);
      int low = HexDigitValue(line[2 + 2 * i]);
      if ((high | low) < 0) return "a record may hold only hexadecimal digits";
      bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
      sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    std::size_t length = bytes[0];
    if (count != length + 5) return "the byte count does not match the record's length";
    if (sum != 0) return "bad checksum";
    std::uint32_t offset = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
    std::span<const std::uint8_t> data(bytes.data() + 4, length);
    auto word = [&] { return static_cast<std::uint32_t>(data[0] << 8 | data[1]); };
    switch (bytes[3]) {
      case 0x00:
        // Under a segment address (type 02) the offset wraps within the 64 KB segment, as
        // the format defines it; under a linear one (type 04) the record runs on.
        if (segmented_ && offset + length > 0x10000) {
          const std::size_t first = 0x10000 - offset;
          std::string error = Data(base_ + offset, data.first(first));
          return error.empty() ? Data(base_, data.subspan(first)) : error;
        }
        return Data(base_ + offset, data);
      case 0x01:
        if (length != 0) return "an end record carries no data";
        ended = true;
        return {};
      case 0x02:
        if (length != 2) return "an extended segment address record carries 2 bytes";
        base_ = word() << 4;
        segmented_ = true;
        return {};
      case 0x04:
        if (length != 2) return "an extended linear address record carries 2 bytes";
        base_ = word() << 16;
        segmented_ = false;
        return {};
      case 0x03:
      case 0x05:
        if (length != 4) return "a start address record carries 4 bytes";
        return {};
      default:
        return "unknown record type 0x" + HexUpper(bytes[3], 2);
    }
  }

  std::string Data(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    for (std::size_t r = 0; r < region_count_; ++r) {
      const Region& region = regions_[r];
      if (address < region.start || address - region.start >= region.size) continue;
      std::uint32_t at = address - region.start;
      if (data.size() > region.size - at) break;
      // Two files merged badly give one address two values; neither can be the right one.
      // The same value twice is harmless.
      const std::size_t first = region.given + at;
      bool overlap = false;
      ForGivenWords(first, data.size(), [&](std::uint64_t& word, std::uint64_t mask) {
        overlap |= (word & mask) != 0;
      });
      for (std::size_t i = 0; overlap && i < data.size(); ++i) {
        if (Given(first + i) && region.bytes[at + i] != data[i]) {
          return "address 0x" + HexUpper(address + static_cast<std::uint32_t>(i), 6) +
                 " is given twice with different values (0x" + HexUpper(region.bytes[at + i], 2) +
                 ", then 0x" + HexUpper(data[i], 2) + ")";
        }
      }
      ForGivenWords(first, data.size(),
                    [](std::uint64_t& word, std::uint64_t mask) { word |= mask; });
      std::ranges::copy(data, region.bytes + at);
      return {};
    }
    // Name the first byte that falls outside.
    std::uint32_t bad = address;
    for (std::size_t i = 0; i < data.size(); ++i, ++bad) {
      bool inside = std::any_of(
          regions_.begin(), regions_.begin() + static_cast<std::ptrdiff_t>(region_count_),
          [&](const Region& g) { return bad >= g.start && bad - g.start < g.size; });
      if (!inside) break;
    }
    return "address 0x" + HexUpper(bad, 6) + " is outside the " + std::string(device_.name) +
           "'s memory";
  }

  const Device& device_;
  HexResult result_;
  std::array<Region, 5> regions_{};
  std::size_t region_count_ = 0;
  bool Given(std::size_t bit) const { return (given_[bit / 64] >> (bit % 64)) & 1; }
  // Calls f(word, mask) for each word of given_ that bits [first, first + count) fall in.
  template <class F>
  void ForGivenWords(std::size_t first, std::size_t count, F f) {
    while (count > 0) {
      const std::size_t shift = first % 64, n = std::min<std::size_t>(count, 64 - shift);
      const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
      f(given_[first / 64], ones << shift);
      first += n;
      count -= n;
    }
  }

  std::vector<std::uint64_t> given_;  // a bit for each byte a record has set
  std::array<std::uint8_t, 2> device_id_{};
  std::uint32_t base_ = 0;
  bool segmented_ = false;
};

class Writer {
 public:
  // About 2.8 characters of text per data byte in 16-byte records.
  explicit Writer(std::size_t data_bytes) { out_.reserve(data_bytes * 3 + 64); }

  std::string Finish() {
    Put(0, 0x01, {});
    return std::move(out_);
  }

  // Writes `bytes` from `address` on, 16 a record, skipping 16-byte rows that are all erased.
  void Rows(std::uint32_t address, std::span<const std::uint8_t> bytes, bool skip_erased) {
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
      auto row = bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at));
      if (skip_erased &&
          std::ranges::all_of(row, [](std::uint8_t b) { return b == kErasedByte; })) {
        continue;
      }
      Data(address + static_cast<std::uint32_t>(at), row);
    }
  }

  void Data(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (address >> 16 != upper_) {
      upper_ = address >> 16;
      const std::uint8_t upper[2] = {static_cast<std::uint8_t>(upper_ >> 8),
                                     static_cast<std::uint8_t>(upper_)};
      Put(0, 0x04, upper);
    }
    Put(static_cast<std::uint16_t>(address), 0x00, bytes);
  }

 private:
  void Byte(std::uint8_t b) {
    out_ += kUpperHexDigits[b >> 4];
    out_ += kUpperHexDigits[b & 0xF];
  }

  void Put(std::uint16_t offset, std::uint8_t type, std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = static_cast<std::uint8_t>(bytes.size() + (offset >> 8) + offset + type);
    out_ += ':';
    Byte(static_cast<std::uint8_t>(bytes.size()));
    Byte(static_cast<std::uint8_t>(offset >> 8));
    Byte(static_cast<std::uint8_t>(offset));
    Byte(type);
    for (std::uint8_t b : bytes) {
      Byte(b);
      sum = static_cast<std::uint8_t>(sum + b);
    }
    Byte(static_cast<std::uint8_t>(-sum));
    out_ += '\n';
  }

  std::string out_;
  std::uint32_t upper_ = ~0u;
};

}  // namespace

HexResult ParseHex(std::string_view text, const Device& device, bool accept_device_id) {
  return Parser(device, accept_device_id).Run(text);
}

HexResult ReadHexFile(const std::filesystem::path& file, const Device& device,
                      bool accept_device_id) {
  HexResult failed;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    failed.error = file.string() + ": " + (ec ? ec.message() : "not a regular file");
    return failed;
  }
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxHexFileBytes) {
    failed.error = file.string() + ": too large for a PIC18 HEX file";
    return failed;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text(ec ? 0 : static_cast<std::size_t>(size), '\0');
  if (in) in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in) {
    failed.error = file.string() + ": " + std::strerror(errno);
    return failed;
  }
  // A file that grew while it was read is refused rather than cut short.
  if (in.peek() != std::char_traits<char>::eof()) {
    failed.error = file.string() + ": changed while it was read";
    return failed;
  }
  HexResult result = ParseHex(text, device, accept_device_id);
  if (!result.ok()) result.error = file.string() + ": " + result.error;
  return result;
}

std::string FormatHex(const Image& image, const Device& device,
                      std::optional<std::uint16_t> device_id) {
  Writer writer(image.program.size() + image.eeprom.size());
  writer.Rows(0, image.program, true);
  writer.Rows(device.eeprom_address, image.eeprom, true);
  writer.Rows(kIdAddress, image.id, true);
  // Configuration bytes in runs of neighbours worth writing.
  for (std::size_t i = 0; i < device.config.size();) {
    auto wanted = [&](std::size_t k) {
      return device.config[k].mask != 0 || image.config[k] != device.config[k].erased;
    };
    if (!wanted(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < device.config.size() && wanted(end)) ++end;
    writer.Data(kConfigAddress + static_cast<std::uint32_t>(i),
                std::span(image.config).subspan(i, end - i));
    i = end;
  }
  if (device_id) {
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(*device_id),
                                static_cast<std::uint8_t>(*device_id >> 8)};
    writer.Data(kDeviceIdAddress, id);
  }
  return writer.Finish();
}

}  // namespace tessil::kit
