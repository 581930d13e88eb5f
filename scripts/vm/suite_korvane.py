"""korvane.exe's dialog flows under wine and Xvfb, driven from outside
(korvane-vm-flows.exe through guest-e2e.sh), checked on the recorder."""

import os

import syncs
from device import fresh


def run(res, wine, devs):
    arch = wine.arch
    config = wine.config
    s = "korvane-" + arch
    d0 = devs[0]
    wine_dir = wine.e2e_dir()
    prefix = os.path.join(wine_dir, "prefix")

    def replug():
        d0.ctl("plug")
        d0.disk = d0.wait_block(30)
        wine.link_letter("g", d0.disk, prefix)

    # What the flows ask of the recorder at their sync points.
    handlers = {"fresh": lambda r: fresh(d0),
                "clock-2013": lambda r: d0.ctl("set-clock 2013-12-31 23:59:58"),
                "unplug-after-probe": lambda r: d0.ctl("fault unplug-after op=01"),
                "plug": lambda r: replug()}
    out = os.path.join(config["out"], "korvane-flows-%s.txt" % arch)
    env = dict(os.environ, HOME="/root", KV_VM_WINE=wine.loader, KV_VM_WINE_LIBS=wine.libs or "")
    seconds = syncs.run_with_syncs(["bash", config["repo"] + "/scripts/vm/guest-e2e.sh", wine_dir,
                                    config["programs_" + arch], config["flows_" + arch], d0.disk, out],
                                   env, out, handlers, 600)
    res.figure("%s: dialog flows %.0f s under wine and Xvfb" % (s, seconds))
    lines = open(out, errors="replace").read().splitlines() if os.path.exists(out) else []
    res.check(s, "the dialog flows ran", res.gtest(s, lines) > 0, lines[-5:])
    wine.settle(d0)
