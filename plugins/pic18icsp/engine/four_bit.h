// The PIC18 families programmed with 4-bit commands and 16-bit operands: PIC18FXX2/XX8
// (DS39576), PIC18F2XXX/4XXX (DS39622) and PIC18(L)F2XK22/4XK22 (DS41398). One engine serves all
// three; what differs between them is data (FourBitProtocol).
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "plugins/pic18icsp/engine/family.h"

namespace pic18icsp {

// One word a table write puts into the erase register to erase something.
struct KeyWrite {
  std::uint32_t address;
  std::uint16_t word;
};

struct FourBitProtocol {
  // Timing parameters of the programming specification (minimums unless said otherwise).
  std::chrono::microseconds p9_row_write;     // P9: PGC high after a row write starts
  std::chrono::microseconds p9_config_write;  // the same for a configuration byte
  std::chrono::microseconds p10_discharge;    // P10: PGC low after programming
  std::chrono::microseconds p11_bulk_erase;   // P11: delay for a bulk erase
  std::chrono::microseconds p11a_eeprom;      // P11A: data EEPROM write
  std::chrono::microseconds p12_entry_hold;   // P12: data hold after MCLR/VPP rises
  std::chrono::microseconds p13_vdd_setup;    // P13: VDD up before MCLR/VPP rises
  std::chrono::microseconds p15_pgm_setup;    // P15: PGM up before MCLR/VPP rises
  std::chrono::microseconds p17_vdd_hold;     // P17: MCLR/VPP down before VDD goes

  std::span<const KeyWrite> chip_erase;  // written in order, then the erase runs
  bool single_panel_select;  // write 0 to 0x3C0006 before program memory (multi-panel parts)
  bool wren_for_writes;      // set EECON1.WREN before flash and configuration writes
  bool eeprom_unlock;        // the 55h/AAh sequence to EECON2 before an EEPROM write
  std::uint32_t id_write_bytes;
};

extern const Family kFamilyFxx2;
extern const Family kFamily2xxx4xxx;
extern const Family kFamilyK22;

}  // namespace pic18icsp
