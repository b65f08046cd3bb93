#!/usr/bin/env python3
"""Writes STAPL byte-code files from the file's layout, independently of the library, and a
list of the answers a reader must give for them.

Usage: pgmio_jbc_fixtures.py FOLDER

Each line of FOLDER/expected.txt is one query:
  crc FILE CODE STORED COMPUTED            (hexadecimal CRCs)
  note FILE KEY CODE [VALUE]               (the value is the rest of the line)
  notes FILE COUNT                         (notes listed by index)
  action FILE NAME CODE
  actions FILE COUNT
  data FILE NAME CODE [IS_INTEGER SIZE WORD...]   (hexadecimal words)
"""
import os
import struct
import sys


def crc16_x25(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


assert crc16_x25(b"123456789") == 0x906E


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n):
            self.bits.append((value >> i) & 1)

    def data(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            out[i // 8] |= b << (i % 8)
        return bytes(out)


def compress(data, window):
    """Greedy LZ of the array stream: 32-bit length, literal triples (bit 0) and
    back-references (bit 1, offset in bit_length(min(done, window)) bits, 8-bit length)."""
    w = BitWriter()
    w.put(len(data), 32)
    p = 0
    while p < len(data):
        best_len, best_off = 0, 0
        for q in range(max(0, p - window + 1), p):
            n = 0
            while n < 255 and p + n < len(data) and data[q + n] == data[p + n]:
                n += 1
            if n > best_len:
                best_len, best_off = n, p - q
        if best_len >= 4:
            w.put(1, 1)
            w.put(best_off, max(1, min(p, window).bit_length()))
            w.put(best_len, 8)
            p += best_len
        else:
            w.put(0, 1)
            for i in range(3):
                w.put(data[p + i] if p + i < len(data) else 0xFF, 8)
            p += 3
    return w.data()


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def build(fmt, notes, actions, symbols, crc_fix=None):
    """fmt 1 or 2; notes [(key, value)]; actions [name]; symbols [(name, attributes, value,
    size, data bytes or None)]. Answers the file bytes."""
    d = 8 if fmt == 2 else 0
    header_size = 68 if fmt == 2 else 52
    strings = bytearray()
    name_offsets = {}
    for name in [s[0] for s in symbols] + list(actions):
        if name not in name_offsets:
            name_offsets[name] = len(strings)
            strings += name.encode() + b"\0"
    note_strings = bytearray()
    note_records = bytearray()
    for key, value in notes:
        k = len(note_strings)
        note_strings += key.encode() + b"\0"
        v = len(note_strings)
        note_strings += value.encode() + b"\0"
        note_records += be32(k) + be32(v)
    action_records = b"".join(be32(name_offsets[a]) + be32(0) + be32(0) for a in actions)
    data_section = bytearray()
    symbol_records = bytearray()
    for name, attributes, value, size, data in symbols:
        if data is not None:
            value = len(data_section)
            data_section += data
        offset = struct.pack(">I", name_offsets[name]) if fmt == 2 else struct.pack(">H", name_offsets[name])
        symbol_records += bytes([attributes]) + offset + be32(value) + be32(size)

    string_at = header_size
    note_strings_at = string_at + len(strings)
    note_table_at = note_strings_at + len(note_strings)
    action_table_at = note_table_at + len(note_records)
    symbol_table_at = action_table_at + len(action_records)
    data_at = symbol_table_at + len(symbol_records)
    crc_at = data_at + len(data_section)

    header = bytearray(header_size)
    header[0:4] = b"JAM" + bytes([1 if fmt == 2 else 0])
    fields = {4 + d: string_at, 8 + d: note_strings_at, 12 + d: note_table_at, 16 + d: symbol_table_at,
              20 + d: data_at, 32 + d: crc_at, 44 + 2 * d: len(notes), 48 + 2 * d: len(symbols)}
    if fmt == 2:
        fields[4] = action_table_at
        fields[48] = len(actions)
    for offset, value in fields.items():
        header[offset:offset + 4] = be32(value)
    body = bytes(header) + strings + note_strings + note_records + action_records + symbol_records + data_section
    crc = crc16_x25(body) if crc_fix is None else crc_fix
    return body + struct.pack(">H", crc)


def bool_words(bits, n_bits):
    """Little-endian words of a Boolean array given as a list of set bit indices."""
    words = [0] * ((n_bits + 31) // 32)
    for b in bits:
        words[b // 32] |= 1 << (b % 32)
    return words


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    lines = []

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    # Format 2: notes, actions, scalars, arrays of every kind.
    array33 = bool_words([0, 5, 31, 32], 33)
    ints = [7, 0xFFFFFFFF, 123456]
    payload = bytes((i * 7) % 5 for i in range(300)) + b"\xAB" * 200 + bytes(range(37))
    packed = compress(payload, 8191)
    symbols = [
        ("DO_PROGRAM", 0x04, 1, 1, None),
        ("count", 0x14, 34, 1, None),
        ("A21", 0x0C, 0, 33, b"".join(struct.pack("<I", w) for w in array33)),
        ("table", 0x1C, 0, 3, b"".join(be32(v) for v in ints)),
        ("A42", 0x0E, 0, len(packed), packed),
        ("scratch", 0x08, 0, 70, None),
        ("int_no_data", 0x18, 0, 4, None),
    ]
    notes = [("DEVICE", "QV100"), ("CREATOR", "torvane_test"), ("USERCODE", "00C0FFEE")]
    actions = ["PROGRAM", "Verify", "READ_CHECKSUM"]
    f2 = build(2, notes, actions, symbols)
    write("f2.jbc", f2)
    lines.append("crc f2.jbc 0 %x %x" % (crc16_x25(f2[:-2]), crc16_x25(f2[:-2])))
    lines.append("notes f2.jbc 3")
    lines.append("note f2.jbc device 0 QV100")
    lines.append("note f2.jbc usercode 0 00C0FFEE")
    lines.append("note f2.jbc KEY_SECURE 4")
    lines.append("actions f2.jbc 3")
    lines.append("action f2.jbc verify 0")
    lines.append("action f2.jbc program 0")
    lines.append("action f2.jbc ERASE 5")
    lines.append("data f2.jbc do_program 0 0 1 1")
    lines.append("data f2.jbc COUNT 0 1 1 22")
    lines.append("data f2.jbc a21 0 0 33 " + " ".join("%x" % w for w in array33))
    lines.append("data f2.jbc table 0 1 3 " + " ".join("%x" % w for w in ints))
    pw = [int.from_bytes(payload[i:i + 4].ljust(4, b"\0"), "little") for i in range(0, len(payload), 4)]
    lines.append("data f2.jbc A42 0 0 %d " % (8 * len(payload)) + " ".join("%x" % w for w in pw))
    lines.append("data f2.jbc scratch 0 0 70 0 0 0")
    lines.append("data f2.jbc int_no_data 5")
    lines.append("data f2.jbc missing 5")

    # Format 1: 16-bit name offsets, 11-byte records, no actions, window 8192.
    packed1 = compress(payload, 8192)
    f1 = build(1, [("DEVICE", "QV200, QV300")], [],
               [("DO_CONFIGURE", 0x04, 1, 1, None), ("J2", 0x0E, 0, len(packed1), packed1)])
    write("f1.jbc", f1)
    lines.append("crc f1.jbc 0 %x %x" % (crc16_x25(f1[:-2]), crc16_x25(f1[:-2])))
    lines.append("notes f1.jbc 1")
    lines.append("note f1.jbc device 0 QV200, QV300")
    lines.append("actions f1.jbc 0")
    lines.append("action f1.jbc PROGRAM 5")
    lines.append("data f1.jbc j2 0 0 %d " % (8 * len(payload)) + " ".join("%x" % w for w in pw))
    lines.append("data f1.jbc do_configure 0 0 1 1")

    # A stored CRC that does not match.
    bad = build(2, notes, actions, symbols, crc_fix=0x1234)
    write("badcrc.jbc", bad)
    lines.append("crc badcrc.jbc 9 1234 %x" % crc16_x25(bad[:-2]))

    # Damaged variants of the format-2 file.
    def damaged(name, data, queries):
        write(name, bytes(data))
        lines.extend(q.replace("FILE", name) for q in queries)

    bad_magic = bytearray(f2)
    bad_magic[3] = 2
    damaged("magic.jbc", bad_magic, ["crc FILE 2 0 0", "note FILE DEVICE 2", "action FILE PROGRAM 2",
                                     "data FILE count 2"])
    notes_past = bytearray(f2)
    notes_past[60:64] = be32(100000)
    damaged("notecount.jbc", notes_past, ["note FILE DEVICE 2", "data FILE count 0 1 1 22"])
    symbols_past = bytearray(f2)
    symbols_past[24:28] = be32(len(f2) - 5)
    damaged("symtable.jbc", symbols_past, ["data FILE count 2", "note FILE DEVICE 0 QV100"])
    actions_past = bytearray(f2)
    actions_past[48:52] = be32(0x10000000)
    damaged("actcount.jbc", actions_past, ["action FILE PROGRAM 2"])
    crc_past = bytearray(f2)
    crc_past[40:44] = be32(len(f2) - 1)
    damaged("crcend.jbc", crc_past, ["crc FILE 2 0 0"])
    # Names that run to the end of the file: the note strings start 3 bytes before it.
    # One note whose record (the zero header words at 52) points at "XYZ" without a NUL.
    no_nul = bytearray(f2[:-2]) + b"XYZ"
    no_nul[16:20] = be32(len(no_nul) - 3)
    no_nul[20:24] = be32(52)
    no_nul[60:64] = be32(1)
    damaged("nonul.jbc", no_nul, ["note FILE DEVICE 2"])
    data_out = bytearray(f2)
    data_out[28:32] = be32(len(f2) - 2)  # data section at the CRC: every array lies outside
    damaged("dataout.jbc", data_out, ["data FILE a21 5", "data FILE table 5", "data FILE count 0 1 1 22"])

    with open(os.path.join(folder, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
