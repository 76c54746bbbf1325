// libgpiod 1.6 as far as the GPIO port uses it: one chip whose lines lead to the target.
#include <gpiod.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "tests/pic18icsp_port/standin.h"

struct gpiod_line {
  unsigned offset = 0;
  bool requested = false;
  bool output = false;
};

struct gpiod_chip {
  std::map<unsigned, std::unique_ptr<gpiod_line>> lines;
};

namespace standin {
namespace {
std::uint32_t driven = 0;
}

Gpio& gpio() {
  static Gpio state;
  return state;
}

void Reset() {
  ftdi() = {};
  gpio() = {};
  driven = 0;
}

void DriveLine(unsigned offset, int value) {
  driven = (driven & ~(1u << offset)) | (static_cast<std::uint32_t>(value != 0) << offset);
}
std::uint32_t Driven() {
  return driven;
}
}  // namespace standin

using standin::gpio;

extern "C" {

gpiod_chip* gpiod_chip_open_lookup(const char* description) {
  const std::string name = description;
  if (name != gpio().name && name != "/dev/" + gpio().name) {
    errno = ENOENT;
    return nullptr;
  }
  ++gpio().chips_open;
  return new gpiod_chip;
}

void gpiod_chip_close(gpiod_chip* chip) {
  --gpio().chips_open;
  delete chip;
}

unsigned int gpiod_chip_num_lines(gpiod_chip*) {
  return gpio().lines;
}

gpiod_line* gpiod_chip_get_line(gpiod_chip* chip, unsigned int offset) {
  if (offset >= gpio().lines) {
    errno = EINVAL;
    return nullptr;
  }
  auto& line = chip->lines[offset];
  if (!line) line = std::make_unique<gpiod_line>(gpiod_line{offset});
  return line.get();
}

bool gpiod_line_is_used(gpiod_line* line) {
  return gpio().busy.count(line->offset) > 0;
}

const char* gpiod_line_consumer(gpiod_line* line) {
  return gpio().busy.count(line->offset) ? "other-program" : nullptr;
}

static int Claim(gpiod_line* line) {
  if (gpio().denied) return errno = EACCES, -1;
  if (gpio().busy.count(line->offset)) return errno = EBUSY, -1;
  return 0;
}

int gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char*, const int* values) {
  for (unsigned i = 0; i < bulk->num_lines; ++i)
    if (Claim(bulk->lines[i]) < 0) return -1;
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    bulk->lines[i]->requested = bulk->lines[i]->output = true;
    gpio().requested.insert(bulk->lines[i]->offset);
    standin::DriveLine(bulk->lines[i]->offset, values[i]);
  }
  gpio().target->Set(standin::Driven());
  return 0;
}

int gpiod_line_request_input(gpiod_line* line, const char*) {
  if (Claim(line) < 0) return -1;
  line->requested = true;
  gpio().requested.insert(line->offset);
  return 0;
}

int gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* values) {
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    if (!bulk->lines[i]->output) return errno = EPERM, -1;
    standin::DriveLine(bulk->lines[i]->offset, values[i]);
  }
  ++gpio().writes;
  gpio().target->Set(standin::Driven());
  return 0;
}

int gpiod_line_get_value(gpiod_line* line) {
  if (!line->requested) return errno = EPERM, -1;
  return static_cast<int>(gpio().target->Pins() >> line->offset & 1);
}

void gpiod_line_release(gpiod_line* line) {
  line->requested = line->output = false;
  gpio().requested.erase(line->offset);
}

void gpiod_line_release_bulk(gpiod_line_bulk* bulk) {
  for (unsigned i = 0; i < bulk->num_lines; ++i) gpiod_line_release(bulk->lines[i]);
}

}  // extern "C"
