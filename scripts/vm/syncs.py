"""Programs that stop at named sync points (they create /tmp/kv-sync/NAME.req
and wait for NAME.ack) so that the test bed can look at or change the
recorders meanwhile, and the lines they write ("<step> key=value ...")."""

import glob
import os
import subprocess
import time

SYNC = "/tmp/kv-sync"


def parse_lines(lines):
    """[(step, {key: value})] of a program's result lines."""
    results = []
    for line in lines:
        words = line.split(" ")
        kv = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        results.append((words[0], kv))
    return results


def run_with_syncs(command, env, out, handlers, timeout):
    """Runs `command`; when it asks for sync point NAME, calls handlers[NAME]
    with what it has written to `out` so far, then lets it go on. Returns the
    seconds it ran (it is killed after `timeout`)."""
    os.makedirs(SYNC, exist_ok=True)
    for f in glob.glob(SYNC + "/*"):
        os.unlink(f)
    started = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while proc.poll() is None and time.monotonic() - started < timeout:
        for req in glob.glob(SYNC + "/*.req"):
            name = os.path.basename(req)[:-4]
            os.unlink(req)
            lines = open(out).read().splitlines() if os.path.exists(out) else []
            try:
                handlers.get(name, lambda r: None)(parse_lines(lines))
            finally:
                open(SYNC + "/" + name + ".ack", "w").close()
        time.sleep(0.05)
    if proc.poll() is None:
        proc.kill()
        proc.wait()
    return time.monotonic() - started
