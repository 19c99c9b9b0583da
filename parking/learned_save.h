#pragma once
// What static parking learned at the park airport (new real and soft
// options, enlarged radii, changed cargo flags, hand-made stands, the
// per-airport settings) is written to the airport's learned file when the
// park airport is left or the program stops, and merged into its stands at
// the next load. Service thread, or the exit thread at a stop.
#include "airportdata/airport_file.h"

#include <string>

namespace skt {

// The file to write: the park airport's record and the stands that carry
// something learned (every stand when the learned file is hand-made). For a
// file that is not hand-made the archived options are taken out of g_stands
// themselves, which are emptied right afterwards.
AirportFile lf_learnedAirportFile();

// Writes the learned file where the load looked for it (g_parkAirportRecord's
// learned path), creating the publisher's folder when it is missing, and
// reports the outcome on the message line; then the learned-update counter
// and the changed-parameters flag are cleared. A folder that cannot be made
// throws the file system's error ("create_directory") before anything is
// written or cleared. The caller has checked that there is something to save.
void lf_saveLearnedAirportFile();

}  // namespace skt
