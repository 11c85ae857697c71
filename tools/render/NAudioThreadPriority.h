#pragma once

#include <string>

// The scheduling a host gives its audio callback: first-in-first-out real-time priority,
// above every ordinary process, so that a paced render is timed as a host would run it.
inline constexpr int audioThreadPriority = 70;

// Calling thread. True when the thread now runs SCHED_FIFO at audioThreadPriority; false,
// with the system's reason, when that is refused (it then keeps its normal scheduling).
bool scheduleAsAudioThread (std::string& reason);
