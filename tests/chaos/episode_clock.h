#pragma once

#include "support/wait_driven_clock.h"

// The program's clock for one episode: it moves only when the episode's
// thread, the reader and any writer thread all wait, so that the tool's
// time-outs cost no wall time and an episode runs the same on a slow
// machine. Made before anything that reads the clock, gone after it.
using EpisodeClock = WaitDrivenClock;
