#!/usr/bin/env python3
"""Runs the whole program on the default scenario and, with --check, checks it.

The program (natively, or the Windows build under wine) runs in the scenario's
program folder beside the SimConnect stand-in (its files there: the scenario
it reads, the trace it writes) and the RealTraffic peer (the TCP client with
its hand-shake, and the timeline of traffic lines and QNH messages over UDP
to the ports SKT_READER_PORTS gives the program). The stand-in update server
gives the first start its aircraft database. While it runs, a short live view
is printed every few seconds from the stand-in's reports: the AI aircraft in
the simulator, live and static, and the phase of each live one. Then the
window is closed as a user closes it, and the log's main lines and where the
files are is printed.

usage: run_scenario.py --program EXE --scenario-tool TOOL --data-archives TOOL
                       --work DIR [--wine] [--seconds N] [--check]
The wine prefix and the display come from the environment (scripts/lib/wine-env.sh).
"""
import argparse
import json
import math
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PEER = os.path.join(SOURCE, "tests", "realtraffic_peer", "realtraffic_peer.py")
UPDATE_SERVER_LIB = os.path.join(SOURCE, "scripts", "lib", "update-server.sh")
sys.path.insert(0, HERE)
import scenario_checks  # noqa: E402

DELAY = 30.0  # live traffic is shown this many seconds behind RealTraffic


def say(text):
    print("run: " + text, flush=True)


def free_port(kind=socket.SOCK_STREAM):
    s = socket.socket(socket.AF_INET, kind)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Program:
    """The program as the user starts it, natively or under wine."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.folder = os.path.join(work, "program")
        self.wine = args.wine
        self.process = None

    def windows_path(self, path):
        return subprocess.run(["winepath", "-w", path], capture_output=True, text=True, check=True).stdout.strip()

    def appdata(self):
        if not self.wine:
            return os.path.join(self.work, "config")
        out = subprocess.run(["wine", "cmd", "/c", "echo %APPDATA%"], capture_output=True, text=True).stdout
        return subprocess.run(["winepath", "-u", out.strip()], capture_output=True, text=True).stdout.strip()

    def environment(self, reader_ports):
        env = dict(os.environ, SKT_READER_PORTS="%d,%d" % reader_ports)
        if not self.wine:
            env.update(XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                       XDG_DATA_HOME=os.path.join(self.work, "local"),
                       XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"),
                       SKT_STANDIN_FILES="1")
            for d in ("config", "local", "runtime"):
                os.makedirs(os.path.join(self.work, d), exist_ok=True)
        return env

    def start(self, reader_ports):
        exe = self.args.program
        if self.wine:
            # The program and the SimConnect stand-in DLL beside it, as installed.
            shutil.copy(exe, self.folder)
            dll = os.path.join(os.path.dirname(exe), "SimConnect.dll")
            if not os.path.isfile(dll):
                raise SystemExit("no SimConnect stand-in beside " + exe)
            shutil.copy(dll, self.folder)
            command = ["wine", os.path.join(self.folder, os.path.basename(exe))]
        else:
            command = [exe]
        self.log = open(os.path.join(self.work, "program-output.txt"), "w")
        self.process = subprocess.Popen(command, cwd=self.folder, env=self.environment(reader_ports),
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self):
        """The user's close: WM_CLOSE to the window (taskkill without /f), or natively the interrupt."""
        if self.wine:
            subprocess.run(["wine", "taskkill", "/im", os.path.basename(self.args.program)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            self.process.send_signal(signal.SIGTERM)

    def wait(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.running():
            if self.wine:
                subprocess.run(["wine", "taskkill", "/f", "/im", os.path.basename(self.args.program)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.process.kill()


class Standin:
    """The stand-in's two files in the program folder: commands in, trace out."""

    def __init__(self, folder):
        self.scenario = os.path.join(folder, "SimConnect_scenario.txt")
        self.trace = os.path.join(folder, "SimConnect_trace.txt")
        self.offset = 0
        self.pending = b""
        self.command_number = 0

    def command(self, line):
        self.command_number += 1
        with open(self.scenario, "a") as f:
            f.write("@%d %s\n" % (self.command_number, line))
        return self.command_number

    def new_lines(self):
        if not os.path.isfile(self.trace):
            return []
        with open(self.trace, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        data = self.pending + data
        end = data.rfind(b"\n")
        if end < 0:
            self.pending = data
            return []
        self.pending = data[end + 1:]
        return data[:end].decode("utf-8", "replace").split("\n")


class RenewalWhileCreating:
    """A run in which the 20-minute renewal of the static aircraft falls while
    the statics of the first placement still wait for the simulator's
    confirmation. The stand-in confirms creations only 25 s (of the wall
    clock) after them; half a second after the first static is requested its
    clock runs 80 times faster, so that the program's renewal (at its 1230th
    second) comes some 16 s later: before the confirmations, which come before
    the program gives a creation up (after 30 s). When the renewal's line is
    logged, the clock goes back to its normal rate (no second renewal) and
    the stand-in reports what was done to each static requested before the
    speed-up (not yet confirmed); the run waits until every static is
    confirmed and takes a few seconds of snapshots before the close."""

    RATE = 80
    ADDED_AFTER = 25
    SPEEDUP = "clock rate %g" % RATE
    SNAPSHOT_SECONDS = 8.0

    def __init__(self, standin, program_folder):
        self.standin = standin
        self.folder = program_folder
        self.state = "waiting for statics"
        self.since = 0.0
        self.next_report = 0.0

    def step(self, view, now):
        if self.state == "waiting for statics":
            if any(c[1].endswith("*") for c in view.creations):
                self.state = "placing"
                self.since = now
        elif self.state == "placing":
            if now - self.since >= 0.5:
                self.standin.command(self.SPEEDUP)
                self.state = "fast"
                say("statics requested; simulator clock %g times faster until the parking renewal" % self.RATE)
        elif self.state == "fast":
            if any("Parking adjustments" in l for l in log_lines(self.folder)):
                self.standin.command("clock rate 1")
                ids = scenario_checks.statics_created_before(view, self.SPEEDUP)
                for i in ids:
                    self.standin.command("report log %d" % i)
                self.state = "confirming"
                self.since = now
                self.next_report = now + 1.0
                say("parking renewal logged, simulator clock back to normal; %d statics of the first placement "
                    "asked after" % len(ids))
        elif self.state == "confirming" and now >= self.next_report:
            # Every static, the renewal's own too, confirmed before the close.
            waiting = [i for i, tail in sorted(view.tails.items()) if tail.endswith("*") and i not in view.removed
                       and not any(scenario_checks.ADDED.search(a) for a in view.object_logs.get(i, []))]
            if not waiting or now - self.since > self.ADDED_AFTER + 10.0:
                self.state = "done"
                self.since = now
                say("statics %s" % ("confirmed" if not waiting else "not all confirmed (%s)" % waiting))
            else:
                for i in waiting:
                    self.standin.command("report log %d" % i)
                self.next_report = now + 1.0

    def finished(self, now):
        return self.state == "done" and now - self.since >= self.SNAPSHOT_SECONDS


def start_update_server(work, data_archives):
    """The stand-in update server (scripts/lib/update-server.sh); its address."""
    base = os.path.join(work, "update-server")
    script = 'source "%s"; skt_start_update_server "%s" "%s" 900 >&2 && echo "$SKT_UPDATE_SERVER"' % (
        UPDATE_SERVER_LIB, base, data_archives)
    out = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
    address = out.stdout.strip()
    if out.returncode != 0 or not address:
        raise SystemExit("update server did not start: " + out.stderr)
    return base, address


def write_parameters(path, values):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<parameters>\n')
        for name, value in values:
            value = value.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            f.write('\t<parameter name="%s" value="%s" />\n' % (name, value))
        f.write("</parameters>\n")


def log_lines(folder):
    path = os.path.join(folder, "Log.txt")
    if not os.path.isfile(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").replace("\r", "").split("\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--scenario-tool", required=True)
    p.add_argument("--data-archives", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--wine", action="store_true")
    p.add_argument("--seconds", type=float, default=0, help="length of the run (0: the whole scenario)")
    p.add_argument("--check", action="store_true", help="check what the stand-in saw and the files written")
    p.add_argument("--screenshot", action="store_true", help="a screenshot of the main window before the close")
    p.add_argument("--renewal-rate", type=float, default=0,
                   help="after the traffic, run the simulator's clock this many times faster until the "
                        "20-minute renewal of the static aircraft has run")
    p.add_argument("--view-every", type=float, default=4.0)
    p.add_argument("--max-live", type=int, default=None,
                   help="run with this MAX_LIVE (below the scenario's flights) until the flights are due and "
                        "shown, and check that the simulator never holds more live aircraft")
    p.add_argument("--standin", action="append", default=[],
                   help="a command for the SimConnect stand-in before the program starts (e.g. \"added after 40\": "
                        "a simulator slow to confirm its creations); may be repeated")
    p.add_argument("--renewal-while-creating", action="store_true",
                   help="no traffic: the parking renewal falls while the first statics wait for the simulator's "
                        "confirmation; check that it leaves one aircraft a stand")
    args = p.parse_args()
    if args.max_live is not None or args.renewal_while_creating:
        args.view_every = min(args.view_every, 1.0)
    if args.renewal_while_creating:
        args.standin.append("added after %g" % RenewalWhileCreating.ADDED_AFTER)
    args.program = os.path.abspath(args.program)
    args.scenario_tool = os.path.abspath(args.scenario_tool)
    args.data_archives = os.path.abspath(args.data_archives)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tool = [args.scenario_tool]
    target = work
    if args.scenario_tool.endswith(".exe"):
        tool = ["wine", args.scenario_tool]
        target = subprocess.run(["winepath", "-w", work], capture_output=True, text=True).stdout.strip()
    subprocess.run(tool + [target], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL if args.wine else None)
    with open(os.path.join(work, "scenario.json"), encoding="utf-8") as f:
        scenario = json.load(f)

    program = Program(args, work)
    standin = Standin(program.folder)
    if args.standin:
        with open(os.path.join(program.folder, "SimConnect_scenario.txt"), "a") as f:
            f.write("".join(line + "\n" for line in args.standin))
    server_base, server = start_update_server(work, args.data_archives)
    appdata = program.appdata()
    parameters = os.path.join(appdata, "Skytender", "parameters.xml")
    sim = os.path.join(work, "sim")
    tcp_port = free_port()
    reader_ports = (free_port(socket.SOCK_DGRAM), free_port(socket.SOCK_DGRAM))
    write_parameters(parameters, [
        ("PORT_NUMBER", str(tcp_port)),
        ("MSFS_2020", "false"),
        ("MSFS_2024_INSTALL_PATH", program.windows_path(sim) if args.wine else sim),
        ("SCAN_LIVERIES", "true"),
        ("SCAN_AIRPORTS", "false"),
        ("AUTO_RANGE", "false"),
        ("UPDATE_SERVER", server),
    ] + ([("MAX_LIVE", str(args.max_live))] if args.max_live is not None else []))
    # RealTraffic's marker: RealTraffic runs on this PC.
    os.makedirs(os.path.join(appdata, "InsideSystems"), exist_ok=True)
    with open(os.path.join(appdata, "InsideSystems", "RealTraffic.jar"), "w") as f:
        f.write("jar")

    peer_tcp_out = open(os.path.join(work, "peer-tcp.txt"), "w")
    peer_tcp = subprocess.Popen([sys.executable, PEER, "tcp", "--tcp-port", str(tcp_port), "--connect-timeout", "180",
                                 "--idle-timeout", "90", "--verbose", "--expect", "exit"],
                                stdout=peer_tcp_out, stderr=subprocess.STDOUT)
    peer_udp = None
    say("scenario in %s; program folder %s" % (work, program.folder))
    say("starting %s%s" % ("wine " if args.wine else "", os.path.basename(args.program)))
    started = time.time()
    program.start(reader_ports)
    view = scenario_checks.LiveView(scenario)
    code = None
    stream_start = None
    renewal = {"asked": False, "done": False}
    creating = RenewalWhileCreating(standin, program.folder) if args.renewal_while_creating else None
    try:
        # The hand-shake: the peer gets its first position once the readers listen.
        while time.time() - started < 240:
            if not program.running():
                raise SystemExit("the program ended early (see %s)" % os.path.join(program.folder, "Log.txt"))
            if any("Qs121=" in line for line in open(os.path.join(work, "peer-tcp.txt"))):
                break
            view.take(standin.new_lines())
            if creating:
                creating.step(view, time.time())
            time.sleep(0.3)
        else:
            raise SystemExit("the RealTraffic peer got no position from the program")
        say("RealTraffic hand-shake done after %.0f s%s" % (time.time() - started,
                                                            "" if creating else "; the traffic stream starts"))
        if not creating:
            peer_udp = subprocess.Popen([sys.executable, PEER, "udp", "--timeline", os.path.join(work, "traffic.json"),
                                         "--sent-log", os.path.join(work, "sent.jsonl"),
                                         "--weather-port", str(reader_ports[0]), "--traffic-port", str(reader_ports[1])],
                                        stdout=open(os.path.join(work, "peer-udp.txt"), "w"), stderr=subprocess.STDOUT)
        stream_start = time.time()
        # The whole scenario: the stream, shown 30 s late, until the arrival
        # stands parked and the departure has climbed away (the motion on the
        # ground may fall a little further behind), at most a minute more.
        shown = stream_start + scenario["stream_seconds"] + DELAY
        end = shown + 60.0
        if args.max_live is not None:
            end = stream_start + DELAY + 50.0  # every flight due, created or refused, and shown a while
        if args.seconds > 0:
            end = started + args.seconds
        if creating:
            end = started + 300.0  # the run ends when its renewal is done (creating.finished)
        next_view = time.time()
        while True:
            now = time.time()
            if creating:
                creating.step(view, now)
                if creating.finished(now) or now - started > 300:
                    break
            elif args.seconds <= 0 and args.max_live is None and not renewal["asked"] and now >= shown and \
                    view.traffic_done():
                end = min(end, now)
            if now >= end and not (renewal["asked"] and not renewal["done"]):
                if args.renewal_rate > 0 and not renewal["asked"] and args.seconds <= 0 and args.max_live is None:
                    # The 20-minute renewal of the static aircraft, in simulator seconds.
                    standin.command("clock rate %g" % args.renewal_rate)
                    renewal["asked"] = True
                    renewal["since"] = now
                    say("simulator clock %g times faster until the parking renewal has run" % args.renewal_rate)
                else:
                    break
            if renewal["asked"] and not renewal["done"]:
                if scenario_checks.renewal_logged(log_lines(program.folder)) or now - renewal["since"] > 1500 / args.renewal_rate + 60:
                    standin.command("clock rate 1")
                    renewal["done"] = True
                    say("parking renewal %s; simulator clock back to normal" %
                        ("done" if scenario_checks.renewal_logged(log_lines(program.folder)) else "not seen"))
                    end = max(end, time.time() + 6.0)
            if not program.running():
                say("the program ended by itself")
                break
            if now >= next_view:
                standin.command("report world")
                next_view = now + args.view_every
            for line in view.take(standin.new_lines()):
                print(line, flush=True)
            time.sleep(0.2)
        time.sleep(1.0)
        for line in view.take(standin.new_lines()):
            print(line, flush=True)
        screenshot = None
        if args.wine and program.running() and not creating:
            screenshot = os.path.join(work, "skytender-window.png")
            if subprocess.run("xwd -root -silent > '%s/screen.xwd' && convert '%s/screen.xwd' '%s' && "
                              "convert '%s/screen.xwd' -depth 8 'ppm:%s/screen.ppm'" % (work, work, screenshot, work, work),
                              shell=True).returncode != 0:
                screenshot = None
            view.counts_at_screenshot = view.current_counts()
        if program.running():
            say("closing the window")
            program.close()
            code = program.wait(90)
            if code is None:
                say("the program did not end within 90 seconds of the close; ending it")
                program.kill()
                code = program.wait(10)
        else:
            code = program.process.returncode
        say("exit code %s" % code)
    finally:
        if peer_udp and peer_udp.poll() is None:
            peer_udp.terminate()
        program.kill()
        try:
            peer_tcp.wait(timeout=15)
        except subprocess.TimeoutExpired:
            peer_tcp.terminate()
        open(os.path.join(server_base, "stop"), "w").close()

    view.take(standin.new_lines())
    lines = log_lines(program.folder)
    say("the log's main lines (%s):" % os.path.join(program.folder, "Log.txt"))
    for line in scenario_checks.main_log_lines(lines):
        print("  " + line)
    say("files the program wrote:")
    for what, path in [("settings", parameters),
                       ("log", os.path.join(program.folder, "Log.txt")),
                       ("liveries cache", os.path.join(program.folder, "output", "LiveriesScanned.xml")),
                       ("park airport list", os.path.join(program.folder, "airports", "my_park_airports.txt"))] + \
            [("learned stand use", f) for f in scenario_checks.learned_files(program.folder)]:
        print("  %-18s %s%s" % (what, path, "" if os.path.exists(path) else " (not written)"))
    print("  %-18s %s" % ("simulator trace", standin.trace))
    # The altitudes sent for each flight beside its lines of 30 s before.
    for f in scenario["flights"]:
        track = scenario_checks.altitude_track(view, work, f)
        path = os.path.join(work, "altitudes-%s.txt" % f["callsign"])
        with open(path, "w") as out:
            out.write("# seconds  sent ft  lines of 30 s before ft  agl ft  on ground\n")
            for t, alt, expected, agl, onground in track:
                out.write("%6.1f %7.0f %7s %6.0f %d\n" % (t, alt, "-" if expected is None else "%.0f" % expected,
                                                        agl, onground))
        off = [alt - e for _, alt, e, agl, g in track if e is not None and not g and agl > 0]
        print("  %-18s %s%s" % ("altitudes " + f["callsign"], path,
                                " (largest difference %+.0f ft)" % max(off, key=abs) if off else ""))
    if args.wine:
        print("  %-18s %s" % ("screenshot", screenshot or "(none taken)"))

    if not args.check:
        return 0 if code == 0 else 1
    if creating:
        late, early = scenario_checks.statics_confirmed_after_renewal(view, creating.SPEEDUP)
        say("statics requested before the renewal and confirmed after it: %d of %d (%s)"
            % (len(late), early, " ".join(late)))
        failures = scenario_checks.renewal_while_creating_failures(scenario, view, program.folder, parameters, code,
                                                                   peer_tcp.returncode, creating.SPEEDUP)
    else:
        failures = scenario_checks.check(scenario, view, work, program.folder, parameters, code,
                                         peer_tcp.returncode, screenshot if args.wine else None,
                                         renewal_expected=args.renewal_rate > 0 and args.max_live is None,
                                         max_live=args.max_live)
    for f in failures:
        print("FAIL: " + f)
    if failures:
        print("--- Log.txt (last 40 lines)")
        print("\n".join(lines[-40:]))
        return 1
    print("PASS: the scenario ran from start to close as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
