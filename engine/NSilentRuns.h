#pragma once

#include <cstdint>

// A run of the render in which no voice sounds, and the master filter and reverb hold
// nothing, renders to silence: the render then writes that silence without running the
// voices, filter, reverb or clipping, and leaves every state as rendering it would have
// for all that follows. Taken by default; the tests and benchmarks compare it with the
// whole render.

// [any] Only while no render runs (tests, benchmarks): whether such runs are skipped.
void setSilentRunsSkipped (bool skipped);

// Each engine counts the runs it skipped: NInstrument::silentRunsSkipped.
