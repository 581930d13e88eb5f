#!/usr/bin/python3
"""Counts one ctest run from its JUnit report (ctest --output-junit FILE):
prints "PASSED FAILED SKIPPED".

As ctest's own summary counts them: a test skipped by its skip return code or
skip expression, and a disabled test, are skipped; a test that could not run
(its program or a required file missing, a fixture it needs failed) is failed."""

import sys
import xml.etree.ElementTree as ET


def count(path):
    passed = failed = skipped = 0
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        skip = case.find("skipped")
        if status == "run":
            passed += 1
        elif status == "disabled":
            skipped += 1
        elif status == "notrun" and skip is not None and skip.get("message", "").startswith("SKIP_"):
            skipped += 1
        else:
            failed += 1
    return passed, failed, skipped


if __name__ == "__main__":
    print("%d %d %d" % count(sys.argv[1]))
