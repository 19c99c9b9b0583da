#!/usr/bin/env bash
# A whole service run of skytender.exe under wine on a virtual display: the
# SimConnect stand-in DLL beside it as the simulator, RealTraffic's marker in
# the prefix and the RealTraffic stand-in as its TCP client on loopback. The
# run must reach the main loop; while the flight is paused the stand-in must
# get the user position about once a second; closing the window must send
# "exit" and end the program with 0.
# Usage: service_wine_test.sh <skytender.exe> <work folder> <wine-env.sh> <realtraffic_peer.py>
set -u
exe=$(realpath "$1")
work=$2
source "$3"
peer_script=$(realpath "$4")
# A prefix of its own: the window test runs the program in another one, and
# one instance per prefix is all the program allows.
export WINEPREFIX="$work/wine-prefix-service"
run="$work/service-run"
rm -rf "$run"
mkdir -p "$run/output"
# The cache of an earlier scan, with one livery: a cache without any is refused.
printf '<liveries>\n\t<liv airl="KLM" type="B738" title="Stand-in B738 KLM" />\n</liveries>\n' \
  > "$run/output/LiveriesScanned.xml"
cd "$run" || exit 1
skt_start_xvfb
# The update server gives the first start its aircraft database.
source "$(dirname "$0")/../support/wine_program.sh"
skt_test_update_server "$work/update-server-service"

program=
peer=
fail() {
  echo "FAIL: $*"
  [[ -f Log.txt ]] && { echo "--- Log.txt"; tr -d '\r' < Log.txt | tail -40; }
  [[ -f "$work/service-peer.txt" ]] && { echo "--- peer"; tail -20 "$work/service-peer.txt"; }
  [[ -n "$peer" ]] && kill "$peer" 2>/dev/null
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  wineserver -k 2>/dev/null
  exit 1
}

port=$(skt_free_port)
skt_wine_first_start "$run" "$port" || fail "no roaming application data folder in the prefix"
# The simulator: a flight at a known position, seconds from the clock.
printf 'clock real\nsim 1\nuser position 47.45 8.56\nuser onground 1\nuser zulu 43200 100 2026\n' \
  > SimConnect_scenario.txt
dll=$(dirname "$exe")/SimConnect.dll
[[ -f "$dll" ]] || fail "no SimConnect stand-in beside $exe"

python3 "$peer_script" tcp --tcp-port "$port" --connect-timeout 120 --idle-timeout 60 --verbose \
  --expect exit > "$work/service-peer.txt" 2>&1 &
peer=$!
wine "$exe" &
program=$!

positions() { grep -c 'realtraffic_peer: Qs121=' "$work/service-peer.txt" 2>/dev/null || true; }
# The runner sends the first position after the readers have started.
for _ in $(seq 240); do
  (( $(positions) >= 1 )) && break
  kill -0 "$program" 2>/dev/null || fail "the program ended early"
  sleep 0.5
done
(( $(positions) >= 1 )) || fail "no position reached the RealTraffic stand-in"
for _ in $(seq 60); do
  grep -q 'No traffic in this region?' Log.txt 2>/dev/null && break
  sleep 0.5
done
grep -q 'RealTraffic connected' Log.txt || fail "no hand-shake"
# The flight pauses: the idle cycle sends the position once a second.
printf 'sim 0\n' >> SimConnect_scenario.txt
sleep 2
first=$(positions)
sleep 6
sent=$(( $(positions) - first ))
(( sent >= 4 && sent <= 8 )) || fail "$sent positions in 6 seconds"

skt_close_program "$program" || fail "the program did not end after its window was closed"
program=
[[ $SKT_EXIT_CODE -eq 0 ]] || fail "exit code $SKT_EXIT_CODE after closing, expected 0"
wait "$peer"
peer_code=$?
peer=
[[ $peer_code -eq 0 ]] || fail "the RealTraffic stand-in ended with $peer_code"
grep -q 'realtraffic_peer: exit after' "$work/service-peer.txt" || fail "no exit message reached the stand-in"
grep -q 'Exiting: USER CLOSED SIM' Log.txt || fail "Log.txt has no exit line"
wineserver -k 2>/dev/null
echo "PASS: $sent positions in 6 seconds while paused, exit sent"
