"""The kernel's view of two recorders: attach, the FAT volume through sd,
vendor blocks with SG_IO as sent, and what SG_IO reports when a device
leaves the bus."""

import os
import subprocess

from device import vendor_cycles
from harness import wait_for
from sgio import sg_io

PROBE = b"\xfa\x55\x66\x01" + bytes(12)
LOGIN_000000 = b"\xfa\x55\x66\xfe\x07000000" + bytes(5)


def run(res, devs):
    s = "kernel"
    check, figure = res.check, res.figure
    d0, d1 = devs
    for d in devs:
        check(s, "%s attached as a disk" % d.name, d.disk is not None, "no block device")
    if d0.disk is None:
        return
    figure("attach: %s %.2f s, %s %.2f s from start of usbdev to its /dev/sdX" %
           (d0.name, d0.attach_s, d1.name, d1.attach_s))
    block = os.path.basename(d0.disk)
    sysfs = "/sys/block/" + block
    check(s, "removable disk", open(sysfs + "/removable").read().strip() == "1")
    check(s, "capacity of the FAT image", open(sysfs + "/size").read().strip() == "8192",
          open(sysfs + "/size").read().strip())
    vendor = open(sysfs + "/device/vendor").read().strip()
    model = open(sysfs + "/device/model").read().strip()
    check(s, "INQUIRY vendor and model", (vendor, model) == ("KORVANE", "Recorder Disk"), (vendor, model))
    ops = sorted({c["cdb"][:2] for c in d0.cycles(0)})
    figure("commands the kernel sent at attach (opcodes): " + " ".join(ops))
    failed = [c for c in d0.cycles(0) if c["status"] != "0" and c["cdb"][:2] not in ("00",)]
    check(s, "the kernel's probe needs nothing the device refuses", not failed, failed[:3])

    fat_volume(res, s, d0)
    vendor_blocks(res, s, d0, d1)
    if unplug_open_disk(res, s, d1):
        leaving_the_bus(res, s, d1)


def fat_volume(res, s, d0):
    """The FAT volume through sd: mount, write, read back after a remount."""
    mnt = "/tmp/kv-mnt"
    os.makedirs(mnt, exist_ok=True)
    payload = os.urandom(200000)
    ok = subprocess.call(["mount", "-t", "vfat", d0.disk, mnt]) == 0
    if res.check(s, "the FAT volume mounts", ok):
        open(mnt + "/data.bin", "wb").write(payload)
        subprocess.call(["umount", mnt])
        subprocess.call(["mount", "-t", "vfat", d0.disk, mnt])
        back = open(mnt + "/data.bin", "rb").read()
        subprocess.call(["umount", mnt])
        res.check(s, "a file written reads back after a remount", back == payload)
        writes = [c for c in d0.cycles(0) if c["cdb"].startswith("2a")]
        res.check(s, "the writes went out as WRITE(10)", len(writes) > 0)


def vendor_blocks(res, s, d0, d1):
    """Vendor blocks with SG_IO: they arrive as sent."""
    check = res.check
    # The probe, and the answer of each variant.
    for d, want in ((d0, b"\xaa\x55" + bytes(14)), (d1, bytes(9) + b"AIT" + bytes(4))):
        mark = len(d.log())
        status, data, sense, _ = sg_io(d.disk, PROBE, data_in=16)
        check(s, "%s probe answer" % d.name, (status, data) == (0, want), (status, data.hex()))
        c = vendor_cycles(d, mark)
        check(s, "%s probe block as sent" % d.name,
              len(c) == 1 and c[0]["cdb"] == "fa556601" + "00" * 12 and c[0]["dir"] == "in" and c[0]["len"] == "16",
              c)
    # A log-in: one status byte, the rest of the 16 bytes asked for left over.
    status, data, _, resid = sg_io(d0.disk, LOGIN_000000, data_in=16)
    check(s, "login over sd: status byte 1, residue 15", (status, data, resid) == (0, b"\x01", 15),
          (status, data.hex(), resid))
    # An operation the recorder does not know: refused with fixed-format sense.
    status, data, sense, _ = sg_io(d0.generic() or d0.disk, b"\xfa\x55\x66\x0b" + bytes(12), data_in=16)
    check(s, "unknown vendor operation: CHECK CONDITION with 05/20/00 over sg",
          status == 2 and len(sense) == 18 and sense[0] == 0x70 and sense[2] & 0x0F == 5 and sense[12:14] == b"\x20\x00",
          (status, sense.hex()))
    st = d0.state()
    check(s, "the recorder counted the login", st["logins"] == "1", st)


def unplug_open_disk(res, s, d1):
    """What SG_IO says on a disk that was open when its device left the bus;
    true when the device is back afterwards."""
    fd = os.open(d1.disk, os.O_RDWR | os.O_NONBLOCK)
    d1.ctl("unplug")
    wait_for(lambda: d1.usb_dir() is None, 10)
    hdr = []
    try:
        sg_io(d1.disk, LOGIN_000000, data_in=1, fd=fd, header=hdr)
        h = hdr[0]
        res.figure("SG_IO on an open disk whose device was unplugged: ioctl succeeded, status %d, host_status %d, "
                   "driver_status %d, resid %d" % (h.status, h.host_status, h.driver_status, h.resid))
        res.check(s, "unplugged: the kernel reports the loss in host_status", h.host_status != 0,
                  "host_status 0")
    except OSError as e:
        res.figure("SG_IO on an open disk whose device was unplugged: ioctl failed with %s" % e)
    os.close(fd)
    d1.ctl("plug")
    d1.disk = d1.wait_block(30)
    return res.check(s, "%s back after plug" % d1.name, d1.disk is not None)


def leaving_the_bus(res, s, d1):
    """A command sent while the device is leaving the bus (the probe answered,
    then gone): the ioctl succeeds with SCSI status 0 and the loss only in
    host_status. A pass-through that drops host_status reports it delivered."""
    fd = os.open(d1.disk, os.O_RDWR | os.O_NONBLOCK)
    d1.ctl("fault unplug-after op=01")
    sg_io(d1.disk, PROBE, data_in=16, fd=fd)
    hdr = []
    try:
        sg_io(d1.disk, LOGIN_000000, data_in=1, fd=fd, header=hdr)
        h = hdr[0]
        res.figure("SG_IO right after the device left the bus: ioctl succeeded, status %d, host_status %d, "
                   "driver_status %d, resid %d, %d sense bytes" % (h.status, h.host_status, h.driver_status, h.resid,
                                                                   h.sb_len_wr))
        res.check(s, "leaving the bus: the loss is in host_status, not in the SCSI status",
                  h.status == 0 and h.host_status != 0, (h.status, h.host_status, h.resid))
    except OSError as e:
        res.figure("SG_IO right after the device left the bus: ioctl failed with %s" % e)
    os.close(fd)
    wait_for(lambda: d1.usb_dir() is None, 10)
    d1.ctl("plug")
    d1.disk = d1.wait_block(30)
    res.check(s, "%s back after the second plug" % d1.name, d1.disk is not None)
