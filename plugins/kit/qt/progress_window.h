// The progress window of a long device operation, with a Cancel button. It appears only once
// the operation has run for a while, so quick operations show nothing; until then the host's
// window gets no user input, so no second operation can start inside this one.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tessil::kit::qt {

// How long an operation runs before its window appears (300 ms by default).
void SetProgressDelay(std::chrono::milliseconds delay);

class ProgressWindow {
 public:
  // `name` prefixes the window's object name (`<name>Progress`, its button is `cancel`);
  // `caption` is its title.
  ProgressWindow(std::string_view name, QString caption);
  ~ProgressWindow();

  void Begin(std::string_view what, std::uint32_t steps);
  // After each step; lets events run and returns false once the user has cancelled (the
  // Cancel button, or closing the window).
  bool Step(std::uint32_t done);
  void End();

 private:
  struct State;
  QString name_;
  QString caption_;
  std::unique_ptr<State> state_;
};

}  // namespace tessil::kit::qt
