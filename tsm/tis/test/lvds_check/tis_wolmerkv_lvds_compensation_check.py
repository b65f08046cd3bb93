#!/usr/bin/env python3
"""Recounts group C's LVDS-compensation tables from the shape and family tables typed below and
compares them, cell by cell, with the dump of the compiled lookups.

    tis_wolmerkv_lvds_compensation_check.py <dump program>

Exits 1 and lists the differences when a cell that should hold an entry answers -1 or one that
should not answers a delay, when a count differs (3,217 device cells of 119 devices, 156 family
cells, 6 location cells), when a family or location value differs, or when a device entry is not
a multiple of 50 inside its run.
"""

import subprocess
import sys

ALL_COLUMNS, ALL_ROWS = (0, 1, 2), (0, 1, 2, 3)
SIDES = (0, 2)
ENDS = (0, 3)


def span(lo, hi):
    return tuple(range(lo, hi + 1))


# devices, columns, rows, buckets, holes (column, row, bucket; None matches any).
SHAPE = [
    ((38, 39, 43, 44, 47, 50, 58, 59, 61, 62), ALL_COLUMNS, ALL_ROWS, span(3, 6), []),
    ((41, 46, 48, 49, 51, 52, 60, 63), ALL_COLUMNS, ALL_ROWS, span(4, 6), []),
    ((54, 56), (0, 1), ALL_ROWS, span(3, 6), []),
    ((55, 57), (0, 1), ALL_ROWS, span(4, 6), []),
    ((64, 65, 67, 70, 71), ALL_COLUMNS, ALL_ROWS, (3, 5), []),
    ((73,), (0, 1), ALL_ROWS, (3, 5), []),
    ((77, 81), ALL_COLUMNS, ALL_ROWS, span(3, 6), [(2, 2, None), (2, 3, None)]),
    ((78,), ALL_COLUMNS, ALL_ROWS, (3, 6), [(2, 2, None), (2, 3, None)]),
    ((79, 80, 82, 83), ALL_COLUMNS, ALL_ROWS, span(4, 6), [(2, 2, None), (2, 3, None)]),
    ((84, 85, 86, 87, 88), ALL_COLUMNS, ALL_ROWS, (3, 5), [(2, 2, None), (2, 3, None)]),
    ((91, 92, 93, 94), ALL_COLUMNS, ALL_ROWS, (3, 4), []),
    ((213, 216, 219, 224, 227, 230, 235, 238), SIDES, ENDS, span(6, 8), []),
    ((215, 226, 229, 232, 237, 240, 243, 245, 246, 248), SIDES, ENDS, (7, 8), []),
    ((218, 221), SIDES, ENDS, span(6, 8), [(0, None, 6)]),
    ((222, 233, 241), SIDES, ENDS, (7,), []),
    ((251, 255, 257, 261, 265, 267, 271, 273, 275, 279, 281, 283), SIDES, ENDS, span(6, 8), [(2, 3, None)]),
    ((253, 263), SIDES, ENDS, (7,), [(2, 3, None)]),
    ((259, 269, 277, 285), SIDES, ENDS, (7, 8), [(2, 3, None)]),
    (span(552, 561) + span(568, 574) + (578,), ALL_COLUMNS, ALL_ROWS, span(1, 4), []),
    ((576, 577), ALL_COLUMNS, ALL_ROWS, span(1, 3), []),
    (span(583, 593) + (595, 596), ALL_COLUMNS, ALL_ROWS, span(2, 4), []),
    ((594,), ALL_COLUMNS, ALL_ROWS, span(2, 4), [(1, 0, 4)]),
]

# family: {(column, row): (first bucket, values)}
_F8 = {(0, 0): (3, (200, 200, 300, 250)), (0, 1): (3, (100, 100, 100, 100)), (0, 2): (3, (100, 100, 100, 100)),
       (0, 3): (3, (200, 200, 300, 250)), (1, 0): (3, (450, 450, 350, 350)), (1, 1): (3, (200, 200, 200, 200)),
       (1, 2): (3, (200, 200, 200, 200)), (1, 3): (3, (450, 450, 350, 350)), (2, 0): (3, (200, 200, 300, 250)),
       (2, 1): (3, (100, 100, 100, 100)), (2, 2): (3, (100, 100, 100, 100)), (2, 3): (3, (200, 200, 300, 250))}
_F9 = {(0, 0): (1, (500, 500, 500, 550)), (0, 1): (1, (350, 350, 350, 350)), (0, 2): (1, (200, 200, 200, 250)),
       (0, 3): (1, (400, 400, 400, 400)), (1, 0): (1, (500, 500, 500, 550)), (1, 1): (1, (350, 350, 350, 350)),
       (1, 2): (1, (350, 350, 350, 350)), (1, 3): (1, (500, 500, 500, 550)), (2, 0): (1, (400, 400, 400, 400)),
       (2, 1): (1, (200, 200, 200, 250)), (2, 2): (1, (200, 200, 200, 250)), (2, 3): (1, (400, 400, 400, 400))}
_F18 = {(0, 0): (6, (250, 250, 250)), (0, 3): (6, (0, 50, 100)), (2, 0): (6, (200, 250, 250)),
        (2, 3): (6, (450, 450, 450))}
FAMILIES = {8: _F8, 9: _F9, 51: _F9, 18: _F18}
LOCATION = {(2, 0, 6): 0, (2, 0, 7): 0, (2, 0, 8): 100, (2, 3, 6): 50, (2, 3, 7): 50, (2, 3, 8): 50}
RUNS = [(span(38, 94), 0, 650), (span(213, 285), 0, 900), (span(552, 596), 150, 750)]


def expected_device_cells():
    cells = set()
    for devices, columns, rows, buckets, holes in SHAPE:
        for device in devices:
            for c in columns:
                for r in rows:
                    for b in buckets:
                        if any((hc is None or hc == c) and (hr is None or hr == r) and (hb is None or hb == b)
                               for hc, hr, hb in holes):
                            continue
                        cells.add((device, c, r, b))
    return cells


def expected_family_values():
    values = {}
    for family, rows in FAMILIES.items():
        for (c, r), (first, entries) in rows.items():
            for i, v in enumerate(entries):
                values[(family, c, r, first + i)] = v
    return values


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    dump = subprocess.run([argv[1]], check=True, capture_output=True, text=True).stdout
    got = {'device': {}, 'family': {}, 'location': {}}
    for line in dump.splitlines():
        table, key, c, r, b, v = line.split()
        got[table][(int(key), int(c), int(r), int(b))] = int(v)
    errors = []

    want_device = expected_device_cells()
    want_family = expected_family_values()
    want_location = {(0,) + k: v for k, v in LOCATION.items()}
    for name, want, count in (('device', want_device, 3217), ('family', set(want_family), 156),
                              ('location', set(want_location), 6)):
        if len(want) != count:
            errors.append('%s: the typed tables define %d cells, not %d' % (name, len(want), count))
        have = set(got[name])
        for cell in sorted(want - have):
            errors.append('%s %s: -1, expected an entry' % (name, cell))
        for cell in sorted(have - want):
            errors.append('%s %s: %d, expected -1' % (name, cell, got[name][cell]))
    if len({k[0] for k in want_device}) != 119:
        errors.append('device: %d devices, not 119' % len({k[0] for k in want_device}))
    for table, want in (('family', want_family), ('location', want_location)):
        for cell, value in want.items():
            if cell in got[table] and got[table][cell] != value:
                errors.append('%s %s: %d, expected %d' % (table, cell, got[table][cell], value))
    for (device, c, r, b), value in got['device'].items():
        run = [(lo, hi) for devices, lo, hi in RUNS if device in devices]
        if not run or value % 50 or not run[0][0] <= value <= run[0][1]:
            errors.append('device %s: %d is no multiple of 50 inside its run' % ((device, c, r, b), value))
    for error in errors[:50]:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
