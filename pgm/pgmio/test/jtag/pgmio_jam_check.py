#!/usr/bin/env python3
"""Independent checks of a STAPL text file written by the JAM writer.

Text rules: ';' ends statements, "'" comments end at the line end, strings hold no quote or
line break, identifiers are letters, digits and '_' starting with a letter and at most 32
long, a '$' array value has ceil(size / 4) digits, and the last statement is "CRC" with the
CRC-16 (reflected 0x8408, start 0xFFFF, final xor 0xFFFF) of all text before it.

Compressed arrays: every "@" value is expanded by a decoder written from the stream layout
(32-bit length, then literal triples and back-references) and compared with the "$" array of
the same size whose name is the same but for a leading 'H' in place of 'C', when there is one.

Usage: pgmio_jam_check.py FILE; exit status 0 when every check holds.
"""
import re
import sys

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@"


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        for bit in range(8):
            if (crc ^ (byte >> bit)) & 1:
                crc = (crc >> 1) ^ 0x8408
            else:
                crc >>= 1
    return crc ^ 0xFFFF


def six_bit_bytes(chars):
    bits = []
    for c in chars:
        v = ALPHABET.index(c)
        bits.extend((v >> b) & 1 for b in range(6))
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        out[i // 8] |= b << (i % 8)
    return bytes(out)


def expand(stream, window):
    pos = 0

    def get(n):
        nonlocal pos
        v = 0
        for i in range(n):
            if pos // 8 >= len(stream):
                raise ValueError("stream ends early")
            v |= ((stream[pos // 8] >> (pos % 8)) & 1) << i
            pos += 1
        return v

    length = get(32)
    out = bytearray()
    while len(out) < length:
        if get(1):
            p = len(out)
            bits = max(1, min(p, window).bit_length())
            distance = get(bits)
            n = get(8)
            if distance == 0 or distance > p:
                raise ValueError("back-reference before the start")
            for _ in range(n):
                if len(out) < length:
                    out.append(out[len(out) - distance])
        else:
            for _ in range(3):
                b = get(8)
                if len(out) < length:
                    out.append(b)
    return bytes(out)


def hex_bits(digits, size):
    value = int(digits, 16) if digits else 0
    return [(value >> k) & 1 for k in range(size)]


def check(text):
    errors = []
    crc_at = text.rfind("CRC ")
    m = re.fullmatch(r"CRC ([0-9A-F]{4});\n", text[crc_at:]) if crc_at >= 0 else None
    if not m:
        errors.append("the file does not end with its CRC statement")
    elif int(m.group(1), 16) != crc16(text[:crc_at].encode("latin-1")):
        errors.append("CRC statement does not match the text")
    body = text[:crc_at] if crc_at >= 0 else text

    # Tokens outside comments, strings and array values.
    statements = []
    current = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "'":
            end = body.find("\n", i)
            i = len(body) if end < 0 else end
            continue
        if c == '"':
            end = body.find('"', i + 1)
            if end < 0 or "\n" in body[i + 1:end]:
                errors.append("string with a line break or without its end")
                break
            current.append(body[i:end + 1])
            i = end + 1
            continue
        if c == ";":
            statements.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    if "".join(current).strip():
        errors.append("text after the last ';'")

    arrays = {}
    for s in statements:
        if not s:
            continue
        m = re.fullmatch(r"BOOLEAN\s+([A-Za-z]\w*)\s*\[(\d+)\]\s*=\s*([$@])\s*([\s\S]*)", s)
        if m:
            name, size, form, value = m.group(1), int(m.group(2)), m.group(3), re.sub(r"\s", "", m.group(4))
            if form == "$":
                if not re.fullmatch(r"[0-9A-F]*", value) or len(value) != (size + 3) // 4:
                    errors.append("%s: '$' value of %d digits for %d bits" % (name, len(value), size))
                    continue
                arrays[name] = hex_bits(value, size)
            else:
                if any(ch not in ALPHABET for ch in value):
                    errors.append("%s: bad character in '@' value" % name)
                    continue
                try:
                    data = expand(six_bit_bytes(value), 8191)
                except ValueError as e:
                    errors.append("%s: %s" % (name, e))
                    continue
                if len(data) != (size + 7) // 8:
                    errors.append("%s: '@' value expands to %d bytes" % (name, len(data)))
                    continue
                arrays[name] = [(data[k // 8] >> (k % 8)) & 1 for k in range(size)]
            words = [name]
        else:
            words = re.findall(r'"[^"]*"|[A-Za-z_][A-Za-z0-9_]*', s)
        for w in words:
            if w.startswith('"'):
                continue
            if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]{0,31}", w):
                errors.append("identifier %r" % w)

    for name, bits in arrays.items():
        if name.startswith("C") and "H" + name[1:] in arrays and arrays["H" + name[1:]] != bits:
            errors.append("%s does not expand to the data of H%s" % (name, name[1:]))
    return errors


def main():
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("latin-1")
    errors = check(text)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
