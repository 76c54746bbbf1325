// Every handler of the main window, over the program-wide Session and the
// window's View. TMainWindow's slots are one-line calls into this class.
#pragma once

#include <memory>
#include <string>

#include "operations/session.h"
#include "operations/view.h"

namespace tessil {

class Commands {
 public:
  Commands(Session& session, View& view) : s_(session), v_(view) {}

  // Start-up, steps of the main window's construction around showing it.
  void CreateSettings(std::unique_ptr<Store> store);  // settings created, release check and seeding
  void AfterShown();                                  // plug-in re-load, then FullRead := true
  // The close sequence; afterwards no handler acts.
  void FormClose();  // closing the window, Exit
  bool Closed() const { return s_.closed; }

  // Plug-in loader (plugin_commands.cpp).
  void LoadPlugin(const std::string& path);
  void SelectPICClick();  // Select Plug-in

  // Polling and its modes (polling_commands.cpp); the guard is PollingGuard (polling.h).
  void PausePolling();
  void ResumePolling();
  void Timer2Timer();       // the 500 ms poll
  void AutotectPICClick();  // Autodetect PIC
  void AutorunPICClick();   // Autorun PIC

  // Display of the images (display_commands.cpp).
  void ScrollBar1Change();  // scrolling the grid
  void RefreshChecksum(ImageKind kind);
  void RefreshChecksumAndId(ImageKind kind);
  void DisplayComboChange();  // Current Display
  void IDEditChange();        // typing an ID

  // Device operations (device_commands.cpp).
  void SB_loadClick();      // Load
  void SB_saveClick();      // Save
  void SB_downloadClick();  // Read
  void SB_uploadClick();    // Program
  void EraseClick();        // Bulk erase
  void configClick();       // Configuration bits
  void settingsClick();     // HW Settings

  // Splash (about_commands.cpp).
  void AboutClick();   // About
  void Timer1Timer();  // the splash's timer

 private:
  Session& s_;
  View& v_;
};

}  // namespace tessil
