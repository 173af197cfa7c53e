#!/usr/bin/env python3
"""Writes the SPD images of the simulated machines' DIMMs: DDR3 registered modules of 4 GiB,
each with its own serial number and a clean error log in the customer bytes, and the faulty
server's module whose log records errors.

Run it from anywhere; it writes beside itself:  python3 machines/spd/make_images.py
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Bytes 0-67 of a DDR3 RDIMM, 2 ranks of x8 parts of 2 Gbit, 1333 MT/s, ECC, 1.5 V and 1.35 V.
BASE = {
    0: 0x92,  # CRC over bytes 0-116; 176 bytes used of 256
    1: 0x10,  # SPD revision 1.0
    2: 0x0B,  # DDR3 SDRAM
    3: 0x01,  # RDIMM
    4: 0x03,  # 2 Gbit, 8 banks
    5: 0x19,  # 15 row and 10 column address bits
    6: 0x02,  # 1.5 V and 1.35 V operable
    7: 0x09,  # 2 ranks of x8 devices
    8: 0x0B,  # 64 data bits and 8 ECC bits
    9: 0x52,  # fine time base 2.5 ps
    10: 0x01, 11: 0x08,  # medium time base 1/8 ns
    12: 0x0C,  # tCK min 1.5 ns: DDR3-1333
    14: 0x7E,  # CAS latencies 5 to 10
    16: 0x69, 17: 0x78, 18: 0x69, 19: 0x30, 20: 0x69,  # tAA, tWR, tRCD, tRRD, tRP
    21: 0x11, 22: 0x20, 23: 0x89,  # tRAS and tRC
    24: 0x00, 25: 0x05,  # tRFC 160 ns
    26: 0x3C, 27: 0x3C, 29: 0xF0,  # tWTR, tRTP, tFAW
    30: 0x83, 31: 0x01, 32: 0x80,  # optional features, thermal refresh, thermal sensor
    60: 0x11, 61: 0x01, 62: 0x03, 63: 0x05,  # height, thickness, raw card, one register
}
MANUFACTURER = (0x86, 0x5A)  # module and DRAM maker, bytes 117-118 and 148-149
PART_NUMBER = "QL-4G3R1333-SIM"
ERROR_LOG_SIGNATURE = (ord("$"), 0x0E, 0x11)  # bytes 190-192: the log kept by the diagnostics

DIMMS = {
    "proc1-dimm1.spd": 0x51000101,
    "proc1-dimm2.spd": 0x51000102,
    "proc2-dimm1.spd": 0x51000201,
    "proc2-dimm2.spd": 0x51000202,
}

# The faulty server's modules whose error log records errors: serial, then the log's bytes.
SINGLE_BIT_STATUS, SINGLE_BIT_COUNT = 218, 220
LOGGED_ERRORS = {
    # 24 corrected errors, past the threshold.
    "proc2-dimm1-logged-errors.spd": (0x51000201, {SINGLE_BIT_STATUS: 0x01, SINGLE_BIT_COUNT: 24}),
}


def crc16(data):
    """The SPD's CRC: polynomial 0x1021, starting from 0."""
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = (crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def image(serial, log=None):
    spd = bytearray(256)
    for offset, value in BASE.items():
        spd[offset] = value
    spd[117:119] = bytes(MANUFACTURER)
    spd[119] = 0x01  # manufacturing location
    spd[120:122] = bytes((0x09, 0x23))  # 2009, week 23
    spd[122:126] = serial.to_bytes(4, "big")
    spd[126:128] = crc16(spd[0:117]).to_bytes(2, "little")
    spd[128:146] = PART_NUMBER.ljust(18).encode("ascii")
    spd[148:150] = bytes(MANUFACTURER)
    # The error log: signature, then status and counts at 218-221, all clear.
    spd[190:193] = bytes(ERROR_LOG_SIGNATURE)
    for offset, value in (log or {}).items():
        spd[offset] = value
    return bytes(spd)


for name, serial in DIMMS.items():
    (HERE / name).write_bytes(image(serial))
for name, (serial, log) in LOGGED_ERRORS.items():
    (HERE / name).write_bytes(image(serial, log))
