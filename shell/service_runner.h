#pragma once
// The second half of each run of the service thread: after the start-up it
// brings up the simulator link and RealTraffic in a fixed order with fixed
// waits, then runs the main loop until the run stops.
//
//   SimConnect thread  ->  simulator runs a flight, user position known
//   ->  RealTraffic server and hand-shake (RealTraffic on this PC, not Aerowinx)
//   ->  incoming gate closed  ->  weather reader, 2 s, traffic reader
//   ->  user position sent  ->  up to 15 s for the first traffic  ->  main loop
//
// Every wait sleeps on the run clock (shell/run_services.h) and ends on a
// stop; the first-traffic wait too, so a stop during it takes effect at once.
#include <cstdint>

namespace skt {

// One run; every standard exception is shown, logged and ends the run with a
// SYSTEM_ERROR stop (the RealTraffic link closed first when RealTraffic is
// connected). Other exceptions leave it.
void gf_runService();

// true when the simulator runs a flight and the user position is known;
// false when a stop is under way or the user closed the program.
bool lf_waitForSimulator();

// UDP ports of the two readers: 49004 (weather) and 49005 (traffic); tests
// give 0 so that the system picks free ones.
void gf_setReaderPorts(std::uint16_t weather, std::uint16_t traffic);

}  // namespace skt
