// Programming and verifying a whole chip through the ICSP plug-in's programmer, over the pin-level
// chip model on simulated time, at the seeded settings (DelayIO 2.55 us, DelayProg 1.6 ms).
//
// The physical limit is what no programmer on these lines can beat: every clock the run needed
// at two line changes of DelayIO each, plus the documented waits of what it did (row and
// configuration writes, discharge times, the bulk erase, data EEPROM writes, mode entry). The
// second limit also gives each row the DelayProg the settings ask for instead of the documented
// minimum. The run is the simulated time from the first line change to the last; the ratios
// compare it with both limits. Port operations per bit count the writes and reads of the port
// per clock: a ppdev ioctl costs about 1 us on real hardware, so the last column estimates a
// real parallel port's time.
#include <benchmark/benchmark.h>

#include <random>

#include "plugins/pic18icsp/engine/four_bit.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "plugins/pic18icsp/programmer.h"

namespace {

using namespace pic18icsp;
using Seconds = std::chrono::duration<double>;

void ProgramAndVerify(benchmark::State& state, const char* name) {
  const PartMatch match = *FindPart(name);
  const Part& part = *match.part;
  std::mt19937 random(2024);
  ChipMemory memory;
  memory.program.resize(part.program_bytes);
  memory.eeprom.resize(part.eeprom_bytes);
  for (auto& b : memory.program) b = static_cast<std::uint8_t>(random() % 0xFF);  // no blank rows
  for (auto& b : memory.eeprom) b = static_cast<std::uint8_t>(random() % 0xFF);
  memory.id = {1, 2, 3, 4, 5, 6, 7, 8};
  memory.config = ConfigMasks(part);

  const HardwareValues values = DefaultHardwareValues();
  for (auto _ : state) {
    model::FourBitChip chip(*model::FindChipSpec(name));
    model::ModelPort* port = nullptr;
    Programmer programmer(
        values, {},
        [&](const HardwareValues& v, const PluginOptions& o, std::chrono::nanoseconds step) {
          auto p = std::make_unique<model::ModelPort>(
              &chip, model::CircuitFromValues(v, o.pgm_mask), step);
          port = p.get();
          return p;
        });
    const bool ok = programmer.ProgramMemory(memory, {}).outcome == Outcome::kDone &&
                    programmer.ProgramId(memory.id).outcome == Outcome::kDone &&
                    programmer.ProgramConfig(memory.config).outcome == Outcome::kDone;
    if (!ok || !chip.record().faults.empty()) state.SkipWithError("programming failed");

    const auto& record = chip.record();
    const auto& protocol = *static_cast<const FourBitProtocol*>(match.family->protocol);
    const Seconds step{values[kDelayIO] * 10e-9};
    const Seconds row_time{values[kDelayProg] * 100e-6};
    const Seconds clocks = 2.0 * static_cast<double>(record.clocks) * step;
    const Seconds documented = clocks + Seconds(record.required_waits);
    const Seconds as_set =
        documented + static_cast<double>(record.row_writes) *
                         std::max(Seconds{}, row_time - Seconds(protocol.p9_row_write));
    const Seconds run(port->now());
    const auto ops = static_cast<double>(port->counts().steps + port->counts().samples);
    state.counters["limit_documented_s"] = documented.count();
    state.counters["limit_at_DelayProg_s"] = as_set.count();
    state.counters["run_s"] = run.count();
    state.counters["ratio"] = run / as_set;
    state.counters["ratio_documented"] = run / documented;
    state.counters["port_ops_per_bit"] = ops / static_cast<double>(record.clocks);
    state.counters["ppdev_estimate_s"] = run.count() + ops * 1e-6;
  }
}

BENCHMARK_CAPTURE(ProgramAndVerify, PIC18F452, "PIC18F452")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(ProgramAndVerify, PIC18F45K22, "PIC18F45K22")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
