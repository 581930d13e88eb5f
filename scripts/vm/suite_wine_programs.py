"""The test programs that run the shipped DLL, the text conversions and
korvane-cli-sim.exe under wine on the simulated recorder: the host runs them
for x86_64, the guest for i686."""

import os
import subprocess
import time

from wine import unix_to_wine


def run(res, wine):
    arch = wine.arch
    config = wine.config
    for name, program in config.get("wine_tests_" + arch, []):
        s = "%s-%s" % (name, arch)
        out = "/tmp/%s.txt" % s
        env = wine.env()
        env["KV_RKM51DLL"] = unix_to_wine(config["dll_" + arch])
        started = time.monotonic()
        with open(out, "wb") as f:
            try:
                subprocess.run([wine.loader, program, "--gtest_color=no"], env=env, stdout=f,
                               stderr=subprocess.STDOUT, timeout=300)
            except subprocess.TimeoutExpired:
                f.write(b"\n(timed out after 300 s)\n")
        res.figure("%s: %.0f s under wine" % (s, time.monotonic() - started))
        lines = open(out, errors="replace").read().splitlines()
        res.check(s, "the program ran its tests", res.gtest(s, lines) > 0, lines[-5:])

    if config.get("cli_sim_" + arch):
        cli_sim(res, wine)


def cli_sim(res, wine):
    """korvane-cli-sim.exe through the checks its program test makes on the
    host, one result line per check."""
    arch = wine.arch
    config = wine.config
    s = "cli-sim-" + arch
    # The test calls "wine": this architecture's loader, with its libraries.
    shim = "/tmp/kv-wine-%s" % arch
    os.makedirs(shim, exist_ok=True)
    with open(shim + "/wine", "w") as f:
        f.write('#!/bin/sh\nLD_LIBRARY_PATH=%s exec %s "$@"\n' % (wine.libs or "", wine.loader))
    os.chmod(shim + "/wine", 0o755)
    log = "/tmp/%s.checks" % s
    out = "/tmp/%s.txt" % s
    env = dict(os.environ, HOME="/root", KV_WINE_DIR=wine.e2e_dir(), KV_CHECK_LOG=log,
               PATH=shim + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    env.pop("DISPLAY", None)
    started = time.monotonic()
    with open(out, "wb") as f:
        try:
            code = subprocess.run(["bash", config["repo"] + "/tests/cli/program_test.sh", "--wine", arch,
                                   config["cli_sim_" + arch]], env=env, stdout=f, stderr=subprocess.STDOUT,
                                  timeout=300).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
    res.figure("%s: %.0f s under wine" % (s, time.monotonic() - started))
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    for line in lines:
        verdict, _, name = line.partition(" ")
        res.check(s, name, verdict == "PASS")
    tail = open(out, errors="replace").read().splitlines()[-5:]
    res.check(s, "the program test ran to its end", bool(lines) and code in (0, 1), (code, tail))
