#!/usr/bin/env bash
# Starts skytender.exe under wine on a virtual display, checks pixels that the
# window's layout fixes on a screenshot (saved as skytender-window.png in the
# work folder), checks that a second start returns -1 without touching the
# first one's Log.txt, and that closing the window ends the program with 0 and
# a log with its header, the settings, the exit lines and the closing time line.
# Usage: window_wine_test.sh <skytender.exe> <work folder> <scripts/lib/wine-env.sh>
set -u
exe=$(realpath "$1")
work=$2
source "$3"
# A prefix of its own: the program writes parameters.xml into the roaming
# application data, which must not touch the prefix the test programs share.
export WINEPREFIX="$work/wine-prefix"
# A fresh program folder: docs alone beside the program (the start-up checks
# for it) and the start-up makes every other folder, input with its
# my_regcodes too. The prefix has no simulator installation, so the start-up
# ends with its error line and the window waits for the user.
rm -rf "$work/run"
mkdir -p "$work/run/docs"
cd "$work/run" || exit 1
rm -f Log.txt Log0.txt Log00.txt "$work/skytender-window.png"
skt_start_xvfb
# The update server gives the first start its aircraft database.
source "$(dirname "$0")/../support/wine_program.sh"
skt_test_update_server "$work/update-server"
skt_point_at_update_server "$(skt_wine_appdata)/Skytender/parameters.xml"

fail() {
  echo "FAIL: $*"
  [[ -n "${first:-}" ]] && kill "$first" 2>/dev/null
  wineserver -k 2>/dev/null
  exit 1
}

wine "$exe" &
first=$!
skt_wait_for_window || fail "no window named Skytender"
sleep 2  # let the first paint finish

log_before=$(md5sum Log.txt | cut -d' ' -f1)
wine "$exe"
second=$?
[[ $second -eq 255 ]] || fail "second start returned $second, expected -1 (255)"
[[ "$(md5sum Log.txt | cut -d' ' -f1)" == "$log_before" ]] || fail "second start changed Log.txt"

skt_screenshot "$work/skytender-window.png" "$work/screen.ppm" || fail "screenshot"
skt_pixel_checks "$work/screen.ppm" <<'PY' || fail "pixel checks"
import sys
from screen_pixels import Screen
screen = Screen(sys.argv[1])
LIGHT_BLUE, BLACK, WHITE, RED, LIME = (153, 204, 255), (0, 0, 0), (255, 255, 255), (255, 0, 0), (50, 205, 50)
checks = [
    ((10, 5), BLACK, "title band"),
    ((10, 28), WHITE, "separator below the title"),
    ((10, 60), BLACK, "status band"),
    ((400, 40), RED, "Sim light, not connected"),
    ((440, 40), BLACK, "RT light, off"),
    ((10, 113), WHITE, "separator below the status"),
    ((300, 130), LIGHT_BLUE, "controls band"),
    ((100, 140), BLACK, "first rule"),
    ((642, 200), BLACK, "vertical rule"),
    ((10, 392), WHITE, "separator above the parking band"),
    ((300, 420), BLACK, "parking band, empty"),
    ((800, 468), RED, "message band with the error line"),
]
bad = 0
for (x, y), want, what in checks:
    got = screen.at(x, y)
    if got not in (want if isinstance(want[0], tuple) else (want,)):
        print(f"{what}: pixel ({x}, {y}) is {got}, expected {want}")
        bad += 1
print(f"client origin on the screen: {screen.origin}; {len(checks) - bad} of {len(checks)} pixels as laid out")
sys.exit(1 if bad else 0)
PY

skt_close_program "$first" || fail "the program did not end after its window was closed"
first=
[[ $SKT_EXIT_CODE -eq 0 ]] || fail "exit code $SKT_EXIT_CODE after closing, expected 0"
head -n1 Log.txt | grep -q '(utc) Skytender version 10.9.3' || fail "Log.txt has no header line"
grep -q 'PROGRAM_VERSION=10.9.3' Log.txt || fail "Log.txt has no settings lines"
grep -q 'Error 150: No install path detected' Log.txt || fail "Log.txt has no installation path error"
grep -q 'filesystem error' Log.txt && fail "Log.txt has a filesystem error"
for f in input/my_regcodes output/info output/errors airports/learned/stock airports/my_simaddon airports/my_thirdparty; do
  [[ -d $f ]] || fail "the start-up did not make $f"
done
grep -q 'Exiting: USER CLOSED SIM' Log.txt || fail "Log.txt has no exit line"
grep -q 'User closed Skytender' Log.txt || fail "Log.txt has no user close line"
tail -n1 Log.txt | tr -d '\r' | grep -Eq '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}$' ||
  fail "Log.txt does not end with the closing time line"

# A second run in the same folder keeps the first run's log as Log0.txt; both
# logs end their lines with CR LF.
first_log=$(md5sum Log.txt | cut -d' ' -f1)
wine "$exe" &
first=$!
skt_wait_for_window
skt_close_program "$first" && [[ $SKT_EXIT_CODE -eq 0 ]] || fail "second run did not end with 0"
first=
[[ -f Log0.txt && "$(md5sum Log0.txt | cut -d' ' -f1)" == "$first_log" ]] || fail "Log0.txt is not the first run's log"
for f in Log.txt Log0.txt; do
  head -n1 "$f" | grep -q '(utc) Skytender version 10.9.3 for MSFS 2020/2024'$'\r''$' || fail "$f: header line without CR LF"
  [[ $(grep -c $'\r$' "$f") -eq $(wc -l < "$f") ]] || fail "$f: a line without CR LF"
done
wineserver -k 2>/dev/null
echo "PASS: screenshot in $work/skytender-window.png"
