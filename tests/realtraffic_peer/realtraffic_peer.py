#!/usr/bin/env python3
"""Stand-in for RealTraffic, the outside program that feeds Skytender.

UDP: sends traffic lines (one line of 29 comma-separated fields per datagram)
to port 49005 and weather messages (one JSON object with "QNH") to port 49004,
either from a scenario of aircraft flying straight tracks, from a recorded
file of lines, or from a timeline of a whole-program scenario (each line at
its second, see tests/scenario), at RealTraffic's cadence (every 2-5 s in the air, 4-15 s on the
ground, per aircraft; --speedup divides the pauses).

TCP: acts as RealTraffic's client of Skytender's server on PORT_NUMBER
(10747): connects, answers "Qs999=version" with one JSON object in one send,
then checks every message it receives ("Qs121=" position, "Qs123=" time,
"exit") and ends with status 0 after "exit", 1 after a malformed message.
With --split the reply comes in two sends; with --drop-after and --reconnect
it closes the link after that many positions and connects again, and the
server must then go on without asking the version again. --expect names
messages that must have come before "exit". With --stop-reading it reads
nothing after the hand-shake (its receive buffer made as small as the system
allows), as a RealTraffic that hangs, and ends with status 0 when the server
has dropped the link within --stuck-seconds (its close is read after them).

Written from the message descriptions alone, not from the program's code.
"""
import argparse
import json
import math
import random
import re
import socket
import sys
import time

TRAFFIC_PORT = 49005
WEATHER_PORT = 49004
TCP_PORT = 10747
FIELD_COUNT = 29

# ---------------------------------------------------------------- traffic lines


def number_or_null(value, form):
    """A number in its form; None (JSON null) is sent as "null", as RealTraffic
    sends a value its source did not report."""
    return "null" if value is None else form % value


def traffic_line(a, data_time):
    """One traffic line of aircraft a (a dict), fields numbered from 0.
    The true airspeed, roll and true heading may be None: not reported."""
    f = [""] * FIELD_COUNT
    f[0] = "rt"
    f[1] = str(a["id"])                       # decimal id above 10000
    f[2] = "%.5f" % a["lat"]                  # degrees
    f[3] = "%.5f" % a["lon"]
    f[4] = "%.0f" % a["alt"]                  # feet
    f[5] = "%.0f" % a.get("vs", 0)            # feet per minute
    f[6] = "1000"                             # not read
    f[7] = "%.1f" % a["track"]                # degrees
    f[8] = "%.0f" % a["gs"]                   # knots
    f[9] = a.get("callsign", "null")
    f[10] = a.get("type", "null")
    f[11] = a.get("reg", "null")
    f[12] = a.get("origin", "null")
    f[13] = a.get("destination", "null")
    f[14] = "%.2f" % data_time                # seconds since 1970, UTC
    f[15] = a.get("source", "X")
    f[17] = "adsb_icao"
    f[20] = number_or_null(a.get("tas", -1), "%.0f")     # knots; -1: not reported
    f[23] = number_or_null(a.get("roll", 0), "%.1f")     # degrees
    f[25] = number_or_null(a.get("heading", a["track"]), "%.1f")  # true heading, degrees
    f[28] = a.get("emitter", "A3")
    return ",".join(f)


def move(a, seconds):
    """Dead reckoning along the track at the ground speed."""
    nm = a["gs"] * seconds / 3600.0
    track = math.radians(a["track"])
    a["lat"] += nm * math.cos(track) / 60.0
    a["lon"] += nm * math.sin(track) / (60.0 * max(0.01, math.cos(math.radians(a["lat"]))))
    a["alt"] = max(0.0, a["alt"] + a.get("vs", 0) * seconds / 60.0)


DEFAULT_SCENARIO = {
    "qnh": 1013,
    "aircraft": [
        {"id": 4000001, "callsign": "BAW117", "type": "B77W", "reg": "G-STBA", "origin": "EGLL",
         "destination": "KJFK", "lat": 51.52, "lon": -0.30, "alt": 6000, "vs": 1500, "track": 270,
         "gs": 280, "tas": 300, "roll": 0},
        {"id": 4000002, "callsign": "DLH4AB", "type": "A320", "reg": "D-AIZA", "origin": "EDDF",
         "destination": "EGLL", "lat": 51.40, "lon": -0.20, "alt": 4000, "vs": -800, "track": 280,
         "gs": 190, "tas": -1, "roll": -12},
        {"id": 4000003, "callsign": "EZY12", "type": "A319", "reg": "G-EZAA", "origin": "EGLL",
         "destination": "LFPG", "lat": 51.4706, "lon": -0.4619, "alt": 0, "vs": 0, "track": 90,
         "gs": 12, "tas": -1, "roll": 0},
        # Sources without airspeed, roll or heading (multilateration and the
        # like): RealTraffic sends "null" in those fields.
        {"id": 4000004, "callsign": "SAS1520", "type": "A20N", "reg": "SE-ROH", "origin": "ESSA",
         "destination": "EGLL", "lat": 51.55, "lon": 0.10, "alt": 8000, "vs": -1000, "track": 250,
         "gs": 260, "tas": None, "roll": None, "heading": None},
        {"id": 4000005, "callsign": "EIN154", "type": "A321", "reg": "EI-LRA", "origin": "EGLL",
         "destination": "EIDW", "lat": 51.35, "lon": -0.35, "alt": 5000, "vs": 1200, "track": 300,
         "gs": 240, "tas": None, "roll": -6, "heading": None},
    ],
}


def scenario_lines(scenario, steps, rng):
    """Yields (pause seconds, line) in send order for the given number of rounds.

    The data time runs on the scenario's own clock (the pauses added up), so a
    sped-up run keeps the spacing RealTraffic's data times would have."""
    aircraft = [dict(a) for a in scenario["aircraft"]]
    data_time = time.time()
    for _ in range(steps):
        for a in aircraft:
            airborne = a["alt"] > 0 and a["gs"] > 35
            pause = rng.uniform(2, 5) if airborne else rng.uniform(4, 15)
            move(a, pause)
            data_time += pause / len(aircraft)
            a["time"] = max(a.get("time", 0.0) + pause, data_time)
            yield pause / len(aircraft), traffic_line(a, a["time"])


def recorded_lines(path, keep_times=False):
    """Yields the lines of a recorded file. Their data times (field 14) are
    those of the recording; the program takes only times near its clock, so
    they are re-stamped with the time of sending unless keep_times is set."""
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split(",")
            if not keep_times and len(fields) > 14:
                fields[14] = "%.2f" % time.time()
                line = ",".join(fields)
            yield 1.0, line


def timeline_lines(path, sent_log):
    """Yields (pause seconds, line) of a timeline file (a whole-program
    scenario): {"qnh": n, "lines": [{"t": seconds from the start, aircraft
    fields ...}]}, each line stamped with the time it is sent. With sent_log
    every line sent is written there as JSON with its data time."""
    with open(path, encoding="utf-8") as f:
        timeline = json.load(f)
    log = open(sent_log, "w", encoding="utf-8") if sent_log else None
    start = time.time()
    previous = 0.0
    try:
        for entry in timeline["lines"]:
            yield max(0.0, entry["t"] - previous), None
            previous = entry["t"]
            data_time = time.time()
            if log:
                log.write(json.dumps(dict(entry, data_time=data_time, since_start=data_time - start)) + "\n")
                log.flush()
            yield 0.0, traffic_line(entry, data_time)
    finally:
        if log:
            log.close()


def send_udp(args):
    rng = random.Random(args.seed)
    scenario = DEFAULT_SCENARIO
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            scenario = json.load(f)
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if args.timeline:
        with open(args.timeline, encoding="utf-8") as f:
            scenario = {"qnh": json.load(f).get("qnh", 1013)}
        lines = timeline_lines(args.timeline, args.sent_log)
    elif args.lines:
        lines = recorded_lines(args.lines, args.keep_times)
    else:
        lines = scenario_lines(scenario, args.rounds, rng)
    sent = 0
    last_weather = 0.0
    for pause, line in lines:
        if line is None:  # a timeline's wait before its next line
            time.sleep(pause / args.speedup)
            continue
        now = time.monotonic()
        if args.weather_port and now - last_weather >= 5.0 / args.speedup:
            message = json.dumps({"QNH": scenario.get("qnh", 1013)})
            out.sendto(message.encode("ascii"), (args.host, args.weather_port))
            last_weather = now
        data = line.encode("utf-8")
        if len(data) >= 16384:
            raise SystemExit("line too long for one datagram")
        out.sendto(data, (args.host, args.traffic_port))
        sent += 1
        time.sleep(pause / args.speedup)
    out.close()
    print("realtraffic_peer: sent %d lines" % sent, flush=True)
    return sent


# ---------------------------------------------------------------- TCP client

INT = r"-?\d+"
FIXED6 = r"-?\d+\.\d{6}"
# Shortest text that reads back to the same value: fixed or scientific.
SHORTEST = r"-?(?:\d+(?:\.\d+)?|\d(?:\.\d+)?e[+-]\d+)"
POSITION = re.compile(r"^Qs121=(%s);(%s);(%s);(%s);(%s);(%s);(%s)$" % (INT, INT, FIXED6, INT, SHORTEST, FIXED6, FIXED6))
TIME = re.compile(r"^Qs123=(\d+)$")


def shortest_is_shortest(text):
    """True when no shorter fixed or scientific form reads back to the same value."""
    value = float(text)
    candidates = [repr(value)]
    if value == int(value):
        candidates.append(str(int(value)))
    for digits in range(0, 17):
        candidates.append("%.*e" % (digits, value))
    return len(text) <= min(len(c) for c in candidates if float(c) == value)


def check_message(message):
    """An error text for a malformed message, else None."""
    m = POSITION.match(message)
    if m:
        pitch, bank, heading, alt, gs = int(m.group(1)), int(m.group(2)), float(m.group(3)), int(m.group(4)), m.group(5)
        lat, lon = float(m.group(6)), float(m.group(7))
        if abs(pitch) > math.pi * 100000 or abs(bank) > math.pi * 100000:
            return "attitude out of range: " + message
        if not 0 <= heading <= 2 * math.pi + 1e-6:
            return "heading out of range: " + message
        if abs(lat) > math.pi / 2 or abs(lon) > math.pi:
            return "position out of range: " + message
        if not shortest_is_shortest(gs):
            return "ground speed not in its shortest form: " + message
        return None
    if TIME.match(message):
        return None
    if message == "exit":
        return None
    return "unknown message: " + repr(message)


def connect(args):
    """The link to the server, or None when none answered in time."""
    deadline = time.monotonic() + args.connect_timeout
    while True:
        try:
            if getattr(args, "stop_reading", False):
                # The buffer is set before the connection so that the window
                # offered to the server is small from the start.
                link = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                link.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
                link.settimeout(5)
                try:
                    link.connect((args.host, args.tcp_port))
                except OSError:
                    link.close()
                    raise
                return link
            return socket.create_connection((args.host, args.tcp_port), timeout=5)
        except OSError:
            if time.monotonic() > deadline:
                print("realtraffic_peer: no server at %s:%d" % (args.host, args.tcp_port), flush=True)
                return None
            time.sleep(0.2)


def send_reply(link, args):
    """One JSON object; with --split in two sends a little apart."""
    reply = {"version": args.version}
    if args.level is not None:
        reply["level"] = args.level
    data = json.dumps(reply).encode("ascii")
    if args.split:
        half = len(data) // 2
        link.sendall(data[:half])
        time.sleep(0.3)
        link.sendall(data[half:])
    else:
        link.sendall(data)  # one object, one send


def finish(counts, seen, args):
    missing = [m for m in args.expect if m not in seen]
    print("realtraffic_peer: exit after %d positions and %d times" % (counts["Qs121"], counts["Qs123"]), flush=True)
    if missing:
        print("realtraffic_peer: never received %r" % missing, flush=True)
        return 1
    return 0


def wait_for_drop(link, args):
    """Reads nothing for the stuck time, then tells whether the server has
    dropped the link meanwhile (its close or reset waits behind the unread
    data)."""
    print("realtraffic_peer: hand-shake done, reading nothing from now on", flush=True)
    time.sleep(args.stuck_seconds)
    # The server's close comes after what it had sent: read it all.
    link.settimeout(5)
    try:
        while True:
            data = link.recv(65536)
            if not data:
                print("realtraffic_peer: the server dropped the stuck link", flush=True)
                return 0
    except (ConnectionResetError, BrokenPipeError):
        print("realtraffic_peer: the server reset the stuck link", flush=True)
        return 0
    except socket.timeout:
        print("realtraffic_peer: the server kept the stuck link", flush=True)
        return 1


def run_tcp(args):
    counts = {"Qs121": 0, "Qs123": 0}
    seen = set()
    handshake_done = False
    drops_left = 1 if args.drop_after else 0
    link = connect(args)
    if link is None:
        return 2
    first_on_link = True
    try:
        pending = b""
        link.settimeout(args.idle_timeout)
        while True:
            data = link.recv(8192)
            if not data:
                print("realtraffic_peer: server closed the link", flush=True)
                return 0 if args.allow_close else 1
            pending += data
            # Messages may arrive coalesced: split at CR LF.
            while b"\r\n" in pending:
                raw, pending = pending.split(b"\r\n", 1)
                message = raw.decode("ascii")
                if not handshake_done:
                    if message != "Qs999=version":
                        print("realtraffic_peer: expected the version request, got %r" % message, flush=True)
                        return 1
                    send_reply(link, args)
                    handshake_done = True
                    first_on_link = False
                    if args.stop_reading:
                        return wait_for_drop(link, args)
                    continue
                if message == "Qs999=version":
                    print("realtraffic_peer: version asked again after a re-connection", flush=True)
                    return 1
                error = check_message(message)
                if error:
                    print("realtraffic_peer: " + error, flush=True)
                    return 1
                seen.add(message)
                if first_on_link:
                    print("realtraffic_peer: re-connected without a hand-shake", flush=True)
                    first_on_link = False
                if message == "exit":
                    return finish(counts, seen, args)
                counts[message[:5]] += 1
                if args.verbose:
                    print("realtraffic_peer: " + message, flush=True)
                if drops_left and counts["Qs121"] >= args.drop_after:
                    drops_left -= 1
                    print("realtraffic_peer: dropping the link", flush=True)
                    link.close()
                    if not args.reconnect:
                        return 0
                    time.sleep(args.away)
                    link = connect(args)
                    if link is None:
                        return 2
                    link.settimeout(args.idle_timeout)
                    pending = b""
                    first_on_link = True
                    break
    except socket.timeout:
        print("realtraffic_peer: nothing received for %d s" % args.idle_timeout, flush=True)
        return 1
    finally:
        link.close()


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    u = sub.add_parser("udp", help="send traffic lines and weather")
    u.add_argument("--host", default="127.0.0.1")
    u.add_argument("--traffic-port", type=int, default=TRAFFIC_PORT)
    u.add_argument("--weather-port", type=int, default=WEATHER_PORT, help="0: no weather")
    u.add_argument("--scenario", help="JSON file: {\"qnh\": n, \"aircraft\": [...]}")
    u.add_argument("--lines", help="recorded file of traffic lines, one a line")
    u.add_argument("--keep-times", action="store_true",
                   help="send the recorded data times instead of the time of sending")
    u.add_argument("--timeline", help="JSON timeline of a whole-program scenario (lines at their seconds)")
    u.add_argument("--sent-log", help="with --timeline: every line sent, as JSON with its data time")
    u.add_argument("--rounds", type=int, default=10, help="scenario rounds (one line per aircraft each)")
    u.add_argument("--speedup", type=float, default=1.0)
    u.add_argument("--seed", type=int, default=7)
    t = sub.add_parser("tcp", help="be RealTraffic's TCP client")
    t.add_argument("--host", default="127.0.0.1")
    t.add_argument("--tcp-port", type=int, default=TCP_PORT)
    t.add_argument("--version", default="10.0.216")
    t.add_argument("--level", type=int, default=2, help="2 professional, else standard")
    t.add_argument("--connect-timeout", type=float, default=60)
    t.add_argument("--idle-timeout", type=float, default=30)
    t.add_argument("--drop-after", type=int, default=0, help="close after this many positions")
    t.add_argument("--allow-close", action="store_true")
    t.add_argument("--split", action="store_true", help="the version reply in two sends")
    t.add_argument("--reconnect", action="store_true", help="connect again after the drop (no new hand-shake)")
    t.add_argument("--away", type=float, default=1.0, help="seconds between the drop and the re-connection")
    t.add_argument("--expect", action="append", default=[], help="a message that must come before exit")
    t.add_argument("--stop-reading", action="store_true",
                   help="read nothing after the hand-shake (a hung RealTraffic), tiny receive buffer")
    t.add_argument("--stuck-seconds", type=float, default=20,
                   help="with --stop-reading: how long nothing is read; the server must drop the link meanwhile")
    t.add_argument("--verbose", action="store_true")
    args = p.parse_args(argv)
    if args.command == "udp":
        send_udp(args)
        return 0
    return run_tcp(args)


if __name__ == "__main__":
    sys.exit(main())
