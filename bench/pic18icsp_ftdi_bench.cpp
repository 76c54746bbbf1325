// A full PIC18F47Q43 (128 KB of program memory, every word written) programmed and verified
// through the FTDI port, over the stand-in of libftdi1 and the chip model, with a USB round
// trip modelled as 1 ms of simulated time per transfer.
//
// The physical limit is what the chip and the adapter's clock cannot do faster: the bulk erase,
// and for every word its command and 24-bit payload clocked at the seeded DelayIO (2 steps a
// bit), the delay after the command and, for a write, the internally timed write. The run is the
// simulated time the whole session took, round trips included. Both use the family's figures.
#include <benchmark/benchmark.h>
#include <ftdi.h>

#include "plugins/pic18icsp/eightbit/families.h"
#include "plugins/pic18icsp/eightbit/protocol.h"
#include "plugins/pic18icsp/port/ftdi_port.h"
#include "tests/pic18icsp8/chip8.h"

namespace {

using namespace pic18icsp;
using namespace pic18icsp::eightbit;
using std::chrono::duration;
using std::chrono::nanoseconds;

constexpr std::uint32_t kClock = 1, kData = 2, kVpp = 4, kVdd = 8, kFromChip = 0x80;
constexpr Lines kLines{.clock = kClock, .data = kData, .vpp = kVpp, .vdd = kVdd};
constexpr nanoseconds kDelayIo{2550};  // the seeded DelayIO, 255 x 10 ns

double Seconds(nanoseconds time) {
  return duration<double>(time).count();
}

void FullProgramAndVerify(benchmark::State& state) {
  const auto& part = *FindPart("PIC18F47Q43");
  const auto& timing = part.family->timing;
  const std::size_t words = part.flash_bytes / 2;
  std::vector<std::uint16_t> image(words);
  for (std::size_t i = 0; i < words; ++i)
    image[i] = static_cast<std::uint16_t>(i * 0x9E37 % 0xFFFF);  // never an erased word

  for (auto _ : state) {
    standin::Reset();
    // Its device ID is not documented; the model answers with a placeholder the run never reads.
    model8::Chip chip(model8::Q43("PIC18F47Q43", 0x0000, part.flash_bytes),
                      {kClock, kData, kFromChip, kVpp, kVdd});
    standin::ftdi().target = &chip;
    FtdiConfig config;
    config.outputs = kClock | kData | kVpp | kVdd;
    config.input = kFromChip;
    config.initial = static_cast<std::uint8_t>(Safe(kLines));
    config.step = kDelayIo;
    config.wait = [&](nanoseconds time) { chip.Pass(time); };
    auto port = OpenFtdiPort(config);
    const auto start = chip.Now();
    const auto transfers = standin::ftdi().transfers;
    bool same = false;
    {
      Session session(*port, kLines, timing, kDelayIo, Entry::kHighVoltage);
      session.BulkErase(region::kAll);
      session.ProgramWords(0, image);
      same = session.ReadWords(0, words) == image;
    }
    const auto run = chip.Now() - start;
    const long used = standin::ftdi().transfers - transfers;

    const nanoseconds bit = 2 * kDelayIo;
    const nanoseconds frame = 32 * bit + timing.command_delay;  // command + payload + TDLY
    const auto limit =
        timing.bulk_erase + static_cast<long>(words) * (2 * frame + timing.word_write);
    state.SetIterationTime(Seconds(run));
    state.counters["limit_s"] = Seconds(limit);
    state.counters["run_s"] = Seconds(run);
    state.counters["ratio"] = Seconds(run) / Seconds(limit);
    state.counters["transfers"] = static_cast<double>(used);
    state.counters["transfers_per_row"] =
        static_cast<double>(used) / (2.0 * static_cast<double>(words / part.family->page_words));
    state.counters["verified"] = same && chip.cut_short == 0 && chip.misframed == 0;
  }
}
BENCHMARK(FullProgramAndVerify)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
