#include "plugins/pic18icsp/port/wait.h"

#include <thread>

namespace pic18icsp {

void WaitReal(std::chrono::nanoseconds time) {
  // Below this a sleep overshoots by more than the wait itself.
  constexpr auto kSpinLimit = std::chrono::microseconds(200);
  const auto end = std::chrono::steady_clock::now() + time;
  if (time > kSpinLimit) std::this_thread::sleep_for(time - kSpinLimit);
  while (std::chrono::steady_clock::now() < end) {
  }
}

}  // namespace pic18icsp
