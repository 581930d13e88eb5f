"""The DLL's fault scenarios through the real stack: the recorder unplugged
after discovery, CHECK CONDITION, HARDWARE ERROR, unit attention, an answer
later than the time-out, a stalled endpoint, a unit attention pending at
discovery. Each scenario lists its steps beside the result each must give
where one alone tells (None: judged by the checks after it)."""

from device import fresh, vendor_cycles
from scenario import results_of


def steps_of(rows):
    return [row[0] for row in rows]


def expect_results(res, s, rows, got):
    """Rows (step, result, check): one check per row that expects a result,
    of the result the caller reported for the step in that place."""
    results = results_of(got)
    for i, (_, want, title) in enumerate(rows):
        if want is not None:
            res.check(s, title, results[i:i + 1] == [want], got)


def consistent(res, s, scenario, got, dev):
    """A success reported to the caller must show on the recorder."""
    st = dev.state()
    for name, kv in got:
        if kv.get("result") != "1":
            continue
        if name.startswith("setpw="):
            want = name[6:].upper().encode().hex()
            res.check(s, "%s: setpw reported 1 only when the password changed" % scenario, st["password"] == want,
                      "reported 1, recorder holds %s" % st["password"])
        if name == "udisk":
            res.check(s, "%s: udisk reported 1 only when the recorder switched" % scenario, st["udisk_mode"] == "1",
                      "reported 1, recorder udisk_mode=%s" % st["udisk_mode"])


def add(res, wine, s, sc, dev):
    check, figure = res.check, res.figure

    # Unplugged after discovery: every export fails, nothing is reported wrongly.
    # Wine's pass-through does not pass the kernel's host status on: a command
    # sent while the disk is leaving comes back as delivered with SCSI status 0
    # and the data area as it was. The two exports that report delivery alone
    # (the status byte is not theirs to judge) may then say 1 (WINE_BLIND); the
    # recorder's state shows that nothing was done.
    unplug = [("connect", "1"), ("login=000000", "0"), ("setpw=123456", "0"), ("settime=2013-12-31-23-59-58", "0"),
              ("gettime", "0"), ("setid=P0123456789AB", "0"), ("getid", "0"), ("udisk", "0")]
    wine_blind = ("setpw=123456", "udisk")

    def unplug_end(got, mark):
        r = dict(got)
        for name, result in unplug:
            result_got = r.get(name, {}).get("result")
            if name in wine_blind:
                figure("%s: unplugged after discovery: %s returned %s" % (s, name, result_got))
                check(s, "unplugged after discovery: %s -> 0, or 1 where wine reports the lost command delivered" %
                      name, result_got in ("0", "1"), r.get(name))
                continue
            check(s, "unplugged after discovery: %s -> %s" % (name, result), result_got == result, r.get(name))
        check(s, "unplugged after discovery: gettime clears the record",
              r.get("gettime", {}).get("time") == "0-0-0-0-0-0", r.get("gettime"))
        check(s, "unplugged after discovery: getid leaves the buffer", r.get("getid", {}).get("id") == "ee" * 14,
              r.get("getid"))
        st = dev.state()
        check(s, "unplugged after discovery: the recorder was not changed",
              (st["password"], st["logins"], st["udisk_mode"]) == ("303030303030", "0", "0"), st)
        dev.ctl("plug")
        check(s, "plugged in again", wine.settle(dev))

    sc.add("unplug", steps_of(unplug), lambda: (fresh(dev), dev.ctl("fault unplug-after op=01")), unplug_end)

    # CHECK CONDITION (ILLEGAL REQUEST) on every management command.
    cc = [("connect", "1", "CHECK CONDITION: connect still finds the recorder"),
          ("login=000000", "0", "CHECK CONDITION: login not reported as accepted"),
          ("setpw=123456", None, None),
          ("gettime", "0", "CHECK CONDITION: gettime reports no time"),
          ("getid", "0", "CHECK CONDITION: getid reports no number"),
          ("udisk", None, None)]

    def cc_end(got, mark):
        expect_results(res, s, cc, got)
        consistent(res, s, "CHECK CONDITION", got, dev)
        blocks = [c for c in vendor_cycles(dev, mark) if c["cdb"][6:8] == "fe"]
        check(s, "CHECK CONDITION: each management block refused and none sent twice (no retries)",
              blocks and all(c["status"] == "1" for c in blocks) and
              len({c["cdb"] for c in blocks}) == len(blocks), [(c["cdb"], c["status"]) for c in blocks])

    sc.add("cc", steps_of(cc),
           lambda: (fresh(dev), dev.ctl("fault check-condition op=fe sense=05/24/00 count=6")), cc_end)

    # HARDWARE ERROR twice on a login: usb-storage has the midlayer retry it;
    # whatever CLogin returns, the recorder must agree.
    def hw_end(got, mark):
        logins = [c for c in vendor_cycles(dev, mark) if c["cdb"][6:10] == "fe07"]
        figure("%s: CHECK CONDITION 04/44/00 twice on a login: CLogin returned %s; the recorder saw %d login blocks" %
               (s, results_of(got), len(logins)))
        consistent(res, s, "HARDWARE ERROR", got, dev)
        check(s, "HARDWARE ERROR: a login reported accepted was counted", results_of(got) != ["1"] or
              dev.state()["logins"] == "1", dev.state())

    sc.add("hw", ["login=000000"],
           lambda: (fresh(dev), dev.ctl("fault check-condition op=fe sub=07 sense=04/44/00 count=2")), hw_end)

    # Unit attention on the first login and on the password change: each is
    # sent again once and done (steps 1 and 3 give 1; 3 login blocks in all).
    ua = ["connect", "login=000000", "login=000000", "setpw=654321"]

    def ua_end(got, mark):
        r = results_of(got)
        consistent(res, s, "unit attention", got, dev)
        logins = [c for c in vendor_cycles(dev, mark) if c["cdb"][6:10] == "fe07"]
        check(s, "unit attention: the login is sent again once and accepted", r[1:2] == ["1"] and len(logins) == 3,
              (got, [(c["cdb"], c["status"]) for c in logins]))
        check(s, "unit attention: the login after it is accepted", r[2:3] == ["1"], got)
        check(s, "unit attention: the password change is sent again and done",
              r[3:4] == ["1"] and dev.state()["password"] == b"654321".hex(), (got, dev.state()))
        figure("%s: unit attention on a login: CLogin returned %s, %s; the recorder saw %d login blocks" %
               (s, r[1:2], r[2:3], len(logins)))

    sc.add("ua", ua,
           lambda: (fresh(dev), dev.ctl("fault unit-attention op=fe sub=07"), dev.ctl("fault unit-attention op=fe sub=01")),
           ua_end)

    # An answer later than the time-out (the kernel's floor for SG_IO is 7 s):
    # gettime fails and clears the record, the next command is served.
    def late_end(got, mark):
        r = dict(got)
        g = r.get("gettime", {})
        check(s, "time-out: gettime not reported as delivered", g.get("result") not in (None, "1"), g)
        check(s, "time-out: the record is cleared", g.get("time") == "0-0-0-0-0-0", g)
        figure("%s: time-out: CGetTime returned %s after %s ms (answer held back 9 s)" % (s, g.get("result"), g.get("ms")))
        check(s, "time-out: the next command is served", r.get("login=000000", {}).get("result") == "1", got)
        check(s, "time-out: the device dropped the late answer after the host's reset",
              any("dropped=" in l for l in dev.log()[mark:]), dev.log()[mark:][-5:])
        wine.settle(dev)

    sc.add("late", ["connect", "gettime", "login=000000"],
           lambda: (fresh(dev), dev.ctl("fault delay ms=9000 op=fe sub=08")), late_end)

    # A stalled endpoint on a login.
    stall = [("connect", None, None),
             ("login=000000", "0", "stall: the stalled login is not reported as accepted"),
             ("login=000000", "1", "stall: the next login is accepted")]

    def stall_end(got, mark):
        expect_results(res, s, stall, got)
        check(s, "stall: the recorder counted only the second login", dev.state()["logins"] == "1", dev.state())
        wine.settle(dev)

    sc.add("stall", steps_of(stall),
           lambda: (fresh(dev), dev.ctl("fault stall op=fe sub=07")), stall_end)

    # A unit attention pending when discovery runs (as after a reset of the recorder).
    def pending_end(got, mark):
        r = results_of(got)
        figure("%s: discovery with a pending unit attention returned %s, then %s" % (s, r[0:1], r[1:2]))
        check(s, "pending unit attention: a second discovery finds the recorder and logs in",
              r[1:3] == ["1", "1"], got)

    sc.add("pending", ["connect", "connect", "login=000000"],
           lambda: (fresh(dev), dev.ctl("power-on-attention")), pending_end)
