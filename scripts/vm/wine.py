"""Wine in the guest for one architecture ("win64" or "win32"): its prefix,
its environment, drive letters pointed at the recorders' disks, and the
e2e suites' setup for korvane.exe."""

import os
import shutil
import subprocess
import time

import syncs
from harness import wait_for


def unix_to_wine(path):
    return "Z:" + path.replace("/", "\\")


class Wine:
    def __init__(self, config, arch, results):
        self.config, self.arch, self.results = config, arch, results
        self.loader = config["wine_" + arch]
        self.prefix = config["prefix_" + arch]
        self.libs = config.get("libs_" + arch)

    def env(self):
        env = dict(os.environ)
        env.update({"WINEPREFIX": self.prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                    "HOME": "/root"})
        if self.libs:
            env["LD_LIBRARY_PATH"] = self.libs
        env.pop("DISPLAY", None)
        return env

    def make_prefix(self):
        """A prefix for the architecture, made here when the host could not."""
        prefix = self.prefix
        if os.path.exists(os.path.join(prefix, "system.reg")):
            return True
        started = time.monotonic()
        for command, timeout in (([self.loader, "wineboot", "-i"], 420), (["/usr/lib/wine/wineserver", "-w"], 120)):
            try:
                subprocess.run(command, env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=timeout)
            except subprocess.TimeoutExpired:
                self.results.figure("%s: %s did not end within %d s" % (self.arch, " ".join(command), timeout))
        # The registry is saved when the server ends.
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(os.path.join(prefix, "system.reg")), 30)
        self.results.figure("%s: wine prefix made in the guest in %.0f s" % (self.arch, time.monotonic() - started))
        made = os.path.exists(os.path.join(prefix, "system.reg"))
        keep = self.config.get("save_prefix_" + self.arch)
        if made and keep:
            # The host keeps it for the next runs: it cannot make one itself.
            subprocess.call(["tar", "-C", os.path.dirname(prefix), "-cf", keep, os.path.basename(prefix)])
        return made

    def link_letter(self, letter, dev, prefix=None):
        """Drive LETTER: on the disk `dev` (its "::" device link), or no drive when `dev` is None."""
        dosdevices = os.path.join(prefix or self.prefix, "dosdevices")
        for name in (letter + "::", letter + ":"):
            p = os.path.join(dosdevices, name)
            if os.path.lexists(p):
                os.unlink(p)
        if dev:
            os.symlink(dev, os.path.join(dosdevices, letter + "::"))
            os.symlink("/tmp", os.path.join(dosdevices, letter + ":"))

    def settle(self, dev):
        """Waits until the device's block device is back (after unplug or reset), on G:."""
        dev.disk = dev.wait_block(30)
        self.link_letter("g", dev.disk)
        return dev.disk is not None

    def run_caller(self, dll, steps, handlers, runs, timeout=600):
        """Runs the caller under wine. At each step sync=NAME, handlers[NAME] is
        called with the results so far while the caller waits. Adds the seconds
        it ran to `runs`; returns (results, lines, seconds)."""
        out = "/tmp/caller-%s-%d.txt" % (self.arch, len(runs))
        seconds = syncs.run_with_syncs([self.loader, self.config["caller_" + self.arch], unix_to_wine(dll),
                                        unix_to_wine(out)] + steps, self.env(), out, handlers or {}, timeout)
        runs.append(seconds)
        lines = open(out).read().splitlines() if os.path.exists(out) else []
        if os.path.exists(out):
            shutil.copy(out, self.config["out"])
        return syncs.parse_lines(lines), lines, seconds

    def e2e_dir(self):
        """The e2e suites' wine setup for korvane.exe (code page 936, a virtual
        desktop, wine's Marlett font). The 64-bit one is made on the host; the
        32-bit one is made here from the architecture's WoW64 prefix."""
        if self.arch == "win64":
            return self.config["e2e_wine_dir"]
        d = "/tmp/kv-e2e-" + self.arch
        if os.path.exists(d + "/prefix.ready"):
            return d
        prefix = self.prefix
        # The registry is written back when the prefix's server ends.
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=self.env(), timeout=60)
        with open(os.path.join(prefix, "user.reg"), "a") as reg:
            stamp = int(time.time())
            reg.write('\n[Software\\\\Wine\\\\Explorer] %d\n"Desktop"="Default"\n' % stamp)
            reg.write('\n[Software\\\\Wine\\\\Explorer\\\\Desktops] %d\n"Default"="1024x768"\n' % stamp)
        fonts = os.path.join(prefix, "drive_c/windows/Fonts")
        if os.path.exists("/usr/share/wine/fonts/marlett.ttf"):
            os.makedirs(fonts, exist_ok=True)
            shutil.copy("/usr/share/wine/fonts/marlett.ttf", fonts)
        os.makedirs(d, exist_ok=True)
        os.symlink(prefix, d + "/prefix")
        locale = os.path.join(self.config["e2e_wine_dir"], "locale")
        if os.path.isdir(locale):
            os.symlink(locale, d + "/locale")
        open(d + "/prefix.ready", "w").close()
        return d
