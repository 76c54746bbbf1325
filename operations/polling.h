// Polling: Timer2 asks the plug-in every 500 ms whether hardware and a device are there. Every
// command that reaches the device or opens a window pauses it first and resumes it after.
#pragma once

#include "operations/view.h"

namespace tessil {

// PausePolling and ResumePolling, with the memo between them.
class PollingGuard {
 public:
  // Stops Timer2, remembering whether it ran.
  void Pause(View& view) {
    if (view.IsTimerEnabled(Timer::Polling)) memo_ = 1;
    view.SetTimerEnabled(Timer::Polling, false);
  }
  // Restarts Timer2 when a pause stopped it running, and forgets.
  void Resume(View& view) {
    if (memo_ == 1) view.SetTimerEnabled(Timer::Polling, true);
    memo_ = 0;
  }
  int memo() const { return memo_; }

 private:
  // 1 when Timer2 was running when polling was paused. One memo for all pauses: a pause
  // inside another finds the timer stopped and leaves the memo as the outer one set it.
  int memo_ = 0;
};

// Pauses on construction and resumes exactly once: where the command says, or on whatever way
// out it takes, errors included.
class PollingPause {
 public:
  PollingPause(PollingGuard& guard, View& view) : guard_(guard), view_(view) {
    guard_.Pause(view_);
  }
  ~PollingPause() { Resume(); }
  PollingPause(const PollingPause&) = delete;
  PollingPause& operator=(const PollingPause&) = delete;

  void Resume() {
    if (resumed_) return;
    resumed_ = true;
    guard_.Resume(view_);
  }

 private:
  PollingGuard& guard_;
  View& view_;
  bool resumed_ = false;
};

}  // namespace tessil
