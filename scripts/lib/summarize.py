#!/usr/bin/env python3
"""Counts test cases of one ctest run: GoogleTest programs by their own XML
reports (one per program), other ctest tests by ctest's JUnit report.
Prints 'PASSED FAILED'."""
import pathlib
import sys
import xml.etree.ElementTree as ET


def main(ctest_junit, gtest_dir):
    passed = failed = 0
    reports = {}
    for f in pathlib.Path(gtest_dir).glob("*.xml"):
        try:
            reports[f.stem] = ET.parse(f).getroot()
        except ET.ParseError:
            pass
    try:
        cases = ET.parse(ctest_junit).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        print(0, 1)
        return
    for case in cases:
        name = case.get("name", "")
        ok = case.get("status") == "run" and case.find("failure") is None
        report = reports.get(name)
        if report is not None:
            total = int(report.get("tests", 0)) - int(report.get("disabled", 0))
            bad = int(report.get("failures", 0)) + int(report.get("errors", 0))
            skipped = sum(1 for c in report.iter("testcase") if c.get("result") == "skipped")
            passed += total - bad - skipped
            failed += bad if bad or ok else 1
        elif ok:
            passed += 1
        else:
            failed += 1
    print(passed, failed)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
