#!/usr/bin/python3
"""The suites that run inside the test bed's guest, as root, through the real
stack: our USB device (usbdev) on dummy_hcd, usb-storage, sd/sg, SG_IO, and
for the DLL suites wine's SCSI pass-through.

    guest_suites.py CONFIG.json

Writes one line per check to OUT/results.txt ("PASS suite: name" or
"FAIL suite: name: detail"), observations to OUT/figures.txt, and copies the
devices' logs to OUT/ (harness.py). The suites: suite_kernel, suite_dll (with
dll_faults), suite_korvane, suite_cli, suite_wine_programs; wine.py holds the
wine of each architecture."""

import json
import os
import sys
import traceback

import suite_cli
import suite_dll
import suite_kernel
import suite_korvane
import suite_wine_programs
from device import Device
from harness import Results
from wine import Wine


def run(config, res, devs):
    arches = config.get("arches", [])
    runs = []  # seconds of each wine caller run
    suite_kernel.run(res, devs[:2])
    if devs[0].disk and devs[1].disk and "win64" in arches:
        wine64 = Wine(config, "win64", res)
        suite_dll.run(res, wine64, devs[:2], runs)
        if config.get("flows_win64"):
            suite_korvane.run(res, wine64, devs[:2])
    if res.check("cli", "three recorders attached for the fleet", all(d.disk for d in devs),
                 [(d.name, d.disk) for d in devs]):
        if config.get("cli_linux"):
            suite_cli.run_linux(res, devs, config)
        if config.get("cli_win64"):
            suite_cli.run_wine(res, Wine(config, "win64", res), devs)
    # The 32-bit builds last: their prefix may have to be made here first.
    if devs[0].disk and devs[1].disk and "win32" in arches:
        wine32 = Wine(config, "win32", res)
        suite_dll.run(res, wine32, devs[:2], runs)
        if config.get("flows_win32") and os.path.exists(os.path.join(config["prefix_win32"], "system.reg")):
            suite_korvane.run(res, wine32, devs[:2])
            if all(d.disk for d in devs):
                suite_cli.run_wine(res, wine32, devs)
        suite_wine_programs.run(res, wine32)
    if runs:
        res.figure("wine caller runs: %s s" % ", ".join("%.1f" % x for x in runs))


def main():
    config = json.load(open(sys.argv[1]))
    res = Results(config["out"])
    devs = [Device(config["usbdev"], config["out"], i, variant=v) for i, v in ((0, 1), (1, 2), (2, 1))]
    try:
        run(config, res, devs)
    except Exception as e:  # a broken suite is a failure, not a silent end
        traceback.print_exc()
        res.check("guest", "suites ran to the end", False, repr(e))
    finally:
        for d in devs:
            d.stop()


if __name__ == "__main__":
    main()
