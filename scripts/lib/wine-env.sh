# Sourced by the scripts: a private wine prefix and a virtual X display for
# the Windows build's programs.
export WINEPREFIX=${WINEPREFIX:-"$HOME/.cache/skytender-wine"}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

# Starts Xvfb on display :87 unless a display is already usable.
skt_start_xvfb() {
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  export DISPLAY=:87
  if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb :87 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    SKT_XVFB_PID=$!
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  # The first start of a new prefix takes a while; do it once, up front.
  [[ -f "$WINEPREFIX/system.reg" ]] || wineboot -i >/dev/null 2>&1 || true
}
