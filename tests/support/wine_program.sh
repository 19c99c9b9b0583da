# Sourced by the scripts that run the Windows program under wine (the shell's
# wine tests, tools/measure_ticks.sh): what each of them does around the
# program the same way, its update server for the test, a free loopback port,
# waiting for its window, a screenshot for the pixel checks and the close as
# a user closes the window. Needs scripts/lib/wine-env.sh sourced first.

skt_wine_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$skt_wine_support/../../scripts/lib/update-server.sh"

# skt_test_update_server BASE: the stand-in update server below BASE with the
# aircraft database of $SKT_DATA_ARCHIVES, stopped when the script ends; the
# test fails at once without it.
skt_test_update_server() {
  skt_start_update_server "$1" "$SKT_DATA_ARCHIVES" 600 || { echo "FAIL: no update server"; exit 1; }
  trap skt_stop_update_server EXIT
}

# skt_free_port [tcp|udp]: a loopback port the system has free (tcp unless told).
skt_free_port() {
  python3 -c 'import socket, sys; s = socket.socket(type=socket.SOCK_STREAM if sys.argv[1] == "tcp" else socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' "${1:-tcp}"
}

# skt_wait_for_window [SECONDS]: waits (60 s unless told) for a top-level
# window named Skytender on the display; false when none came.
skt_wait_for_window() {
  local _
  for _ in $(seq $(( ${1:-60} * 2 ))); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Skytender"' && return 0
    sleep 0.5
  done
  xwininfo -root -tree 2>/dev/null | grep -q '"Skytender"'
}

# skt_screenshot PNG PPM: the whole screen as PNG (kept for a reader) and as
# 8-bit PPM for the pixel checks (tests/support/screen_pixels.py).
skt_screenshot() {
  local xwd="${1%.png}.xwd"
  xwd -root -silent > "$xwd" || { rm -f "$xwd"; return 1; }
  convert "$xwd" "$1" && convert "$xwd" -depth 8 "ppm:$2"
  local code=$?
  rm -f "$xwd"
  return $code
}

# skt_pixel_checks ARGS... (the Python checks on stdin): Python with
# screen_pixels importable.
skt_pixel_checks() {
  PYTHONPATH="$skt_wine_support${PYTHONPATH:+:$PYTHONPATH}" python3 - "$@"
}

# skt_close_program PID [SECONDS]: closes the program's windows as a user does
# (WM_CLOSE through taskkill) and waits (30 s unless told) for the program to
# end. False while it still runs; else SKT_EXIT_CODE holds its exit code.
skt_close_program() {
  local pid=$1 _
  wine taskkill /im skytender.exe >/dev/null 2>&1
  for _ in $(seq $(( ${2:-30} * 2 ))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"
  SKT_EXIT_CODE=$?
  return 0
}
