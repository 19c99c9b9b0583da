#pragma once
// The rules about other aircraft that admission, the merge and the ground
// motion consult, in one include: ghosts (a callsign followed by "_"), the
// farthest present aircraft that a new one may push out, and who holds a
// stand.
#include "traffic/ghosts.h"
#include "traffic/replacements.h"
#include "traffic/stand_conflicts.h"
