#!/usr/bin/env python3
"""Loopback check of the traffic reader with the RealTraffic stand-in.

Starts test_traffic (optionally under an emulator such as wine) with only the
peer loopback test, waits for it to report the port its reader is bound to,
then sends the stand-in's scenario and recorded lines to that port on
127.0.0.1. The test program checks that the records are queued with their due
ticks and exits with its status.

With --e2e the program is test_simlink with only its end-to-end traffic test:
the scenario's aircraft go all the way into the SimConnect stand-in.

usage: run_loopback.py [--emulator PROGRAM] [--e2e] TEST_PROGRAM
"""
import argparse
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import realtraffic_peer  # noqa: E402

# Ids the scenario and the recorded file send, without the ground vehicle line.
EXPECTED_IDS = "4000001,4000002,4000003,4000004,4000005,4000010,4000011,4000013"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--emulator", default="")
    p.add_argument("--e2e", action="store_true")
    p.add_argument("program")
    args = p.parse_args()
    test_filter = "TrafficEndToEnd.*" if args.e2e else "PeerLoopbackTest.*"
    command = ([args.emulator] if args.emulator else []) + [args.program, "--gtest_filter=" + test_filter]
    env = dict(os.environ, SKT_PEER_EXPECT_IDS=EXPECTED_IDS, SKT_PEER_E2E="1")
    if not args.e2e:
        del env["SKT_PEER_E2E"]
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    port = None
    output = []
    for line in child.stdout:
        output.append(line)
        if line.startswith("PEER_PORT "):
            port = int(line.split()[1])
            break
    if port is None:
        sys.stdout.write("".join(output))
        print("run_loopback: the test program reported no port")
        return 1

    rest = []
    reader = threading.Thread(target=lambda: rest.extend(child.stdout))
    reader.start()
    if args.e2e:
        realtraffic_peer.main(["udp", "--traffic-port", str(port), "--weather-port", "0", "--rounds", "12",
                               "--speedup", "20"])
    else:
        realtraffic_peer.main(["udp", "--traffic-port", str(port), "--weather-port", "0", "--rounds", "2",
                               "--speedup", "20"])
        realtraffic_peer.main(["udp", "--traffic-port", str(port), "--weather-port", "0", "--speedup", "20",
                               "--lines", os.path.join(HERE, "recorded_lines.txt")])
    status = child.wait(timeout=180)
    reader.join()
    sys.stdout.write("".join(output + rest))
    return status


if __name__ == "__main__":
    sys.exit(main())
