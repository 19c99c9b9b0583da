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
  # The first start of a new prefix takes a while; do it once, up front, and
  # wait until the prefix's set-up has ended: a program started while it
  # still runs may fail to start at all on a loaded machine.
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
  fi
}

# skt_airports_database RUN: the airports database that comes with the
# program, with the one airport LSZH, in RUN/input.
skt_airports_database() {
  printf '<?xml version="1.0"?>\n<airports><airport code="LSZH" iata="ZRH" lat="47.458056" lon="8.548056" alt="1416"/></airports>\n' \
    > "$1/input/airports_msfs.xml"
}

# skt_wine_first_start RUN PORT [PARAMETER_LINES]: what a service run of the
# Windows program needs in RUN and in the prefix: the program's folders with
# the airports database (LSZH), RealTraffic's marker in the roaming
# application data, the simulator's packages folder C:\msfs (MSFS 2024), and
# parameters.xml with RealTraffic's TCP port, no scans, the extra lines and
# UPDATE_SERVER (scripts/lib/update-server.sh, sourced and started first).
# Sets SKT_APPDATA; false when the prefix has no roaming folder.
skt_wine_first_start() {
  local run=$1 port=$2 extra=${3:-}
  mkdir -p "$run/docs" "$run/input" "$run/output"
  skt_airports_database "$run"
  SKT_APPDATA=$(skt_wine_appdata)
  [[ -n "$SKT_APPDATA" ]] || return 1
  mkdir -p "$SKT_APPDATA/InsideSystems" "$SKT_APPDATA/Skytender" \
    "$WINEPREFIX/drive_c/msfs/Community" "$WINEPREFIX/drive_c/msfs/Official2024"
  printf 'jar' > "$SKT_APPDATA/InsideSystems/RealTraffic.jar"
  cat > "$SKT_APPDATA/Skytender/parameters.xml" <<XML
<?xml version="1.0"?>
<parameters>
	<parameter name="PROGRAM_VERSION" value="10.9.3" />
	<parameter name="PORT_NUMBER" value="$port" />
	<parameter name="MSFS_2020" value="false" />
	<parameter name="MSFS_2024_INSTALL_PATH" value="C:\\msfs" />
	<parameter name="SCAN_LIVERIES" value="false" />
	<parameter name="SCAN_AIRPORTS" value="false" />
${extra}</parameters>
XML
  skt_point_at_update_server "$SKT_APPDATA/Skytender/parameters.xml"
}
