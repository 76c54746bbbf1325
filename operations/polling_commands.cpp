// Polling (Timer2) and its two modes: Autodetect PIC and Autorun PIC.
#include "operations/commands.h"
#include "operations/messages.h"
#include "operations/power_bracket.h"

namespace tessil {

void Commands::PausePolling() {
  s_.polling.Pause(v_);
}

void Commands::ResumePolling() {
  s_.polling.Resume(v_);
}

void Commands::Timer2Timer() {
  // With no plug-in accepted there is nobody to ask: the host would answer 0,
  // which reads as "hardware present", so the poll stops here instead.
  if (!v_.IsMenuChecked(MenuItem::AutotectPIC) || !s_.plugin.Accepted()) return;

  // A bare _InitHardware, no power: asking for the programmer must not power a device.
  s_.plugin.InitHardware();
  bool hardware = s_.plugin.IsHWPresent() != TESSIL_HW_ABSENT;
  v_.SetStatusText(StatusPanel::Hardware, hardware ? text::kHwDetected : text::kHwNotDetected);

  // The plug-in's to fill, never read. It owns 12 bytes, but one that writes
  // more must not reach this frame: it is re-loaded at every start.
  std::uint8_t revision[TESSIL_REVDEV_ROOM] = {};
  const bool device =
      Powered(s_.plugin, [&] { return s_.plugin.ReadRevDev(revision) == TESSIL_DEVICE_FOUND; });

  v_.SetVisible(device ? Control::Image2 : Control::Image1, true);
  v_.SetVisible(device ? Control::Image1 : Control::Image2, false);
  if (device) {
    if (s_.images.AnyPresent()) v_.SetEnabled(Control::SB_upload, true);
    v_.SetEnabled(Control::SB_download, true);
  } else {
    v_.SetEnabled(Control::SB_download, false);
    v_.SetEnabled(Control::SB_upload, false);
  }
  for (MenuItem item : {MenuItem::Erase, MenuItem::AutotectPIC, MenuItem::AutorunPIC}) {
    v_.SetMenuEnabled(item, device);
  }
}

void Commands::AutotectPICClick() {
  if (!v_.IsMenuChecked(MenuItem::AutotectPIC)) {
    v_.SetTimerEnabled(Timer::Polling, true);
    v_.SetMenuChecked(MenuItem::AutotectPIC, true);
    v_.SetMenuEnabled(MenuItem::AutorunPIC, false);
    return;
  }
  // Manual mode: the device commands are offered whatever the last poll found.
  v_.SetTimerEnabled(Timer::Polling, false);
  v_.SetMenuChecked(MenuItem::AutotectPIC, false);
  v_.SetMenuEnabled(MenuItem::AutorunPIC, true);
  v_.SetMenuEnabled(MenuItem::Erase, true);
  v_.SetEnabled(Control::SB_download, true);
  v_.SetEnabled(Control::SB_upload, true);
}

void Commands::AutorunPICClick() {
  bool autorun = !v_.IsMenuChecked(MenuItem::AutorunPIC);
  v_.SetMenuChecked(MenuItem::AutorunPIC, autorun);
  if (autorun) v_.SetMenuChecked(MenuItem::AutotectPIC, false);
  v_.SetMenuEnabled(MenuItem::AutotectPIC, !autorun);
  // The timer is left alone: coming from automatic detection it keeps
  // ticking, and each tick returns at once with Autodetect unchecked.
  s_.settings->OpenKey(keys::kDll);
  s_.settings->WriteString(values::kAutorun, autorun ? values::kYes : values::kNo);
}

}  // namespace tessil
