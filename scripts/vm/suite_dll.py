"""The shipped RKM51DLL.dll under wine's SCSI pass-through: a caller runs every
export step by step against the first recorder (the second one, at H:, must
get nothing), then the fault scenarios of dll_faults."""

import datetime

import dll_faults
from device import holders, mgmt, vendor_cycles
from harness import wait_for
from scenario import Scenario, results_of

PROBE = ("fa556601" + "00" * 12, "16")


def block(sub, args=b"", length="1"):
    """A management block as the recorder logs it, with the data length asked for."""
    return (mgmt(sub, args), length)


def clock_just_set(kv):
    """gettime: 1, a clock at most 3 s after the one set just before."""
    got = kv.get("time", "")
    try:
        t = datetime.datetime(*[int(x) for x in got.split("-")])
        late = (t - datetime.datetime(2013, 12, 31, 23, 59, 58)).total_seconds()
    except ValueError:
        late = None
    return "gettime -> 1 with the clock just set", kv.get("result") == "1" and late is not None and 0 <= late <= 3


# The main run, from factory state (password 000000). Each step: what the
# caller reports (its result, or a check of its own, and the words of its
# line) and the vendor blocks that reach the recorder for it, in order. A
# log-in with no recorder kept (before CConnectDV, after CDisconnectDV) finds
# it first: the probe goes out before it.
MAIN = [
    ("exports", 9, {}, []),
    ("disconnect", 1, {}, []),
    ("login=abc123", 0, {"buffer": "414243313233"}, [PROBE, block(7, b"ABC123")]),
    ("connect", 1, {}, [PROBE]),
    ("login=000000", 1, {"buffer": "303030303030"}, [block(7, b"000000")]),
    ("login=wrong1", 0, {"buffer": "57524f4e4731"}, [block(7, b"WRONG1")]),
    ("settime=2013-12-31-23-59-58", 1, {}, [block(3, bytes([20, 13, 12, 31, 23, 59, 58]))]),
    ("gettime", clock_just_set, {}, [block(8, length="8")]),
    ("setid=P0123456789AB", 1, {}, [block(2, b"P01234"), block(9, b"56789AB")]),
    ("getid", 1, {"id": "503031323334353637383941420" + "0"}, [block(10, length="7"), block(11, length="8")]),
    ("setpw=abc123", 1, {"buffer": "414243313233"}, [block(1, b"ABC123")]),
    ("login=ABC123", 1, {}, [block(7, b"ABC123")]),
    ("disconnect", 1, {}, []),
    ("login=abc123", 1, {"buffer": "414243313233"}, [PROBE, block(7, b"ABC123")]),
    ("udisk", 1, {}, [block(4)]),
    # One set-time block carrying the PC's clock: checked apart below.
    ("settime=now", 1, {}, []),
]


def run(res, wine, devs, runs):
    arch = wine.arch
    s = "dll-" + arch
    check = res.check
    dll = wine.config["dll_" + arch]
    d0, d1 = devs
    if not check(s, "a wine prefix for %s" % arch, wine.make_prefix()):
        return
    wine.link_letter("g", d0.disk)
    wine.link_letter("h", d1.disk)
    sc = Scenario(d0)
    marks = {}

    def main_start():
        d0.ctl("reset-recorder")
        marks["d1"] = len(d1.log())

    sc.add("main", [step for step, _, _, _ in MAIN], main_start,
           lambda r, mark0: main_checks(res, s, r, d0, d1, mark0, marks["d1"]))

    # CDisconnectDV frees the disk: held while connected, by nobody after it.
    seen = {}
    sc.add("held", ["connect"], None, lambda r, m: seen.update(held=holders(d0.disk), connect=results_of(r)))

    def freed_end(r, m):
        res.figure("%s: holders of the recorder's disk after CConnectDV: %s" % (s, seen.get("held") or "none"))
        check(s, "CConnectDV keeps the disk open", seen.get("connect") == ["1"] and bool(seen.get("held")), seen)
        left = []
        wait_for(lambda: not left.clear() and not left.extend(holders(d0.disk)), 3)
        check(s, "CDisconnectDV frees the disk while the caller runs on", results_of(r) == ["1"] and not left,
              (r, left))

    sc.add("freed", ["disconnect"], None, freed_end)
    dll_faults.add(res, wine, s, sc, d0)
    results, lines, seconds = wine.run_caller(dll, sc.steps, sc.handlers, runs)
    res.figure("%s: one caller run of %d steps: %.1f s under wine" % (s, len(sc.steps), seconds))
    check(s, "the caller ran every step", len(results) == len(sc.steps) + 1, lines[-3:])
    left = []
    wait_for(lambda: not left.clear() and not left.extend(holders(d0.disk) if d0.disk else []), 5)
    check(s, "no process holds the recorder's disk after the caller ended", not left, left)


def main_checks(res, s, got, d0, d1, mark0, mark1):
    check = res.check
    if not check(s, "main: every step reported", len(got) == len(MAIN), got):
        return

    for (_, expect, words, _), (name, kv) in zip(MAIN, got):
        if callable(expect):
            title, ok = expect(kv)
            check(s, title, ok, kv)
            continue
        ok = kv.get("result") == str(expect) and all(kv.get(k) == v for k, v in words.items())
        check(s, "%s -> %s %s" % (name, expect, " ".join("%s=%s" % w for w in words.items())), ok, kv)
    step = dict((name, kv) for name, kv in got)
    res.figure("%s: CConnectDV %s ms, CLogin %s ms, CGetTime %s ms through the real stack" %
               (s, step["connect"].get("ms"), step["login=000000"].get("ms"), step["gettime"].get("ms")))

    # The bytes that reached the recorder, in order.
    want = [b for _, _, _, blocks in MAIN for b in blocks]
    seen = vendor_cycles(d0, mark0)
    sent = [(c["cdb"], c["len"]) for c in seen]
    check(s, "every vendor block reached the recorder as sent, data-in, in order",
          sent[: len(want)] == want and all(c["dir"] == "in" for c in seen), sent)
    if len(sent) == len(want) + 1:
        last = bytes.fromhex(sent[-1][0])
        check(s, "set-time to now carries the PC's clock", last[:5] == b"\xfa\x55\x66\xfe\x03", sent[-1])
    else:
        check(s, "one set-time to now at the end", False, sent[len(want):])
    inquiry = [c for c in d0.cycles(mark0) if c["cdb"].startswith("12")]
    check(s, "each of the three discoveries sent one INQUIRY (12 00 00 00 24 00)",
          [c["cdb"] for c in inquiry] == ["120000002400"] * 3, [c["cdb"] for c in inquiry])
    check(s, "the second recorder (H:) got nothing: discovery stops at G:", vendor_cycles(d1, mark1) == [],
          vendor_cycles(d1, mark1))
    st = d0.state()
    check(s, "recorder state: password ABC123", st["password"] == "414243313233", st)
    check(s, "recorder state: police number", st["police_number"] == b"P0123456789AB".hex(), st)
    check(s, "recorder state: USB-disk mode", st["udisk_mode"] == "1", st)
    check(s, "recorder state: 5 log-in blocks", st["logins"] == "5", st)
    offset = int(st["clock_offset"])
    res.figure("%s: recorder clock minus guest clock after settime=now: %+d s (whole seconds)" % (s, offset))
    check(s, "recorder clock within 1 s of the PC's after a time sync", abs(offset) <= 1, offset)
