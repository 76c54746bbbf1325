// How a port lets time pass between two changes of its lines.
#pragma once

#include <chrono>
#include <functional>

namespace pic18icsp {

// Real ports wait in real time; the tests hand the port a wait that moves the chip model's
// simulated clock instead, so the same port code runs without hardware and without sleeping.
using Wait = std::function<void(std::chrono::nanoseconds)>;

// Spins for waits too short for the scheduler (a clock step is a few microseconds) and sleeps
// for longer ones (row writes, erases).
void WaitReal(std::chrono::nanoseconds time);

}  // namespace pic18icsp
