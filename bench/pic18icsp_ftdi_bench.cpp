// A full PIC18F47Q43-sized part (128 KB of program memory, every word written) programmed and
// verified through the FTDI port, over the tests' stand-in of libftdi1 and the 8-bit chip model,
// with a USB round trip modelled as 1 ms of simulated time per transfer.
//
// The physical limit is what the chip and the adapter's clock cannot do faster: the bulk erase,
// and for every word its command and 24-bit payload at the seeded DelayIO (2 steps a bit), the
// delay after the command (TDLY) and, for a write, the internally timed write (TPINT). The run is
// the simulated time the whole session took, entry, round trips and exit included. Both use the
// figures the plug-in and the model document for the family.
#include <benchmark/benchmark.h>
#include <ftdi.h>

#include "plugins/pic18icsp/engine/eight_bit.h"
#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/port/ftdi_port.h"
#include "tests/pic18icsp8/chip_target.h"

namespace {

using namespace pic18icsp;
using std::chrono::duration;
using std::chrono::nanoseconds;

double Seconds(nanoseconds time) {
  return duration<double>(time).count();
}

void FullProgramAndVerify(benchmark::State& state) {
  // The PIC18F47Q43's device ID is not documented in what could be read, so the catalogue lacks
  // it; the engine of its family's 64 KB sibling drives a 128 KB part here, through a catalogue
  // entry of the same family made for the run.
  const PartMatch sibling = *FindPart("PIC18F46Q43");
  Part part47 = *sibling.part;
  part47.name = "PIC18F47Q43";
  part47.device_id = 0;
  part47.program_bytes = 131072;
  const auto& p = *static_cast<const EightBitProtocol*>(sibling.family->protocol);
  const std::size_t words = part47.program_bytes / 2;
  std::vector<std::uint8_t> image(part47.program_bytes);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i * 37 % 255);  // no erased word anywhere

  auto values = DefaultHardwareValues();
  values[kClockMask] = 0x01, values[kDataToPicMask] = 0x02, values[kDataFromPicMask] = 0x08;
  values[kVppMask] = 0x04, values[kVccMask] = 0x10;
  const nanoseconds step{values[kDelayIO] * 10};
  const Wiring wiring = MakeWiring(values, {});

  for (auto _ : state) {
    standin::Reset();
    model::EightBitChip chip(model::EightBitSpecOf("Q43", "PIC18F47Q43", 0, 131072));
    model::ChipTarget target(chip, model::CircuitFromValues(values, 0));
    standin::ftdi().target = &target;
    FtdiConfig config;
    config.outputs = 0x17;
    config.input = 0x08;
    config.initial = static_cast<std::uint8_t>(Encode(wiring, kSafeLines));
    config.step = step;
    config.wait = [&](nanoseconds time) { target.Pass(time); };
    auto port = OpenFtdiPort(config);
    Bus bus(*port, wiring);
    auto engine = MakeEngine({sibling.family, &part47}, bus, {});
    const auto start = target.now();
    const long before = standin::ftdi().transfers;
    engine->Enter();
    engine->EraseAll();
    engine->Write(Region::kProgram, 0, image);
    std::vector<std::uint8_t> back(image.size());
    engine->Read(Region::kProgram, 0, back);
    engine->Exit();
    const auto run = target.now() - start;
    const long transfers = standin::ftdi().transfers - before;

    const nanoseconds frame = 32 * 2 * step + p.command_delay;  // command, payload, TDLY
    const auto limit = p.bulk_erase + static_cast<long>(words) * (2 * frame + p.word_write);
    const double rows = 2.0 * static_cast<double>(part47.program_bytes / part47.write_bytes);
    state.SetIterationTime(Seconds(run));
    state.counters["limit_s"] = Seconds(limit);
    state.counters["run_s"] = Seconds(run);
    state.counters["ratio"] = Seconds(run) / Seconds(limit);
    state.counters["transfers"] = static_cast<double>(transfers);
    state.counters["rows"] = rows;
    state.counters["verified"] = back == image && chip.record().cut_short == 0;
  }
}
BENCHMARK(FullProgramAndVerify)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
