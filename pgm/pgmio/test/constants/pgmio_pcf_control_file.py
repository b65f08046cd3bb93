#!/usr/bin/env python3
"""Writes a control file ("pcf", version 16) from its layout, independently of the library:
two records, the first of format word 2 (fields only are read), the second of format word 0
with every section.  Usage: pgmio_pcf_control_file.py OUTPUT"""
import struct
import sys

FIELD = struct.Struct("<HHHHIHIH")       # start col, start row, cols, rows, mask, flags, offset, unused
EXCEPTION = struct.Struct("<HHII")        # col, row, mask, array address
JEDEC = struct.Struct("<HHHHII")          # col, row, count (third word), fourth word, mask, flags
HEADER = struct.Struct("<IHHHHHHHHIIIIIII")  # 48 bytes


def record(fmt, flags, fields, sid_length, sids, params, excs, jedecs, seq, more):
    sections = {}
    body = b""

    def place(name, data):
        nonlocal body
        sections[name] = HEADER.size + len(body)
        body += data

    place("field", b"".join(FIELD.pack(*f, 0xFFFF) for f in fields))
    place("sid", b"".join(struct.pack("<H", w) for w in sids))
    place("param", b"".join(struct.pack("<I", p[0]) + struct.pack("<115H", *p[1]) + b"\0\0" for p in params))
    place("exc", b"".join(EXCEPTION.pack(*e) for e in excs))
    place("jed", b"".join(JEDEC.pack(j[0], j[1], j[2], 0x1357, j[3], j[4]) for j in jedecs))
    place("seq", b"".join(struct.pack("<H", w) for w in seq))
    head = HEADER.pack(HEADER.size + len(body), len(fields), len(params), len(excs), fmt, len(jedecs), sid_length,
                       len(seq), flags, sections["field"], sections["sid"], sections["param"], sections["exc"],
                       sections["jed"], sections["seq"], 1 if more else 0)
    return head + body


def main():
    fields = [(0, 0, 4, 16, 1, 0, 10), (4, 2, 1, 3, 6, 1024, 77)]
    params = [(0x80, list(range(1000, 1115))), (0x01, list(range(2000, 2115)))]
    data = b"pcf\0\0\0" + struct.pack("<h", 16)
    data += record(2, 0x11, fields, 0, [], [], [], [], [], True)
    data += record(0, 0x22, fields, 3, [1, 2, 3, 4, 5, 6], params, [(1, 3, 1, 1234), (2, 4, 8, 99)],
                   [(0, 0, 16, 1, 0), (3, 15, 16, 1, 1), (0, 4, 2, 1, 2)], [3, 1, 4, 1, 5], False)
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
