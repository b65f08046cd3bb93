#!/usr/bin/env python3
"""Device rows of group C's LVDS-compensation M-counter delays (library ombrel).

Writes tsm/tis/group_c/tis_wolmerkv_lvds_compensation_rows_auto.cpp: the M-counter delay, in
picoseconds, that a fractional PLL in LVDS compensation mode gets on a device, by PLL column
(0-2), PLL row (0-3) and speed bucket (0-8).  One block of 108 cells (column, row, bucket) per
device that has entries, and the device number -> block map over the reserved key range 0-731.
Cells without an entry are -1; the PLL delay-chain calculator then asks the family table.

Which cells a device has is fixed by SHAPES; the values of four devices are fixed by
GIVEN_ROWS; every other value is synthetic: the family table's value of the cell moved by a
few 50 ps steps (or 0), kept to the run's range.  Devices are keyed by number only.

Deterministic: the values come from SHA-256 of the cell address, no randomness.

    python3 tools/catalogue/lvds_compensation_rows.py           # write
    python3 tools/catalogue/lvds_compensation_rows.py --fresh   # exit 1 when the committed file is
                                                                # not what this script writes now
"""

from __future__ import annotations

import hashlib
import os
import sys
from typing import Dict, List, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUTPUT = os.path.join(ROOT, 'tsm', 'tis', 'group_c', 'tis_wolmerkv_lvds_compensation_rows_auto.cpp')

KEYS = 732          # device numbers 0-731 have a block in the flat table
COLUMNS, ROWS, BUCKETS = 3, 4, 9
CELLS = COLUMNS * ROWS * BUCKETS
DEFINED = 3217      # defined cells of the whole table
DEVICES = 119

Cell = Tuple[int, int, int]            # column, row, bucket
Key = Tuple[int, int, int, int]        # device, column, row, bucket


def _numbers(text: str) -> List[int]:
    """'552-561, 568-574, 578' -> the numbers."""
    out: List[int] = []
    for part in text.split(','):
        part = part.strip()
        if '-' in part:
            lo, hi = part.split('-')
            out.extend(range(int(lo), int(hi) + 1))
        else:
            out.append(int(part))
    return out


# (devices, columns, rows, buckets, holes): holes are (columns, rows, buckets) sets, None = all.
_ALL_C, _ALL_R = '0-2', '0-3'
SHAPES = [
    ('38, 39, 43, 44, 47, 50, 58, 59, 61, 62', _ALL_C, _ALL_R, '3-6', []),
    ('41, 46, 48, 49, 51, 52, 60, 63', _ALL_C, _ALL_R, '4-6', []),
    ('54, 56', '0-1', _ALL_R, '3-6', []),
    ('55, 57', '0-1', _ALL_R, '4-6', []),
    ('64, 65, 67, 70, 71', _ALL_C, _ALL_R, '3, 5', []),
    ('73', '0-1', _ALL_R, '3, 5', []),
    ('77, 81', _ALL_C, _ALL_R, '3-6', [('2', '2-3', None)]),
    ('78', _ALL_C, _ALL_R, '3, 6', [('2', '2-3', None)]),
    ('79, 80, 82, 83', _ALL_C, _ALL_R, '4-6', [('2', '2-3', None)]),
    ('84, 85, 86, 87, 88', _ALL_C, _ALL_R, '3, 5', [('2', '2-3', None)]),
    ('91, 92, 93, 94', _ALL_C, _ALL_R, '3-4', []),
    ('213, 216, 219, 224, 227, 230, 235, 238', '0, 2', '0, 3', '6-8', []),
    ('215, 226, 229, 232, 237, 240, 243, 245, 246, 248', '0, 2', '0, 3', '7-8', []),
    ('218, 221', '0, 2', '0, 3', '6-8', [('0', None, '6')]),
    ('222, 233, 241', '0, 2', '0, 3', '7', []),
    ('251, 255, 257, 261, 265, 267, 271, 273, 275, 279, 281, 283', '0, 2', '0, 3', '6-8', [('2', '3', None)]),
    ('253, 263', '0, 2', '0, 3', '7', [('2', '3', None)]),
    ('259, 269, 277, 285', '0, 2', '0, 3', '7-8', [('2', '3', None)]),
    ('552-561, 568-574, 578', _ALL_C, _ALL_R, '1-4', []),
    ('576, 577', _ALL_C, _ALL_R, '1-3', []),
    ('583-593, 595, 596', _ALL_C, _ALL_R, '2-4', []),
    ('594', _ALL_C, _ALL_R, '2-4', [('1', '0', '4')]),
]

# The three runs of device numbers: the family whose cells they refine and their value range.
RUNS = [
    (range(38, 95), 8, 0, 650),
    (range(213, 286), 18, 0, 900),
    (range(552, 597), 9, 150, 750),
]

# The family table's entries (family 9's; 51 holds the same), by (family, column, row, bucket).
_FAMILY_ROWS = {
    8: {(0, 0): (3, [200, 200, 300, 250]), (0, 1): (3, [100, 100, 100, 100]),
        (0, 2): (3, [100, 100, 100, 100]), (0, 3): (3, [200, 200, 300, 250]),
        (1, 0): (3, [450, 450, 350, 350]), (1, 1): (3, [200, 200, 200, 200]),
        (1, 2): (3, [200, 200, 200, 200]), (1, 3): (3, [450, 450, 350, 350]),
        (2, 0): (3, [200, 200, 300, 250]), (2, 1): (3, [100, 100, 100, 100]),
        (2, 2): (3, [100, 100, 100, 100]), (2, 3): (3, [200, 200, 300, 250])},
    9: {(0, 0): (1, [500, 500, 500, 550]), (0, 1): (1, [350, 350, 350, 350]),
        (0, 2): (1, [200, 200, 200, 250]), (0, 3): (1, [400, 400, 400, 400]),
        (1, 0): (1, [500, 500, 500, 550]), (1, 1): (1, [350, 350, 350, 350]),
        (1, 2): (1, [350, 350, 350, 350]), (1, 3): (1, [500, 500, 500, 550]),
        (2, 0): (1, [400, 400, 400, 400]), (2, 1): (1, [200, 200, 200, 250]),
        (2, 2): (1, [200, 200, 200, 250]), (2, 3): (1, [400, 400, 400, 400])},
    18: {(0, 0): (6, [250, 250, 250]), (0, 3): (6, [0, 50, 100]),
         (2, 0): (6, [200, 250, 250]), (2, 3): (6, [450, 450, 450])},
}


def family_value(family: int, column: int, row: int, bucket: int) -> int:
    first, values = _FAMILY_ROWS[family].get((column, row), (0, []))
    at = bucket - first
    return values[at] if 0 <= at < len(values) else -1


def _given_rows() -> Dict[Key, int]:
    rows: Dict[Key, int] = {}

    def put(device, column, row, first, values):
        for i, value in enumerate(values):
            rows[(device, column, row, first + i)] = value

    d38 = {(0, 0): [150, 200, 300, 250], (0, 1): [50, 100, 100, 100], (0, 2): [50, 100, 100, 100],
           (0, 3): [150, 200, 300, 250], (1, 0): [400, 450, 350, 350], (1, 1): [150, 200, 200, 200],
           (1, 2): [150, 200, 200, 200], (1, 3): [400, 450, 350, 350]}
    for (column, row), values in d38.items():
        put(38, column, row, 3, values)
        if column == 0:
            put(38, 2, row, 3, values)
    for (column, row), values in {(0, 0): [450, 450, 450], (0, 3): [0, 0, 0], (2, 0): [350, 400, 400],
                                  (2, 3): [500, 500, 450]}.items():
        put(213, column, row, 6, values)
    for (column, row), values in {(0, 0): [750, 700, 700], (0, 3): [150, 200, 200],
                                  (2, 0): [900, 900, 900]}.items():
        put(251, column, row, 6, values)
    d552 = {(0, 0): [650, 600, 600, 650], (0, 1): [500, 450, 450, 450], (0, 2): [250, 250, 250, 300],
            (0, 3): [500, 450, 450, 450], (1, 0): [500, 450, 450, 500], (1, 1): [300, 300, 300, 300],
            (1, 2): [300, 300, 300, 300], (1, 3): [500, 450, 450, 500], (2, 0): [500, 450, 450, 450],
            (2, 1): [250, 250, 250, 300], (2, 2): [200, 150, 150, 250], (2, 3): [400, 350, 350, 350]}
    for (column, row), values in d552.items():
        put(552, column, row, 1, values)
    return rows


GIVEN_ROWS = _given_rows()


def shape_cells() -> Dict[int, List[Cell]]:
    """Device -> its defined cells, in (column, row, bucket) order."""
    out: Dict[int, List[Cell]] = {}
    for devices, columns, rows, buckets, holes in SHAPES:
        hole_sets = [(None if c is None else set(_numbers(c)), None if r is None else set(_numbers(r)),
                      None if b is None else set(_numbers(b))) for c, r, b in holes]
        cells = []
        for column in _numbers(columns):
            for row in _numbers(rows):
                for bucket in _numbers(buckets):
                    if any((hc is None or column in hc) and (hr is None or row in hr) and
                           (hb is None or bucket in hb) for hc, hr, hb in hole_sets):
                        continue
                    cells.append((column, row, bucket))
        for device in _numbers(devices):
            assert device not in out, device
            out[device] = sorted(cells)
    return out


def _run_of(device: int):
    for numbers, family, low, high in RUNS:
        if device in numbers:
            return family, low, high
    raise AssertionError('device %d is in no run' % device)


def _synthetic(device: int, column: int, row: int, bucket: int) -> int:
    family, low, high = _run_of(device)
    digest = hashlib.sha256(('%d/%d/%d/%d' % (device, column, row, bucket)).encode('ascii')).digest()
    h = int.from_bytes(digest[:8], 'big')
    if low == 0 and h % 4 == 0:
        return 0
    step = (h >> 8) % 7 - 3
    value = family_value(family, column, row, bucket) + 50 * step
    return max(low, min(high, value))


def device_table() -> Dict[int, List[int]]:
    """Device -> its 108 cells (-1 where it has no entry)."""
    table: Dict[int, List[int]] = {}
    for device, cells in shape_cells().items():
        block = [-1] * CELLS
        for column, row, bucket in cells:
            value = GIVEN_ROWS.get((device, column, row, bucket))
            if value is None:
                value = _synthetic(device, column, row, bucket)
            block[(column * ROWS + row) * BUCKETS + bucket] = value
        table[device] = block
    return dict(sorted(table.items()))


def check(table: Dict[int, List[int]]) -> List[str]:
    """The rules every device row keeps; the failures."""
    errors = []
    if len(table) != DEVICES:
        errors.append('%d devices, expected %d' % (len(table), DEVICES))
    defined = sum(1 for block in table.values() for v in block if v != -1)
    if defined != DEFINED:
        errors.append('%d defined cells, expected %d' % (defined, DEFINED))
    counts: Dict[int, int] = {}
    for device, block in table.items():
        if not 0 <= device < KEYS:
            errors.append('device %d outside the key range' % device)
        _, low, high = _run_of(device)
        for value in block:
            if value == -1:
                continue
            counts[value] = counts.get(value, 0) + 1
            if value % 50 or not low <= value <= high:
                errors.append('device %d: %d is not a multiple of 50 in %d-%d' % (device, value, low, high))
    for (device, column, row, bucket), value in GIVEN_ROWS.items():
        got = table.get(device, [-1] * CELLS)[(column * ROWS + row) * BUCKETS + bucket]
        if got != value:
            errors.append('device %d (%d, %d, %d) is %d, expected %d' % (device, column, row, bucket, got, value))
    if counts and max(counts) != 900:
        errors.append('the largest entry is %d, expected 900' % max(counts))
    if counts and max(counts, key=lambda v: (counts[v], -v)) != 0:
        errors.append('0 is not the most frequent entry')
    return errors


def render(table: Dict[int, List[int]]) -> str:
    block_of = [-1] * KEYS
    for index, device in enumerate(table):
        block_of[device] = index
    out = ['// The LVDS-compensation M-counter delays of group C by device number, in picoseconds (-1: no',
           '// entry).  Written by tools/catalogue/lvds_compensation_rows.py; do not edit.',
           '#include "tis_wolmerkv_lvds_compensation.h"',
           '',
           '// Device number (0-%d) -> its block, or -1.' % (KEYS - 1),
           'extern const short TIS_LVDS_COMPENSATION_DEVICE_BLOCK_OF[TIS_LVDS_COMPENSATION_DEVICE_KEYS] = {']
    for at in range(0, KEYS, 20):
        out.append('    ' + ', '.join(str(v) for v in block_of[at:at + 20]) + ',')
    out.append('};')
    out.append('')
    out.append('// Cells by column, row and speed bucket.')
    out.append('extern const TIS_LVDS_COMPENSATION_BLOCK '
               'TIS_LVDS_COMPENSATION_DEVICE_BLOCKS[TIS_LVDS_COMPENSATION_DEVICE_BLOCK_COUNT] = {')
    for device, block in table.items():
        out.append('    {%d,' % device)
        out.append('     {')
        for column in range(COLUMNS):
            for row in range(ROWS):
                at = (column * ROWS + row) * BUCKETS
                out.append('         ' + ', '.join(str(v) for v in block[at:at + BUCKETS]) + ',')
        out.append('     }},')
    out.append('};')
    return '\n'.join(out) + '\n'


def main(argv: List[str]) -> int:
    table = device_table()
    errors = check(table)
    if errors:
        for error in errors:
            print('lvds_compensation_rows: ' + error, file=sys.stderr)
        return 1
    text = render(table)
    if '--fresh' in argv:
        try:
            with open(OUTPUT, encoding='ascii') as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print('lvds_compensation_rows: %s is stale; run tools/catalogue/lvds_compensation_rows.py'
                  % os.path.relpath(OUTPUT, ROOT), file=sys.stderr)
            return 1
        return 0
    with open(OUTPUT + '.tmp', 'w', encoding='ascii') as f:
        f.write(text)
    os.replace(OUTPUT + '.tmp', OUTPUT)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
