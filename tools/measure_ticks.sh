#!/usr/bin/env bash
# The tick figures of the whole program under wine: builds the Windows program
# with SKT_TICK_TIMES (build/windows-ticks, a measurement build of its own;
# the ordinary builds record nothing), runs it on a virtual display beside the
# SimConnect stand-in, the update server and the RealTraffic stand-in (its TCP
# client and a stream of many aircraft around the user), closes the window as
# a user would, and prints the ticks measured with their median, 99th
# percentile and worst from tick_times.txt (one "tick_us cycle_us" line per
# main-loop cycle that ran a traffic tick). Log.txt is what an ordinary run
# writes.
#
# Environment: SKT_MEASURE_SECONDS (120) the time from the first traffic to
# the close, SKT_MEASURE_AIRCRAFT (150) the aircraft of the stream,
# SKT_MEASURE_TRACE_CALLS (off) whether the stand-in traces every call.
# WINEPREFIX and DISPLAY as for the other wine scripts (scripts/lib/wine-env.sh).
# "tools/measure_ticks.sh scenario" measures the bundled default scenario of
# scripts/run instead of the stream.
# The program takes its readers' UDP ports from SKT_READER_PORTS, so other
# copies of the program may run meanwhile.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/lib/wine-env.sh
seconds=${SKT_MEASURE_SECONDS:-120}
aircraft=${SKT_MEASURE_AIRCRAFT:-150}
trace_calls=${SKT_MEASURE_TRACE_CALLS:-off}
build=build/windows-ticks

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-toolchain.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$here/scripts/lib/wine-run" -DSKT_BENCH=OFF -DSKT_TICK_TIMES=ON >/dev/null
cmake --build "$build" -j "${SKT_JOBS:-8}" --target skytender skt_data_archives skt_scenario >/dev/null

# summarize FILE: the ticks of a tick_times.txt, their median, 99th percentile and worst.
summarize() {
  python3 - "$1" <<'PY'
import sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
def figures(values):
    values = sorted(values)
    pick = lambda q: values[min(len(values) - 1, int(len(values) * q))]
    return "p50 %.1f us, p99 %.1f us, worst %.1f us" % (pick(0.5), pick(0.99), values[-1])
print("measure: %d ticks measured" % len(rows))
print("measure: traffic tick: " + figures([r[0] for r in rows]))
print("measure: whole cycle (with the per-second jobs): " + figures([r[1] for r in rows]))
# Every 20th tick asks the simulator for the aircraft in range (and every
# 100th for the user aircraft) under the SimConnect lock that the frame
# sender holds while it sends the positions: those ticks apart.
ticks = [r[0] for r in rows]
classes = {k: sorted(ticks[k::20]) for k in range(20)}
asking = max(classes, key=lambda k: classes[k][len(classes[k]) // 2])
print("measure: the ticks that ask the simulator (1 in 20): " + figures(ticks[asking::20]))
print("measure: the other ticks: " + figures([t for i, t in enumerate(ticks) if i % 20 != asking]))
PY
}

work="$here/$build/measure"
rm -rf "$work"

if [[ ${1:-} == scenario ]]; then
  # The bundled default scenario (tests/scenario, as scripts/run shows it)
  # with this build's program, its stand-in tracing every call.
  skt_start_xvfb
  python3 tests/scenario/run_scenario.py --wine --renewal-rate 40 --program "$build/skytender.exe" \
    --scenario-tool "$build/tests/scenario/skt_scenario.exe" \
    --data-archives "$build/tools/data_archives/skt_data_archives.exe" --work "$work/scenario" | tail -n 12
  summarize "$work/scenario/program/tick_times.txt"
  echo "measure: $work/scenario/program/tick_times.txt"
  exit 0
fi
run="$work/program"
mkdir -p "$run/output"
cp "$build/skytender.exe" "$build/SimConnect.dll" "$run/"
# The cache of an earlier scan: a livery for every airline and model of the stream.
python3 - "$run/output/LiveriesScanned.xml" <<'PY'
import sys
lines = ["<liveries>"]
for airline in ("KLM", "DLH", "BAW", "AFR", "UAE"):
    for model in ("B738", "A320", "A319", "A321", "E190", "B77W", "A359"):
        lines.append('\t<liv airl="%s" type="%s" title="Stand-in %s %s" />' % (airline, model, model, airline))
lines.append("</liveries>")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

skt_start_xvfb
source tests/support/wine_program.sh
skt_start_update_server "$work/update-server" "$build/tools/data_archives/skt_data_archives.exe" $((seconds + 300))
peer=
program=
cleanup() {
  set +e
  [[ -n "$peer" ]] && kill "$peer" 2>/dev/null
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  skt_stop_update_server
  true
}
trap cleanup EXIT

port=$(skt_free_port tcp)
weather_port=$(skt_free_port udp)
traffic_port=$(skt_free_port udp)
export SKT_READER_PORTS="$weather_port,$traffic_port"
skt_wine_first_start "$run" "$port" $'\t<parameter name="AUTO_RANGE" value="false" />\n\t<parameter name="LATERAL_RANGE" value="60" />\n' \
  || { echo "measure: no roaming application data folder in the prefix"; exit 1; }
# The simulator: the user flying level over Zurich, seconds from the clock;
# the calls leave no trace lines, whose file writes the stand-in would
# otherwise make under the program's SimConnect lock on every frame.
printf 'clock real\nsim 1\nuser position 47.45 8.56\nuser altitude 20000\nuser onground 0\nuser gs 250\nuser zulu 43200 100 2026\ntrace calls %s\n' "$trace_calls" \
  > "$run/SimConnect_scenario.txt"

# The stream: aircraft on straight tracks within 30 nm of the user, between
# 3000 and 18000 ft, a tenth of them taxiing on the ground, with QNH.
python3 - "$work/stream.json" "$aircraft" <<'PY'
import json, math, random, sys
rng = random.Random(23)
airlines = ["KLM", "DLH", "BAW", "AFR", "UAE"]
models = ["B738", "A320", "A319", "A321", "E190", "B77W", "A359"]
out = []
for i in range(int(sys.argv[2])):
    distance = rng.uniform(2, 30) / 60.0
    bearing = rng.uniform(0, 2 * math.pi)
    ground = i % 10 == 0
    airline = airlines[i % len(airlines)]
    out.append({"id": 5000000 + i, "callsign": "%s%d" % (airline, 100 + i), "type": models[i % len(models)],
                "reg": "null", "origin": "LSZH", "destination": "EHAM",
                "lat": 47.45 + distance * math.cos(bearing),
                "lon": 8.56 + distance * math.sin(bearing) / math.cos(math.radians(47.45)),
                "alt": 0 if ground else rng.uniform(3000, 18000), "vs": 0 if ground else rng.choice([-1200, 0, 1200]),
                "track": rng.uniform(0, 360), "gs": 12 if ground else rng.uniform(180, 300), "tas": -1, "roll": 0})
json.dump({"qnh": 1009, "aircraft": out}, open(sys.argv[1], "w"))
PY

python3 tests/realtraffic_peer/realtraffic_peer.py tcp --tcp-port "$port" --connect-timeout 180 \
  --idle-timeout $((seconds + 120)) --allow-close > "$work/peer-tcp.txt" 2>&1 &
peer=$!
(cd "$run" && exec wine skytender.exe) &
program=$!
echo "measure: skytender.exe with tick times in $run (display $DISPLAY)"
for _ in $(seq 360); do
  grep -q 'RealTraffic connected' "$run/Log.txt" 2>/dev/null && break
  kill -0 "$program" 2>/dev/null || { echo "measure: the program ended early"; exit 1; }
  sleep 0.5
done
grep -q 'RealTraffic connected' "$run/Log.txt" || { echo "measure: no RealTraffic hand-shake"; exit 1; }
# Rounds enough for the whole run: a line per aircraft every 2-5 s.
rounds=$(( seconds / 3 + 10 ))
python3 tests/realtraffic_peer/realtraffic_peer.py udp --scenario "$work/stream.json" --rounds "$rounds" \
  --weather-port "$weather_port" --traffic-port "$traffic_port" \
  > "$work/peer-udp.txt" 2>&1 &
udp=$!
sleep "$seconds"
kill "$udp" 2>/dev/null || true
echo "measure: closing the window"
if skt_close_program "$program" 60; then
  program=
  echo "measure: exit code $SKT_EXIT_CODE"
else
  echo "measure: the program still runs 60 s after the close"
fi
grep -E 'aircraft|Exiting' "$run/Log.txt" | tr -d '\r' | tail -n 5 || true
[[ -s "$run/tick_times.txt" ]] || { echo "measure: no tick_times.txt"; exit 1; }
summarize "$run/tick_times.txt"
echo "measure: $run/tick_times.txt"
