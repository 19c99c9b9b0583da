#!/usr/bin/env bash
# Drives the real main window under wine on a virtual display with real input
# (window_driver: SendInput). It clicks the AEROWINX check box and types 25
# and Enter into the MAX_LIVE box, then finds the tick and the captions' new
# colours on a screenshot (controls-before.png, controls-after.png in the work
# folder) and the saved values in parameters.xml and Log.txt. Then it types
# the path of a fixture Community folder into the install-path box, which the
# start-up enabled with its error 150, and finds the folder above it stored
# and the restart in Log.txt.
# Usage: controls_wine_test.sh <skytender.exe> <window_driver.exe> <work folder> <scripts/lib/wine-env.sh>
set -u
exe=$(realpath "$1")
driver=$(realpath "$2")
work=$3
source "$4"
# A prefix and a program folder of its own, apart from the window test's.
export WINEPREFIX="$work/controls-prefix"
run="$work/controls-run"
rm -rf "$run"
# Every run starts from the defaults: no parameters.xml from an earlier run.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Skytender
mkdir -p "$run/docs" "$run/input" "$run/sim/Packages/Community"
# The airports database comes with the program.
skt_airports_database "$run"
cd "$run" || exit 1
rm -f "$work"/controls-*.png
skt_start_xvfb
# The update server gives the first start its aircraft database.
source "$(dirname "$0")/../support/wine_program.sh"
skt_test_update_server "$work/update-server-controls"
skt_point_at_update_server "$(skt_wine_appdata)/Skytender/parameters.xml"

fail() {
  echo "FAIL: $*"
  [[ -f Log.txt ]] && { echo "--- Log.txt"; tail -n 40 Log.txt; }
  [[ -n "${program:-}" ]] && kill "$program" 2>/dev/null
  wineserver -k 2>/dev/null
  exit 1
}
drive() { wine "$driver" "$@" || fail "window_driver $*"; }
shot() { # name: the screen as PNG and as PPM for the pixel checks
  skt_screenshot "$work/controls-$1.png" "$work/controls-$1.ppm" || fail "screenshot $1"
}

MSFS_2020=32790 ALL_INSTALL_PATH=32788 AEROWINX=32775 MAX_LIVE=32821

wine "$exe" &
program=$!
# The start-up finds no simulator: error 150 enables the install-path box.
drive wait-enabled $ALL_INSTALL_PATH 120
drive wait-enabled $MAX_LIVE 10
sleep 1
shot before

drive click $AEROWINX
drive type $MAX_LIVE 25
sleep 1
shot after

skt_pixel_checks "$work/controls-before.ppm" "$work/controls-after.ppm" <<'PY' || fail "pixel checks"
import sys
from screen_pixels import Screen

YELLOW, GREY = (255, 255, 0), (160, 160, 160)

before, after = Screen(sys.argv[1]), Screen(sys.argv[2])
dark = lambda px: sum(1 for p in px if max(p) < 100)
bad = 0
def expect(ok, what):
    global bad
    print(("ok   " if ok else "FAIL ") + what)
    bad += 0 if ok else 1

# The AEROWINX box, 12 x 12 at (652, 205): the tick adds dark pixels inside.
box_before, box_after = before.region(654, 207, 8, 8), after.region(654, 207, 8, 8)
expect(dark(box_after) > dark(box_before) + 4, f"tick in the AEROWINX box ({dark(box_before)} -> {dark(box_after)} dark pixels)")
# "Aerowinx" at (672, 203): black, then yellow.
cap_before, cap_after = before.region(672, 203, 70, 16), after.region(672, 203, 70, 16)
expect(YELLOW not in cap_before and dark(cap_before) > 10, "Aerowinx caption black before")
expect(cap_after.count(YELLOW) > 10, "Aerowinx caption yellow after")
# "max live:" at (536, 315): grey at the default -1, yellow at 25.
live_before, live_after = before.region(536, 315, 60, 16), after.region(536, 315, 60, 16)
expect(live_before.count(GREY) > 10 and YELLOW not in live_before, "max live caption grey before")
expect(live_after.count(YELLOW) > 10 and GREY not in live_after, "max live caption yellow after")
sys.exit(1 if bad else 0)
PY

params=$(find "$WINEPREFIX/drive_c/users" -name parameters.xml -path '*Skytender*' | head -n1)
[[ -f "$params" ]] || fail "no parameters.xml in the prefix"
grep -q 'name="AEROWINX" value="true"' "$params" || fail "AEROWINX not saved as true"
grep -q 'name="MAX_LIVE" value="25"' "$params" || fail "MAX_LIVE not saved as 25"
grep -q '^AEROWINX=true'$'\r''$' Log.txt || fail "Log.txt has no AEROWINX=true"
grep -q '^MAX_LIVE=25'$'\r''$' Log.txt || fail "Log.txt has no MAX_LIVE=25"

# The install path: the fixture's Community folder; the folder above it is stored.
community=$(winepath -w "$run/sim/Packages/Community")
packages=$(winepath -w "$run/sim/Packages")
drive type $ALL_INSTALL_PATH "$community"
for _ in $(seq 40); do
  grep -q 'Restarting after 3 seconds' Log.txt && break
  sleep 0.5
done
grep -qF "MSFS_INSTALL_PATH=$packages"$'\r' Log.txt || fail "Log.txt has no MSFS_INSTALL_PATH=$packages"
grep -qF "name=\"MSFS_INSTALL_PATH\" value=\"$packages\"" "$params" || fail "parameters.xml has not $packages"
grep -q 'Community path found, Skytender will restart ...' Log.txt || fail "no restart announced"
grep -q 'Exiting: RESTART_IPP' Log.txt || fail "no RESTART_IPP stop"
grep -q 'Restarting after 3 seconds' Log.txt || fail "no restart countdown"
# The restart reads the new path: the box shows it once the next start-up ran.
for _ in $(seq 40); do
  [[ "$(wine "$driver" text $ALL_INSTALL_PATH | tr -d '\r')" == "$packages" ]] && break
  sleep 0.5
done
[[ "$(wine "$driver" text $ALL_INSTALL_PATH | tr -d '\r')" == "$packages" ]] || fail "the restart does not show the new path"
shot restarted

skt_close_program "$program" || fail "the program did not end after its window was closed"
[[ $SKT_EXIT_CODE -eq 0 ]] || fail "the program did not end with 0"
program=
rm -f "$work"/controls-*.ppm
wineserver -k 2>/dev/null
echo "PASS: screenshots in $work/controls-before.png, controls-after.png, controls-restarted.png"
