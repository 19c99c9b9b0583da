# Sourced by the run script and the Windows program's tests: the stand-in
# update server on loopback with what a first start of the program asks of it
# (this program's own version, so no update is offered; a small my_simaddon
# package; the aircraft database and the registration codes, written from the
# plain-text samples by the data-archives tool), and UPDATE_SERVER in the
# program's parameters.xml pointing at it. Needs wine-env.sh sourced first.

skt_update_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# skt_start_update_server BASE TOOL SECONDS: the tree below BASE/root, the
# server started (it ends after SECONDS at the latest); sets
# SKT_UPDATE_SERVER to its address. TOOL is skt_data_archives(.exe).
skt_start_update_server() {
  local base=$1 tool=$2 seconds=$3 downloads version
  downloads="$base/root/downloads"
  rm -rf "$base"
  mkdir -p "$downloads/release" "$downloads/mysimaddon24"
  version=$(sed -n 's/.*kProgramVersionText = "\(.*\)";/\1/p' "$skt_update_source/common/version.h")
  printf '%s\n' "$version" > "$downloads/release/version.json"
  printf '1.0.0\n' > "$downloads/mysimaddon24/version.json"
  python3 - "$downloads/mysimaddon24/my_simaddon2024.zip" <<'EOF_ZIP'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("EGLL.xml", "EGLL\r\n")
EOF_ZIP
  local kind file status
  for kind in dbase:dbase.zip aig:AIG-regcodes.zip; do
    file=${kind#*:} kind=${kind%%:*}
    status=0
    if [[ $tool == *.exe ]]; then
      wine "$tool" "$kind" "$(winepath -w "$skt_update_source/tools/data_archives/sample_$kind.txt")" \
        "$(winepath -w "$downloads")\\$file" >"$base/$kind.log" 2>&1 || status=$?
    else
      "$tool" "$kind" "$skt_update_source/tools/data_archives/sample_$kind.txt" "$downloads/$file" >"$base/$kind.log" 2>&1 || status=$?
    fi
    [[ -s "$downloads/$file" ]] || {
      echo "update server: $file not written (exit $status); the tool said:" >&2
      cat "$base/$kind.log" >&2
      return 1
    }
  done
  python3 "$skt_update_source/tests/update_server/update_server.py" --base "$base" --max-seconds "$seconds" \
    >/dev/null 2>&1 &
  local _
  for _ in $(seq 100); do [[ -f "$base/port" ]] && break; sleep 0.1; done
  [[ -f "$base/port" ]] || { echo "update server: no port" >&2; return 1; }
  SKT_UPDATE_SERVER="http://127.0.0.1:$(cat "$base/port")/"
  SKT_UPDATE_SERVER_BASE=$base
}

skt_stop_update_server() {
  [[ -n "${SKT_UPDATE_SERVER_BASE:-}" && -d "$SKT_UPDATE_SERVER_BASE" ]] && touch "$SKT_UPDATE_SERVER_BASE/stop"
  return 0
}

# The roaming application-data folder of the current wine prefix (Unix path).
skt_wine_appdata() {
  winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null
}

# skt_point_at_update_server PARAMETERS_XML: UPDATE_SERVER set in the file,
# which is made with that one element when it does not exist.
skt_point_at_update_server() {
  python3 - "$1" "$SKT_UPDATE_SERVER" <<'EOF_PARAMETERS'
import os, sys
import xml.etree.ElementTree as ET
path, address = sys.argv[1], sys.argv[2]
os.makedirs(os.path.dirname(path), exist_ok=True)
tree = ET.parse(path) if os.path.isfile(path) else ET.ElementTree(ET.Element("parameters"))
root = tree.getroot()
element = next((e for e in root.findall("parameter") if e.get("name") == "UPDATE_SERVER"), None)
if element is None:
    element = ET.SubElement(root, "parameter", {"name": "UPDATE_SERVER"})
element.set("value", address)
tree.write(path, encoding="utf-8", xml_declaration=True)
EOF_PARAMETERS
}
