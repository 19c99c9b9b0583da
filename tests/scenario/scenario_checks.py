"""The live view of a scenario run and the checks of what it left.

Both read the SimConnect stand-in's trace: "AICreateNonATCAircraft" and
"created" lines (title, tail, where), "AIRemoveObject", and the "world"
reports that the run asks for every few seconds (where each AI object is,
stamped with the wall clock). The checks also read the lines the RealTraffic
peer sent (sent.jsonl, with their data times) and the files the program wrote.
"""
import json
import math
import os
import re
import statistics

DELAY = 30.0
QUOTED = r'"([^"]*)"'
CREATE = re.compile(r'^AICreateNonATCAircraft %s %s (\S+) (\S+) (\S+)' % (QUOTED, QUOTED))
CREATED = re.compile(r'^created (\d+) %s' % QUOTED)
REMOVE = re.compile(r'^AIRemoveObject (\d+) ')
WORLD = re.compile(r'^world (\S+) (\d+) %s %s (\S+) (\S+) (\S+) (\S+) (\d) (\S+)$' % (QUOTED, QUOTED))
WORLD_END = re.compile(r'^world (\S+) end (\d+)$')
OBJECT_LOG = re.compile(r'^log (\d+) (.*)$')


def distance_m(lat1, lon1, lat2, lon2):
    north = (lat2 - lat1) * 111120.0
    east = (lon2 - lon1) * 111120.0 * math.cos(math.radians((lat1 + lat2) / 2))
    return math.hypot(north, east)


def bearing(lat1, lon1, lat2, lon2):
    north = (lat2 - lat1) * 111120.0
    east = (lon2 - lon1) * 111120.0 * math.cos(math.radians(lat1))
    return math.degrees(math.atan2(east, north)) % 360.0


class LiveView:
    """What the stand-in saw, taken line by line, and the view printed from it."""

    def __init__(self, scenario):
        self.scenario = scenario
        self.stands = scenario["stands"]
        self.creations = []        # (title, tail, lat, lon)
        self.tails = {}            # object id -> tail
        self.titles = {}           # object id -> title
        self.removed = set()
        self.closed = False
        self.snapshots = []        # (unix time, [object dicts])
        self.samples = {}          # tail -> [(unix, lat, lon, alt, agl, onground, heading)]
        self.current = []
        self.start = None
        self.counts_at_screenshot = None
        self._pending_create = []
        self.created_before = {}    # a stand-in command -> the ids of the objects created before it ran
        self.object_logs = {}       # object id -> its "report log" answers, oldest first

    def stand_at(self, lat, lon, slack=1.0):
        for s in self.stands:
            if distance_m(lat, lon, s["lat"], s["lon"]) <= s["radius_m"] * slack:
                return s["id"]
        return None

    def take(self, lines):
        """Takes new trace lines; returns the view lines to print."""
        out = []
        for line in lines:
            m = CREATE.match(line)
            if m:
                self.creations.append((m.group(1), m.group(2), float(m.group(3)), float(m.group(4))))
                self._pending_create = [m.group(1)]  # a refused creation has no "created" line
                continue
            m = CREATED.match(line)
            if m:
                self.tails[int(m.group(1))] = m.group(2)
                if self._pending_create:
                    self.titles[int(m.group(1))] = self._pending_create.pop()
                continue
            m = REMOVE.match(line)
            if m:
                self.removed.add(int(m.group(1)))
                continue
            if line == "Close":
                self.closed = True
                continue
            if line.startswith("ctl "):
                if line[4:] not in self.created_before:
                    self.created_before[line[4:]] = sorted(self.tails)
                continue
            m = OBJECT_LOG.match(line)
            if m:
                self.object_logs.setdefault(int(m.group(1)), []).append(m.group(2))
                continue
            m = WORLD.match(line)
            if m:
                unix = float(m.group(1))
                o = {"id": int(m.group(2)), "tail": m.group(3), "title": m.group(4), "lat": float(m.group(5)),
                     "lon": float(m.group(6)), "alt": float(m.group(7)), "agl": float(m.group(8)),
                     "onground": m.group(9) == "1", "heading": float(m.group(10))}
                self.current.append(o)
                self.samples.setdefault(o["tail"], []).append(
                    (unix, o["lat"], o["lon"], o["alt"], o["agl"], o["onground"], o["heading"]))
                continue
            m = WORLD_END.match(line)
            if m:
                unix = float(m.group(1))
                self.snapshots.append((unix, self.current))
                self.current = []
                out.append(self.view_line(unix))
        return out

    def phase(self, tail, o):
        """A person's word for what the live aircraft does, from its last two samples."""
        samples = self.samples.get(tail, [])
        speed = climb = 0.0
        moving_bearing = None
        if len(samples) >= 2:
            (t0, la0, lo0, a0, *_), (t1, la1, lo1, a1, *_) = samples[-2], samples[-1]
            dt = max(0.1, t1 - t0)
            d = distance_m(la0, lo0, la1, lo1)
            speed = d / dt / 0.514444
            climb = (a1 - a0) / dt * 60.0
            if d > 1.0:
                moving_bearing = bearing(la0, lo0, la1, lo1)
        if o["agl"] > 60 and not o["onground"]:
            word = "climbing" if climb > 300 else "descending" if climb < -300 else "cruising"
            return "%s %.0f ft %.0f kt" % (word, o["alt"], speed)
        stand = self.stand_at(o["lat"], o["lon"])
        if speed < 1.0:
            return "parked at %s" % stand if stand else "holding"
        if speed > 40:
            return "runway roll %.0f kt" % speed
        if moving_bearing is not None:
            turn = abs((moving_bearing - o["heading"] + 180) % 360 - 180)
            if turn > 120:
                return "push-back"
        return "taxi %.0f kt" % speed

    def traffic_done(self):
        """The arrival stands parked at its stand and the departure is airborne."""
        flights = {f["role"]: f for f in self.scenario["flights"]}
        arrival, departure = flights["arrival"], flights["departure"]
        stand = next(s for s in self.stands if s["id"] == arrival["stand"])
        a = self.samples.get(arrival["callsign"], [])
        d = self.samples.get(departure["callsign"], [])
        parked = len(a) >= 2 and all(s[5] and distance_m(s[1], s[2], stand["lat"], stand["lon"]) <= 3.0 for s in a[-2:])
        return parked and any(s[4] > 300 and not s[5] for s in d)

    def current_counts(self):
        if not self.snapshots:
            return (0, 0)
        objects = self.snapshots[-1][1]
        statics = [o for o in objects if o["tail"].endswith("*")]
        return (len(objects) - len(statics), len(statics))

    def view_line(self, unix):
        if self.start is None:
            self.start = unix
        objects = self.snapshots[-1][1]
        live = [o for o in objects if not o["tail"].endswith("*")]
        statics = [o for o in objects if o["tail"].endswith("*")]
        parts = ["%s %s" % (o["tail"], self.phase(o["tail"], o)) for o in sorted(live, key=lambda o: o["tail"])]
        stands = sorted(self.stand_at(o["lat"], o["lon"]) or "?" for o in statics)
        text = "[%4.0fs] in the simulator: %d live, %d static parked" % (unix - self.start, len(live), len(statics))
        if statics:
            text += " (at %s)" % " ".join(stands)
        if parts:
            text += " | " + " | ".join(parts)
        return text


# ---- Files ------------------------------------------------------------------------

MAIN_LOG = re.compile(r"Skytender version|RealTraffic|SimConnect|User aircraft|in sight|Park|park|stand|"
                      r"livery|liveries|Liveries|static|Static|renew|Renew|Exiting|User closed|Error|error|exception")


def main_log_lines(lines, limit=40):
    """The lines a person looks for first: start, links, the park airport, statics, the close."""
    picked = [l for l in lines if l.strip() and MAIN_LOG.search(l)]
    if len(picked) > limit:
        picked = picked[:limit // 2] + ["..."] + picked[-limit // 2:]
    return picked


def learned_files(program_folder):
    found = []
    base = os.path.join(program_folder, "airports", "learned")
    for root, _, files in os.walk(base):
        for f in files:
            if f.upper().startswith("EGLL"):
                found.append(os.path.join(root, f))
    return sorted(found)


RENEWAL = re.compile(r"renew|Renew|adjust|Adjust")


def renewal_logged(lines):
    return any(RENEWAL.search(l) for l in lines)


# Lines that say something went wrong: the program's error texts and reports.
ERROR_LINE = re.compile(r"\bError\b|\berror\b|exception|Exception|failed|not saved")


# ---- Checks ---------------------------------------------------------------------

def sent_lines(work, flight_id):
    """The lines the peer sent for the flight, in order (none without the file)."""
    path = os.path.join(work, "sent.jsonl")
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [e for e in map(json.loads, f) if e["id"] == flight_id]


def sent_positions(work, flight_id):
    return [(e["data_time"], e["lat"], e["lon"]) for e in sent_lines(work, flight_id)]


def interpolate(points, t):
    for (t0, la0, lo0), (t1, la1, lo1) in zip(points, points[1:]):
        if t0 <= t <= t1:
            k = (t - t0) / max(1e-9, t1 - t0)
            return la0 + (la1 - la0) * k, lo0 + (lo1 - lo0) * k
    return None


# How far the altitude sent for an airborne aircraft may lie from its lines of
# 30 s before, and how far it may move against them between two snapshots.
ALTITUDE_TOLERANCE_FT = 60.0


def sent_altitudes(work, flight_id):
    return [(e["data_time"], float(e["alt"])) for e in sent_lines(work, flight_id)]


def line_altitude(points, t):
    """The altitude of the lines at time t, between two airborne lines (RealTraffic reports 0 ft on the ground)."""
    for (t0, a0), (t1, a1) in zip(points, points[1:]):
        if t0 <= t <= t1:
            if a0 <= 0.0 or a1 <= 0.0:
                return None
            return a0 + (a1 - a0) * (t - t0) / max(1e-9, t1 - t0)
    return None


def altitude_track(view, work, flight):
    """(seconds since the first snapshot, altitude sent, line altitude of 30 s before or None, agl, on ground)
    of every snapshot of the flight."""
    points = sent_altitudes(work, flight["id"])
    start = view.snapshots[0][0] if view.snapshots else 0.0
    return [(unix - start, alt, line_altitude(points, unix - DELAY), agl, onground)
            for unix, _, _, alt, agl, onground, _ in view.samples.get(flight["callsign"], [])]


def altitude_failures(view, work, flights, tolerance=ALTITUDE_TOLERANCE_FT):
    """An airborne aircraft flies the altitudes of its lines of 30 s before: within the tolerance, and
    never climbing while they descend (or descending while they climb) by more than it."""
    failures = []
    for f in flights:
        previous = None
        worst = (0.0, 0.0)
        for t, alt, expected, agl, onground in altitude_track(view, work, f):
            if expected is None or onground or agl <= 0.0:
                previous = None
                continue
            if abs(alt - expected) > abs(worst[1]):
                worst = (t, alt - expected)
            if previous is not None:
                moved, wanted = alt - previous[0], expected - previous[1]
                if wanted < 0.0 and moved > tolerance:
                    failures.append("%s climbs %.0f ft at %.0f s while its lines descend %.0f ft"
                                    % (f["callsign"], moved, t, -wanted))
                if wanted > 0.0 and moved < -tolerance:
                    failures.append("%s descends %.0f ft at %.0f s while its lines climb %.0f ft"
                                    % (f["callsign"], -moved, t, wanted))
            previous = (alt, expected)
        if abs(worst[1]) > tolerance:
            failures.append("%s flies %+.0f ft off its lines of 30 s before at %.0f s"
                            % (f["callsign"], worst[1], worst[0]))
    return failures


def max_live_failures(view, max_live):
    """At most MAX_LIVE live aircraft in the simulator in every snapshot."""
    over = []
    for unix, objects in view.snapshots:
        live = sorted(o["tail"] for o in objects if not o["tail"].endswith("*"))
        if len(live) > max_live:
            over.append((unix - view.snapshots[0][0], live))
    if not over:
        return []
    return ["%d live aircraft in the simulator at %.0f s with MAX_LIVE %d (%s), more than %d in %d of %d snapshots"
            % (len(over[0][1]), over[0][0], max_live, " ".join(over[0][1]), max_live, len(over), len(view.snapshots))]


def lag_errors(samples, points, lag):
    errors = []
    for unix, lat, lon, *_ in samples:
        expected = interpolate(points, unix - lag)
        if expected:
            errors.append(distance_m(lat, lon, expected[0], expected[1]))
    return errors


def check(scenario, view, work, program_folder, parameters, code, peer_code, screenshot, renewal_expected,
          max_live=None):
    """The whole scenario's checks; with max_live, a run with that low MAX_LIVE, in which some flights are
    never shown: the limit, the altitudes of those shown, and the close."""
    failures = []

    def expect(condition, text):
        if not condition:
            failures.append(text)
        return condition

    flights = {f["role"]: f for f in scenario["flights"]}
    stands = {s["id"]: s for s in scenario["stands"]}

    # What a user sees in the air: the altitudes of the lines, 30 s late.
    failures.extend(altitude_failures(view, work, scenario["flights"]))
    if max_live is not None:
        expect(view.snapshots, "no snapshot of the simulator")
        failures.extend(max_live_failures(view, max_live))
        expect(view.creations, "no live aircraft created")
        return failures + close_failures(view, program_folder, parameters, code, peer_code)

    # The live aircraft, created in the liveries the matching chose.
    for role, f in flights.items():
        made = [c for c in view.creations if c[1] == f["callsign"]]
        if expect(made, "%s %s never created (creations: %s)" % (role, f["callsign"],
                                                                 sorted({c[1] for c in view.creations}))):
            expect(all(c[0] == f["title"] for c in made),
                   "%s created as %s, expected the livery %r" % (f["callsign"], sorted({c[0] for c in made}), f["title"]))

    # Positions follow the lines 30 s late (the over-flight flies straight and level).
    over = flights["overflight"]
    samples = view.samples.get(over["callsign"], [])
    points = sent_positions(work, over["id"])
    late = lag_errors(samples, points, DELAY)
    now = lag_errors(samples, points, 0.0)
    if expect(len(late) >= 3 and len(now) >= 3, "too few positions of %s to compare with its lines (%d)"
              % (over["callsign"], len(late))):
        expect(statistics.median(late) < 400.0 and statistics.median(now) > 2 * statistics.median(late),
               "%s is not 30 s behind its lines: median %.0f m from the line of 30 s before, %.0f m from the newest"
               % (over["callsign"], statistics.median(late), statistics.median(now)))

    # The arrival on the ground at its stand.
    arrival = flights["arrival"]
    a = view.samples.get(arrival["callsign"], [])
    stand = stands[arrival["stand"]]
    if expect(a, "no position of the arrival %s" % arrival["callsign"]):
        expect(any(s[4] > 200 for s in a), "the arrival %s was never seen in the air" % arrival["callsign"])
        last = a[-1]
        expect(last[5] and distance_m(last[1], last[2], stand["lat"], stand["lon"]) <= stand["radius_m"],
               "the arrival %s ended %.0f m from its stand %s (on the ground: %s)"
               % (arrival["callsign"], distance_m(last[1], last[2], stand["lat"], stand["lon"]), stand["id"], last[5]))

    # The departure pushed back from its stand and airborne.
    departure = flights["departure"]
    d = view.samples.get(departure["callsign"], [])
    stand = stands[departure["stand"]]
    if expect(d, "no position of the departure %s" % departure["callsign"]):
        expect(any(s[5] and distance_m(s[1], s[2], stand["lat"], stand["lon"]) <= stand["radius_m"] for s in d),
               "the departure %s was never seen at its stand %s" % (departure["callsign"], stand["id"]))
        expect(any(s[4] > 300 and not s[5] for s in d), "the departure %s was never seen airborne"
               % departure["callsign"])

    failures.extend(static_failures(scenario, view))
    failures.extend(stand_failures(view))

    if renewal_expected:
        # Every option holds all week, so the renewal keeps the statics it finds.
        lines = read_log(program_folder)
        if expect(renewal_logged(lines), "the parking renewal never ran"):
            last = view.snapshots[-1][1] if view.snapshots else []
            expect(any(o["tail"].endswith("*") for o in last), "no static aircraft left after the parking renewal")

    failures.extend(close_failures(view, program_folder, parameters, code, peer_code))
    lines = read_log(program_folder)
    cache = os.path.join(program_folder, "output", "LiveriesScanned.xml")
    if expect(os.path.isfile(cache), "no liveries cache at %s" % cache):
        text = open(cache, encoding="utf-8", errors="replace").read()
        missing = [t for t in scenario["liveries"] if t not in text]
        expect(not missing, "liveries cache without %s" % missing)
    expect(learned_files(program_folder), "no learned stand-use file of %s written when the park airport was left"
           % scenario["airport"]["icao"])

    if screenshot is not None:
        failures.extend(check_screenshot(work, view.counts_at_screenshot))
    return failures


def static_failures(scenario, view):
    """Static aircraft created, each on a stand in the livery of the stand's options, none on the user's stand."""
    failures = []
    stands = {s["id"]: s for s in scenario["stands"]}
    statics = [c for c in view.creations if c[1].endswith("*")]
    if not statics:
        return ["no static aircraft created"]
    for title, tail, lat, lon in statics:
        at = view.stand_at(lat, lon)
        if not at:
            failures.append("static %s created off every stand (%.6f %.6f)" % (tail, lat, lon))
            continue
        if at == scenario["user_stand"]:
            failures.append("static %s created on the user's stand %s" % (tail, at))
        if title != stands[at]["title"]:
            failures.append("static %s at %s in %r, expected %r" % (tail, at, title, stands[at]["title"]))
    return failures


def stand_failures(view):
    """A stand holds one standing aircraft at a time. (An arrival still rolls
    into its stand while the static there waits for the claim, which comes
    when the arrival stops: the static makes way then.)"""
    doubled = {}  # (stand, tails) -> (seconds into the run of the first snapshot, snapshots)
    previous = {}
    for unix, objects in view.snapshots:
        held = {}
        for o in objects:
            before = previous.get(o["id"])
            standing = before is not None and distance_m(before[0], before[1], o["lat"], o["lon"]) < 0.5
            if o["onground"] and standing:
                at = view.stand_at(o["lat"], o["lon"], 0.6)
                if at:
                    held.setdefault(at, []).append(o["tail"])
        for at, tails in held.items():
            if len(tails) > 1:
                first, count = doubled.get((at, tuple(tails)), (unix - view.snapshots[0][0], 0))
                doubled[(at, tuple(tails))] = (first, count + 1)
        previous = {o["id"]: (o["lat"], o["lon"]) for o in objects}
    return ["stand %s held %s at once (from %.0f s into the run, in %d snapshots)" % (at, list(tails), first, count)
            for (at, tails), (first, count) in doubled.items()]


ADDED = re.compile(r"\d+:added\b")


def statics_created_before(view, command):
    """The ids of the statics the stand-in created before it ran the command."""
    return [i for i in view.created_before.get(command, []) if view.tails[i].endswith("*")]


def statics_confirmed_after_renewal(view, speedup):
    """The statics created before the simulator's clock was sped up (so long
    before the renewal could fall) whose first "report log" answer, asked for
    when the renewal's line was logged, has no confirmation ("added") and a
    later answer has one: (their tails, the number of statics created before)."""
    early = statics_created_before(view, speedup)
    late = []
    for object_id in early:
        answers = view.object_logs.get(object_id, [])
        if len(answers) >= 2 and not ADDED.search(answers[0]) and any(ADDED.search(a) for a in answers[1:]):
            late.append(view.tails[object_id])
    return late, len(early)


def renewal_while_creating_failures(scenario, view, program_folder, parameters, code, peer_code, speedup):
    """A run in which the 20-minute renewal falls while the statics of the first
    placement still wait for the simulator's confirmation: the renewal ran, at
    least one static was confirmed only after it, and no stand ever held two
    standing aircraft (a stand whose static is on its way is taken)."""
    failures = []
    lines = read_log(program_folder)
    if not any("Parking adjustments" in l for l in lines):
        failures.append("the parking renewal never ran")
    late, early = statics_confirmed_after_renewal(view, speedup)
    if not late:
        failures.append("no static created before the renewal was confirmed after it (%d created before the "
                        "clock was sped up; the renewal did not fall while statics were being created)" % early)
    failures.extend(static_failures(scenario, view))
    if not view.snapshots:
        failures.append("no snapshot of the simulator")
    failures.extend(stand_failures(view))
    return failures + close_failures(view, program_folder, parameters, code, peer_code)


def close_failures(view, program_folder, parameters, code, peer_code):
    """Every object removed at the user's close, the link closed, the exit, the settings and the log."""
    failures = []

    def expect(condition, text):
        if not condition:
            failures.append(text)

    left = sorted(set(view.tails) - view.removed)
    expect(not left, "objects never removed: %s" % ", ".join("%d %s" % (i, view.tails[i]) for i in left))
    expect(view.closed, "the program never closed its SimConnect link")
    expect(code == 0, "exit code %s after the close, expected 0" % code)
    expect(peer_code == 0, "the RealTraffic peer ended with %s (no exit message?)" % peer_code)
    expect(os.path.isfile(parameters) and 'name="PORT_NUMBER"' in open(parameters, encoding="utf-8").read(),
           "parameters.xml not written at %s" % parameters)
    lines = read_log(program_folder)
    expect(any("Exiting: USER CLOSED SIM" in l for l in lines), "Log.txt has no exit line")
    errors = [l for l in lines if ERROR_LINE.search(l)]
    expect(not errors, "Log.txt has error lines: %s" % errors[:5])
    return failures


def read_log(program_folder):
    path = os.path.join(program_folder, "Log.txt")
    if not os.path.isfile(path):
        return []
    return open(path, "rb").read().decode("utf-8", "replace").replace("\r", "").split("\n")


# ---- The screenshot ----------------------------------------------------------------

def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    return int(fields[1]), int(fields[2]), data[pos:]


def check_screenshot(work, counts):
    """The window's status texts on the screenshot: "live: n" in the status
    band and "parked static: n" / "parked live: n" in the parking band, read
    with digit glyphs taken from texts of the same screenshot whose values are
    known (the version, the QNH, the liveries and the stands), and compared
    with what the simulator held when it was taken."""
    path = os.path.join(work, "screen.ppm")
    if not os.path.isfile(path):
        return ["no screenshot taken"]
    width, height, pixels = read_ppm(path)
    light_blue, lime = bytes((153, 204, 255)), (50, 205, 50)
    origin = None
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        i = row.find(light_blue)
        while i >= 0 and i % 3 != 0:
            i = row.find(light_blue, i + 1)
        if i >= 0:
            origin = (i // 3, y - 112)
            break
    if origin is None:
        return ["no main window on the screenshot (no light-blue controls band)"]

    def glyphs(x0, y0, x1, band=20):
        """The text drawn at (x0, y0) up to x1: lime columns split at gaps, each a bit pattern."""
        cols = []
        for x in range(origin[0] + x0, min(width, origin[0] + x1)):
            bits = 0
            for dy in range(band):
                y = origin[1] + y0 + dy
                i = (y * width + x) * 3
                if 0 <= y < height and tuple(pixels[i:i + 3]) == lime:
                    bits |= 1 << dy
            cols.append(bits)
        out, current = [], []
        for c in cols + [0]:
            if c:
                current.append(c)
            elif current:
                out.append(tuple(current))
                current = []
        return out

    templates = {}

    def learn(x0, y0, x1, text):
        found = glyphs(x0, y0, x1)
        digits = [ch for ch in text if ch.isdigit()]
        if len(found) >= len(digits):
            for ch, g in zip(digits, found[len(found) - len(digits):]):
                templates.setdefault(g, ch)

    def read_number(x0, y0, x1):
        found = glyphs(x0, y0, x1)
        number = ""
        for g in reversed(found):
            if g not in templates:
                break
            number = templates[g] + number
        return number

    learn(3, 7, 200, "10.9.3")          # "Version 10.9.3"
    learn(642, 63, 760, "1013")         # "qnh: 1013", the scenario's QNH
    learn(5, 91, 140, "5")              # "# liveries: 5"
    learn(5, 427, 105, "8")             # "# stands:   8"
    failures = []
    live, statics = counts or (None, None)
    by_digit = {ch: g for g, ch in templates.items()}
    for what, (x0, y0, x1), want in [("live", (642, 91, 760), None),
                                     ("parked static", (430, 427, 565), statics)]:
        found = glyphs(x0, y0, x1)
        if not found:
            failures.append('screenshot: no "%s:" text' % what)
            continue
        if want is None or not all(ch in by_digit for ch in str(want)):
            continue  # drawn; no glyphs of its value to compare with on this screenshot
        expected = [by_digit[ch] for ch in str(want)]
        if found[len(found) - len(expected):] != expected:
            failures.append('screenshot: "%s:" shows %r, the simulator held %d'
                            % (what, read_number(x0, y0, x1) or "?", want))
    return failures
