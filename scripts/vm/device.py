"""The recorders of the test bed: usbdev processes on dummy_hcd, what they
logged (every command cycle) and the state they hold, and the management
blocks as the recorder sees them."""

import glob
import os
import shutil
import subprocess
import time

from harness import wait_for


class Device:
    """One usbdev process bound to dummy_udc.<index>; its stderr and, when it
    stops, its log are kept in `out`."""

    def __init__(self, program, out, index, variant=1, extra=()):
        self.out = out
        self.index = index
        self.name = "korvane%d" % index
        self.serial = "KV%010d" % index
        self.dir = "/run/usbdev/" + self.name
        os.makedirs("/run/usbdev", exist_ok=True)
        self.stderr = open(os.path.join(out, self.name + ".stderr"), "w")
        started = time.monotonic()
        self.proc = subprocess.Popen(
            [program, "--name", self.name, "--udc", "dummy_udc.%d" % index, "--dir", self.dir,
             "--variant", str(variant), "--serial", self.serial] + list(extra),
            stdout=self.stderr, stderr=self.stderr)
        self.ready = wait_for(lambda: os.path.exists(self.dir + "/ready"), 10)
        self.disk = self.wait_block(20) if self.ready else None
        self.attach_s = time.monotonic() - started

    def usb_dir(self):
        for d in glob.glob("/sys/bus/usb/devices/*"):
            try:
                if open(d + "/serial").read().strip() == self.serial:
                    return d
            except OSError:
                pass
        return None

    def find(self, kind):
        d = self.usb_dir()
        if d is None:
            return None
        found = glob.glob("%s/%s:1.0/host*/target*/*:*/%s/*" % (d, os.path.basename(d), kind))
        return "/dev/" + os.path.basename(found[0]) if found else None

    def wait_block(self, timeout):
        found = []
        wait_for(lambda: found.append(self.find("block")) or found[-1] and os.path.exists(found[-1]), timeout)
        return found[-1] if found else None

    def generic(self):
        return self.find("scsi_generic")

    def ctl(self, line, timeout=5):
        """Sends a control command; true when the device answered it "ok"."""
        mark = len(self.log())
        with open(self.dir + "/ctl", "w") as f:
            f.write(line + "\n")
        answer = "ctl " + line + ": "

        def answered():
            return [l for l in self.log()[mark:] if l.split(" ", 1)[-1].startswith(answer)]

        wait_for(lambda: answered(), timeout)
        got = answered()
        return bool(got) and got[0].endswith(": ok")

    def state(self):
        out = {}
        for line in open(self.dir + "/state"):
            k, _, v = line.rstrip("\n").partition("=")
            out[k] = v
        return out

    def log(self):
        try:
            return open(self.dir + "/log").read().splitlines()
        except OSError:
            return []

    def cycles(self, since):
        """The command cycles logged after line `since`, as dicts of their words."""
        out = []
        for line in self.log()[since:]:
            words = dict(w.split("=", 1) for w in line.split(" ") if "=" in w)
            if "cdb" in words:
                out.append(words)
        return out

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        if os.path.exists(self.dir + "/log"):
            shutil.copy(self.dir + "/log", os.path.join(self.out, self.name + ".log"))


def vendor_cycles(dev, mark):
    """The vendor command cycles (fa 55 66 ...) since log line `mark`."""
    return [c for c in dev.cycles(mark) if c["cdb"].startswith("fa5566")]


def mgmt(sub, args=b""):
    """A management block (fa 55 66 fe SUB ARGS...) as the recorder logs it."""
    cdb = b"\xfa\x55\x66\xfe" + bytes([sub]) + args
    return (cdb + bytes(16 - len(cdb))).hex()


def fresh(dev):
    """The recorder without faults, in factory state; returns its log's length."""
    dev.ctl("clear-faults")
    dev.ctl("reset-recorder")
    return len(dev.log())


def holders(dev_path):
    """Processes that have the disk open."""
    found = set()
    for fd in glob.glob("/proc/[0-9]*/fd/*"):
        try:
            if os.readlink(fd) == dev_path:
                found.add(open("/proc/%s/comm" % fd.split("/")[2]).read().strip())
        except OSError:
            pass
    return sorted(found)
