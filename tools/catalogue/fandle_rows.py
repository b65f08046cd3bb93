#!/usr/bin/env python3
"""Rows of the programmer device catalogue's name maps (library fandle).

Builds on the catalogue core (catalogue.py): its ordering codes and package names are taken as
they are; the programming names, the constant-database (PCF) records of programming names and
dies, and the family words are laid out here. Writes

    pgm/fandle/fandle_package_name_rows_auto.cpp   full ordering code -> package name
    pgm/fandle/fandle_device_grammar_rows_auto.cpp  the other four maps

and then checks every count, shape and invariant that the maps' rows must have. Exits 1 and lists
the failures when a rule is broken (the files are written all the same, so that the failures can
be inspected). Deterministic: the same core gives the same files byte for byte.

    python3 tools/catalogue/fandle_rows.py            # write, then validate
    python3 tools/catalogue/fandle_rows.py --check    # validate what the core gives, write nothing
    python3 tools/catalogue/fandle_rows.py --fresh    # validate, and check that the committed files
                                                      # are what the generator writes now
    python3 tools/catalogue/fandle_rows.py --fresh --quiet   # only the second check decides the
                                                             # exit code; failures are listed
"""

from __future__ import annotations

import collections
import os
import re
import sys
from dataclasses import dataclass
from typing import Dict, List, Optional, Set, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import grammar  # noqa: E402

OUT_DIR = os.path.normpath(os.path.join(HERE, '..', '..', 'pgm', 'fandle'))

NONE = 'NONE'

# The first layout of the programming names' records, from which the die-name map is made:
# (family, rows, distinct PCF part names).  The rows written afterwards carry the records of the
# names' own dies (device_pcf_rows), so their counts follow from the devices.
NAMED_FAMILIES = [('JOSTLEMAR_FAMILY', 569, 7), ('WOLMERKV_FAMILY', 263, 9), ('JEBROV_FAMILY', 202, 12),
                  ('VIRKEL_FAMILY', 100, 4), ('QUILLSTOKE_FAMILY', 41, 5), ('JOSTLEMARES_FAMILY', 20, 1)]
PGM_NONE_ROWS = 383
PGM_NAMES = 1578

# Kinds of the "NONE" rows of that first layout.
NONE_KIND_ROWS = {'none': 19, 'own': 126, 'zero': 58, 'letter_zero': 3, 'prefix': 41, 'other': 136}
NONE_PARTS = 229            # distinct PCF part names of the "NONE" rows, "NONE" itself included
SERIAL_OWN = 6              # serial memories named after themselves (67 in all with the "0" forms)
OTHER_NEW_PARTS = 6         # record names that only "other" rows bring: the older configuration devices

# Rows of the die-name map per PCF family.
DEV_FAMILY_ROWS = collections.OrderedDict([('NONE', 379), ('JEBROV_FAMILY', 124), ('WOLMERKV_FAMILY', 47),
                                           ('QUILLSTOKE_FAMILY', 41), ('JOSTLEMAR_FAMILY', 39),
                                           ('VIRKEL_FAMILY', 34), ('JOSTLEMARES_FAMILY', 3)])
DEV_ROWS = 667
DEV_NONE_PART_ROWS = 36
DEV_SELF_OLDER = 32         # older devices and dies named after their own PCF part name
# Families of the bitstream converter's older forms whose one record is named by its device's die
# rather than after itself, so that the programmer's parts file gives that device a programming
# file: WICKENDER (form without CRC), PILSETT (form with the CBI word), YOSK (reversed legacy form).
DIE_NAMED_FAMILIES = ('WICKENDER', 'PILSETT', 'YOSK')
# Families of the converter's forms that own no record at all: the first device of each names,
# by its die, the first single-row record of another FPGA that only a revision of its own name
# would name otherwise (its own die names another record), so that the counts stay as they are:
# PEMLIN (the form with the CRC flag in option bit 9).
SPARE_RECORD_FAMILIES = ('PEMLIN',)
DEV_SINGLE_PARTS = 201
DEV_MOST_SHARED = 20
DEV_ONLY_DIES = 10
FAMILY_TABLE_ROWS = 271
FAMILY_WORDS = 41
FAMILY_WORD_CAP = 11
FAMILY_TABLE_EXTRA = 5

# Dies that name the PCF records of the six named families: (PCF family, device family,
# dies, family word).
NAMED_DIES = {
    'JOSTLEMAR_FAMILY': [('JOSTLEMAR', 7, 'JOSTLEMAR')],
    'WOLMERKV_FAMILY': [('WOLMERKV', 9, 'WOLMERKV')],
    'JEBROV_FAMILY': [('JEBROV', 9, 'JEBROV'), ('ZENNOCKV', 3, 'ZENNOCKV')],
    'VIRKEL_FAMILY': [('VIRKEL', 3, 'VIRKEL'), ('VIRKEL_EMULATOR', 1, 'VIRKEL_EMULATOR')],
    'QUILLSTOKE_FAMILY': [('QUILLSTOKE', 5, 'QUILLSTOKE')],
}
JOSTLEMARES_PART = 'JOSTLEMAR5ES2'
JOSTLEMARES_DIES = ['JOSTLEMAR4ES_A', 'JOSTLEMAR4ES_B', 'JOSTLEMAR5ES_A']
NAMED_WORDS = {'JOSTLEMAR', 'QUILLSTOKE', 'VIRKEL', 'VIRKEL_EMULATOR', 'JEBROV', 'ZENNOCKV', 'WOLMERKV'}

# Device families whose programming names go to a named PCF family first.
PREFERRED = {
    'JOSTLEMARES_FAMILY': ['JOSTLEMAR'],
    'QUILLSTOKE_FAMILY': ['QUILLSTOKE'],
    'VIRKEL_FAMILY': ['VIRKEL', 'VIRKEL_EMULATOR'],
    'JEBROV_FAMILY': ['JEBROV', 'JEBROVGZ', 'ZENNOCKV'],
    'WOLMERKV_FAMILY': ['WOLMERKV', 'WOLMERKBF', 'WOLMERKIIGX', 'WOLMERKIIGXLITE'],
    'JOSTLEMAR_FAMILY': ['JOSTLEMAR'],
}
FILL_ORDER = ['JOSTLEMARES_FAMILY', 'QUILLSTOKE_FAMILY', 'VIRKEL_FAMILY', 'JEBROV_FAMILY', 'WOLMERKV_FAMILY',
              'JOSTLEMAR_FAMILY']

SERIAL_FIELDS = ('F24', 'SI8', 'SI16', 'SI18')
OUTSIDE_VENDOR = 'S25F'     # serial flashes whose record name carries the vendor's letter before the "0"
OUTSIDE_LETTER = 'S'
CONFIG_PARTS = ['ZPD1', 'ZPD1441', 'ZPD2', 'ZPD4', 'ZPD8', 'ZPD16']
CONFIG_WORDS = {'ZPD1': 'ZPD1', 'ZPD1441': 'ZPD1', 'ZPD2': 'ZPD2', 'ZPD4': 'BRANNOW', 'ZPD8': 'BRANNOW',
                'ZPD16': 'BRANNOW'}
ASC_WORD = 'ASC'


@dataclass
class PgmName:
    name: str
    device: Optional[catalogue.Device]
    family: str                # device family, '' when none
    serial: bool               # a serial configuration memory or serial flash
    device_field: str          # D of its first package
    variant: str               # V of its first package
    self_mapped: bool
    packages: int = 0


# ---------------------------------------------------------------------------
# Ordering codes and package names
# ---------------------------------------------------------------------------

def ordering_rows() -> List[Tuple[str, str]]:
    """The ordering-code rows in list order: byte order, each code with a dash tail directly before
    the code without it."""
    codes = catalogue.ordering_codes()
    pairs = {o.code: o.package for o in codes}
    tails: Dict[str, List[str]] = collections.defaultdict(list)
    plain = []
    for o in codes:
        if o.rule == '3' and o.sibling:
            tails[o.sibling].append(o.code)
        else:
            plain.append(o.code)
    rows = []
    for code in sorted(plain, key=lambda s: s.encode()):
        for t in sorted(tails.pop(code, []), key=lambda s: s.encode()):
            rows.append((t, pairs[t]))
        rows.append((code, pairs[code]))
    for sibling in sorted(tails, key=lambda s: s.encode()):  # a tail without its sibling (a core fault)
        for t in sorted(tails[sibling], key=lambda s: s.encode()):
            rows.append((t, pairs[t]))
    return rows


def package_order(rows: List[Tuple[str, str]]) -> List[str]:
    seen: Set[str] = set()
    out = []
    for _, p in rows:
        if p not in seen:
            seen.add(p)
            out.append(p)
    return out


def device_of(value: int) -> Optional[catalogue.Device]:
    return catalogue.devices()[value - 1] if value else None


def is_serial_package(p: catalogue.Package) -> bool:
    d = device_of(p.device)
    return (d is not None and d.kind == 'asc') or p.package_field in SERIAL_FIELDS


def pgm_name_rows(rows: List[Tuple[str, str]]) -> Tuple[List[Tuple[str, str]], List[PgmName]]:
    """Package name -> programming name, in the order of the packages' first codes."""
    pk = {p.name: p for p in catalogue.packages()}
    order = package_order(rows)
    split_name = {name: pk[name].device_field + pk[name].variant for name in order}
    package_names = set(order)
    # Self-mapped: the package names that the core marks (their programming name is the whole
    # package name); every other package name maps to its device field and kept ending.
    self_set = {n for n in order if pk[n].self_mapped}

    out = []
    info: Dict[str, PgmName] = {}
    pgm_order: List[str] = []
    for name in order:
        p = pk[name]
        pgm = name if name in self_set else split_name[name]
        out.append((name, pgm))
        if pgm not in info:
            d = device_of(p.device)
            info[pgm] = PgmName(pgm, d, d.family if d else '', is_serial_package(p), p.device_field, p.variant,
                                name in self_set)
            pgm_order.append(pgm)
        info[pgm].packages += 1
        # A programming name that is also a package name of another row would be found as a key.
        assert pgm == name or pgm not in package_names or pgm in self_set, (name, pgm)
    return out, [info[n] for n in pgm_order]


# ---------------------------------------------------------------------------
# PCF records of programming names
# ---------------------------------------------------------------------------

def plain_dies(family: str) -> List[str]:
    """Die names of a family: its devices' internal names without variant words and revision marks."""
    out = []
    for d in catalogue.devices():
        if d.family != family or d.kind != 'fpga':
            continue
        base = d.debug
        if base.endswith('_V'):
            base = base[:-2]
        if not base.startswith('QX'):
            base = base.split('_')[0]
        if base not in out and 3 <= len(base) <= 18:
            out.append(base)
    return out


def named_parts() -> Dict[str, List[Tuple[str, str]]]:
    """PCF family -> [(PCF part name, family word)]."""
    parts: Dict[str, List[Tuple[str, str]]] = {}
    for pcf_family, groups in NAMED_DIES.items():
        lst = []
        for fam, count, word in groups:
            dies = plain_dies(fam)
            if fam == 'QUILLSTOKE':
                dies = [d for d in dies if 'NON_VR' in d]
            lst += [(d, word) for d in dies[:count]]
        parts[pcf_family] = lst
    parts['JOSTLEMARES_FAMILY'] = [(JOSTLEMARES_PART, 'JOSTLEMAR')]
    return parts


def assign_families(names: List[PgmName]) -> Dict[str, str]:
    """Programming name -> PCF family: the named families take the names of their own device
    families first and fill up with names of other FPGA families; everything else is "NONE"."""
    family_of: Dict[str, str] = {}
    quota = {f: rows for f, rows, _ in NAMED_FAMILIES}
    # Serial memories, older devices and names without a device stay without a named record.
    keep_none = {n.name for n in names if n.serial or n.self_mapped or not n.device or n.device.kind != 'fpga'}
    for fam in FILL_ORDER:
        want = quota[fam]
        prefer = PREFERRED[fam]
        chosen = []
        if fam == 'JOSTLEMARES_FAMILY':
            cands = [n for n in names if n.family in prefer and n.variant.startswith('ES')]
            cands += [n for n in names if n.family in prefer and not n.variant.startswith('ES')]
        else:
            cands = [n for n in names if n.family in prefer]
        for n in cands:
            if len(chosen) < want and n.name not in family_of and n.name not in keep_none:
                chosen.append(n.name)
        family_of.update({c: fam for c in chosen})
        quota[fam] -= len(chosen)
    # Fill the rest of each quota from the FPGA names of other families, in name order, keeping
    # enough names for the "NONE" records.
    free = [n.name for n in names if n.name not in family_of and n.name not in keep_none]
    spare = max(0, len(free) - max(0, PGM_NONE_ROWS - len(keep_none)))
    for fam in FILL_ORDER:
        take = min(quota[fam], spare)
        for name in free[:take]:
            family_of[name] = fam
        free = free[take:]
        spare -= take
    for n in names:
        family_of.setdefault(n.name, NONE)
    return family_of


def layout_none(names: List[PgmName], family_of: Dict[str, str]) -> Tuple[Dict[str, Tuple[str, str]],
                                                                          Dict[str, str]]:
    """PCF part names of the "NONE" programming names. Returns {name: (kind, part)} and
    {part: serial/config/own/prefix marker} for the later tables."""
    none_names = [n for n in names if family_of[n.name] == NONE]
    by_name = {n.name: n for n in none_names}
    kinds: Dict[str, Tuple[str, str]] = {}
    part_kind: Dict[str, str] = {}

    def free(n: PgmName) -> bool:
        return n.name not in kinds

    # Serial memories: one outside vendor's with its letter, the others with "0", the last few
    # named after themselves.
    serial = [n for n in none_names if n.serial and len(n.name) <= 16]
    vendor = [n for n in serial if n.name.startswith(OUTSIDE_VENDOR)][:NONE_KIND_ROWS['letter_zero']]
    for n in vendor:
        kinds[n.name] = ('letter_zero', n.name + OUTSIDE_LETTER + '0')
    rest = [n for n in serial if free(n)]
    zero_count = min(NONE_KIND_ROWS['zero'], max(0, len(rest) - SERIAL_OWN))
    for n in rest[:zero_count]:
        kinds[n.name] = ('zero', n.name + '0')
    serial_own = [n for n in rest[zero_count:]][:SERIAL_OWN]
    for n in serial_own:
        kinds[n.name] = ('own', n.name)
    for name, (kind, part) in kinds.items():
        part_kind[part] = 'asc'
    asc_short = 67 - len(kinds)

    # No record at all: names without a device first.
    nodev = [n for n in none_names if free(n) and not n.device]
    nodev += [n for n in none_names if free(n) and n.device and n.device.kind == 'other']
    for n in nodev[:NONE_KIND_ROWS['none']]:
        kinds[n.name] = ('none', NONE)

    # Prefixes: names with a variant share the record of their device field.
    new_other = OTHER_NEW_PARTS + max(0, asc_short)
    prefix_parts_wanted = NONE_PARTS - 1 - NONE_KIND_ROWS['own'] - len(vendor) - zero_count - new_other
    groups: Dict[str, List[PgmName]] = collections.OrderedDict()
    for n in none_names:
        if free(n) and n.variant and n.device_field and 3 <= len(n.device_field) <= 18 \
                and n.name.startswith(n.device_field):
            groups.setdefault(n.device_field, []).append(n)
    # A device field that is a programming name of its own is not named after itself below, so
    # that every prefix record is a record of its own.
    prefix_rows: List[Tuple[PgmName, str]] = []
    chosen_prefixes: List[str] = list(groups)[:max(0, prefix_parts_wanted)]
    for d in chosen_prefixes:
        prefix_rows.append((groups[d][0], d))
    for d in chosen_prefixes:
        for n in groups[d][1:]:
            if len(prefix_rows) < NONE_KIND_ROWS['prefix']:
                prefix_rows.append((n, d))
    for n, d in prefix_rows[:NONE_KIND_ROWS['prefix']]:
        kinds[n.name] = ('prefix', d)
        part_kind[d] = 'prefix'
    for d in chosen_prefixes:
        part_kind.setdefault(d, 'prefix')

    # Named after themselves: the older devices first.
    own_have = sum(1 for k, _ in kinds.values() if k == 'own')
    own_cands = [n for n in none_names if free(n) and len(n.name) <= 18 and n.name not in part_kind]
    own_cands.sort(key=lambda n: (0 if n.device and n.device.kind == 'cpld' else 1))
    for n in own_cands[:NONE_KIND_ROWS['own'] - own_have]:
        kinds[n.name] = ('own', n.name)
        part_kind[n.name] = 'own'

    # Every other name carries another device's record: first the records that only these rows
    # bring (the older configuration devices, missing serial records), then the own records.
    must = list(CONFIG_PARTS)
    extra_asc = [d.user + '0' for d in catalogue.devices() if d.kind == 'asc'
                 and d.user + '0' not in part_kind][:max(0, asc_short)]
    for p in extra_asc:
        part_kind[p] = 'asc'
    for p in CONFIG_PARTS:
        part_kind[p] = 'config'
    must += extra_asc
    pool = [p for p, k in part_kind.items() if k == 'own']
    i = 0
    for n in none_names:
        if not free(n):
            continue
        cands = must if must else pool

        def fits(p: str) -> bool:
            return p != n.name and not n.name.startswith(p) and p != n.name + '0' and \
                not re.fullmatch(re.escape(n.name) + '[A-Z]0', p)
        pick = None
        if must:
            for p in must:
                if fits(p):
                    pick = p
                    break
            if pick is not None:
                must.remove(pick)
        if pick is None:
            for k in range(len(pool)):
                p = pool[(i + k) % len(pool)]
                if fits(p):
                    pick = p
                    i = (i + k + 1) % len(pool)
                    break
        assert pick is not None, n.name
        kinds[n.name] = ('other', pick)
    return kinds, part_kind


def pgm_pcf_rows(names: List[PgmName]) -> Tuple[List[Tuple[str, str, str]], Dict[str, str], Dict[str, str],
                                                 Dict[str, List[Tuple[str, str]]]]:
    family_of = assign_families(names)
    parts = named_parts()
    kinds, part_kind = layout_none(names, family_of)
    counters: Dict[str, int] = collections.Counter()
    rows = []
    for n in names:
        fam = family_of[n.name]
        if fam == NONE:
            rows.append((n.name, kinds[n.name][1], NONE))
        else:
            lst = parts[fam]
            k = counters[fam]
            counters[fam] += 1
            rows.append((n.name, lst[k % len(lst)][0], fam))
    word_of_named = {p: w for lst in parts.values() for p, w in lst}
    return rows, part_kind, word_of_named, parts


# ---------------------------------------------------------------------------
# Die names
# ---------------------------------------------------------------------------

class KeyMaker:
    """Unique die-name keys."""

    def __init__(self) -> None:
        self.used: Set[str] = set()

    def take(self, key: str) -> bool:
        if key in self.used or not (2 <= len(key) <= 30) or not re.fullmatch(r'[A-Z0-9_]+', key):
            return False
        self.used.add(key)
        return True

    def revisions(self, base: str, n: int) -> List[str]:
        out = []
        forms = ['_V%d', '_V%d_ES', '_V%d_18V', '_ES%d']
        k = 1
        while len(out) < n:
            for f in forms:
                if len(out) < n and self.take(base + (f % k)):
                    out.append(base + (f % k))
            k += 1
            assert k < 200, base
        return out


def dev_pcf_rows(pgm_rows: List[Tuple[str, str, str]], names: List[PgmName], part_kind: Dict[str, str],
                 parts: Dict[str, List[Tuple[str, str]]]) -> Tuple[List[Tuple[str, str, str]], List[str]]:
    keys = KeyMaker()
    rows: List[Tuple[str, str, str]] = []
    devs = catalogue.devices()
    name_info = {n.name: n for n in names}

    # Reserve the device-based names that rows below may use, so that synthetic names avoid them.
    def add(key: str, part: str, fam: str) -> None:
        assert keys.take(key), key
        rows.append((key, part, fam))

    # Rows without a PCF record.
    no_record = [d.debug for d in devs if d.kind in ('reserve', 'fake')]
    no_record += [d.debug for d in devs if d.kind == 'other']
    for key in no_record[:DEV_NONE_PART_ROWS]:
        add(key, NONE, NONE)

    # The six named families: every part names itself (but the JOSTLEMARES record, named by the
    # dies of its two engineering samples), the rest are variants and revisions of the dies.
    for fam, total in DEV_FAMILY_ROWS.items():
        if fam == NONE:
            continue
        lst = [p for p, _ in parts[fam]]
        if fam == 'JOSTLEMARES_FAMILY':
            for key in JOSTLEMARES_DIES[:total]:
                add(key, lst[0], fam)
            continue
        share = [1] * len(lst)
        extra = total - len(lst)
        if fam == 'JEBROV_FAMILY':
            share[0] += DEV_MOST_SHARED - 1
            extra -= DEV_MOST_SHARED - 1
        for k in range(extra):
            share[1 + k % (len(lst) - 1) if fam == 'JEBROV_FAMILY' else k % len(lst)] += 1
        for part, count in zip(lst, share):
            add(part, part, fam)
            variants = [d.debug for d in devs if d.debug.startswith(part + '_') and d.debug not in keys.used]
            for key in variants[:count - 1]:
                add(key, part, fam)
            for key in keys.revisions(part, count - 1 - min(count - 1, len(variants))):
                rows.append((key, part, fam))

    # "NONE" records of programming names.
    none_parts = []
    for _, part, fam in pgm_rows:
        if fam == NONE and part != NONE and part not in none_parts:
            none_parts.append(part)
    asc = [p for p in none_parts if part_kind.get(p) == 'asc']
    config = [p for p in none_parts if part_kind.get(p) == 'config']
    others = [p for p in none_parts if part_kind.get(p) not in ('asc', 'config')]
    for p in asc + config:
        add(p, p, NONE)
    # Parallel flashes: records of their own, with no family word.
    parallel = [d.user for d in devs if d.kind == 'cfi']
    for p in parallel:
        add(p, p, NONE)
    # Dies and devices of older families whose records have no family word either: the record is
    # the device's catalogue name, standardised.
    dev_only = []
    for d in devs:
        part = d.user.upper()
        if len(dev_only) < DEV_ONLY_DIES and d.kind == 'other' and d.debug not in keys.used \
                and part not in name_info and part not in none_parts and 3 <= len(part) <= 18 \
                and ALNUM_US.fullmatch(part) and part != d.debug:
            dev_only.append((d.debug, part))
    for key, part in dev_only:
        add(key, part, NONE)

    # The remaining records: some name themselves, the others are named by one or more dies.
    used_rows = len(rows)
    left = DEV_ROWS - used_rows
    n = len(others)
    singles = DEV_SINGLE_PARTS - len(asc) - len(config) - len(parallel) - len(dev_only)
    singles = max(0, min(singles, n))
    multi = n - singles
    multi_rows = left - singles
    share = [1] * singles
    if multi:
        base, rem = divmod(multi_rows, multi)
        share += [base + (1 if k < rem else 0) for k in range(multi)]
    # The records named after themselves: the first DEV_SELF_OLDER single-row records, but those of
    # a device of DIE_NAMED_FAMILIES, which its die names; in their place the next single-row
    # records that no free die of their own would name and that name no die by their own name
    # (so that no other device changes its programming file).
    def own_die(p: str):
        info = name_info.get(p)
        return info.device.debug if info and info.device else None

    die_family = {d.debug: d.family for d in devs}
    singles_in_order = [p for p, count in zip(others, share) if count == 1]
    first = singles_in_order[:DEV_SELF_OLDER]
    self_named_parts = [p for p in first if die_family.get(own_die(p)) not in DIE_NAMED_FAMILIES]
    # The record that takes each free die: the first in order that is not named after itself.
    claimed: Dict[str, str] = {}
    for p in others:
        die = own_die(p)
        if die and die != p and die not in keys.used and p not in first:
            claimed.setdefault(die, p)
    for p in singles_in_order[DEV_SELF_OLDER:]:
        if len(self_named_parts) == DEV_SELF_OLDER:
            break
        die = own_die(p)
        if (die is None or die == p or die in keys.used or claimed.get(die, p) != p) and p not in die_family:
            self_named_parts.append(p)
    self_named_parts = set(self_named_parts)
    spare_dies = [next(d.debug for d in devs if d.family == f and d.kind == 'fpga') for f in SPARE_RECORD_FAMILIES]
    self_named = 0
    for p, count in zip(others, share):
        info = name_info.get(p)
        dev_name = info.device.debug if info and info.device else None
        ks = []
        if count == 1 and self_named < DEV_SELF_OLDER and p in self_named_parts:
            ks.append(p)
            self_named += 1
        elif dev_name and dev_name != p and keys.take(dev_name):
            keys.used.discard(dev_name)
            ks.append(dev_name)
        elif count == 1 and spare_dies and dev_name and info.device.kind == 'fpga' and spare_dies[0] not in keys.used:
            ks.append(spare_dies.pop(0))
        for k in ks:
            add(k, p, NONE)
        for k in keys.revisions(p, count - len(ks)):
            rows.append((k, p, NONE))
    return rows, [p for _, p in dev_only]


def device_pcf_rows(pcf_rows: List[Tuple[str, str, str]], names: List[PgmName],
                    dev_rows: List[Tuple[str, str, str]]) -> List[Tuple[str, str, str]]:
    """The PCF records of programming names as the catalogue serves them: a programming name of a
    device carries the record of that device's die (the record that the device catalogue and the
    constant sets are made from), "NONE" when its die has none; the names without a device keep
    the record laid out above.  So every ordering code reaches the constant set of its own device."""
    dev = {k: (p, f) for k, p, f in dev_rows}
    info = {n.name: n for n in names}
    out = []
    for name, part, fam in pcf_rows:
        d = info[name].device
        out.append((name,) + dev.get(d.debug, (NONE, NONE)) if d is not None else (name, part, fam))
    return out


# ---------------------------------------------------------------------------
# Family words
# ---------------------------------------------------------------------------

def family_words(pgm_rows: List[Tuple[str, str, str]], names: List[PgmName], part_kind: Dict[str, str],
                 word_of_named: Dict[str, str], dev_rows: List[Tuple[str, str, str]]) -> List[Tuple[str, str]]:
    name_info = {n.name: n for n in names}
    parts_in_order: List[str] = []
    owner: Dict[str, str] = {}
    for name, part, _ in pgm_rows:
        if part != NONE and part not in parts_in_order:
            parts_in_order.append(part)
            owner[part] = name

    words = [f.debug for f in catalogue.families()
             if 3 <= len(f.debug) <= 15 and re.fullmatch(r'[A-Z0-9]+', f.debug)
             and f.debug not in NAMED_WORDS and f.debug != ASC_WORD]
    words = [w for w in ['ZPD1', 'ZPD2', 'BRANNOW'] if w in words] + \
        [w for w in words if w not in ('ZPD1', 'ZPD2', 'BRANNOW')]
    words.insert(3, 'SOC_SERIES_V')
    other_words = words[:FAMILY_WORDS - len(NAMED_WORDS) - 1]
    count: Dict[str, int] = collections.Counter()

    def fallback() -> str:
        return min(other_words, key=lambda w: (count[w], other_words.index(w)))

    table: List[Tuple[str, str]] = []
    pending: List[Tuple[str, str]] = []  # (part, preferred word)
    for part in parts_in_order:
        if part in word_of_named:
            table.append((part, word_of_named[part]))
        elif part_kind.get(part) == 'asc':
            table.append((part, ASC_WORD))
        elif part in CONFIG_WORDS:
            table.append((part, CONFIG_WORDS[part]))
            count[CONFIG_WORDS[part]] += 1
        else:
            info = name_info.get(owner[part])
            pending.append((part, info.family if info else ''))
    # Keys that no pair map names: further devices of the older families.
    named_anywhere = {p for _, p, _ in pgm_rows} | {p for _, p, _ in dev_rows} | {k for k, _, _ in dev_rows}
    extra = []
    for d in catalogue.devices():
        if d.kind not in ('cpld', 'other'):
            continue
        for cand in (d.user, d.debug):
            if len(extra) < FAMILY_TABLE_EXTRA and cand not in named_anywhere and cand not in name_info \
                    and 3 <= len(cand) <= 18 and ALNUM_US.fullmatch(cand) and cand not in [e for e, _ in extra]:
                extra.append((cand, d.family))
                break
    pending += extra
    # Every word serves one key at least, the rest go to their device family's word while it has
    # room.
    unused = [w for w in other_words if count[w] == 0]
    assigned: Dict[str, str] = {}
    for w in unused:
        for part, pref in pending:
            if part not in assigned and pref == w:
                assigned[part] = w
                count[w] += 1
                break
    for w in [w for w in other_words if count[w] == 0]:
        for part, pref in pending:
            if part not in assigned:
                assigned[part] = w
                count[w] += 1
                break
    for part, pref in pending:
        if part in assigned:
            continue
        w = pref if pref in other_words and count[pref] < FAMILY_WORD_CAP else fallback()
        assigned[part] = w
        count[w] += 1
    table += [(part, assigned[part]) for part, _ in pending]
    return table


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------

HEADER = '''// Rows of the programmer device catalogue's name maps. Generated by
// tools/catalogue/fandle_rows.py from the device catalogue; do not edit.
#include "fandle_device_grammar_rows.h"
'''


def c_rows(name: str, kind: str, rows: List[Tuple[str, ...]]) -> str:
    out = ['', 'const %s %s[] = {' % (kind, name)]
    for r in rows:
        out.append('    {%s},' % ', '.join('"%s"' % s for s in r))
    out.append('};')
    count = name.replace('_ROWS', '_ROW_COUNT')
    out.append('const std::size_t %s = sizeof(%s) / sizeof(%s[0]);' % (count, name, name))
    return '\n'.join(out) + '\n'


def write(path: str, text: str) -> None:
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)
    os.replace(tmp, path)


# ---------------------------------------------------------------------------
# Validation
# ---------------------------------------------------------------------------

class Checks:
    def __init__(self) -> None:
        self.failures: List[str] = []

    def eq(self, what: str, got, want) -> None:
        if got != want:
            self.failures.append('%s: %r, expected %r' % (what, got, want))

    def true(self, what: str, cond: bool) -> None:
        if not cond:
            self.failures.append(what)


ALNUM_US = re.compile(r'[A-Z0-9_]+')


KEPT4 = ['JW', 'JZ', 'JA', 'JY', 'HZ', 'ES', 'E2', 'E3', 'S1', 'AA']
DROPPED4 = ['AB', 'AD', 'BB']
OPTIONS = ['SC', 'S', '_TD', 'SE', '_6G', 'AA', 'SSC', 'AB', 'CV', 'A', 'AD', 'DV', 'DK', 'TS', 'SD', 'AF', '_MIN',
           'AE', 'SH', 'NAC', 'AC', 'DW', 'GAC', 'NAA', 'T']
WHOLE8 = ['C2X', 'CPE', 'AM4', 'BM4', '_MIN', 'CTT0C', 'CTT85C', 'ISGAA1', 'ISGAA2', 'INAA', 'TC']
TWO_LETTER = ['FF', 'II', 'SS', 'TT', 'LL']
R7_ENDINGS = ['ES1', 'ESAA', 'ES', '_BLEKFORM_FPGA_PROTOTYPE']


def grade8(code: str, package: str) -> Optional[Tuple[str, ...]]:
    """The speed-grade suffix of a rule-8 code: (form, temperature, speed, 'L' or '', options)."""
    g = code[len(package):]
    m = re.fullmatch(r'([CIAM])(\d)(L?)(.*)', g)
    if m and (m.group(4) == '' or m.group(4) in OPTIONS):
        return ('first', m.group(1), m.group(2), m.group(3), m.group(4))
    if g in WHOLE8:
        return ('whole', '', '', '', g)
    if g[:2] in TWO_LETTER and g[2:] in ('', 'NAA'):
        return ('two', '', g[:2], '', g[2:])
    if g in ('C', 'I', 'M', 'A'):
        return ('alone', g, '', '', '')
    return None


def grammar_counts(c: 'Checks', order_rows: List[Tuple[str, str]]) -> None:
    """The field values and their counts that the ordering-code grammar states."""
    table = dict(order_rows)
    speeds = {g.user for g in catalogue.speed_grades()}
    derived = {k: grammar.derive(k) for k, _ in order_rows}
    ok = [(k, v, derived[k][0]) for k, v in order_rows if derived[k][1] == v]

    # Four-character grade blocks.
    sp = collections.Counter()
    temp = collections.Counter()
    close = collections.Counter()
    ends = collections.Counter()
    x_close = set()
    h_p = 0
    ma = set()
    for k, v, r in ok:
        if r != '1':
            continue
        e = next((e for e in KEPT4 + DROPPED4 if k.endswith(e) and re.fullmatch(r'[EIAM][123][HLMSVX][GP]',
                                                                                   k[-len(e) - 4:-len(e)])), '')
        g = k[len(k) - len(e) - 4:len(k) - len(e)]
        sp[(g[1], g[2])] += 1
        temp[g[0]] += 1
        close[g[3]] += 1
        if e:
            ends[e] += 1
        if g[2] == 'X':
            x_close.add(g[3])
        if g[2] == 'H' and g[3] == 'P':
            h_p += 1
        if g[0] in 'MA':
            ma.add((g[1], g[2]))
        if e in ('JW', 'JZ', 'JA', 'JY', 'HZ', 'E3', 'S1'):
            c.true('code %s without its ending is a row of %s' % (k, v[:-len(e)]),
                   table.get(k[:-len(e)]) == v[:-len(e)])
        if e == 'JZ':
            c.true('code %s has its JW sibling' % k, k[:-2] + 'JW' in table)
    c.eq('four-character blocks by speed and power', dict(sorted(sp.items())),
         {('1', 'H'): 338, ('1', 'L'): 357, ('1', 'M'): 248, ('1', 'S'): 621, ('1', 'V'): 249, ('2', 'L'): 1032,
          ('2', 'S'): 895, ('2', 'V'): 446, ('3', 'L'): 427, ('3', 'S'): 806, ('3', 'V'): 260, ('3', 'X'): 97})
    c.eq('four-character blocks by temperature', dict(sorted(temp.items())), {'A': 24, 'E': 2835, 'I': 2868, 'M': 49})
    c.eq('"M" and "A" blocks', ma, {('3', 'S')})
    c.eq('four-character blocks by closing letter', dict(sorted(close.items())), {'G': 4140, 'P': 1636})
    c.eq('closing letters after "X"', x_close, {'G'})
    c.eq('"H" blocks closed by "P"', h_p, 2)
    c.eq('endings after four-character blocks', dict(sorted(ends.items())),
         dict(sorted({'JW': 1004, 'JZ': 204, 'ES': 74, 'E2': 57, 'HZ': 46, 'S1': 18, 'E3': 12, 'AA': 11, 'JA': 1,
                      'JY': 1, 'AB': 3, 'AD': 2, 'BB': 1}.items())))

    # Three-character grade blocks.
    combos = collections.Counter()
    for k, v, r in ok:
        if r != '2':
            continue
        e = next((e for e in ('ES', 'DV', 'AA') if k.endswith(e) and re.fullmatch(r'[ACI][678][GP]',
                                                                                   k[-len(e) - 3:-len(e)])), '')
        g = k[len(k) - len(e) - 3:len(k) - len(e)]
        combos[(g, e)] += 1
    c.eq('three-character blocks by temperature and speed', {t: sorted({g[1] for g, _ in combos if g[0] == t})
                                                             for t in 'ACI'},
         {'A': ['6', '7'], 'C': ['6', '7', '8'], 'I': ['6', '7', '8']})
    c.eq('three-character blocks closed by "P"', (sum(n for (g, _), n in combos.items() if g[2] == 'P'),
                                                  sorted({g[:2] for (g, _) in combos if g[2] == 'P'})),
         (34, ['A7', 'C6', 'C7', 'C8', 'I7']))
    c.eq('three-character blocks closed by "G"', sum(n for (g, _), n in combos.items() if g[2] == 'G'), 431)
    c.eq('endings after three-character blocks', {e: (sum(n for (g, e2), n in combos.items() if e2 == e),
                                                      sorted({g for (g, e2) in combos if e2 == e}))
                                                  for e in ('ES', 'DV', 'AA')},
         {'ES': (17, ['C6G', 'C8G']), 'DV': (sum(n for (g, e2), n in combos.items() if e2 == 'DV'), ['A7G']),
          'AA': (sum(n for (g, e2), n in combos.items() if e2 == 'AA'), ['I7G'])})

    # Dash tails.
    tails = collections.Counter()
    tail_temp = collections.defaultdict(set)
    for k, v, r in ok:
        if r != '3':
            continue
        head, tail = k.rsplit('-', 1)
        tails['-' + tail] += 1
        s = re.match(r'\d+', tail).group(0)
        t = re.search(r'([CIA])\d{2,3}$', head).group(1)
        tail_temp[t].add(s)
        c.true('speed grade %s of %s' % (s, k), s in speeds)
        c.true('code %s has its sibling without the tail' % k, table.get(head) == v)
    c.eq('dash tails', dict(sorted(tails.items())), dict(sorted({
        '-1': 135, '-1X': 79, '-1V': 7, '-1XV': 5, '-2': 187, '-2X': 101, '-2V': 10, '-2XV': 4, '-3': 185,
        '-3V': 10, '-3A': 1, '-4': 53, '-5': 48, '-6': 23, '-6DM': 1, '-6EM': 1, '-7': 117, '-9': 2, '-9X': 2,
        '-10': 118, '-12': 14, '-15': 10}.items())))
    c.eq('dash-tail speed grades by temperature', {t: sorted(s, key=int) for t, s in tail_temp.items()},
         {'C': sorted(tail_temp.get('C', set()), key=int), 'I': ['2', '3', '4', '5', '7', '10'], 'A': ['10']})
    c.true('speed grades 1 and 9 only after "C"', not ({'1', '9'} & (tail_temp['I'] | tail_temp['A'])))

    # Speed-grade suffixes, alone and under a kept ending.
    forms = collections.Counter()
    options = collections.Counter()
    after_l = collections.Counter()
    first = collections.defaultdict(set)
    with_l = collections.defaultdict(set)
    r7 = collections.Counter()
    for k, v, r in ok:
        if r not in ('7', '8'):
            continue
        code, pkg = k, v
        if r == '7':
            e = next(e for e in R7_ENDINGS if k.endswith(e))
            r7[e] += 1
            code, pkg = k[:-len(e)], v[:-len(e)]
        g = grade8(code, pkg)
        c.true('speed-grade suffix of %s' % k, g is not None)
        if g is None:
            continue
        forms[(g[0], r)] += 1
        if g[0] == 'first':
            first[g[1]].add(g[2])
            c.true('speed grade %s of %s' % (g[2], k), g[2] in speeds)
            if g[3]:
                with_l[g[1]].add(g[2])
            if g[4]:
                options[g[4]] += 1
                if g[3]:
                    after_l[g[4]] += 1
        if g[0] == 'two':
            c.true('speed grade %s of %s' % (g[2], k), g[2] in speeds)
    c.eq('speed-grade suffix forms', dict(sorted(forms.items())),
         {('alone', '8'): 23, ('first', '7'): 254, ('first', '8'): 4389, ('two', '7'): 37, ('two', '8'): 178,
          ('whole', '7'): 3, ('whole', '8'): 53})
    c.eq('endings of speed-grade suffixes', dict(sorted(r7.items())),
         {'ES': 274, 'ES1': 5, 'ESAA': 1, '_BLEKFORM_FPGA_PROTOTYPE': 14})
    c.eq('speed digits after temperature letters', {t: ''.join(sorted(s)) for t, s in first.items()},
         {'C': '123456789', 'I': '12345678', 'A': '4578', 'M': '34'})
    c.eq('"L" after temperature letter and speed digit', {t: ''.join(sorted(s)) for t, s in with_l.items()},
         {'C': '24789', 'I': '23478'})
    c.eq('option letters', dict(sorted(options.items())), dict(sorted({
        'SC': 77, 'S': 24, '_TD': 19, 'SE': 12, '_6G': 12, 'AA': 9, 'SSC': 8, 'AB': 4, 'CV': 4, 'A': 3, 'AD': 3,
        'DV': 3, 'DK': 3, 'TS': 3, 'SD': 2, 'AF': 2, '_MIN': 1, 'AE': 1, 'SH': 1, 'NAC': 1, 'AC': 1, 'DW': 1,
        'GAC': 1, 'NAA': 1, 'T': 1}.items())))
    c.eq('option letters after "L"', dict(sorted(after_l.items())),
         {'AA': 1, 'CV': 1, 'GAC': 1, 'NAA': 1, '_TD': 19})

    # Identity rows.
    ident = collections.Counter()
    for k, v, r in ok:
        if r != '10':
            continue
        if re.search(r'(F24|SI8|SI16|SI18)$', k):
            ident['serial F24' if k.endswith('F24') else 'serial SI'] += 1
        elif re.search(r'[CIEAM]\dYY$', k):
            ident['YY'] += 1
        elif re.search(r'GA[A-Z]$', k):
            ident['GA'] += 1
        elif re.search(r'[A-Z]\d+$', k):
            ident['package field'] += 1
        else:
            ident['other'] += 1
    c.eq('identity rows of no grade', dict(sorted(ident.items())),
         {'GA': 4, 'YY': 19, 'other': 8, 'package field': 46, 'serial F24': 35, 'serial SI': 33})

    # The eighteen rows that no rule derives.
    kinds = collections.Counter()
    for k, v in order_rows:
        if derived[k][1] == v:
            continue
        d = re.search(r'\d*$', k).group(0)
        if k == v and k.endswith('AA') and derived[k][0] == '1':
            kinds['block and AA, its own package name'] += 1
        elif k == v and 2 <= len(d) <= 3 and re.search(r'[LQ]C\d{2,3}$', k):
            kinds['infix shape, its own package name'] += 1
        elif k == v + 'GAC':
            kinds['package name and GAC'] += 1
        elif re.fullmatch(r'(.*\d)([A-Z]\d{3})CES', k) and \
                v.startswith(re.fullmatch(r'(.*\d)([A-Z]\d{3})CES', k).group(1) + 'A' +
                             re.fullmatch(r'(.*\d)([A-Z]\d{3})CES', k).group(2)):
            kinds['bare C and ES, moved A'] += 1
        elif v in table and table[v] != v and grammar.derive(v)[0] == '8':
            kinds['code of another family'] += 1
        elif re.fullmatch(r'(.*)V([A-Z]{2}\d{2})(FF|II|SS|TT|LL)', k) and \
                v == re.sub(r'V([A-Z]{2}\d{2})(FF|II|SS|TT|LL)$', r'\1', k):
            kinds['V before the package field'] += 1
        else:
            kinds['unexplained: ' + k] += 1
    c.eq('rows that no rule derives, by kind', dict(sorted(kinds.items())),
         {'V before the package field': 8, 'bare C and ES, moved A': 1, 'block and AA, its own package name': 1,
          'code of another family': 1, 'infix shape, its own package name': 6, 'package name and GAC': 1})


def validate(order_rows, pgm_rows, names, pcf_rows, dev_rows, fam_rows) -> List[str]:
    c = Checks()
    pk = {p.name: p for p in catalogue.packages()}

    # Ordering-code table.
    codes = [k for k, _ in order_rows]
    table = dict(order_rows)
    c.eq('ordering codes', len(order_rows), 12913)
    c.eq('repeated ordering codes', len(codes) - len(set(codes)), 0)
    values = collections.Counter(v for _, v in order_rows)
    c.eq('distinct package names', len(values), 2654)
    c.true('ordering code shape', all(7 <= len(k) <= 37 and re.fullmatch(r'[A-Z0-9_-]+', k) for k in codes))
    c.true('package name shape', all(6 <= len(v) <= 35 and ALNUM_US.fullmatch(v) for v in values))
    c.eq('identity codes', sum(1 for k, v in order_rows if k == v), 152)
    c.eq('package names that are codes', sum(1 for v in values if v in table), 153)
    c.eq('package names that are codes mapping elsewhere', sum(1 for v in values if v in table and table[v] != v), 1)
    c.eq('codes per package name, largest', max(values.values()), 22)
    c.eq('package names with one code', sum(1 for n in values.values() if n == 1), 535)
    # a code that begins with its package name and adds a grade (the identity codes add none)
    c.eq('package names that begin their codes',
         sum(1 for k, v in order_rows if k != v and k.startswith(v)), 9461)
    out_of_order = 0
    for (a, _), (b, _) in zip(order_rows, order_rows[1:]):
        if not a.encode() < b.encode():
            out_of_order += 1
            c.true('out of byte order only before the code without its dash tail: %s %s' % (a, b),
                   a.rsplit('-', 1)[0] == b)
    c.eq('places out of byte order', out_of_order, 410)
    parts = {p.user for p in catalogue.parts()}
    c.eq('codes that are part names', sum(1 for k in codes if k in parts), 12501)
    c.eq('package names that are part names', sum(1 for v in values if v in parts), 153)
    rules = collections.Counter()
    special = 0
    for k, v in order_rows:
        r, p = grammar.derive(k)
        if p == v:
            rules[r] += 1
        else:
            special += 1
    c.eq('rows per rule', dict(sorted(rules.items(), key=lambda kv: int(kv[0]))),
         {'1': 5776, '2': 465, '3': 1113, '4': 2, '5': 4, '6': 20, '7': 294, '8': 4643, '9': 433, '10': 145})
    c.eq('rows that no rule derives', special, 18)
    grammar_counts(c, order_rows)

    # Package name -> programming name.
    pgm = dict(pgm_rows)
    c.eq('programming-name rows', len(pgm_rows), 2654)
    c.eq('repeated package names', len(pgm_rows) - len(pgm), 0)
    c.eq('package names of both tables', set(pgm), set(values))
    first = package_order(order_rows)
    c.true('programming-name rows in the order of the packages\' first codes', [k for k, _ in pgm_rows] == first)
    pgm_values = collections.Counter(pgm.values())
    c.eq('programming names', len(pgm_values), 1578)
    self_rows = [k for k, v in pgm_rows if k == v]
    c.eq('self-mapped rows', len(self_rows), 50)
    c.true('programming names are keys only where self-mapped',
           all(v == k or v not in pgm for k, v in pgm_rows))
    c.true('self-mapped names come from their own row only', all(pgm_values[k] == 1 for k in self_rows))
    c.true('programming name shape', all(3 <= len(v) <= 30 and ALNUM_US.fullmatch(v) for v in pgm_values))
    kinds = collections.Counter()
    pf_letters = collections.Counter()
    pf_digits = collections.Counter()
    d_end = collections.Counter()
    variants = collections.Counter()
    for k, v in pgm_rows:
        if k == v:
            kinds['self'] += 1
            continue
        p = pk[k]
        ok = k == p.device_field + p.package_field + p.variant and v == p.device_field + p.variant
        m = re.fullmatch(r'([A-Z]{1,5})(\d{1,4})', p.package_field)
        c.true('package field of %s' % k, bool(ok and m))
        if not (ok and m):
            continue
        kinds['variant' if p.variant else 'plain'] += 1
        pf_letters[len(m.group(1))] += 1
        pf_digits[len(m.group(2))] += 1
        d_end['digit' if p.device_field[-1].isdigit() else 'letter'] += 1
        if p.variant:
            variants[p.variant] += 1
    c.eq('row kinds', dict(kinds), {'plain': 2038, 'variant': 566, 'self': 50})
    c.eq('package field letters', dict(sorted(pf_letters.items())), {1: 2379, 2: 212, 3: 7, 4: 5, 5: 1})
    c.eq('package field digits', dict(sorted(pf_digits.items())), {1: 11, 2: 1866, 3: 623, 4: 104})
    c.eq('device field endings', dict(d_end), {'digit': 2186, 'letter': 418})
    vshape = collections.Counter()
    for v, n in variants.items():
        if re.fullmatch(r'[A-Z]{2}', v):
            vshape['two letters'] += n
        elif re.fullmatch(r'[A-Z]\d', v):
            vshape['letter and digit'] += n
        elif re.fullmatch(r'[A-Z]{2}\d', v):
            vshape['two letters and digit'] += n
        elif re.fullmatch(r'[A-Z]{4}', v):
            vshape['four letters'] += n
        elif re.fullmatch(r'(_[A-Z]+){3}', v) and len(v) == 24:
            vshape['three words'] += n
    c.eq('distinct variant suffixes', len(variants), 13)
    c.eq('variant suffix rows', dict(sorted(vshape.items())),
         {'four letters': 1, 'letter and digit': 64, 'three words': 5, 'two letters': 491,
          'two letters and digit': 5})
    c.eq('packages per programming name', dict(sorted(collections.Counter(pgm_values.values()).items())),
         {1: 917, 2: 408, 3: 152, 4: 61, 5: 23, 6: 13, 7: 4})

    # Programming name -> PCF record.
    pcf = {k: (p, f) for k, p, f in pcf_rows}
    c.eq('PCF rows of programming names', len(pcf_rows), 1578)
    c.eq('repeated programming names', len(pcf_rows) - len(pcf), 0)
    c.eq('programming names of both tables', set(pcf), set(pgm_values))
    pgm_first = []
    for _, v in pgm_rows:
        if v not in pgm_first:
            pgm_first.append(v)
    c.true('PCF rows in the order of the programming names\' first packages', [k for k, _, _ in pcf_rows] == pgm_first)
    c.true('PCF part name shape', all(p == NONE or (3 <= len(p) <= 18 and ALNUM_US.fullmatch(p))
                                      for _, p, _ in pcf_rows))
    fam_of_part: Dict[str, Set[str]] = collections.defaultdict(set)
    for _, p, f in pcf_rows + dev_rows:
        fam_of_part[p].add(f)
    c.true('one PCF family per PCF part name', all(len(s) == 1 for s in fam_of_part.values()))
    c.true('named-family records are dies, never the programming name',
           all(p != k for k, p, f in pcf_rows if f != NONE))
    c.true('"NONE" part names have family "NONE"', all(f == NONE for _, p, f in pcf_rows if p == NONE))
    # Every programming name of a device carries the record of the device's die, so that an
    # ordering code reaches the constant set of its own device.
    dies = {k: (p, f) for k, p, f in dev_rows}
    info = {n.name: n for n in names}
    wrong = [k for k, p, f in pcf_rows if info[k].device is not None and
             dies.get(info[k].device.debug, (NONE, NONE)) != (p, f)]
    c.eq('programming names whose record is not their die\'s', wrong, [])

    # Die name -> PCF record.
    dev = {k: (p, f) for k, p, f in dev_rows}
    c.eq('die-name rows', len(dev_rows), 667)
    c.eq('repeated die names', len(dev_rows) - len(dev), 0)
    c.true('die name shape', all(2 <= len(k) <= 30 and ALNUM_US.fullmatch(k) for k in dev))
    c.true('die PCF part name shape', all(p == NONE or (3 <= len(p) <= 18 and ALNUM_US.fullmatch(p))
                                          for p, _ in dev.values()))
    c.eq('die rows per PCF family', dict(collections.Counter(f for _, _, f in dev_rows)), dict(DEV_FAMILY_ROWS))
    dev_parts = collections.Counter(p for _, p, _ in dev_rows)
    c.eq('distinct PCF part names of dies', len(dev_parts), 287)
    c.eq('PCF part names of one die', sum(1 for n in dev_parts.values() if n == 1), 201)
    c.eq('most dies of one PCF part name', max(n for p, n in dev_parts.items() if p != NONE), 20)
    c.eq('dies without a record', dev_parts[NONE], 36)
    c.true('dies without a record have family "NONE"', all(f == NONE for _, p, f in dev_rows if p == NONE))
    self_dev = [(k, f) for k, p, f in dev_rows if k == p]
    c.eq('dies named after themselves', (len(self_dev), sum(1 for _, f in self_dev if f == NONE)), (152, 115))
    pgm_pairs = {(p, f) for _, p, f in pcf_rows}
    dev_pairs = {(p, f) for _, p, f in dev_rows}
    c.true('every record of a programming name is a record of a die', pgm_pairs <= dev_pairs)

    # PCF part name -> family word.
    fam = dict(fam_rows)
    c.eq('family-word rows', len(fam_rows), 271)
    c.eq('repeated family-word keys', len(fam_rows) - len(fam), 0)
    words = collections.Counter(fam.values())
    c.eq('family words', len(words), 41)
    c.true('family word shape', all(3 <= len(w) <= 15 and ALNUM_US.fullmatch(w) for w in words))
    c.eq('family words with a qualifier', sum(1 for w in words if '_' in w), 2)
    c.eq('keys of "ASC"', words[ASC_WORD], 67)
    c.true('other family words serve 1 to 11 keys', all(1 <= n <= 11 for w, n in words.items() if w != ASC_WORD))
    c.eq('keys that are their own family word', sum(1 for k, w in fam_rows if k == w), 2)
    pgm_parts = {p for _, p, _ in pcf_rows if p != NONE}
    c.true('every PCF part name of a programming name is a key', pgm_parts <= set(fam))
    dev_non_none = {p for p in dev_parts if p != NONE}
    c.eq('PCF part names of dies that are keys', len(dev_non_none & set(fam)), 266)
    c.eq('keys named by neither pair map', len(set(fam) - pgm_parts - dev_non_none), 5)
    asc_keys = {k for k, w in fam_rows if w == ASC_WORD}
    c.true('"ASC" keys are dies that name themselves', all(k in dev and dev[k][0] == k for k in asc_keys))
    for f, allowed in [('JOSTLEMAR_FAMILY', {'JOSTLEMAR'}), ('JOSTLEMARES_FAMILY', {'JOSTLEMAR'}),
                       ('QUILLSTOKE_FAMILY', {'QUILLSTOKE'}), ('VIRKEL_FAMILY', {'VIRKEL', 'VIRKEL_EMULATOR'}),
                       ('JEBROV_FAMILY', {'JEBROV', 'ZENNOCKV'}), ('WOLMERKV_FAMILY', {'WOLMERKV'})]:
        got = {fam.get(p) for p, fs in fam_of_part.items() if f in fs}
        c.true('family words of %s: %s' % (f, sorted(map(str, got))), got <= allowed)
    c.eq('"VIRKEL_EMULATOR" keys', words['VIRKEL_EMULATOR'], 1)
    c.true('"NONE" records carry another family word or none',
           all(fam.get(p) not in NAMED_WORDS for p, fs in fam_of_part.items() if fs == {NONE}))
    return c.failures


def maps():
    """The rows of the five maps: (ordering codes, programming names, their PgmName records, PCF
    records of programming names, PCF records of dies, family words)."""
    order_rows = ordering_rows()
    pgm_rows, names = pgm_name_rows(order_rows)
    pcf_rows, part_kind, word_of_named, parts = pgm_pcf_rows(names)
    dev_rows, _ = dev_pcf_rows(pcf_rows, names, part_kind, parts)
    fam_rows = family_words(pcf_rows, names, part_kind, word_of_named, dev_rows)
    pcf_rows = device_pcf_rows(pcf_rows, names, dev_rows)
    return order_rows, pgm_rows, names, pcf_rows, dev_rows, fam_rows


def main(argv: List[str]) -> int:
    order_rows, pgm_rows, names, pcf_rows, dev_rows, fam_rows = maps()

    outputs = {
        'fandle_package_name_rows_auto.cpp': HEADER + c_rows('FANDLE_PACKAGE_NAME_ROWS', 'FANDLE_NAME_ROW', order_rows),
        'fandle_device_grammar_rows_auto.cpp': HEADER + c_rows('FANDLE_PGM_NAME_ROWS', 'FANDLE_NAME_ROW', pgm_rows) +
        c_rows('FANDLE_PGM_PCF_ROWS', 'FANDLE_PCF_ROW', pcf_rows) +
        c_rows('FANDLE_DEV_PCF_ROWS', 'FANDLE_PCF_ROW', dev_rows) +
        c_rows('FANDLE_PCF_FAMILY_ROWS', 'FANDLE_NAME_ROW', fam_rows),
    }
    stale = []
    for name, text in outputs.items():
        path = os.path.join(OUT_DIR, name)
        if '--fresh' in argv or '--quiet' in argv:
            try:
                with open(path, encoding='ascii') as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        elif '--check' not in argv:
            write(path, text)
    for name in stale:
        print('fandle_rows: pgm/fandle/%s is not what the generator writes now' % name, file=sys.stderr)

    failures = validate(order_rows, pgm_rows, names, pcf_rows, dev_rows, fam_rows)
    for f in failures:
        print('fandle_rows: ' + f, file=sys.stderr)
    if '--quiet' in argv:
        return 1 if stale else 0
    return 1 if failures or stale else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
