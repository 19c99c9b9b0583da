#!/usr/bin/env bash
# The end-to-end test under wine: skytender.exe on the default scenario in a
# wine prefix of its own, on the virtual display, checked by run_scenario.py
# (what the stand-in simulator saw, the files written, a screenshot).
# Usage: scenario_wine_test.sh <skytender.exe> <skt_scenario.exe> <skt_data_archives.exe> <work folder> <wine-env.sh>
#        [<max live>]   (a run with that low MAX_LIVE instead: the limit, the altitudes, the close)
#        [renewal-while-creating]   (no traffic: the parking renewal while the first statics are being created)
set -u
exe=$(realpath "$1")
tool=$(realpath "$2")
archives=$(realpath "$3")
work=$4
source "$5"
# One instance per prefix: the other wine tests run the program in their own.
export WINEPREFIX="$work/wine-prefix-scenario"
skt_start_xvfb
if [ "${6:-}" = renewal-while-creating ]; then
  python3 "$(dirname "$0")/run_scenario.py" --wine --program "$exe" --scenario-tool "$tool" \
    --data-archives "$archives" --work "$work/wine-run-renewal-while-creating" --check --renewal-while-creating
elif [ $# -ge 6 ]; then
  python3 "$(dirname "$0")/run_scenario.py" --wine --program "$exe" --scenario-tool "$tool" \
    --data-archives "$archives" --work "$work/wine-run-max-live" --check --max-live "$6"
else
  python3 "$(dirname "$0")/run_scenario.py" --wine --program "$exe" --scenario-tool "$tool" \
    --data-archives "$archives" --work "$work/wine-run" --check --screenshot --renewal-rate 40
fi
code=$?
wineserver -k 2>/dev/null
exit $code
