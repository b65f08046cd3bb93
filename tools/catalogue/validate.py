#!/usr/bin/env python3
"""Checks the catalogue and the generated translator tables against every count, uniqueness rule
and invariant that they must keep. Prints each failure and exits 1 when there is any.

Usage: validate.py [--h DIR] [--fresh]   (default: the h/ folder of this tree; --fresh also checks
that the committed generated sources are exactly what generate.py writes)
"""

import argparse
import collections
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import devdb_rows  # noqa: E402
import fandle_rows  # noqa: E402
import generate  # noqa: E402
import pcf_rows  # noqa: E402
import grammar  # noqa: E402

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)


def eq(actual, expected, what):
    check(actual == expected, '%s: %r, expected %r' % (what, actual, expected))


IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')


def check_tables(tabs):
    for enum, g, has_user, _ in generate.ENUMS:
        debug, user = tabs[enum]
        eq(len(debug), g, enum + ' debug entries')
        eq(debug[0], '', enum + ' debug entry 0')
        if has_user:
            eq(len(user), g, enum + ' user entries')
            eq(user[0], '', enum + ' user entry 0')
        owner = {}
        for v in range(1, g):
            for s in ([debug[v]] + ([user[v]] if has_user else [])):
                check(s is not None and all(ord(ch) < 128 for ch in s), '%s %d: not 7-bit ASCII' % (enum, v))
                k = s.upper()
                check(owner.setdefault(k, v) == v, '%s: "%s" names %d and %d' % (enum, k, owner.get(k), v))
            check(IDENT.fullmatch('X_' + debug[v]) is not None, '%s %d: debug string "%s" is no identifier tail'
                  % (enum, v, debug[v]))
    # debug strings are upper case but for the seventeen named rows
    lower = [(e, v) for e, _, _, _ in generate.ENUMS for v, d in enumerate(tabs[e][0]) if d != d.upper()]
    eq(len(lower), 17, 'debug strings with lower-case letters')


def keys_after(tabs, enum, aliases):
    debug, user = tabs[enum]
    keys = set(s.upper() for s in debug[1:]) | (set(s.upper() for s in user[1:]) if user else set())
    n_table = len(keys)
    for a, _ in aliases:
        keys.add(a)
    return n_table, len(keys)


def check_aliases(tabs, al):
    expected = {'DEV_CURRENT_STRENGTH_ENUM': (34, 17, 19, 53), 'DEV_DEVICE_ENUM': (122, 109, 1331, 1453),
                'DEV_FAMILY_ENUM': (204, 51, 101, 305), 'DEV_IO_STANDARD_ENUM': (40, 27, 233, 273),
                'DEV_LOCATION_ENUM': (4, 4, 36, 40), 'DEV_OCT_IMPEDANCE_MATCHING_ENUM': (60, 32, 86, 146),
                'DEV_PART_ENUM': (1686, 988, 28830, 30516)}
    allowed = re.compile(r'[A-Z0-9 \-_./()]{2,39}')
    for enum, (n, nv, k1, k2) in expected.items():
        rows = al[enum]
        g = dict((e, gg) for e, gg, _, _ in generate.ENUMS)[enum]
        eq(len(rows), n, enum + ' aliases')
        eq(len(set(v for _, v in rows)), nv, enum + ' values with aliases')
        eq(len(set(a for a, _ in rows)), n, enum + ' distinct aliases')
        check(all(allowed.fullmatch(a) for a, _ in rows), enum + ': alias outside the allowed characters')
        check(all(1 <= v < g for _, v in rows), enum + ': alias value out of range')
        check([v for _, v in rows] == sorted(v for _, v in rows), enum + ': aliases not in value order')
        t, f = keys_after(tabs, enum, rows)
        eq(t, k1, enum + ' keys after the table loads')
        eq(f, k2, enum + ' keys in the finished hash')


def check_devices():
    devs = catalogue.devices()
    eq(len(devs), 730, 'devices')
    eq(sum(d.user == d.debug for d in devs), 127, 'devices whose debug string is the user string')
    eq(sum(any(c.islower() for c in d.user) for d in devs), 13, 'device user strings with lower-case letters')
    eq(sum(d.user.endswith('_RESERVE') for d in devs), 26, 'reserve rows')
    eq(sum('FAKE' in d.user.upper() for d in devs), 9, 'fake rows')
    eq(sum(d.debug.endswith('_V') for d in devs), 106, 'debug strings ending in _V')
    ext = [d for d in devs if d.kind == 'cfi']
    eq(len(ext), 10, 'external flash memories')
    check(all(d.debug == 'ULVEK_' + d.user for d in ext), 'external flash debug strings')
    check(all(re.fullmatch(r'[A-Z0-9_]+', d.debug) for d in devs), 'device debug strings: A-Z, 0-9, _ only')
    fixed = {98: 'ZPDS8', 148: 'ZPDQ768', 292: 'ZPD1', 293: 'ZPD1441', 294: 'ZPD2', 362: 'ULVEK_28F008',
             370: 'ULVEK_28F2G', 371: 'ULVEK_28F4G', 671: 'ZPD4', 672: 'ZPD8', 673: 'ZPD16', 674: 'ZPD32',
             610: 'GGX2', 611: 'GGX2ES', 663: 'HOLLERD3ES', 665: 'HOLLERD3ES_18V', 688: 'QX8_NON_VR_ANALOG',
             691: 'QX8_VR_ANALOG_V', 35: 'JEBROVB3_ES', 53: 'JEBROVA3', 74: 'JEBROVC3_GT_BASE', 181: 'HULM6',
             192: 'ZENNOCK10LP5', 210: 'ZENNOCKIVE5', 378: 'TKQ7256A', 394: 'TKQ7256W'}
    for v, n in fixed.items():
        eq(devs[v - 1].debug, n, 'device %d' % v)
    check(all(d.family == 'ASC' for d in devs[94:148]), 'devices 95 to 148 are serial configuration devices')
    fam_of = catalogue.device_family_pins()
    for v, fam in fam_of.items():
        eq(devs[v - 1].family, fam, 'family of device %d' % v)
    bases = devdb_rows.base_devices()
    for v, fam in catalogue.base_device_pins().items():
        eq(devs[v - 1].family, fam, 'family of base device %d' % v)
        eq(bases.get(v, 0), 0, 'base device of base die %d' % v)
        check(any(b == v for b in bases.values()), 'base die %d is the base of another device' % v)
    check(all(devs[v - 1].family == 'ULVEK_CFI' for v in range(362, 372)), 'devices 362 to 371 are parallel flashes')
    check(all(d.family == 'QUILLSTOKE' for d in devs[687:729]), 'devices 688 to 729 are QUILLSTOKE devices')
    check(any(d.debug.startswith('JOSTLEMAR5ES2') for d in devs), 'a JOSTLEMAR5ES2 device')
    rows = catalogue.device_alias_rows()
    kinds = collections.Counter(k for _, _, k in rows)
    eq(sum(kinds[k] for k in ('drop5',)), 16, 'device aliases without the fifth character')
    eq(kinds['renumber'], 17, 'device aliases with other numbers')
    eq(sum(1 for a, _, k in rows if k == 'renumber' and a.endswith('_SC')), 2, 'renumbered aliases with _SC')
    eq(kinds['longer_word'] + kinds['initial'] + kinds['earlier'], 23, 'device aliases from internal names')
    eq(kinds['es2'] + kinds['n_to_v'] + kinds['two_letter'], 15, 'ES2, N-to-V and two-letter aliases')
    eq(sum(kinds[k] for k in ('older_prefix', 'older_scheme', 'die_letter', 'two_prefixes', 'other_variant',
                              'family_pkg', 'further')), 51, 'older ordering-style names')
    same = set(d.value for d in devs if d.user == d.debug)
    eq(len(set(v for _, v, _ in rows) & same), 2, 'aliased devices whose strings are equal')


def check_parts():
    ps = catalogue.parts()
    eq(len(ps), 17020, 'parts')
    shapes = collections.Counter(p.shape for p in ps)
    for s, n in {'a': 2550, 'b': 2660, 'c': 1114, 'd': 10696}.items():
        eq(shapes[s], n, 'parts of shape (%s)' % s)
    for p in ps:
        if p.shape == 'a':
            check(p.user == p.debug, 'part %d: shape a' % p.value)
        elif p.shape == 'b':
            check(p.user != p.debug and p.user.upper() == p.debug, 'part %d: shape b' % p.value)
        elif p.shape == 'c':
            check('-' in p.user and p.user.replace('-', '_') == p.debug, 'part %d: shape c' % p.value)
        else:
            check(re.fullmatch(r'[A-Z0-9]+', p.user) is not None and p.user.upper() != p.debug.upper(),
                  'part %d: shape d' % p.value)
        check(re.fullmatch(r'[A-Z0-9_]+', p.debug) is not None, 'part %d: debug string "%s"' % (p.value, p.debug))
    eq(sum(1 for p in ps if p.shape == 'b' and p.user.endswith('_super')), 2659, 'internal model parts')
    rows = catalogue.part_alias_rows()
    kinds = collections.Counter(k for _, _, k in rows)
    eq(kinds['exp'] + kinds['paren_fake'] + kinds['fake'] + kinds['test_part'] + kinds['early'], 97,
       'test and prototype part aliases')
    eq(kinds['debug_pkg_letter'] + kinds['debug_token'] + kinds['code_name'] + kinds['other_internal'], 166,
       'internal-name part aliases')
    eq(sum(kinds[k] for k in ('option_form', 'other_device_field', 'trailing_letter', 'letter_changed',
                              'numbers_differ', 'mixed')), 1423, 'ordering-code part aliases')
    for k, n in {'exp': 11, 'paren_fake': 9, 'fake': 26, 'test_part': 44, 'early': 7, 'debug_pkg_letter': 118,
                 'debug_token': 19, 'code_name': 25, 'other_internal': 4, 'option_form': 14,
                 'other_device_field': 249, 'trailing_letter': 28, 'letter_changed': 249, 'numbers_differ': 241,
                 'mixed': 642}.items():
        eq(kinds[k], n, 'part aliases of kind ' + k)
    eq(len(set(v for _, v, _ in rows if ps[v - 1].shape == 'a')), 192, 'aliased parts of shape (a)')
    check(all(1 <= v <= 17020 for _, v, _ in rows), 'part alias targets in 1..17020')


def check_other():
    ace = catalogue.ace_templates()
    eq(len(ace), 3645, 'architecture templates')
    eq(sum(d != u for d, u in ace), 5, 'templates whose user string differs')
    kinds = collections.Counter(d.rsplit('_', 1)[-1] for d, _ in ace)
    eq(kinds['PORT'], 879, 'templates of kind PORT')
    eq(sum(kinds[k] for k in ('WIRE', 'WIRE0', 'WIRE1', 'WIRE2', 'WIRE3')), 1002, 'templates of kind WIRE')
    eq(len(set(d.split('_')[0] for d, _ in ace)), 79, 'template prefixes')
    check(all(2 <= len(d) <= 31 for d, _ in ace), 'template lengths 2..31')
    for v, n in {1: 'LE_ACLR', 9: 'LE_ATOM', 1809: 'COMMON_RAM', 3634: 'ALM_FEEDBACK_MUX', 3645: 'V_RE_HIPI_SLOT'}.items():
        eq(ace[v - 1][0], n, 'template %d' % v)
    el = [d for d, _ in catalogue.elements()]
    eq(len(el), 2715, 'elements')
    check(all(2 <= len(d) <= 60 for d in el), 'element lengths 2..60')
    eq(len(set(d.split('_')[0] for d in el)), 387, 'element first words')
    names = set(el)
    eq(sum(1 for d in el if d + '_RE' in names), 389, 'elements with a _RE companion')
    runs = sum(1 for i in range(len(el) - 3) if el[i + 1] == el[i] + '_RE' and el[i + 2] == el[i] + '_INPUT'
               and el[i + 3] == el[i] + '_OUTPUT')
    eq(runs, 142, 'runs of four elements')
    for v, n in {1: 'GH', 10: 'VIO', 282: 'LAB_LINE', 516: 'LE_COMB', 604: 'FF', 610: 'IO_PAD', 615: 'MP_DDIO_OUT',
                 1362: 'HD_DPCMN_DPRIO_SHADOW_STATUS_REGS', 2715: 'HSSI_PMA_TX_ATT'}.items():
        eq(el[v - 1], n, 'element %d' % v)
    ph = catalogue.phys_impls()
    eq(len(ph), 586, 'physical implementations')
    check(all(2 <= len(d) <= 35 for d, _ in ph), 'physical implementation lengths 2..35')
    eq(len(set(d.split('_')[0] for d, _ in ph)), 99, 'physical implementation prefixes')
    cls = collections.Counter(d.split('_')[0] for d, _ in ph)
    for c, n in {'CLKTREE': 125, 'HSSI': 90, 'MIIO': 32, 'TEST': 21, 'SHORT': 17, 'HSDI': 16}.items():
        eq(cls[c], n, 'physical implementations of class ' + c)
    eq([v for v, (d, _) in enumerate(ph, 1) if 'x' in d], list(range(314, 322)) + list(range(380, 388)),
       'multiplier names with x')
    eq([v for v, (d, u) in enumerate(ph, 1) if d != u], [396, 397, 439, 440], 'physical implementation user strings')
    for v, n in {1: 'DEFAULT', 397: 'IO_OUT_FF', 439: 'HALF_RATE_OUTPUT_LO'}.items():
        eq(ph[v - 1][0], n, 'physical implementation %d' % v)
    oc = catalogue.operating_conditions()
    eq(len(oc), 323, 'operating conditions')
    eq(sum(d.lower() != u for d, u in oc) + sum(d != d.upper() for d, _ in oc), 10,
       'operating conditions with a user string of their own or a lower-case debug string')
    eq(sum(1 for d, _ in oc if re.fullmatch(r'[A-Z0-9]+_FAKE_\d', d)), 150, 'fake operating conditions')
    for i, (d, u) in {1: ('JEBROIIGZ_COMMERCIAL_V1_1', 'jebroiigz_commercial_v1_1'),
                      3: ('JEBROIIGZ_FAKE_0', 'jebroiigz_fake_0'),
                      115: ('ZENNOCKV_AUTO_V1', 'Zennock V Automotive (version 1)'),
                      195: ('JOSTLEMAR_extended_VID2_110_V1_1', 'jostlemar_extended_vid2_110_v1_1'),
                      323: ('QUILLSTOKE_INDUSTRIAL_V2_1', 'quillstoke_industrial_v2_1')}.items():
        eq(oc[i - 1], (d, u), 'operating condition %d' % i)
    counts = collections.Counter(re.match(r'(.*?)_(?:FAKE|COM|IND|AUTO|EXTENDED|COMMERCIAL|INDUSTRIAL|MILITARY|TT_|SS_|FF_|extended)',
                                          d).group(1) for d, _ in oc)
    eq(counts, collections.Counter(dict(catalogue._OPCOND_CODES)), 'operating conditions per code name')
    ft = catalogue.family_trait_user_strings()
    eq(len(ft), 227, 'family trait user strings')
    check(all(len(s) <= 115 and s[0].isupper() for s in ft), 'family trait user strings: capitalised, <= 115')
    eq(sum(s.endswith('.') for s in ft), 9, 'family trait user strings ending in a full stop')
    rs = catalogue.routing_switch_names()
    eq(len(rs), 480, 'routing switch names')
    eq(len(set(s.upper() for s in rs)), 480, 'distinct routing switch names')
    for v, n in {0: 'NONE', 3: 'DRIVER_CAP', 24: 'SEG12V', 74: 'LEIMA', 124: 'HIO_OBUFF', 218: 'FDIM_SEG4V',
                 235: 'FDIM_SEG24H', 287: 'SECTION_CLOCK', 441: 'PWR_H3', 474: 'PWR_HSSI_CLK_IN', 479: 'FAKE5'}.items():
        eq(rs[v], n, 'routing switch %d' % v)


def check_ordering_codes():
    rows = catalogue.ordering_codes()
    pk = catalogue.packages()
    eq(len(rows), 12913, 'ordering codes')
    eq(len(set(r.code for r in rows)), 12913, 'distinct ordering codes')
    eq(len(pk), 2654, 'package names')
    eq(len(set(r.package for r in rows)), 2654, 'package names in use')
    rules = collections.Counter(r.rule for r in rows)
    for r, n in {'1': 5776, '2': 465, '3': 1113, '4': 2, '5': 4, '6': 20, '7': 294, '8': 4643, '9': 433, '10': 145,
                 'X': 18}.items():
        eq(rules[r], n, 'ordering codes of rule ' + r)
    for r in rows:
        if r.rule != 'X':
            got = grammar.derive(r.code)
            check(got == (r.rule, r.package), '%s: grammar gives %r, stored %r' % (r.code, got, (r.rule, r.package)))
        check(re.fullmatch(r'[A-Z0-9_\-]{7,37}', r.code) is not None, 'code "%s"' % r.code)
        check(re.fullmatch(r'[A-Z0-9_]{6,35}', r.package) is not None, 'package name "%s"' % r.package)
    eq(sum(r.is_part for r in rows), 12501, 'ordering codes that are part names')
    users = set(p.user for p in catalogue.parts())
    check(all((r.code in users) == r.is_part for r in rows), 'part flags of the ordering codes')
    sizes = collections.Counter(len(p.codes) for p in pk)
    eq(sizes[1], 535, 'package names with a single code')
    check(max(sizes) <= 22, 'at most 22 codes per package name')
    codes = set(r.code for r in rows)
    eq(sum(1 for r in rows if r.code == r.package), 152, 'codes that map to themselves')
    eq(sum(1 for p in pk if p.name in codes), 153, 'package names that are codes')
    eq(sum(1 for p in pk if p.name in users), 153, 'package names that are part names')
    eq(collections.Counter(p.variant for p in pk if p.variant).most_common(), sorted(
        collections.Counter(p.variant for p in pk if p.variant).items(), key=lambda x: -x[1]), 'variant order')
    eq(sum(1 for p in pk if p.variant), 566, 'package names with a kept ending')


def parts_file_record_list(path):
    """(name, die, PCF name) of every record of the device catalogue's parts file, in file order,
    as its reader reads them: whitespace-separated records, '#' comments to the end of the line."""
    records = []
    with open(path, encoding='ascii') as f:
        tokens = [t for line in f for t in line.split('#', 1)[0].split()]
    i = 0
    while i < len(tokens):
        name, die, pcf = tokens[i], int(tokens[i + 1]), tokens[i + 6].split(':', 1)[0]
        n_idcodes = int(tokens[i + 11])
        j = i + 12 + 2 * n_idcodes + 2
        n_swids = int(tokens[j])
        i = j + 1 + n_swids + 1
        records.append((name, die, pcf))
    return records


def parts_file_records(path):
    """Name (upper case) -> (name, die, PCF name) of the parts file: the first record of a name
    (compared without case) is the one a lookup finds."""
    records = {}
    for record in parts_file_record_list(path):
        records.setdefault(record[0].upper(), record)
    return records


def constant_set_names():
    """The constant sets of the default data: the names of the data generator's rows."""
    with open(pcf_rows.SETS_PATH, encoding='ascii') as f:
        return {line.split()[1] for line in f if line.strip() and not line.startswith('#')}


def check_catalogue_lookup(parts_path):
    """Every ordering code leads, through the programmer catalogue's maps and the device catalogue's
    name lookup (package name without regard to case, then programming name exactly), to a record
    of the code's own device that carries the constant set of that device, and the programmer
    catalogue names the same constant set for the code."""
    order_rows, pgm_rows, _, pcf_rows, dev_rows, _ = fandle_rows.maps()
    package_of = dict(order_rows)
    pgm_of = dict(pgm_rows)
    pcf_of = {k: p for k, p, _ in pcf_rows}
    die_pcf = {k: p for k, p, _ in dev_rows}
    records = parts_file_records(parts_path)
    devices = catalogue.devices()
    parts = {p.user: p for p in catalogue.parts()}
    wrong = collections.Counter()
    for r in catalogue.ordering_codes():
        if not r.device:
            continue
        device = devices[r.device - 1]
        if r.is_part and parts[r.code].device != r.device:
            wrong['part of another device'] += 1
            FAILURES.append('%s: the translator gives device %d, the table %d' % (r.code, parts[r.code].device,
                                                                                     r.device))
            continue
        # The name conversions of flash and configuration-device names never apply to a code.
        if any(s in r.code for s in ('2*CFI_', 'QSPI_', 'NAND', '*')) or r.code == 'ZPDS256':
            wrong['converted name'] += 1
            FAILURES.append('%s: the lookup converts the name' % r.code)
            continue
        package = package_of.get(r.code, r.code)
        found = records.get(package.upper())
        if found is None:
            pgm = pgm_of.get(package, package)
            found = records.get(pgm.upper())
            if found is not None and found[0] != pgm:
                found = None
        else:
            pgm = pgm_of.get(package, package)
        own = die_pcf.get(device.debug, 'NONE')
        if found is None:
            problem = 'no catalogue device'
        elif found[1] != r.device:
            problem = 'catalogue device %s (die %d)' % (found[0], found[1])
        elif found[2] != own:
            problem = 'constant set %s, the device\'s is %s' % (found[2], own)
        elif pcf_of.get(pgm, '') != own:
            problem = 'the programmer catalogue names constant set %r' % pcf_of.get(pgm, '')
        else:
            continue
        wrong[problem.split(' ')[0]] += 1
        if sum(wrong.values()) <= 20:
            FAILURES.append('%s (device %s, programming name %s): %s' % (r.code, device.user, pgm, problem))
    eq(dict(wrong), {}, 'ordering codes that miss their device or its constant set')
    # Every record's constant set is one that the build generates (the archive "<name>_pcf").
    sets = constant_set_names()
    missing = sorted({pcf for _name, _die, pcf in parts_file_record_list(parts_path)
                      if pcf.upper() != 'NONE' and pcf.lower() not in sets})
    eq(missing, [], 'constant sets that records of the parts file name and the build does not generate')


# The option fields that tools/device_data lays into a converter FPGA's option register: bits 0
# to 23, and the IV seed up to bit 71 in a register of 160 bits or more.
F2P_OPTION_FIELD_BITS = 24
F2P_IV_SEED_END = 72


def check_constant_set_rows():
    """The rows of the data generator give sets whose getters hold: a converter FPGA's option
    register is whole 32-bit words and holds the fields laid into it (the data generator gives
    its other bits to reserved fields, so that the fields add up to the register), its frames,
    size and data width are not 0 and its size fits 32 bits, its default configuration device
    has at most 14 characters; a serial configuration device is whole bytes."""
    with open(pcf_rows.SETS_PATH, encoding='ascii') as f:
        rows = [line.split() for line in f if line.strip() and not line.startswith('#')]
    for f in rows:
        kind, name = f[0], f[1]
        if kind == 'f2p':
            frame_bits, frames, width = int(f[4]), int(f[5]), int(f[7])
            cfg_dev, option_bits = f[10], int(f[11])
            needed = F2P_IV_SEED_END if option_bits >= 160 else F2P_OPTION_FIELD_BITS
            check(option_bits % 32 == 0 and option_bits >= needed,
                  '%s: an option register of %d bits (whole words of at least %d bits)' % (name, option_bits, needed))
            check(len(cfg_dev) < 15, '%s: default configuration device %r longer than 14' % (name, cfg_dev))
        elif kind == 'qx':
            frame_bits, frames, width = int(f[2]), int(f[3]), int(f[5])
        elif kind == 'asc':
            check(int(f[2]) % 8 == 0 and int(f[2]) > 0, '%s: %s bits, not whole bytes' % (name, f[2]))
            continue
        else:
            continue
        check(frame_bits > 0 and frames > 0 and 0 < width <= 32 and frame_bits * frames < 1 << 32,
              '%s: %d frames of %d bits, %d data lines' % (name, frames, frame_bits, width))


def check_enumerators(hdir):
    """Every enumerator, type and part constant name is unique across the unscoped enumerations."""
    names = collections.Counter()
    for f in ('dstr_translator_enums_auto.h', 'dstr_qtl_enums_auto.h'):
        path = os.path.join(hdir, f)
        if not os.path.exists(path):
            check(f != 'dstr_translator_enums_auto.h', 'missing ' + path)
            continue
        text = open(path).read()
        for m in re.finditer(r'^\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*-?\d+,?\s*$', text, re.M):
            names[m.group(1)] += 1
        for m in re.finditer(r'^enum\s+(\w+)', text, re.M):
            names[m.group(1)] += 1
    for p in catalogue.parts():
        names['DEV_PART_' + p.debug] += 1
    for n in ('DEV_PART_INVALID', 'DEV_PART_GENERIC', 'DEV_PART_MAX'):
        names[n] += 1
    dup = [n for n, c in names.items() if c > 1]
    check(not dup, 'enumerator names that collide: %s' % dup[:20])
    check(all(IDENT.fullmatch(n) for n in names), 'enumerator names that are no identifiers')


def check_pinned(hdir):
    """Every pinned enumerator sits at its value in the committed enumeration headers."""
    values = {}
    for f in ('dstr_translator_enums_auto.h', 'dstr_qtl_enums_auto.h'):
        path = os.path.join(hdir, f)
        if not os.path.exists(path):
            continue
        text = open(path).read()
        for m in re.finditer(r'^enum\s+(\w+)\s*:\s*int\s*\{(.*?)\};', text, re.M | re.S):
            for e in re.finditer(r'^\s+(\w+)\s*=\s*(-?\d+)', m.group(2), re.M):
                values[(m.group(1), e.group(1))] = int(e.group(2))
    for p in catalogue.pinned():
        full = p.enum[:-len('ENUM')] + p.name
        got = values.get((p.enum, full))
        check(got == p.value, '%s: %s is %s, pinned at %d (%s)' % (p.enum, full, got, p.value, p.where))


def check_enum_declarations(hdir):
    """dstr_enums_fwd.h declares every enumeration of the two enumeration headers, and nothing else."""
    declared = set(re.findall(r'^enum\s+(\w+)\s*:\s*int;', open(os.path.join(hdir, 'dstr_enums_fwd.h')).read(), re.M))
    defined = set()
    for f in ('dstr_translator_enums_auto.h', 'dstr_qtl_enums_auto.h'):
        defined |= set(re.findall(r'^enum\s+(\w+)\s*:\s*int\s*$', open(os.path.join(hdir, f)).read(), re.M))
    eq(sorted(declared), sorted(defined), 'enumerations declared in dstr_enums_fwd.h')


def check_routing_switch_translator(hdir):
    """The committed routing-switch translator holds the catalogue's routing-switch names, in order."""
    path = os.path.join(hdir, 'dstr_dev_routing_switch_enum_translator_auto.cpp')
    if not os.path.exists(path):
        check(False, 'missing ' + path)
        return
    text = open(path).read()
    block = re.search(r's_debug_strings\[s_count\] = \{(.*?)\};', text, re.S)
    names = re.findall(r'"([^"]*)"', block.group(1)) if block else []
    eq(names, catalogue.routing_switch_names(), 'routing switch names of %s' % os.path.basename(path))


def check_fresh(hdir):
    """The committed generated sources are what the generator writes now, byte for byte."""
    with tempfile.TemporaryDirectory() as tmp:
        os.mkdir(os.path.join(tmp, 'test'))
        generate.main(['--out', tmp])
        for root, _, files in os.walk(tmp):
            for f in files:
                fresh = os.path.join(root, f)
                rel = os.path.relpath(fresh, tmp)
                committed = os.path.join(hdir, rel)
                same = os.path.exists(committed) and open(committed, 'rb').read() == open(fresh, 'rb').read()
                check(same, 'h/%s differs from what generate.py writes' % rel)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--h', default=os.path.join(catalogue.ROOT, 'h'))
    ap.add_argument('--fresh', action='store_true', help='also compare the generated sources with a fresh run')
    args = ap.parse_args(argv)
    tabs = generate.tables()
    al = generate.aliases()
    check_tables(tabs)
    check_aliases(tabs, al)
    check_devices()
    check_parts()
    check_other()
    check_ordering_codes()
    check_catalogue_lookup(os.path.join(catalogue.ROOT, 'pgm', 'pgmio', 'catalogue', 'pgm_parts.txt'))
    check_constant_set_rows()
    check_enumerators(args.h)
    check_pinned(args.h)
    check_enum_declarations(args.h)
    check_routing_switch_translator(args.h)
    if args.fresh:
        check_fresh(args.h)
    for f in FAILURES:
        print('FAIL:', f)
    print('%d checks failed' % len(FAILURES) if FAILURES else 'catalogue valid')
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
