// Loaded with LD_PRELOAD: /dev/parport0 and its /proc base-address file lead to the pin-level
// chip model instead of a parallel port, so the plug-in's real ppdev code (open, PPEXCL,
// PPCLAIM, PPWDATA, PPRSTATUS, PPRELEASE, close) runs unchanged against a chip. The model's clock
// is the real monotonic clock: the plug-in's waits are real waits.
//
// Read at every open of /dev/parport0:
//   TESSIL_FAKE_CHIP        the part in the socket ("PIC18F452"); unset or empty: an empty socket
//   TESSIL_FAKE_CHIP_STATE  a file holding the chip's memory (program, EEPROM, 8 ID bytes, 14
//                           configuration bytes, raw): loaded at open if present, written at
//                           every end of programming mode, release and close, so a test can
//                           look inside the chip
//   TESSIL_FAKE_PARPORT     "denied" (open fails with EACCES) or "busy" (PPCLAIM fails with EBUSY)
//   TESSIL_FAKE_VALUES      the thirteen hardware values, comma-separated, when the programmer is
//                           wired other than seeded
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "settings/settings.h"

namespace {

using namespace pic18icsp::model;

struct Socket {
  int fd = -1;
  std::unique_ptr<FourBitChip> chip;
  Circuit circuit;
  std::uint32_t input_mask = 0x80;
  Pins pins;
  std::string state_file;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  SimTime Now() const { return std::chrono::steady_clock::now() - start; }
};

Socket* g_socket = nullptr;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int MemoryFile(const std::string& content) {
  const int fd = memfd_create("fake-parport", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    return -1;
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

void SaveState(const Socket& socket) {
  if (!socket.chip || socket.state_file.empty()) return;
  // Written beside and renamed over, so a reader never sees half a chip.
  const std::string part = socket.state_file + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  auto put = [&](const auto& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  put(socket.chip->program);
  put(socket.chip->eeprom);
  put(socket.chip->id);
  put(socket.chip->config);
  out.close();
  std::rename(part.c_str(), socket.state_file.c_str());
}

void LoadState(Socket& socket) {
  std::ifstream in(socket.state_file, std::ios::binary);
  if (!in || !socket.chip) return;
  auto get = [&](auto& bytes) {
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  get(socket.chip->program);
  get(socket.chip->eeprom);
  get(socket.chip->id);
  get(socket.chip->config);
}

int OpenParport(int flags) {
  if (Env("TESSIL_FAKE_PARPORT") == "denied") {
    errno = EACCES;
    return -1;
  }
  if (g_socket) {  // one user at a time, as the driver's exclusive claim would have it
    errno = EBUSY;
    return -1;
  }
  auto socket = std::make_unique<Socket>();
  std::uint32_t values[13];
  for (std::size_t i = 0; i < 13; ++i)
    values[i] = static_cast<std::uint32_t>(tessil::kPluginValueDefaults[i].value);
  std::istringstream list(Env("TESSIL_FAKE_VALUES"));
  std::string item;
  for (std::size_t i = 0; i < 13 && std::getline(list, item, ','); ++i)
    values[i] = static_cast<std::uint32_t>(std::stoul(item, nullptr, 0));
  socket->circuit = CircuitFromValues(values, 0);
  socket->input_mask = values[1];
  if (auto spec = FindChipSpec(Env("TESSIL_FAKE_CHIP")))
    socket->chip = std::make_unique<FourBitChip>(*spec);
  socket->state_file = Env("TESSIL_FAKE_CHIP_STATE");
  LoadState(*socket);
  socket->fd = memfd_create("parport0", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
  g_socket = socket.release();
  return g_socket->fd;
}

int Open(const char* path, int flags, mode_t mode, const char* real) {
  if (path && std::strcmp(path, "/dev/parport0") == 0) return OpenParport(flags);
  if (path && std::strcmp(path, "/proc/sys/dev/parport/parport0/base-addr") == 0)
    return MemoryFile("888\t1912\n");
  using OpenFn = int (*)(const char*, int, ...);
  return Next<OpenFn>(real)(path, flags, mode);
}

std::uint8_t Status(const Socket& socket) {
  const bool line =
      DataLine(socket.pins, socket.chip ? socket.chip->Output(socket.Now()) : std::nullopt);
  const bool pin = socket.circuit.InputPin(line);
  std::uint8_t status = 0;
  for (std::uint8_t bit : {0x08, 0x10, 0x20, 0x40, 0x80}) {
    const bool level = bit == socket.input_mask ? pin : true;  // open inputs float high
    if (level != (bit == 0x80)) status |= bit;                 // BUSY reads inverted
  }
  return status;
}

int Ioctl(Socket& socket, unsigned long request, void* arg) {
  switch (request) {
    case PPEXCL:
    case PPCLAIM:
      if (Env("TESSIL_FAKE_PARPORT") == "busy") {
        errno = EBUSY;
        return -1;
      }
      return 0;
    case PPRELEASE:
      SaveState(socket);
      return 0;
    case PPWDATA: {
      socket.pins = socket.circuit.ToPins(*static_cast<unsigned char*>(arg));
      if (!socket.chip) return 0;
      const bool was_programming = socket.chip->programming();
      socket.chip->Drive(socket.pins, socket.Now());
      // The chip's memory is saved each time programming mode ends, so a test sees it at once.
      if (was_programming && !socket.chip->programming()) SaveState(socket);
      return 0;
    }
    case PPRSTATUS:
      *static_cast<unsigned char*>(arg) = Status(socket);
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return Open(path, flags, mode, "open");
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return Open(path, flags, mode, "open64");
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (g_socket && fd == g_socket->fd) return Ioctl(*g_socket, request, arg);
  using IoctlFn = int (*)(int, unsigned long, ...);
  return Next<IoctlFn>("ioctl")(fd, request, arg);
}

__attribute__((visibility("default"))) int close(int fd) {
  if (g_socket && fd == g_socket->fd) {
    SaveState(*g_socket);
    delete g_socket;
    g_socket = nullptr;
  }
  using CloseFn = int (*)(int);
  return Next<CloseFn>("close")(fd);
}
}
