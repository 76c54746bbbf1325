// libftdi1 as far as the FTDI port uses it. Synchronous bit-bang as FTDI describes it: per byte,
// the pins are read first, then the byte goes out and stays for one period of the rate
// generator. Each write that completes is one USB round trip of modelled latency.
#include <ftdi.h>

#include <cstring>
#include <string>

#include "tests/pic18icsp_port/standin.h"

namespace standin {
namespace {
struct Pending {
  unsigned char* buf = nullptr;
  int size = 0;
  int filled = 0;
};
Pending pending_read;
}  // namespace

Ftdi& ftdi() {
  static Ftdi state;
  return state;
}
}  // namespace standin

using standin::ftdi;

extern "C" {

ftdi_context* ftdi_new(void) {
  auto* context = new ftdi_context{};
  context->error_str = "";
  return context;
}

void ftdi_free(ftdi_context* context) {
  delete context;
}

const char* ftdi_get_error_string(ftdi_context* context) {
  return context->error_str;
}

int ftdi_usb_open_desc(ftdi_context* context, int vendor, int product, const char*,
                       const char* serial) {
  auto& s = ftdi();
  if (s.open_error) {
    context->error_str = "stand-in open error";
    return s.open_error;
  }
  if (!s.plugged || vendor != 0x0403 || product != s.product || (serial && s.serial != serial)) {
    context->error_str = "device not found";
    return -3;
  }
  s.open = true;
  return 0;
}

int ftdi_usb_close(ftdi_context*) {
  ftdi().open = false;
  return 0;
}

int ftdi_set_baudrate(ftdi_context* context, int rate) {
  if (rate > ftdi().max_rate) {
    context->error_str = "Unsupported baudrate";
    return -1;
  }
  ftdi().rate = rate;
  return 0;
}

int ftdi_set_latency_timer(ftdi_context*, unsigned char latency) {
  ftdi().latency = latency;
  return 0;
}

int ftdi_set_bitmode(ftdi_context*, unsigned char direction, unsigned char mode) {
  ftdi().direction = direction;
  ftdi().mode = mode;
  return 0;
}

int ftdi_tcioflush(ftdi_context*) {
  return 0;
}

ftdi_transfer_control* ftdi_read_data_submit(ftdi_context* context, unsigned char* buf, int size) {
  standin::pending_read = {buf, size, 0};
  auto* control = new ftdi_transfer_control{};
  control->ftdi = context;
  control->size = size;
  control->buf = buf;
  return control;
}

ftdi_transfer_control* ftdi_write_data_submit(ftdi_context* context, unsigned char* buf, int size) {
  auto& s = ftdi();
  auto* control = new ftdi_transfer_control{};
  control->ftdi = context;
  control->buf = buf;
  control->size = size;
  if (s.fail_after == 0 || !s.open || s.mode != BITMODE_SYNCBB) {
    control->offset = -1;
    context->error_str = "LIBUSB_ERROR_NO_DEVICE";
    return control;
  }
  if (s.fail_after > 0) --s.fail_after;
  ++s.transfers;
  s.bytes += size;
  s.target->Pass(s.round_trip);
  const auto period = std::chrono::nanoseconds(1'000'000'000 / s.rate);
  auto& read = standin::pending_read;
  for (int i = 0; i < size; ++i) {
    const auto pins = static_cast<unsigned char>(s.target->Pins());
    if (read.buf && read.filled < read.size) read.buf[read.filled++] = pins;
    s.target->Set(buf[i] & s.direction);
    s.target->Pass(period);
  }
  control->offset = size;
  return control;
}

int ftdi_transfer_data_done(ftdi_transfer_control* control) {
  int result = control->offset;
  if (control->buf == standin::pending_read.buf) {
    result = standin::pending_read.filled == control->size ? control->size : -1;
    standin::pending_read = {};
  }
  delete control;
  return result;
}

}  // extern "C"
