"""One SCSI command through the kernel's SG_IO ioctl, from the guest's side."""

import ctypes
import fcntl
import os


class SgIoHdr(ctypes.Structure):
    _fields_ = [("interface_id", ctypes.c_int), ("dxfer_direction", ctypes.c_int),
                ("cmd_len", ctypes.c_ubyte), ("mx_sb_len", ctypes.c_ubyte), ("iovec_count", ctypes.c_ushort),
                ("dxfer_len", ctypes.c_uint), ("dxferp", ctypes.c_void_p), ("cmdp", ctypes.c_void_p),
                ("sbp", ctypes.c_void_p), ("timeout", ctypes.c_uint), ("flags", ctypes.c_uint),
                ("pack_id", ctypes.c_int), ("usr_ptr", ctypes.c_void_p), ("status", ctypes.c_ubyte),
                ("masked_status", ctypes.c_ubyte), ("msg_status", ctypes.c_ubyte), ("sb_len_wr", ctypes.c_ubyte),
                ("host_status", ctypes.c_ushort), ("driver_status", ctypes.c_ushort), ("resid", ctypes.c_int),
                ("duration", ctypes.c_uint), ("info", ctypes.c_uint)]


SG_IO = 0x2285


def sg_io(path, cdb, data_in=0, data_out=b"", timeout_ms=2000, fd=None, header=None):
    """Sends one command block on `path` (or the open `fd`); returns
    (status, data, sense, resid). `header` receives the whole sg_io_hdr."""
    cdb_buf = ctypes.create_string_buffer(bytes(cdb), len(cdb))
    sense = ctypes.create_string_buffer(32)
    h = SgIoHdr()
    h.interface_id = ord("S")
    h.cmd_len = len(cdb)
    h.cmdp = ctypes.addressof(cdb_buf)
    h.mx_sb_len = 32
    h.sbp = ctypes.addressof(sense)
    h.timeout = timeout_ms
    if data_in:
        buf = ctypes.create_string_buffer(data_in)
        h.dxfer_direction = -3
    elif data_out:
        buf = ctypes.create_string_buffer(bytes(data_out), len(data_out))
        h.dxfer_direction = -2
    else:
        buf = None
        h.dxfer_direction = -1
    if buf is not None:
        h.dxferp = ctypes.addressof(buf)
        h.dxfer_len = len(buf)
    own = fd is None
    if own:
        fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    try:
        fcntl.ioctl(fd, SG_IO, h)
    finally:
        if own:
            os.close(fd)
    if header is not None:
        header.append(h)
    data = buf.raw[: len(buf) - h.resid] if data_in else b""
    return h.status, data, sense.raw[: h.sb_len_wr], h.resid
