#pragma once
// Control of the SimConnect stand-in: a simulated simulator with the calls of
// the SimConnect client library (simlink/simconnect_api.h). It keeps a world
// (the user aircraft, AI objects with ids, positions and per-object logs of
// client events, data definitions, periodic requests, system events) and
// writes one trace line for every call it receives.
//
// Native tests drive it in-process through control() and read trace(). The
// Windows build is SimConnect.dll (and a native process started with
// SKT_STANDIN_FILES set uses the same files); there a test appends the same command lines,
// each prefixed "@<n> ", to "SimConnect_scenario.txt" in the current folder,
// and the stand-in appends its trace lines to "SimConnect_trace.txt" there,
// with "ack <n>" once command n has run.
//
// Commands, one per line ("#" starts a comment):
//   reset                         a fresh world; an open connection is dropped
//   simulator on|off              whether SimConnect_Open succeeds (on)
//   name <text>                   application name of the open answer ("SunRise"; may be empty)
//   version <a> <b> <c> <d>       its version and build numbers (1 0 0 0)
//   sim 1|0                       the "Sim" state (1), sent on change when subscribed
//   clock manual|real             frames and seconds from commands, or from the steady clock (real)
//   clock rate <n>                the real clock's seconds come n times a wall-clock second (1): a
//                                 program's long periods (its 20-minute jobs) pass in a short run
//   framerate <hz> <reported>     frames per second in real mode (30) and the rate reported (60)
//   frame [n]                     n frame events (manual clock)
//   second [n]                    n seconds: periodic requests answered, the user track advanced
//   user position <lat> <lon>     user aircraft (0/0 until set); also: user altitude|pitch|bank|
//                                 heading|agl|gs|lights|onground|objectid <value>,
//                                 user zulu <seconds> <day> <year>, user track <dlat> <dlon> (per second),
//                                 user title <text>, user model <text>
//   ground <feet>                 ground altitude everywhere (0): the terrain's base
//   terrain slope <lat> <lon> <ft/nm north> <ft/nm east>   the base rises from that point
//   terrain hill <lat> <lon> <radius nm> <feet>            a smooth mound on top (several may stand)
//   terrain flat                  no slope, no hills (the base stays)
//   object <id> <lat> <lon> <alt> <tail> [type]   an AI object made by somebody else, announced
//                                 (type 2 aircraft, the default; 3 helicopter)
//   remove_object <id>            the simulator removes an object (ObjectRemoved)
//   trace calls on|off            whether every call leaves its trace line (on); off for a
//                                 measurement of the program, which must not time the
//                                 trace file's writes (commands, acks and reports still trace)
//   ids reuse|fresh               a new object takes the lowest id freed by a removal, or
//                                 always a new one (fresh, the default; ids start at 2501)
//   helicopter <title>            creations with that title are helicopters (object type 3);
//                                 a range request for aircraft does not report them
//   cg <feet> <pitch> <title>     static CG height and static pitch (radians) of creations with
//                                 that title (9.5 and 0.01); bad values are taken as given
//   atcid exact|empty|upper|lower objects created from now on report their ATC ID in range
//                                 replies as their tail number, empty, or in other letter case
//   atcid late <n>                ... and empty in their first n range replies (0 ends it)
//   flightloaded                  FlightLoaded as a file-name event
//   quit                          the QUIT message; afterwards every call fails
//   fail <Call> [n]               the next n calls (default: all) of SimConnect_<Call> fail; n = 0 ends it
//   refuse <tail>                 creations with that tail number get exception 22
//   refuse title <title>          creations with that livery title get exception 22
//   refuse every <n>              every n-th creation from now on gets exception 22 (0 ends it)
//   added drop|normal|delay <n>   ObjectAdded after a creation: never, after 2 frames, after n frames
//   added after <seconds>         ... at the first frame that many seconds of the world clock after
//                                 it (a simulator slow to confirm its creations)
//   short <definition> <bytes>    data answers of that definition are cut to that many bytes
//   send exception <code> <sendid> <index> | send id <n>   a raw message for the next dispatch
//   report definitions|subscriptions|objects|events <id>|position <id>   lines into the trace;
//   report log <id>               "log <id> <ms>:<entry> ...": what was done to the object with the
//                                 world clock's milliseconds (created, added, release, ev<event>=<data>,
//                                 position, plan; "*<n>" for n in a row, "+<n>" for n beyond the limit)
//   report cg <id>                "cg <id> <feet> <pitch>"
//   report world                  "world <unix seconds> <id> <tail> <title> <lat> <lon> <alt ft> <agl ft>
//                                 <on ground 0|1> <heading deg>" per AI object, then "world <unix seconds> end <count>"
//   report ground <lat> <lon>     "ground <lat> <lon> <feet>"
//
// The world clock of the logs counts milliseconds since the reset: with the
// manual clock each frame adds 1000 / frames per second and each second 1000.
// Requests for objects in range with a radius above 200,000 m are refused with
// exception 31 (out of bounds), as the simulator does.
#include <string>
#include <string_view>
#include <vector>

namespace skt::standin {

// Runs the command lines; false (with the reason) when one was not understood.
// Every line that ran is also traced as "ctl <line>".
bool control(std::string_view lines, std::string* error = nullptr);

// The trace lines so far, oldest first, and the number of them.
std::vector<std::string> trace();
void clearTrace();

}  // namespace skt::standin
