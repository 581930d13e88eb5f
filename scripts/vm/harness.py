"""The test bed's results, in the files the host reads from OUT:

    results.txt   one line per check: "PASS suite: name" or "FAIL suite: name: detail"
    figures.txt   observations (times, what the stack did), one per line
    skipped.txt   "SKIP suite: name", one per test that was skipped

and the small waits the suites share."""

import os
import time


class Results:
    """Where the suites' checks, figures and skips go."""

    def __init__(self, out):
        self.results = open(os.path.join(out, "results.txt"), "a")
        self.figures = open(os.path.join(out, "figures.txt"), "a")
        self.skipped = open(os.path.join(out, "skipped.txt"), "a")

    def check(self, suite, name, ok, detail=""):
        line = ("PASS" if ok else "FAIL") + " %s: %s" % (suite, name)
        if not ok and detail:
            line += ": " + str(detail)
        self.results.write(line + "\n")
        self.results.flush()
        return ok

    def figure(self, text):
        self.figures.write(text + "\n")
        self.figures.flush()

    def skip(self, suite, name):
        self.skipped.write("SKIP %s: %s\n" % (suite, name))
        self.skipped.flush()

    def gtest(self, suite, lines):
        """One check per test of a Google Test run's output; returns the number
        that ran. "[ FIGURE   ]" lines become figures."""
        detail = []
        ran = 0
        for line in lines:
            if line.startswith("[ FIGURE   ]"):
                self.figure("%s: %s" % (suite, line[13:]))
            elif line.startswith("[       OK ]") or line.startswith("[  FAILED  ]") and "(" in line:
                ran += 1
                name = line[13:].split(" (")[0]
                self.check(suite, name, line.startswith("[       OK ]"), " | ".join(detail[-6:]))
                detail = []
            elif line.startswith("[  SKIPPED ]") and "(" in line:
                self.skip(suite, line[13:].split(" (")[0])
                detail = []
            elif not line.startswith("["):
                detail.append(line.strip())
        return ran


def wait_for(predicate, timeout, step=0.05):
    """Polls `predicate` until it holds or `timeout` seconds have passed; its last answer."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return bool(predicate())
