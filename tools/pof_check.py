#!/usr/bin/env python3
"""An independent reader of POF and SOF files, written from the file layout alone.

    pof_check.py FILE [--image RAW] [--flash RAW]
    pof_check.py --jam FILE [--bitstream RBF [--scans LENGTH:FIRST:COUNT[:SKIP]]]

Walks every packet: a 6-byte kind ("POF", "SOF" or "JIC", NUL-padded), a 16-bit version word
and a 32-bit packet count, then packets of a 16-bit tag, a 32-bit length and the payload, all
little-endian.  Checks that every packet lies inside the file, that the count is right, that
the terminator (tag 8, two bytes) closes the file and holds the X-25 CRC of every byte before
it, with --image that the configuration data (tag 17: start address, word, bit count, flags,
data) equals the bytes of RAW, and with --flash that the flash data of a JIC file (tag 28, laid
out the same way) equals the bytes of RAW.

With --jam, FILE is a JAM (STAPL) text: its last statement must be "CRC" with four
hexadecimal digits, the X-25 CRC of every character before the statement's keyword.  With
--bitstream, one of its BOOLEAN data arrays must carry the bits of the raw bitstream RBF (each
byte least significant bit first, in array order), whether the array is written in hexadecimal
("$", the last digit holding elements 0 to 3) or packed ("@": six bits a character, then a
32-bit length and runs of three literal bytes or back-references into the last 8191 bytes).
With --scans, the arrays are read as data scans of a chain, LENGTH bits each from bit SKIP of
the array on (0 when not given: the bits before are a header), of which COUNT bits from bit
FIRST on are one device's: the device's bits of every scan, in order, must carry the bits of
RBF (the programming data of a device that takes part in a chain).

Prints one line per fault; exit status 0 when there is none, 1 when there are faults or a file
cannot be read, 2 when the arguments are wrong, 3 when the checker cannot run (crcmod missing).
"""

import argparse
import re
import struct
import sys

try:
    import crcmod.predefined
except ImportError:  # the caller skips the check
    print('pof_check: python3 module crcmod not found', file=sys.stderr)
    sys.exit(3)

TAG_CRAM_DATA = 17
TAG_FLASH_DATA = 28
TAG_TERMINATOR = 8


def packets(data):
    """(tag, payload offset, payload length) of each packet, and the faults found."""
    faults = []
    if len(data) < 12:
        return [], ['file of %d bytes has no header' % len(data)]
    kind = data[:6].rstrip(b'\0')
    if kind not in (b'POF', b'SOF', b'JIC'):
        faults.append('kind %r is none of POF, SOF and JIC' % kind)
    count = struct.unpack_from('<I', data, 8)[0]
    found = []
    at = 12
    truncated = False
    while at < len(data):
        if len(data) - at < 6:
            faults.append('packet header at %d runs past the end' % at)
            truncated = True
            break
        tag, length = struct.unpack_from('<HI', data, at)
        if length > len(data) - at - 6:
            faults.append('packet %d (tag %d) of %d bytes runs past the end' % (len(found), tag, length))
            truncated = True
            break
        found.append((tag, at + 6, length))
        at += 6 + length
        if tag == TAG_TERMINATOR:
            break
    if at != len(data) and not truncated:
        faults.append('%d bytes after the last packet' % (len(data) - at))
    if len(found) != count:
        faults.append('header counts %d packets, the file holds %d' % (count, len(found)))
    return found, faults


def check_block(data, found, tag, what, expected):
    """Faults of the one packet of a tag holding a data block (start address, word, bit count,
    flags, data) whose data must equal `expected`."""
    blocks = [(at, length) for t, at, length in found if t == tag]
    if len(blocks) != 1:
        return ['%d %s packets, 1 expected' % (len(blocks), what)]
    at, length = blocks[0]
    if length < 12:
        return ['%s packet of %d bytes' % (what, length)]
    _start, _word, bits, _flags = struct.unpack_from('<IHIH', data, at)
    payload = data[at + 12:at + length]
    if (bits + 7) // 8 != len(payload):
        return ['%s of %d bits in %d bytes' % (what, bits, len(payload))]
    if payload != expected:
        first = next((i for i in range(min(len(payload), len(expected))) if payload[i] != expected[i]),
                     min(len(payload), len(expected)))
        return ['%s differs from the expected bytes at byte %d (%d and %d bytes)'
                % (what, first, len(payload), len(expected))]
    return []


def check(data, image=None, flash=None):
    found, faults = packets(data)
    if not found or found[-1][0] != TAG_TERMINATOR:
        faults.append('no terminator packet')
    else:
        _tag, at, length = found[-1]
        if length != 2:
            faults.append('terminator of %d bytes' % length)
        else:
            crc = crcmod.predefined.mkCrcFun('x-25')(bytes(data[:at]))
            stored = struct.unpack_from('<H', data, at)[0]
            if crc != stored:
                faults.append('CRC 0x%04X stored, 0x%04X computed' % (stored, crc))
    if image is not None:
        faults += check_block(data, found, TAG_CRAM_DATA, 'configuration data', image)
    if flash is not None:
        faults += check_block(data, found, TAG_FLASH_DATA, 'flash data', flash)
    return faults


def check_jam(text):
    """Faults of the CRC statement of a JAM text."""
    at = text.rfind(b'CRC ')
    if at < 0 or (at > 0 and text[at - 1:at] not in (b'\n', b'\r', b' ', b';')):
        return ['no CRC statement']
    statement = text[at:].strip()
    if len(statement) != 9 or not statement.endswith(b';'):
        return ['CRC statement %r is not "CRC XXXX;" at the end of the file' % statement[:32]]
    try:
        stored = int(statement[4:8], 16)
    except ValueError:
        return ['CRC statement %r holds no hexadecimal number' % statement]
    crc = crcmod.predefined.mkCrcFun('x-25')(bytes(text[:at]))
    if crc != stored:
        return ['CRC %04X stated, %04X computed' % (stored, crc)]
    return []


ALPHABET = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@'


def unpack(chars):
    """The bytes of a packed ("@") array value."""
    stream = bytearray(len(chars) * 6 // 8 + 1)
    at = 0
    for c in chars:
        v = ALPHABET.find(c)
        if v < 0:
            raise ValueError('character %r in a packed array' % c)
        for b in range(6):
            stream[at // 8] |= ((v >> b) & 1) << (at % 8)
            at += 1
    bits = ''.join(format(byte, '08b')[::-1] for byte in stream)
    pos = 0

    def get(n):
        nonlocal pos
        if pos + n > len(bits):
            raise ValueError('packed array ends early')
        v = int(bits[pos:pos + n][::-1], 2)
        pos += n
        return v

    length = get(32)
    out = bytearray()
    while len(out) < length:
        if get(1):
            distance = get(max(1, min(len(out), 8191).bit_length()))
            n = get(8)
            if distance == 0 or distance > len(out):
                raise ValueError('back-reference before the start of a packed array')
            for _ in range(min(n, length - len(out))):
                out.append(out[-distance])
        else:
            out += bytes(get(8) for _ in range(3))
            del out[length:]
    return bytes(out)


def jam_arrays(text):
    """{name: bits as a '0'/'1' string, element 0 first} of the BOOLEAN arrays with a value."""
    arrays = {}
    pattern = rb'BOOLEAN\s+([A-Za-z]\w*)\s*\[(\d+)\]\s*=\s*([$@])([^;]*);'
    for m in re.finditer(pattern, text):
        name, size, form = m.group(1).decode(), int(m.group(2)), m.group(3)
        value = re.sub(rb'\s', b'', m.group(4)).decode('ascii', 'replace')
        if form == b'$':
            bits = format(int(value, 16), '0%db' % (len(value) * 4))[::-1] if value else ''
        else:
            data = unpack(value)
            bits = ''.join(format(byte, '08b')[::-1] for byte in data)
        arrays[name] = bits[:size]
    return arrays


def device_bits(bits, scans):
    """The bits of one device in an array of chain scans (LENGTH, FIRST, COUNT, SKIP)."""
    length, first, count, skip = scans
    return ''.join(bits[at + first:at + first + count] for at in range(skip, len(bits) - length + 1, length))


def check_bitstream(text, bitstream, scans=None):
    """Faults when no data array of the JAM text carries the bitstream's bits."""
    wanted = ''.join(format(byte, '08b')[::-1] for byte in bitstream)
    try:
        arrays = jam_arrays(text)
    except ValueError as e:
        return [str(e)]
    if scans is not None:
        arrays = {name: device_bits(bits, scans) for name, bits in arrays.items()}
    if not wanted or not any(wanted in bits for bits in arrays.values()):
        return ['no data array carries the %d bits of the bitstream (%d arrays)' % (len(wanted), len(arrays))]
    return []


def main(argv):
    parser = argparse.ArgumentParser(description='Checks a POF, SOF or JIC file, or the CRC of a JAM file.')
    parser.add_argument('file')
    parser.add_argument('--image', help='raw bytes that the configuration data must equal')
    parser.add_argument('--flash', help='raw bytes that the flash data of a JIC file must equal')
    parser.add_argument('--jam', action='store_true', help='FILE is a JAM text')
    parser.add_argument('--bitstream', help='raw bitstream that a data array of the JAM text must carry')
    parser.add_argument('--scans', help='LENGTH:FIRST:COUNT[:SKIP]: the arrays are chain scans of LENGTH bits '
                                        'after SKIP bits, COUNT bits from bit FIRST on the device\'s')
    args = parser.parse_args(argv)
    scans = None
    if args.scans is not None:
        try:
            scans = tuple(int(v) for v in args.scans.split(':'))
        except ValueError:
            scans = ()
        if len(scans) == 3:
            scans += (0,)
        if len(scans) != 4 or scans[0] < 1 or scans[1] < 0 or scans[2] < 1 or scans[1] + scans[2] > scans[0] or \
                scans[3] < 0:
            parser.error('--scans takes LENGTH:FIRST:COUNT[:SKIP] with FIRST + COUNT <= LENGTH')
    try:
        with open(args.file, 'rb') as f:
            data = f.read()
        image = flash = None
        if args.image or args.bitstream:
            with open(args.image or args.bitstream, 'rb') as f:
                image = f.read()
        if args.flash:
            with open(args.flash, 'rb') as f:
                flash = f.read()
    except OSError as e:
        print('pof_check: %s' % e)
        return 1
    if args.jam:
        faults = check_jam(data) + (check_bitstream(data, image, scans) if image is not None else [])
    else:
        faults = check(data, image, flash)
    for fault in faults:
        print('%s: %s' % (args.file, fault))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
