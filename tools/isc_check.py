#!/usr/bin/env python3
"""An independent reader of IEEE 1532 data (ISC) files, written from the file layout alone.

    isc_check.py FILE --data RAW --word-line BITS [--user-code-bits ROW:FIRST:COUNT]
                 [--user-code HEX]

The file is text: an optional comment header ("--" lines), then

    IEEE_1532_DATA ( Header ( STD_Version STD_1532_2001 [Creation_Date D Creator "..."]
    Entity NAME ) DATA array ( INITIALIZE ( ROWS ) [REPEAT ( ROWS )] DATA_CRC ( CRC32 ) ),
    DATA usercode ( INITIALIZE ( CODE ) ) )

and a last line of four hexadecimal digits: the X-25 CRC (CRC-16, reflected, 0x8408, initial
0xFFFF, complemented) of every line before the closing ")" line, each line without its
terminator.  ROWS are hexadecimal items separated by commas, one per word line of BITS bits
(bit 0 the lowest bit of the number), except that the word line ROW (counted from 0) of
--user-code-bits is up to three items: the bits above FIRST + COUNT, the COUNT user-code bits,
the bits below FIRST (an item of no bits is left out).  INITIALIZE holds the first 32 word lines,
REPEAT the others (absent when there are none).  Checks the file CRC, the layout, that the word
lines one after another (each from its bit 0), without the user-code bits, are the bits of RAW
(each byte least significant bit first) and the user-code bits (from FIRST up) its last COUNT
bits, so that RAW holds whole word lines (bits past them are zero); that CRC32 is the bit
recurrence crc = (crc << 1) ^ bit, xored with 0x04C11DB7 when bit 31 was set (initial 0), over
every bit of every word line but the user-code bits; that a user-code item of 32 bits equals
CODE; and with --user-code that CODE is HEX.

Prints one line per fault; exit status 0 when there is none, 1 when there are faults or a file
cannot be read, 2 when the arguments are wrong.
"""

import argparse
import re
import sys

INITIALIZE_ROWS = 32


def x25(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return ~crc & 0xFFFF


def check_file_crc(text):
    lines = text.split(b'\n')
    if len(lines) < 3 or lines[-2] != b')':
        return ['the file does not end with ")" and a CRC line']
    if not re.fullmatch(rb'[0-9A-F]{4}', lines[-1]):
        return ['the last line %r is no CRC' % lines[-1]]
    crc = x25(b''.join(lines[:-2]))
    if crc != int(lines[-1], 16):
        return ['file CRC %s stored, %04X computed' % (lines[-1].decode(), crc)]
    return []


LAYOUT = re.compile(
    r'IEEE_1532_DATA\(Header\(STD_VersionSTD_1532_2001(?:Creation_Date[0-9.]+Creator"[^"]*")?Entity[^()]+\)'
    r'DATAarray\(INITIALIZE\(([0-9A-F,]+)\)(?:REPEAT\(([0-9A-F,]+)\))?DATA_CRC\(([0-9A-F]{8})\)\),'
    r'DATAusercode\(INITIALIZE\(([0-9A-F]{8})\)\)\)[0-9A-F]{4}')


def check(text, raw, word_line, user_code_bits=None, user_code=None):
    faults = check_file_crc(text)
    body = text.decode('latin-1')
    start = body.find('IEEE_1532_DATA')
    header = body[:start].split('\n') if start >= 0 else []
    if start < 0 or any(line and not line.startswith('--') for line in header):
        return faults + ['no IEEE_1532_DATA after the comment header']
    # The creator string may hold blanks: take it out before the blanks go.
    m = LAYOUT.fullmatch(re.sub(r'\s', '', re.sub(r'"[^"\n]*"', '""', body[start:])))
    if not m:
        return faults + ['the sections are not as the layout has them']
    first_items = m.group(1).split(',')
    items = first_items + (m.group(2).split(',') if m.group(2) else [])

    # The word lines, each as a list of (first bit, bit count) of its items from the top.
    n_rows = len(raw) * 8 // word_line
    fields = []
    for r in range(n_rows):
        if user_code_bits and r == user_code_bits[0]:
            _row, first, count = user_code_bits
            fields.append([f for f in ((first + count, word_line - first - count), (first, count), (0, first))
                           if f[1] > 0])
        else:
            fields.append([(0, word_line)])
    expected_items = sum(len(f) for f in fields)
    if len(items) != expected_items:
        return faults + ['%d items for %d word lines of %d bits, %d expected'
                         % (len(items), n_rows, word_line, expected_items)]
    initialize = sum(len(f) for f in fields[:INITIALIZE_ROWS])
    if len(first_items) != initialize or (m.group(2) is None) != (n_rows <= INITIALIZE_ROWS):
        faults.append('INITIALIZE holds %d items, the first %d word lines are %d'
                      % (len(first_items), INITIALIZE_ROWS, initialize))

    def raw_bit(p):
        return (raw[p // 8] >> (p % 8)) & 1

    total = n_rows * word_line
    run_count = user_code_bits[2] if user_code_bits and user_code_bits[0] < n_rows else 0
    seq = 0
    crc = 0
    at = 0
    for r, row_fields in enumerate(fields):
        row = 0
        excluded = set()
        if user_code_bits and r == user_code_bits[0]:
            excluded = set(range(user_code_bits[1], user_code_bits[1] + user_code_bits[2]))
        for (low, count) in row_fields:
            value = int(items[at], 16)
            at += 1
            if value >> count:
                faults.append('word line %d: item %d holds more than %d bits' % (r, at - 1, count))
            row |= value << low
            if excluded and low == user_code_bits[1] and count == 32 and value != int(m.group(4), 16):
                faults.append('the user-code bits of word line %d are %08X, the user code %s'
                              % (r, value, m.group(4)))
        for k in range(word_line):
            bit = (row >> k) & 1
            if k in excluded:
                want = raw_bit(total - run_count + k - user_code_bits[1])
            else:
                want = raw_bit(seq)
                seq += 1
            if bit != want:
                faults.append('word line %d bit %d is %d, the data has %d' % (r, k, bit, want))
                break
            if k in excluded:
                continue
            top = crc & 0x80000000
            crc = ((crc << 1) ^ bit) & 0xFFFFFFFF
            if top:
                crc ^= 0x04C11DB7
        if len(faults) > 20:
            break
    tail = raw[n_rows * word_line // 8:]
    if n_rows * word_line % 8:
        tail = bytes([raw[n_rows * word_line // 8] >> (n_rows * word_line % 8)]) + raw[n_rows * word_line // 8 + 1:]
    if any(tail):
        faults.append('the data has bits past its last whole word line')
    if '%08X' % crc != m.group(3):
        faults.append('DATA_CRC %s stored, %08X computed' % (m.group(3), crc))
    if user_code is not None and int(m.group(4), 16) != user_code:
        faults.append('user code %s, %08X expected' % (m.group(4), user_code))
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description='Checks an IEEE 1532 data file against the device bits it carries.')
    parser.add_argument('file')
    parser.add_argument('--data', required=True, help='raw bytes of the device bits, word line after word line')
    parser.add_argument('--word-line', type=int, required=True, help='bits of one word line')
    parser.add_argument('--user-code-bits', help='ROW:FIRST:COUNT: the user-code bits of word line ROW')
    parser.add_argument('--user-code', help='the JTAG user code in hexadecimal')
    args = parser.parse_args(argv)
    user_code_bits = None
    if args.user_code_bits is not None:
        try:
            user_code_bits = tuple(int(v) for v in args.user_code_bits.split(':'))
        except ValueError:
            user_code_bits = ()
        if len(user_code_bits) != 3 or min(user_code_bits) < 0 or user_code_bits[2] < 1 or \
                user_code_bits[1] + user_code_bits[2] > args.word_line:
            parser.error('--user-code-bits takes ROW:FIRST:COUNT with FIRST + COUNT <= the word line')
    if args.word_line < 1:
        parser.error('--word-line takes a positive bit count')
    try:
        user_code = int(args.user_code, 16) if args.user_code is not None else None
    except ValueError:
        parser.error('--user-code takes a hexadecimal number')
    try:
        with open(args.file, 'rb') as f:
            text = f.read()
        with open(args.data, 'rb') as f:
            raw = f.read()
    except OSError as e:
        print('isc_check: %s' % e)
        return 1
    faults = check(text, raw, args.word_line, user_code_bits, user_code)
    for fault in faults:
        print('%s: %s' % (args.file, fault))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
