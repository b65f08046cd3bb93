"""Rows of the device database's part catalogue (platform/tamselt), built on catalogue.py.

    python3 tools/catalogue/devdb_rows.py            # rewrites platform/tamselt/src/dev_catalogue_auto.cpp
    python3 tools/catalogue/devdb_rows.py --check    # exits 1 when the committed file is not current

Run it after tools/catalogue/generate.py, whenever catalogue.py changes.  The output is
deterministic.  Names (part, device, family strings) stay in the device string translator;
the database keeps numbers only, by value:

    part   -> device, package kind, pin count, speed grade, part traits
    device -> family, base device, device traits
    family -> family traits

Facts that the catalogue carries are taken as they are: a part's device, pin count and speed
grade (its DEV_SPEED_ENUM user string), a device's family.  A part without a device belongs to
DEV_DEVICE_GENERIC.  Everything else is derived here, by the rules below; the rules look only
at catalogue facts, so the rows follow the catalogue when it changes.

Package kind (DEV_PKG_ENUM) of a part: the leading letters of its package field (the
package name's P field in the ordering-code table; for a part outside the table, the letters
that follow its device's name in its user string), through PACKAGE_KIND below.  A part
without such letters (internal timing-model parts, names without a package field) has none
(0).  package_kind_of(part) gives the same answer to other generators, so that a programmer
catalogue built from the same parts names the same package kinds.

Base device: devices of one FPGA family whose internal names differ only in variant words
(VARIANT_WORDS: transceiver and line words, the revision word V, package tokens F<n>) form one
die; the member whose name has no variant word is the base die, or, when every member has
one, the member of the lowest value; a device listed in base_devices.tsv is the base die of its
die whatever its name.  Every other member has that base device; a base die and
a device alone in its die have none (0).

Traits: only the traits that the libraries of the suite test are set; every other trait is
clear for every part, device and family.
    part    NOT_LISTED            internal timing-model parts (letter-case shape), the parts of
                                  placeholder devices (reserve, fake) and of no device, and
                                  ordering codes with an "-INTERNAL" tail
            NO_DATA_FILES         the NOT_LISTED parts (no device data is shipped for them)
            NO_POF                NOT_LISTED parts, and parts of devices that take no
                                  programmer object file (kinds other, cfi)
            PROGRAMMER_ONLY       parts of configuration devices and flashes (kinds asc,
                                  config, cfi)
            ENGINEERING_SAMPLE    parts of an engineering-sample FPGA or CPLD die (ES_DIE), parts
                                  whose package or ordering code carries an ES ending (ES, ES1,
                                  ESAA) and parts outside the table whose grade ends in ES
            HAS_BLEKFORM_SUPPORT  parts whose package carries the BlekForm prototype ending
    device  HAS_VOLTAGE_REGULATOR the sub-family QX dies with a voltage regulator (the word VR,
                                  not NON_VR, in the internal name)
    family  NOT_LISTED            families of no FPGA, CPLD, configuration device or flash that
                                  have no part in the ordering-code table either (boundary scan,
                                  processors, the virtual JTAG tap and the like)
            COMPILER_SUPPORT      families with an FPGA or CPLD device
            HAS_ERROR_DETECTION_SUPPORT, HAS_SPLIT_IO_SUPPORT, HAS_TIMING_INFO_SUPPORT,
            HAS_ADVANCED_IO_TIMING_SUPPORT, REQUIRE_SPECIAL_HANDLING_FOR_LOCAL_LABLINE
                                  the family lists of FAMILY_TRAIT_LISTS below
"""

from __future__ import annotations

import os
import re
import sys
from typing import Dict, List, Optional

import catalogue

OUTPUT = os.path.join(catalogue.ROOT, 'platform', 'tamselt', 'src', 'dev_catalogue_auto.cpp')

# Leading letters of a package field -> DEV_PKG_ENUM debug string.
PACKAGE_KIND = {
    'F': 'FBGA', 'FH': 'FBGA', 'H': 'FBGA', 'HF': 'FBGA', 'KF': 'FBGA', 'NF': 'FBGA', 'RF': 'FBGA', 'SF': 'FBGA',
    'UF': 'FBGA', 'BF': 'FBGA', 'AF': 'FBGA',
    'U': 'UFBGA',
    'M': 'MBGA', 'HM': 'MBGA', 'BM': 'MBGA',
    'B': 'BGA',
    'E': 'EQFP',
    'Q': 'PQFP', 'QC': 'PQFP', 'AQ': 'PQFP',
    'T': 'TQFP',
    'R': 'RQFP',
    'L': 'PLCC', 'LC': 'PLCC',
    'G': 'PGA',
    'P': 'PDIP', 'SI': 'PDIP',
    'W': 'VBGA', 'WQ': 'QFN', 'ZG': 'YBGA', 'DS': 'TPBGA', 'SM': 'JLCC',
    'HFB': 'FBGA', 'KFB': 'FBGA', 'NFB': 'FBGA', 'SFB': 'FBGA', 'UFB': 'FBGA',
    'HFBG': 'FBGA', 'KFBG': 'FBGA', 'NFBG': 'FBGA', 'SFBG': 'FBGA', 'UFBG': 'FBGA',
    'UFBGA': 'UFBGA',
    'Z': 'FBND', 'D': 'PDIP', 'S': 'PQFP',
}

VARIANT_WORDS = {'GX', 'GT', 'SX', 'E', 'SE', 'ST', 'MAINSTREAM', 'BASE', 'V'}

# An engineering-sample die: "ES" right after the die number, or an "ES" word.
ES_DIE = re.compile(r'\dES(\d|_|$)|(^|_)ES(_|$)')
ES_ENDINGS = ('ES', 'ES1', 'ESAA')
BLEKFORM_ENDING = '_BLEKFORM_FPGA_PROTOTYPE'
PROGRAMMABLE_KINDS = {'fpga', 'cpld', 'asc', 'config', 'cfi'}

_GROUP_A = ['HULM', 'ZENNOCK10LP', 'ZENNOCKIVE', 'LARKSPUR', 'SOLLAN', 'QUILLSTOKE']
_GROUP_B = ['JEBROIIGZ', 'MARBECK', 'GGX', 'GORSE']
_GROUP_C = ['JEBROV', 'JEBROVGZ', 'CORVASH', 'ZENNOCKV', 'WOLMERKV']

FAMILY_TRAIT_LISTS = {
    # the FPGA families that keep an error-detection CRC and SEU sensitivity data
    'HAS_ERROR_DETECTION_SUPPORT': _GROUP_A + _GROUP_B + _GROUP_C +
    ['JOSTLEMAR', 'VIRKEL', 'DORLIN', 'SOC_SERIES_V', 'WOLMERKIIGX', 'WOLMERKIIGXLITE'],
    # I/O pins split from their pads (one-based boundary-scan cell numbers, among others)
    'HAS_SPLIT_IO_SUPPORT': _GROUP_A + _GROUP_B + _GROUP_C +
    ['JOSTLEMAR', 'VIRKEL', 'DORLIN', 'SOC_SERIES_V', 'QEVV', 'HOLLERD'],
    # the families that the timing information service models (its family groups A, B, C)
    'HAS_TIMING_INFO_SUPPORT': _GROUP_A + _GROUP_B + _GROUP_C,
    'HAS_ADVANCED_IO_TIMING_SUPPORT': _GROUP_B + _GROUP_C,
    'REQUIRE_SPECIAL_HANDLING_FOR_LOCAL_LABLINE': _GROUP_C,
}


def _values(enum: str) -> Dict[str, int]:
    """debug string -> value of a fixed enumeration."""
    return {s: v for v, s in enumerate(catalogue.fixed_tables()[enum]['debug']) if v}


def _letters(field: str) -> str:
    return re.match(r'[A-Z]*', field).group(0)


def package_kind_of(part: catalogue.Part) -> int:
    """The DEV_PKG_ENUM value of a part's package kind, 0 when it has none."""
    kinds = _values('dev_pkg_enum')
    letters = ''
    if part.package:
        letters = _letters(_packages()[part.package].package_field)
    elif part.device:
        dev = catalogue.devices()[part.device - 1]
        rest = part.user.upper()
        if rest.startswith(dev.user.upper()):
            m = re.match(r'([A-Z]+)\d', rest[len(dev.user):])
            letters = m.group(1) if m else ''
    if not letters:
        return 0
    if letters not in PACKAGE_KIND:
        raise KeyError('no package kind for the package letters %r (part %s)' % (letters, part.user))
    return kinds[PACKAGE_KIND[letters]]


_PACKAGES: Optional[Dict[str, catalogue.Package]] = None


def _packages() -> Dict[str, catalogue.Package]:
    global _PACKAGES
    if _PACKAGES is None:
        _PACKAGES = {p.name: p for p in catalogue.packages()}
    return _PACKAGES


def base_devices() -> Dict[int, int]:
    """device value -> base device value, for the devices that have one."""
    def stem(debug: str) -> str:
        words = debug.split('_')
        return '_'.join([words[0]] + [w for w in words[1:] if w not in VARIANT_WORDS and not re.fullmatch(r'F\d+', w)])

    dies: Dict[tuple, List[catalogue.Device]] = {}
    for d in catalogue.devices():
        if d.kind == 'fpga':
            dies.setdefault((d.family, stem(d.debug)), []).append(d)
    out = {}
    for (_, name), members in dies.items():
        if len(members) < 2:
            continue
        pinned = [d for d in members if d.value in catalogue.base_device_pins()]
        assert len(pinned) <= 1, [d.value for d in pinned]
        plain = [d for d in members if d.debug == name]
        base = pinned[0] if pinned else plain[0] if plain else min(members, key=lambda d: d.value)
        for d in members:
            if d is not base:
                out[d.value] = base.value
    return out


def _has_voltage_regulator(debug: str) -> bool:
    words = debug.split('_')
    return any(w == 'VR' and (i == 0 or words[i - 1] != 'NON') for i, w in enumerate(words))


def _part_traits(part: catalogue.Part) -> List[str]:
    devs = catalogue.devices()
    dev = devs[part.device - 1] if part.device else None
    kind = dev.kind if dev else None
    pkg = _packages().get(part.package) if part.package else None
    variant = pkg.variant if pkg else ''
    traits = []
    not_listed = (part.shape == 'b' or kind in (None, 'reserve', 'fake') or part.user.upper().endswith('-INTERNAL'))
    if not_listed:
        traits += ['NOT_LISTED', 'NO_DATA_FILES']
    if not_listed or kind in ('other', 'cfi'):
        traits.append('NO_POF')
    if kind in ('asc', 'config', 'cfi'):
        traits.append('PROGRAMMER_ONLY')
    es = (dev is not None and dev.kind in ('fpga', 'cpld') and ES_DIE.search(dev.debug) is not None) or variant in ES_ENDINGS
    # An ordering code that ends in an engineering-sample ending is one, even where its package
    # name drops the ending (the bare-temperature-letter exception of the grammar).
    es = es or (part.in_table and part.user.upper().endswith(ES_ENDINGS))
    if not es and not part.in_table and part.shape == 'a' and dev is not None:
        rest = part.user.upper()[len(dev.user):] if part.user.upper().startswith(dev.user.upper()) else ''
        es = re.fullmatch(r'[A-Z]+\d+[CIEAM]\dES', rest) is not None
    if es:
        traits.append('ENGINEERING_SAMPLE')
    if variant == BLEKFORM_ENDING:
        traits.append('HAS_BLEKFORM_SUPPORT')
    return traits


def rows():
    """(parts, devices, families): lists of row tuples, index = value, row 0 the invalid value."""
    part_trait = _values('dev_part_trait_enum')
    device_trait = _values('dev_device_trait_enum')
    family_trait = _values('dev_family_trait_enum')
    speeds = {g.user: g.value for g in catalogue.speed_grades()}
    families = {f.debug: f.value for f in catalogue.families()}
    device_generic = len(catalogue.devices()) + 1

    parts = [(0, 0, 0, 0, 0)]
    table_families = set()
    for p in catalogue.parts():
        assert p.value == len(parts)
        device = p.device or device_generic
        speed = speeds[p.speed] if p.speed else 0
        bits = 0
        for t in _part_traits(p):
            bits |= 1 << part_trait[t]
        assert max(part_trait.values()) < 64
        parts.append((device, p.pins, package_kind_of(p), speed, bits))
        if p.in_table and p.device:
            table_families.add(catalogue.devices()[p.device - 1].family)

    bases = base_devices()
    devices = [(0, 0, 0)]
    for d in catalogue.devices():
        bits = 0
        if d.family == 'QUILLSTOKE' and _has_voltage_regulator(d.debug):
            bits |= 1 << device_trait['HAS_VOLTAGE_REGULATOR']
        assert max(device_trait.values()) < 32
        devices.append((families[d.family], bases.get(d.value, 0), bits))

    kinds_of: Dict[str, set] = {}
    for d in catalogue.devices():
        kinds_of.setdefault(d.family, set()).add(d.kind)
    fams = [(0, 0, 0, 0)]
    for f in catalogue.families():
        names = []
        if f.debug not in table_families and not kinds_of.get(f.debug, set()) & PROGRAMMABLE_KINDS:
            names.append('NOT_LISTED')
        if kinds_of.get(f.debug, set()) & {'fpga', 'cpld'}:
            names.append('COMPILER_SUPPORT')
        for trait, members in FAMILY_TRAIT_LISTS.items():
            if f.debug in members:
                names.append(trait)
        words = [0, 0, 0, 0]
        for n in names:
            v = family_trait[n]
            words[v // 64] |= 1 << (v % 64)
        fams.append(tuple(words))
    for trait, members in FAMILY_TRAIT_LISTS.items():
        assert all(m in families for m in members), trait
    return parts, devices, fams


def render() -> str:
    parts, devices, fams = rows()

    def num(v: int) -> str:
        return '0x%x' % v if v > 9 else str(v)

    out = ['// Generated by tools/catalogue/devdb_rows.py from the device catalogue; do not edit.',
           '#include "dev_catalogue.h"',
           '',
           'const size_t g_dev_catalogue_part_count = %d;' % len(parts),
           'const size_t g_dev_catalogue_device_count = %d;' % len(devices),
           'const size_t g_dev_catalogue_family_count = %d;' % len(fams),
           '',
           '// device, pins, package kind, speed grade, part traits',
           'const DEV_CATALOGUE_PART g_dev_catalogue_parts[%d] = {' % len(parts)]
    out += ['{%d,%d,%d,%d,%s},' % (d, n, k, s, num(t)) for d, n, k, s, t in parts]
    out += ['};', '',
            '// family, base device, device traits',
            'const DEV_CATALOGUE_DEVICE g_dev_catalogue_devices[%d] = {' % len(devices)]
    out += ['{%d,%d,%s},' % (f, b, num(t)) for f, b, t in devices]
    out += ['};', '',
            '// family traits, 64 per word',
            'const DEV_CATALOGUE_FAMILY g_dev_catalogue_families[%d] = {' % len(fams)]
    out += ['{{%s}},' % ','.join(num(w) for w in ws) for ws in fams]
    out += ['};', '']
    return '\n'.join(out)


def main(argv: List[str]) -> int:
    text = render()
    if '--check' in argv:
        try:
            current = open(OUTPUT, encoding='ascii').read()
        except OSError:
            current = None
        if current != text:
            print('%s is not current; run tools/catalogue/devdb_rows.py' % OUTPUT)
            return 1
        return 0
    tmp = OUTPUT + '.tmp'
    with open(tmp, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)
    os.replace(tmp, OUTPUT)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
