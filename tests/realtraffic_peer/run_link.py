#!/usr/bin/env python3
"""Loopback check of the RealTraffic TCP link with the RealTraffic stand-in.

Starts test_traffic (optionally under an emulator such as wine) with only the
peer link test, waits for the port its server listens on, and runs the
stand-in as RealTraffic's client there: the version reply in two pieces, a
drop after four positions and a re-connection, and the edge-case messages
checked on the way. Then once more with a stand-in that reads nothing after
the hand-shake: the server must drop that link. Both sides of both runs must
end with status 0.

usage: run_link.py [--emulator PROGRAM] TEST_PROGRAM
"""
import argparse
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import realtraffic_peer  # noqa: E402

EXPECTED = [
    "Qs121=-5230;10000;1.570796;3512346;1e+05;0.828159;-0.149400",
    "Qs121=-5230;10000;1.570796;3512346;480000;0.828159;-0.149400",
    "Qs123=1700000000000",
    "exit",
]


def run(args, test_name, switch, peer_args):
    """One filtered run of the test program beside the stand-in; 0 when both ended well."""
    command = ([args.emulator] if args.emulator else []) + [args.program, "--gtest_filter=PeerLinkTest." + test_name]
    env = dict(os.environ)
    env[switch] = "1"
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    port = None
    output = []
    for line in child.stdout:
        output.append(line)
        if line.startswith("RT_PORT "):
            port = int(line.split()[1])
            break
    if port is None:
        sys.stdout.write("".join(output))
        print("run_link: the test program reported no port")
        return 1

    rest = []
    reader = threading.Thread(target=lambda: rest.extend(child.stdout))
    reader.start()
    peer_status = realtraffic_peer.main(["tcp", "--tcp-port", str(port)] + peer_args)
    status = child.wait(timeout=180)
    reader.join()
    sys.stdout.write("".join(output + rest))
    print("run_link: %s: peer %d, test program %d" % (test_name, peer_status, status))
    return 1 if peer_status or status else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--emulator", default="")
    p.add_argument("program")
    args = p.parse_args()
    peer_args = ["--split", "--drop-after", "4", "--reconnect", "--away", "1",
                 "--connect-timeout", "60", "--idle-timeout", "60"]
    for message in EXPECTED:
        peer_args += ["--expect", message]
    first = run(args, "StandInChecksTheMessagesAndComesBackAfterADrop", "SKT_PEER_LINK", peer_args)
    stuck = run(args, "StandInThatStopsReadingLosesTheLinkWithoutStoppingTheSender", "SKT_PEER_STUCK",
                ["--stop-reading", "--stuck-seconds", "20", "--connect-timeout", "60"])
    return 1 if first or stuck else 0


if __name__ == "__main__":
    sys.exit(main())
