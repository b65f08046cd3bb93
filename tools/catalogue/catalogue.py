"""Synthetic device catalogue of the suite: the one source of catalogue rows.

Everything here is deterministic: the same code gives the same rows, byte for
byte (fixed seeds, ordered containers only).  The fixed enumeration tables
(families, speed grades, temperature grades, package kinds, ...) are read from
the hand-maintained translator source h/dstr_translator_auto_tables.cpp, so there is
one copy of them in the tree.

Public API (all functions are cached; call them freely):

    families()            -> [Family]        61 device families, value order
    speed_grades()        -> [Grade]         DEV_SPEED_ENUM values
    temperature_grades()  -> [Grade]         DEV_TEMPERATURE_ENUM values
    package_kinds()       -> [Grade]         DEV_PKG_ENUM values
    devices()             -> [Device]        730 devices, value order (value = index + 1)
    device_by_user(name)  -> Device or None
    packages()            -> [Package]       every package name of the ordering-code table
    ordering_codes()      -> [OrderingCode]  the ordering-code rows (code -> package name)
    parts()               -> [Part]          17,020 parts, value order (value = index + 1)
    part_by_user(name)    -> Part or None
    device_aliases()      -> [(alias, device value)]
    part_aliases()        -> [(alias, part value)]
    ace_templates(), elements(), phys_impls(), operating_conditions()
                          -> [(debug, user)]  the remaining catalogue enumerations
    family_trait_user_strings() -> [str]     user strings of DEV_FAMILY_TRAIT_ENUM 1..227
    routing_switch_names()  -> [str]         the 480 DEV_ROUTING_SWITCH_ENUM debug strings
    pinned()              -> [Pin]           enumerators that other libraries name with their number
    device_family_pins()  -> {value: family} devices whose family other libraries rely on

See README.md for the meaning of every field.
"""

from __future__ import annotations

import collections
import functools
import os
import random
import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
TABLES_CPP = os.environ.get('DSTR_TABLES_CPP', os.path.join(ROOT, 'h', 'dstr_translator_auto_tables.cpp'))

SEED = 20261214
R8_SINGLES = 232


def _rng(tag: str) -> random.Random:
    return random.Random('%d:%s' % (SEED, tag))


# ---------------------------------------------------------------------------
# Fixed tables, read back from the generated C++ source
# ---------------------------------------------------------------------------

_TABLE_RE = re.compile(r'const char\* const DSTR_TRANSLATOR::m_(\w+)_(user|debug)_string_table\[(\d+)\] = \{\n(.*?)\n\};',
                       re.S)
_ALIAS_RE = re.compile(r'const DSTR_ALIAS g_dstr_(\w+)_aliases\[(\d+)\] = \{\n(.*?)\n\};', re.S)
_STR_RE = re.compile(r'"((?:[^"\\]|\\.)*)"')


def _unescape(s: str) -> str:
    return s.replace('\\"', '"').replace('\\\\', '\\')


PINNED_TSV = os.path.join(HERE, 'pinned.tsv')
DEVICE_FAMILIES_TSV = os.path.join(HERE, 'device_families.tsv')
BASE_DEVICES_TSV = os.path.join(HERE, 'base_devices.tsv')


@dataclass(frozen=True)
class Pin:
    enum: str      # enumeration type, e.g. DEV_ELEMENT_ENUM
    name: str      # enumerator without the enumeration prefix, e.g. OUTPUT_ALIGNMENT
    value: int
    where: str     # the use that fixes the number


def _tsv_rows(path: str, columns: int) -> List[List[str]]:
    rows = []
    with open(path, encoding='ascii') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            assert len(cells) == columns, '%s:%d: %d columns expected' % (path, n, columns)
            rows.append(cells)
    return rows


@functools.lru_cache(maxsize=None)
def pinned() -> List[Pin]:
    """The pinned enumerators (pinned.tsv), in file order. One name and one value per enumeration."""
    pins = [Pin(e, n, int(v), w) for e, n, v, w in _tsv_rows(PINNED_TSV, 4)]
    names = collections.Counter((p.enum, p.name) for p in pins)
    values = collections.Counter((p.enum, p.value) for p in pins)
    assert all(c == 1 for c in names.values()), [k for k, c in names.items() if c > 1]
    assert all(c == 1 for c in values.values()), [k for k, c in values.items() if c > 1]
    return pins


def pinned_values(enum: str) -> Dict[int, str]:
    return {p.value: p.name for p in pinned() if p.enum == enum}


def _with_pins(base: Dict[int, str], enum: str) -> Dict[int, str]:
    """The fixed rows of a generated enumeration plus its pinned rows; a pinned name leaves its old value."""
    extra = pinned_values(enum)
    names = set(extra.values())
    pins = {v: n for v, n in base.items() if n not in names}
    for v, n in extra.items():
        assert v not in pins or pins[v] == n, (enum, v, pins[v], n)
        pins[v] = n
    return pins


@functools.lru_cache(maxsize=None)
def base_device_pins() -> Dict[int, str]:
    """device value -> family debug string of the devices that must be the base die of their die
    (base_devices.tsv)."""
    out: Dict[int, str] = {}
    for v, fam, _ in _tsv_rows(BASE_DEVICES_TSV, 3):
        assert int(v) not in out, v
        out[int(v)] = fam
    return out


@functools.lru_cache(maxsize=None)
def device_family_pins() -> Dict[int, str]:
    """device value -> family debug string (device_families.tsv)."""
    out: Dict[int, str] = {}
    for v, fam, _ in _tsv_rows(DEVICE_FAMILIES_TSV, 3):
        assert int(v) not in out, v
        out[int(v)] = fam
    return out


@functools.lru_cache(maxsize=None)
def fixed_tables() -> Dict[str, Dict[str, List[str]]]:
    """{enum_lower: {'user': [...], 'debug': [...]}} for the fully given enumerations (index = value)."""
    text = open(TABLES_CPP, encoding='ascii').read()
    out: Dict[str, Dict[str, List[str]]] = {}
    for name, kind, count, body in _TABLE_RE.findall(text):
        rows = [_unescape(m) for m in _STR_RE.findall(body)]
        assert len(rows) == int(count), (name, kind)
        out.setdefault(name, {})[kind] = rows
    return out


@functools.lru_cache(maxsize=None)
def fixed_aliases() -> Dict[str, List[Tuple[str, int]]]:
    text = open(TABLES_CPP, encoding='ascii').read()
    out = {}
    for name, count, body in _ALIAS_RE.findall(text):
        rows = [(_unescape(a), int(v)) for a, v in re.findall(r'\{"((?:[^"\\]|\\.)*)", (\d+)\}', body)]
        assert len(rows) == int(count)
        out[name] = rows
    return out


@dataclass(frozen=True)
class Family:
    value: int
    debug: str      # code name, e.g. "JOSTLEMAR"
    user: str       # catalogue name, e.g. "Jebro 10"


@dataclass(frozen=True)
class Grade:
    value: int
    debug: str
    user: str


def _grades(enum: str) -> List[Grade]:
    t = fixed_tables()[enum]
    return [Grade(i, t['debug'][i], t['user'][i]) for i in range(1, len(t['debug']))]


@functools.lru_cache(maxsize=None)
def families() -> List[Family]:
    return [Family(g.value, g.debug, g.user) for g in _grades('dev_family_enum')]


def family(debug: str) -> Family:
    for f in families():
        if f.debug == debug:
            return f
    raise KeyError(debug)


@functools.lru_cache(maxsize=None)
def speed_grades() -> List[Grade]:
    return _grades('dev_speed_enum')


@functools.lru_cache(maxsize=None)
def temperature_grades() -> List[Grade]:
    return _grades('dev_temperature_enum')


@functools.lru_cache(maxsize=None)
def package_kinds() -> List[Grade]:
    return _grades('dev_pkg_enum')


# ---------------------------------------------------------------------------
# Devices
# ---------------------------------------------------------------------------

@dataclass
class Device:
    value: int
    user: str                 # catalogue name (DEV_DEVICE_ENUM user string)
    debug: str                # internal name (debug string; enumerator DEV_DEVICE_<debug>)
    family: str               # family debug string
    kind: str                 # 'fpga', 'cpld', 'asc' (serial configuration device / serial flash),
                              # 'config' (older configuration device), 'cfi' (parallel flash),
                              # 'reserve', 'fake', 'other'
    base: Optional[str] = None  # for FPGA variants: the user string of the base die
    orderable: bool = False     # has ordering codes (parts of the ordering-code table)


# Families in value order of their device blocks: (family debug, count, user prefix, kind).
# Values are given out block after block; the devices that other libraries name
# by value are placed by _DEVICE_PINS below.
_DEVICE_BLOCKS = [
    ('IRVO1K', 3, 'IRV1K', 'other'), ('YURN20K', 3, 'YRN20K', 'other'), ('YURN20KC', 3, 'YRN20KC', 'other'),
    ('YURN20KE', 5, 'YRN20KE', 'other'), ('YURNII', 6, 'YRN2', 'other'), ('WICKENDER', 6, 'TK1WK', 'fpga'),
    ('JEBROIIGZ', 6, 'TK1JG', 'fpga'), ('CORVASH', 2, 'TK2CV', 'fpga'), ('JEBROV', 58, 'TK2JV', 'fpga'),
    ('WOLMERKV', 2, 'TK2WV', 'fpga'), ('ASC', 54, '', 'asc'), ('PEMLIN', 8, 'TK1WG', 'fpga'),
    ('BS', 2, 'BSX', 'other'), ('HULM', 23, 'TK1ZH', 'fpga'), ('ZENNOCK10LP', 15, 'TK3ZL', 'fpga'),
    ('ZENNOCKII', 4, 'TK1ZB', 'fpga'), ('ZENNOCKIVE', 10, 'TK2ZE', 'fpga'), ('ZENNOCKV', 24, 'TK2ZV', 'fpga'),
    ('JEBROVGZ', 6, 'TK2JZ', 'fpga'), ('ZENNOCKV', 35, 'TK2ZV', 'fpga'), ('YOSK', 4, 'TK1YK', 'fpga'),
    ('EMBEDDED_PROCESSOR', 1, 'EPX', 'other'), ('TELLAMORE_ARM', 1, 'TLMA', 'other'), ('SPRANDEL', 1, 'SPR', 'other'),
    ('PLOV10K', 2, 'PLOV10K', 'other'), ('PLOV10KA', 3, 'PLOV10KA', 'other'), ('PLOV10KB', 2, 'PLOV10KB', 'other'),
    ('PLOV6K', 1, 'PLOV6', 'other'), ('PLOV8000', 1, 'PLOV8', 'other'), ('ZPD1', 2, '', 'config'),
    ('ZPD2', 1, '', 'config'), ('PLOV10KE', 4, 'PLOV10KE', 'other'), ('VANDRY', 7, 'TK1BF', 'fpga'),
    ('BFX', 15, 'TK2BF', 'fpga'), ('BFXIV', 15, 'TK3BF', 'fpga'), ('QEV3000A', 12, 'TKQ3', 'cpld'),
    ('QEV7000S', 14, 'TKQ7', 'cpld'), ('ULVEK_CFI', 10, '', 'cfi'), ('QEV7000A', 12, 'TKQ7', 'cpld'),
    ('QEV7000AE', 8, 'TKQ7', 'cpld'), ('QEV7000B', 8, 'TKQ7', 'cpld'), ('QEV9000', 7, 'TKQ9', 'cpld'),
    ('QEVV', 14, 'TKQV', 'cpld'), ('VIRKEL', 40, 'TK3WX', 'fpga'), ('VIRKEL_EMULATOR', 2, 'TK3WXE', 'fpga'),
    ('JOSTLEMAR', 68, 'TK4WQZ', 'fpga'), ('MARBECK', 19, 'TK1JRZ', 'fpga'), ('SOC_SERIES_V', 3, 'TK2SV', 'fpga'),
    ('WOLMERKV', 38, 'TK2WV', 'fpga'), ('LARKSPUR', 10, 'TK1ZX', 'fpga'), ('WOLMERKBF', 3, 'TK1BW', 'fpga'),
    ('WOLMERKIIGX', 4, 'TK1WY', 'fpga'), ('WOLMERKIIGXLITE', 2, 'TK1JL', 'fpga'), ('GGX', 16, 'TK1WF', 'fpga'),
    ('SOLLAN', 8, 'TK1ZS', 'fpga'), ('GORSE', 12, 'TK1WR', 'fpga'), ('PILSETT', 10, 'TK1ZP', 'fpga'),
    ('SYN', 2, 'SYNX', 'other'), ('HOLLERD', 13, 'TKQ2', 'cpld'), ('BRANNOW', 5, '', 'config'),
    ('DORLIN', 12, 'TK1WD', 'fpga'), ('QUILLSTOKE', 42, 'TK3QX', 'fpga'), ('VIRTUAL_JTAG_TAP', 1, 'VJTAG', 'other'),
]

# Devices that other libraries name by value: value -> (debug, user or None).
_DEVICE_PINS: Dict[int, Tuple[str, Optional[str]]] = {
    18: ('YURNII_D2', None), 19: ('YURNII_D3', None),
    35: ('JEBROVB3_ES', None), 36: ('JEBROVB3_GX_MAINSTREAM_ES', None),
    37: ('JEBROVB3_GX_MAINSTREAM_F780_ES', None),
    53: ('JEBROVA3', None), 54: ('JEBROVA3_GX_MAINSTREAM', None), 55: ('JEBROVA3_GX_BASE', None),
    56: ('JEBROVA1_GX_MAINSTREAM', None), 57: ('JEBROVA1_GX_BASE', None),
    73: ('JEBROVC3_GT_MAINSTREAM', None), 74: ('JEBROVC3_GT_BASE', None),
    95: ('ZPDS1', 'ZPDS1'), 96: ('ZPDS4', 'ZPDS4'), 97: ('ZPDQ4A', 'ZPDQ4A'), 98: ('ZPDS8', 'ZPDS8'),
    99: ('QSPI8', 'QSPI8'), 147: ('MX66U2G', 'MX66U2G'), 148: ('ZPDQ768', 'ZPDQ768'),
    181: ('HULM6', None), 192: ('ZENNOCK10LP5', None), 210: ('ZENNOCKIVE5', None),
    292: ('ZPD1', 'ZPD1'), 293: ('ZPD1441', 'ZPD1441'), 294: ('ZPD2', 'ZPD2'),
    362: ('ULVEK_28F008', '28F008'), 370: ('ULVEK_28F2G', '28F2G'), 371: ('ULVEK_28F4G', '28F4G'),
    378: ('TKQ7256A', 'TKQ7256A'), 394: ('TKQ7256W', 'TKQ7256W'),
    610: ('GGX2', None), 611: ('GGX2ES', None),
    663: ('HOLLERD3ES', None), 665: ('HOLLERD3ES_18V', None),
    671: ('ZPD4', 'ZPD4'), 672: ('ZPD8', 'ZPD8'), 673: ('ZPD16', 'ZPD16'), 674: ('ZPD32', 'ZPD32'),
    688: ('QX8_NON_VR_ANALOG', None), 691: ('QX8_VR_ANALOG_V', None),
}

# Serial configuration devices and serial flashes (values 95..148, in order).
_ASC_NAMES = (['ZPDS1', 'ZPDS4', 'ZPDQ4A', 'ZPDS8'] +
              ['QSPI8', 'QSPI16', 'QSPI32', 'QSPI64', 'QSPI128', 'QSPI256', 'QSPI512', 'QSPI1024', 'QSPI2048',
               'ZPDS16', 'ZPDS32', 'ZPDS64', 'ZPDS128', 'ZPDS256', 'ZPDQ16A', 'ZPDQ32A', 'ZPDQ64A', 'ZPDQ128A',
               'ZPDQ256', 'ZPDQ512', 'ZPDQ1024', 'ZPDQL256', 'ZPDQL512', 'ZPDQL1024', 'ZPDQL2048', 'ZPDE64',
               'ZPDE128', 'MT25QL256', 'MT25QL512', 'MT25QU256', 'MT25QU512', 'MT25QL01G', 'MT25QU01G',
               'MT25QL02G', 'MT25QU02G', 'MX25L128', 'MX25L256', 'MX25L512', 'MX25U256', 'MX25U512',
               'S25FL128', 'S25FL256', 'S25FL512', 'S25FL01G', 'S25FS512', 'MX66L1G', 'MX66L2G', 'MX66U1G', 'MX66U2G'] + ['ZPDQ768'])
_CFI_NAMES = ['28F008', '28F016', '28F032', '28F064', '28F128', '28F256', '28F512', '28F1G', '28F2G', '28F4G']
_ZPD_NAMES = {'ZPD1': ['ZPD1', 'ZPD1441'], 'ZPD2': ['ZPD2'], 'BRANNOW': ['ZPD4', 'ZPD8', 'ZPD16', 'ZPD32', 'ZPD64']}
_QEV_NAMES = {
    'QEV3000A': ['TKQ3032A', 'TKQ3064A', 'TKQ3128A', 'TKQ3256A', 'TKQ3512A', 'TKQ3032B', 'TKQ3064B', 'TKQ3128B',
                 'TKQ3256B', 'TKQ3512B', 'TKQ3032C', 'TKQ3064C'],
    'QEV7000S': ['TKQ7032S', 'TKQ7064S', 'TKQ7128S', 'TKQ7160S', 'TKQ7192S', 'TKQ7256S', 'TKQ7032SL', 'TKQ7064SL',
                 'TKQ7128SL', 'TKQ7160SL', 'TKQ7192SL', 'TKQ7256SL', 'TKQ7032ST', 'TKQ7064ST'],
    'QEV7000A': ['TKQ7016A', 'TKQ7032A', 'TKQ7064A', 'TKQ7128A', 'TKQ7160A', 'TKQ7192A', 'TKQ7256A', 'TKQ7512A',
                 'TKQ7032W', 'TKQ7064W', 'TKQ7128W', 'TKQ7160W'],
    'QEV7000AE': ['TKQ7032AE', 'TKQ7064AE', 'TKQ7128AE', 'TKQ7256AE', 'TKQ7512AE', 'TKQ7032AES', 'TKQ7064AES',
                  'TKQ7128AES'],
    'QEV7000B': ['TKQ7032B', 'TKQ7064B', 'TKQ7256W', 'TKQ7128B', 'TKQ7256B', 'TKQ7512B', 'TKQ7512W', 'TKQ7032BV'],
    'QEV9000': ['TKQ9320', 'TKQ9400', 'TKQ9480', 'TKQ9560', 'TKQ9320A', 'TKQ9560A', 'TKQ9640'],
    'QEVV': ['TKQV40', 'TKQV80', 'TKQV160', 'TKQV240', 'TKQV570', 'TKQV1270', 'TKQV2210', 'TKQV40Z', 'TKQV80Z',
             'TKQV160Z', 'TKQV240Z', 'TKQV570Z', 'TKQV1270Z', 'TKQV2210Z'],
    'HOLLERD': ['TKQ2M1', 'TKQ2M2', 'TKQ2M4', 'TKQ2M8', 'TKQ2M16', 'TKQ2M1G', 'TKQ2M2G', 'TKQ2M4G', 'TKQ2M8G',
                'TKQ2M16G', 'TKQ2M2ES', 'TKQ2M4Z', 'TKQ2M8Z'],
}

# Code words of the FPGA families' internal names (the debug strings' first word).
_CODE_WORD = {
    'WICKENDER': 'WICKENDER', 'JEBROIIGZ': 'JEBROIIGZ', 'CORVASH': 'CORVASH', 'JEBROV': 'JEBROV',
    'JEBROVGZ': 'JEBROVGZ', 'PEMLIN': 'PEMLIN', 'HULM': 'HULM', 'ZENNOCK10LP': 'ZENNOCK10LP',
    'ZENNOCKII': 'ZENNOCKII', 'ZENNOCKIVE': 'ZENNOCKIVE', 'ZENNOCKV': 'ZENNOCKV', 'YOSK': 'YOSK',
    'VANDRY': 'VANDRY', 'BFX': 'BFX', 'BFXIV': 'BFXIV', 'VIRKEL': 'VIRKEL', 'VIRKEL_EMULATOR': 'VIRKELEMU',
    'JOSTLEMAR': 'JOSTLEMAR', 'MARBECK': 'MARBECK', 'SOC_SERIES_V': 'SOCV', 'WOLMERKV': 'WOLMERKV',
    'LARKSPUR': 'LARKSPUR', 'WOLMERKBF': 'WOLMERKBF', 'WOLMERKIIGX': 'WOLMERKIIGX',
    'WOLMERKIIGXLITE': 'WOLMERKIIGXLITE', 'GGX': 'GGX', 'SOLLAN': 'SOLLAN', 'GORSE': 'GORSE',
    'PILSETT': 'PILSETT', 'DORLIN': 'DORLIN', 'QUILLSTOKE': 'QX',
}

_DENSITIES = [2, 3, 4, 5, 6, 7, 9, 10, 15, 16, 22, 25, 27, 30, 35, 40, 45, 50, 55, 60, 70, 75, 80, 90, 100, 110,
              120, 150, 160, 180, 200, 220, 250, 270, 290, 300, 320, 360, 400, 450, 480, 530, 550, 570, 600,
              660, 700, 750, 800, 850, 900, 950, 1000, 1150, 1200, 1400, 1650, 2100, 2500, 2800]
_VARIANT_WORDS = [('', ''), ('_GX', 'GX'), ('_GX_MAINSTREAM', 'GXM'), ('_GX_BASE', 'GXB'), ('_GT', 'GT'),
                  ('_SX', 'SX'), ('_E', 'E'), ('_GT_MAINSTREAM', 'GTM'), ('_SE', 'SE'), ('_ST', 'ST')]
_QX_VARIANTS = [('NON_VR_ANALOG', 'DA'), ('NON_VR_FLASH', 'DF'), ('NON_VR_CPLD', 'DC'),
                ('VR_ANALOG', 'SA'), ('VR_FLASH', 'SL'), ('VR_CPLD', 'SC')]


def _place_device_families(slots: List[Tuple[str, str, str]]) -> None:
    """Moves every device of device_families.tsv into its family by swapping its slot with the
    nearest slot of that family that no row fixes (family sizes stay as the blocks give them)."""
    want = device_family_pins()
    for v in sorted(want):
        if slots[v - 1][0] == want[v]:
            continue
        free = [w for w in range(1, len(slots) + 1)
                if slots[w - 1][0] == want[v] and w not in want and w not in _DEVICE_PINS]
        assert free, (v, want[v])
        w = min(free, key=lambda x: (abs(x - v), x))
        slots[v - 1], slots[w - 1] = slots[w - 1], slots[v - 1]


@functools.lru_cache(maxsize=None)
def devices() -> List[Device]:
    total = sum(b[1] for b in _DEVICE_BLOCKS)
    assert total == 730, total
    slots: List[Tuple[str, str, str]] = []
    for fam, count, prefix, kind in _DEVICE_BLOCKS:
        slots += [(fam, prefix, kind)] * count
    _place_device_families(slots)
    devs: List[Device] = []
    used_user, used_debug = set(), set(p[0] for p in _DEVICE_PINS.values())
    per_family_index: Dict[str, int] = {}
    asc_iter = iter(_ASC_NAMES)
    cfi_iter = iter(_CFI_NAMES)
    zpd_iters = {k: iter(v) for k, v in _ZPD_NAMES.items()}
    qev_iters = {k: iter(v) for k, v in _QEV_NAMES.items()}
    qx_layout = ([(8, v) for v in _QX_VARIANTS] + [(4, v) for v in _QX_VARIANTS] + [(2, _QX_VARIANTS[0])] +
                 [(2, v) for v in _QX_VARIANTS[1:5]] + [(16, v) for v in _QX_VARIANTS] + [(25, v) for v in _QX_VARIANTS] +
                 [(40, v) for v in _QX_VARIANTS] + [(50, v) for v in _QX_VARIANTS] + [(2, _QX_VARIANTS[5])])
    assert len(qx_layout) == 42
    qx_iter = iter(qx_layout)
    for value, (fam, prefix, kind) in enumerate(slots, 1):
        k = per_family_index.get(fam, 0)
        per_family_index[fam] = k + 1
        pin = _DEVICE_PINS.get(value)
        base = None
        if kind == 'asc':
            name = next(asc_iter)
            user, debug = name, name
        elif kind == 'cfi':
            name = next(cfi_iter)
            user, debug = name, 'ULVEK_' + name
        elif kind == 'config':
            name = next(zpd_iters[fam])
            user, debug = name, name
        elif kind == 'cpld':
            name = next(qev_iters[fam])
            user, debug = name, name
            if fam in ('QEV7000S', 'QEV9000', 'QEVV', 'HOLLERD') or name in ('TKQ7032BV', 'TKQ7512W', 'TKQ3064C', 'TKQ3032C'):
                debug = '%s_%s' % (fam, name[4:])
        elif fam == 'QUILLSTOKE':
            dens, (word, code) = next(qx_iter)
            debug = 'QX%d_%s%s' % (dens, word, '_V' if word.startswith('VR') else '')
            user = 'TK3QX%d%s' % (dens, code)
        elif kind == 'fpga':
            word = _CODE_WORD[fam]
            dens = _DENSITIES[(k * 7 + len(fam)) % len(_DENSITIES)] if k else _DENSITIES[len(fam) % 13]
            vw, vu = _VARIANT_WORDS[k % len(_VARIANT_WORDS)] if fam not in ('JEBROV', 'JEBROVGZ') else \
                _VARIANT_WORDS[k % 4]
            die = chr(ord('A') + (k // 10) % 6)
            debug = '%s%s%d%s' % (word, die, k // 60 + 1 + (k % 10) // 2, vw)
            user = '%s%s%d' % (prefix, vu, dens)
        else:
            debug = '%s%d' % (fam.replace('_', ''), k + 1)
            user = '%s%02d' % (prefix, k + 1)
        if pin:
            debug = pin[0]
            if pin[1]:
                user = pin[1]
        while debug in used_debug and not (pin and pin[0] == debug):
            debug = debug + 'X'
        while user.upper() in used_user:
            user = user + 'B'
        used_debug.add(debug)
        used_user.add(user.upper())
        devs.append(Device(value, user, debug, fam, kind, base))
    _shape_devices(devs)
    return devs


def _shape_devices(devs: List[Device]) -> None:
    """Placeholder rows, lower-case names, revision endings and the named JOSTLEMAR dies."""
    jm = [d for d in devs if d.family == 'JOSTLEMAR']
    named = ['JOSTLEMAR5ES2', 'JOSTLEMAR4ES_A', 'JOSTLEMAR4ES_B', 'JOSTLEMAR5ES_A', 'JOSTLEMAR5ES_B']
    for d, n in zip(jm[-5:], named):
        d.debug = n
    # Devices whose user strings other libraries quote.
    quoted = {'JOSTLEMAR': ['TK4ZGX150', 'TK4WQZ290', 'TK4WQZ530'], 'MARBECK': ['TK1JRZ60'], 'JEBROV': ['TK2WQZ60']}
    for fam, names in quoted.items():
        fd = [d for d in devs if d.family == fam and d.value not in _DEVICE_PINS]
        for d, n in zip(fd[3:], names):
            d.user = n
    # 26 reserve rows and 9 fake rows, taken from the ends of FPGA family blocks.
    reserve_fams = ['JOSTLEMAR', 'VIRKEL', 'WOLMERKV', 'JEBROV', 'GGX', 'HULM', 'ZENNOCKV', 'JEBROVGZ', 'MARBECK',
                    'DORLIN', 'GORSE', 'LARKSPUR', 'BFX', 'SOLLAN', 'PILSETT']
    # Placeholder rows never fall on a device that other libraries name by number.
    named = set(_DEVICE_PINS) | set(device_family_pins())
    reserves = []
    for fam in reserve_fams:
        fd = [d for d in devs if d.family == fam and d.value not in named and not d.debug.startswith('JOSTLEMAR')
              and d.user not in ('TK4ZGX150', 'TK4WQZ290', 'TK4WQZ530', 'TK1JRZ60', 'TK2WQZ60')]
        reserves += fd[-2:]
    for i, d in enumerate(reserves[:26]):
        d.kind = 'reserve'
        d.debug = '%s_%d_RESERVE' % (_CODE_WORD[d.family], i + 1)
        d.user = d.debug
    fakes = [d for d in devs if d.family in ('BFXIV', 'VANDRY', 'BFX', 'YOSK', 'PEMLIN')
             and d.value not in named][-9:]
    fake_names = [('FAKE_DEVICE_1', 'FAKE_DEVICE_1'), ('FAKE_DEVICE_2', 'FAKE_DEVICE_2'),
                  ('FAKE_DEVICE_3', 'FAKE_DEVICE_3'), ('FAKE_DIE_A', 'fake_die_a'), ('FAKE_DIE_B', 'fake_die_b'),
                  ('BFXIV_FAKE1', 'TK3BFFAKE1'), ('BFXIV_FAKE2', 'TK3BFFAKE2'), ('VANDRY_FAKE', 'Fake_Vandry'),
                  ('YOSK_FAKE', 'Fake_Yosk')]
    for d, (dbg, usr) in zip(fakes, fake_names):
        d.kind, d.debug, d.user = 'fake', dbg, usr
    # Lower-case catalogue names of the oldest families (the two fake dies above count too).
    olds = [d for d in devs if d.family in ('PLOV10KA', 'PLOV10KB', 'PLOV6K', 'PLOV8000', 'PLOV10K', 'PLOV10KE')][:9]
    for i, d in enumerate(olds):
        d.user = d.user + ['A', 'B', 'C'][i % 3].lower() + ('i' if i % 2 else 'c')
    # Internal names ending in "_V": revisions of the newer dies.
    v_count = sum(1 for d in devs if d.debug.endswith('_V'))
    for d in devs:
        if v_count >= 106:
            break
        if d.kind == 'fpga' and d.family in ('JOSTLEMAR', 'VIRKEL', 'WOLMERKV', 'GGX', 'ZENNOCKV', 'JEBROVGZ', 'DORLIN',
                                             'GORSE', 'LARKSPUR', 'SOLLAN', 'HULM', 'MARBECK', 'ZENNOCKIVE', 'BFX') \
                and d.value not in _DEVICE_PINS and not d.debug.endswith('_V') and not d.debug[:13].startswith('JOSTLEMAR5ES') \
                and not d.debug.startswith('JOSTLEMAR4ES') and '_ES' not in d.debug:
            d.debug += '_V'
            v_count += 1
    for d in [d for d in devs if d.family == 'VIRKEL' and d.kind == 'fpga'][4:8]:
        d.user += 'N'
    for d in devs:
        if d.kind in ('fpga', 'cpld') and d.family not in ('QUILLSTOKE',):
            d.orderable = True


def device_by_user(name: str) -> Optional[Device]:
    return _device_index().get(name.upper())


@functools.lru_cache(maxsize=None)
def _device_index() -> Dict[str, Device]:
    return {d.user.upper(): d for d in devices()}


# ---------------------------------------------------------------------------
# Ordering codes and package names
# ---------------------------------------------------------------------------

@dataclass
class Package:
    name: str                   # package name (value of the ordering-code table)
    device: int                 # DEV_DEVICE_ENUM value of its device (0 when none)
    device_field: str           # D: leading device designation
    package_field: str          # P: package letters and pin count or body size ('' when none)
    variant: str                # V: kept ending behind the package field ('' when none)
    pins: int                   # pin (ball) count of the package field, 0 when none
    identity: bool = False      # the package name is an ordering code that maps to itself
    self_mapped: bool = False   # its programming name is the package name itself (not D + V)
    codes: List[str] = field(default_factory=list)


@dataclass
class OrderingCode:
    code: str                   # full ordering code (key of the ordering-code table)
    package: str                # its package name
    rule: str                   # '1'..'10' (derivation rule) or 'X' (one of the exceptional rows)
    is_part: bool               # the code is the user string of a part
    device: int                 # DEV_DEVICE_ENUM value (0 when none)
    grade: str = ''             # the letters and digits that the code adds to the package name
    temperature: str = ''       # temperature letter ('' when none)
    speed: str = ''             # speed grade (a DEV_SPEED_ENUM user string, '' when none)
    sibling: str = ''           # rule 3: the code without its dash tail


_SIZE_BALLS = {'14': 144, '15': 169, '17': 256, '19': 324, '23': 484, '27': 672, '29': 780, '31': 896, '35': 1152,
               '40': 1517, '43': 1760, '45': 1932, '50': 2397, '53': 2912, '55': 2957}
_TEMP_WORD = {'C': 'COMMERCIAL', 'I': 'INDUSTRIAL', 'E': 'EXTENDED', 'A': 'AUTOMOTIVE', 'M': 'MILITARY'}


def _pins_of(pf: str) -> int:
    digits = re.sub(r'^[A-Z]+', '', pf)
    if not digits:
        return 0
    return _SIZE_BALLS.get(digits, int(digits)) if len(digits) == 2 else int(digits)


def _take_distinct(pool: Dict[str, int], n: int, rng: random.Random, allowed=None) -> List[str]:
    """n distinct keys of a multiset, preferring the most plentiful; decrements their counts."""
    keys = [k for k, c in pool.items() if c > 0 and (allowed is None or allowed(k))]
    rng.shuffle(keys)
    keys.sort(key=lambda k: -pool[k])
    got = keys[:n]
    assert len(got) == n, ('grade pool exhausted', n, len(keys))
    for k in got:
        pool[k] -= 1
    return got


def _sizes(rows: int, packages: int, singles: int, cap: int = 22) -> List[int]:
    """Package sizes: `singles` of size 1, the others at least 2 and at most `cap`, summing to `rows`."""
    multi = packages - singles
    rest = rows - singles
    assert multi >= 0 and (multi == 0 and rest == 0 or 2 * multi <= rest <= cap * multi), (rows, packages, singles)
    sizes = [1] * singles
    if multi:
        base, extra = divmod(rest, multi)
        sizes += [base + (1 if i < extra else 0) for i in range(multi)]
    return sizes


# ---------------------------------------------------------------------------
# Layout of the package names
# ---------------------------------------------------------------------------
#
# A package name that is not an identity name is device field D + package field P + kept ending
# V.  The programmer device catalogue maps every package name to its programming name D + V, so
# that the packages of one device variant share one programming name; the self-mapped package
# names map to themselves instead.  _Layout hands out the device fields and package fields so
# that the programming names, the package fields and the device fields come out in exactly these
# numbers (the last three count the package names that are not self-mapped):

PGM_SHARING = {1: 917, 2: 408, 3: 152, 4: 61, 5: 23, 6: 13, 7: 4}  # programming names by package names
SELF_MAPPED = 50
PF_LETTERS = {1: 2379, 2: 212, 3: 7, 4: 5, 5: 1}                   # letters of P
PF_DIGITS = {1: 11, 2: 1866, 3: 623, 4: 104}                        # digits of P
FIELD_ENDINGS = {'digit': 2186, 'letter': 418}                      # last character of D
# Codes that are their package name followed by a grade (the identity codes are not counted).
# The grammar fixes all of them but the codes whose kept ending "E2" or "E3" repeats the head
# of their grade block ("...E2SGE2"): E_REPEATS of those.
PREFIX_CODES = 9461
E_REPEATS = 19

# Package fields of the layout, by (letters, digits).
_PF_SHAPES = {
    (1, 2): ['F17', 'F23', 'F27', 'F29', 'F31', 'F35', 'F40', 'F45', 'U19', 'U23', 'M15', 'H35', 'H40', 'E22',
             'F43', 'B40', 'H29', 'U15', 'M11', 'E17', 'F19', 'U17', 'H31', 'F15', 'B35', 'M13', 'E19', 'F50'],
    (1, 3): ['F256', 'F484', 'F672', 'F780', 'U484', 'Q208', 'T144', 'E144'],
    (1, 4): ['F1152', 'F1517'],
    (2, 2): ['HF35', 'KF40', 'NF40', 'HM27'],
}
# Rule-2 package fields of three to five letters (no kept ending on them).
_LONG_PF = ['HFB40', 'NFB45', 'UFB35', 'KFB40', 'HFB43', 'NFB48', 'SFB50', 'HFBG40', 'NFBG45', 'UFBG35', 'KFBG40',
            'SFBG50', 'UFBGA48']
_R5_PF = ['AF484', 'AF780', 'AQ208', 'AF672']           # the "A" moved in front of the package letter
_R6_PF = ['F484', 'Q208', 'T144', 'F672', 'Q240', 'T100']
_V_PF = ['HF35', 'KF40', 'NF40', 'SF50', 'UF50', 'RF43']  # two letters and a body size

# Serial memories that state a capacity (identity names): memory name and package field.  The
# catalogue's own line (31 names, one memory in two packages), outside vendors (23), generic
# quad-serial flashes (14).
_SERIAL_OWN = [
    ('ZPDS1', 'SI8'), ('ZPDS4', 'SI18'), ('ZPDQ4A', 'F24'), ('ZPDS8', 'SI16'), ('ZPDS16', 'SI8'),
    ('ZPDS32', 'SI18'), ('ZPDS64', 'F24'), ('ZPDS128', 'SI16'), ('ZPDS256', 'SI8'), ('ZPDQ16A', 'SI18'),
    ('ZPDQ32A', 'F24'), ('ZPDQ64A', 'SI16'), ('ZPDQ128A', 'SI8'), ('ZPDQ256', 'SI18'), ('ZPDQ512', 'F24'),
    ('ZPDQ1024', 'SI16'), ('ZPDQL256', 'SI8'), ('ZPDQL512', 'SI18'), ('ZPDQL1024', 'F24'), ('ZPDQL2048', 'SI16'),
    ('ZPDE64', 'SI18'), ('ZPDE128', 'F24'), ('ZPDQ768', 'SI16'), ('ZPDS2', 'SI18'), ('ZPDS512', 'F24'),
    ('ZPDQ8A', 'SI16'), ('ZPDQ2048', 'SI18'), ('ZPDQL128', 'F24'), ('ZPDE32', 'SI16'), ('ZPDE256', 'F24'),
    ('ZPDS1', 'SI16')]
_SERIAL_VENDOR = ['MT25QL256', 'MT25QL512', 'MT25QU256', 'MT25QU512', 'MT25QL01G', 'MT25QU01G', 'MX25L128',
                  'MX25L256', 'MX25L512', 'MX25U256', 'MX25U512', 'S25FL128', 'S25FL256', 'S25FL512', 'S25FL01G',
                  'S25FS512', 'MX66L1G', 'MX66L2G', 'MX66U1G', 'MX66U2G', 'MT25QL02G', 'MT25QU02G', 'MX25L1G']
_SERIAL_GENERIC = ['QSPI8', 'QSPI16', 'QSPI32', 'QSPI64', 'QSPI128', 'QSPI256', 'QSPI512', 'QSPI1024', 'QSPI2048',
                   'QSPI4096', 'QSPI8L', 'QSPI16L', 'QSPI32L', 'QSPI64L']
_SERIAL_NAMES = (_SERIAL_OWN + [(n, 'F24') for n in _SERIAL_VENDOR] +
                 [(n, 'F24' if i < 3 else 'SI16' if i < 12 else 'SI8') for i, n in enumerate(_SERIAL_GENERIC)])

# Names without a grade that end in package letters and a pin count: five that other libraries
# quote, then names of further devices; IDENTITY_SELF_MAPPED of the latter map to themselves.
_QUOTED_IDENTITY = ['TKQ7128WL84', 'TK1JRZ60HM484', 'TK2WQZ60HM484', 'TK4WQZ290BM45', 'TK4WQZ530BM45']
_IDENTITY_PF = ['W100', 'W144', 'Z256', 'D84', 'S144']
IDENTITY_NAMES = 46
IDENTITY_SELF_MAPPED = 11

# Package names of the infix forms (rules 3 and 9): programming names of three and of two package
# names, one device each.
_INFIX_GROUPS = [3, 2, 2, 3, 2] * 25
_INF_LETTERS = ['L', 'Q', 'T', 'F', 'B', 'R', 'U', 'G']
_INF_PINS = ['44', '84', '100', '144', '208', '240', '256', '484', '68', '160', '304', '356', '672', '49']


def _infix_devices() -> List[Device]:
    """Devices of the older families and the CPLDs, whose codes carry the temperature letter inside."""
    return [d for d in devices() if (d.kind in ('cpld',) or d.family.startswith('PLOV') or
            d.family in ('YURN20K', 'YURN20KC', 'YURN20KE', 'YURNII', 'IRVO1K', 'WICKENDER', 'PILSETT',
                         'ZENNOCKII', 'JEBROIIGZ') and d.kind not in ('reserve', 'fake'))
            and d.user == d.user.upper()]


def _shape(pf: str) -> Tuple[int, int]:
    m = re.fullmatch(r'([A-Z]+)(\d+)', pf)
    assert m, pf
    return len(m.group(1)), len(m.group(2))


def _apportion(items: List[Tuple[int, int]], needs: Dict, rng: random.Random) -> Dict[int, object]:
    """Gives every item (key, weight) one of the categories of `needs` so that the weights of each
    category add up to its need exactly.  The heavier items go first, in a shuffled order, each to
    the category furthest behind its need in proportion; the items of weight one settle the rest."""
    total = dict(needs)
    left = dict(needs)
    assert sum(left.values()) == sum(w for _, w in items) and all(n >= 0 for n in left.values()), (left, len(items))
    heavy = [it for it in items if it[1] > 1]
    light = [it for it in items if it[1] == 1]
    rng.shuffle(heavy)
    rng.shuffle(light)
    order = list(needs)
    out = {}
    for key, w in heavy + light:
        cands = [c for c in order if left[c] >= w]
        assert cands, ('cannot apportion', left, w)
        c = max(cands, key=lambda c: (left[c] / total[c], -order.index(c)))
        out[key] = c
        left[c] -= w
    return out


@dataclass
class _BasePlan:
    """One package base B = device field + package field that the layout names."""
    site: str                       # rule of its codes: '1', '2', '5', '6', '8', or 'V' (V exception)
    variants: List[str] = field(default_factory=list)   # kept endings of package names on this base
    pfs: Optional[List[str]] = None  # package fields that it may take (None: the layout's choice)
    digit_end: bool = False         # its device field ends in a digit
    max_field: int = 0              # longest device field (0: no limit)
    cut: bool = False               # the GAC exception: one more package name, the field without its last digit
    dev: Optional[Device] = None
    f: str = ''
    pf: str = ''

    @property
    def weight(self) -> int:
        """Package names that carry this base's device field."""
        return 1 + len(self.variants)


class _Layout:
    """Device fields and package fields of all package names (see PGM_SHARING and the counts
    beside it).  Fixed names first: the serial memories, the names without a grade, the infix
    package names; then the package bases of the graded codes: they are grouped into
    programming names of the sizes still missing, the groups get device fields that end in a
    letter or in a digit as the counts need, and the bases get package fields of the shapes that
    the counts need."""

    def __init__(self, plans: List[_BasePlan]) -> None:
        self.rng = _rng('layout')
        self.devs = devices()
        self.owner = {d.user.upper(): d.value for d in self.devs}
        self.fields: set = set()        # device fields given out
        self.pgm: set = set()           # programming names (fields, fields with kept endings)
        self.names: set = set()         # package names given out
        self.letters: Dict[int, int] = collections.Counter()
        self.digits: Dict[int, int] = collections.Counter()
        self.endings: Dict[str, int] = collections.Counter()
        self.sizes: List[int] = []      # programming names laid out so far, by package names
        self.serial = self._serial()
        self.identity = self._identity()
        self.infix = self._infix()
        self.plans = plans
        self._bases()

    # -- bookkeeping
    def _free(self, f: str, dev: Optional[Device]) -> bool:
        owner = self.owner.get(f.upper())
        return f not in self.fields and f not in self.pgm and (owner is None or (dev is not None and
                                                                                 owner == dev.value))

    def _claim(self, f: str, dev: Optional[Device]) -> bool:
        if not self._free(f, dev):
            return False
        self.fields.add(f)
        self.pgm.add(f)
        return True

    def _name(self, name: str) -> None:
        assert name not in self.names, name
        self.names.add(name)

    def _count(self, f: str, pf: str, weight: int = 1) -> None:
        letters, digits = _shape(pf)
        self.letters[letters] += weight
        self.digits[digits] += weight
        self.endings['digit' if f[-1].isdigit() else 'letter'] += weight

    # -- fixed names
    def _serial(self) -> List[Tuple[Optional[Device], str, str]]:
        out = []
        per_name: Dict[str, int] = collections.OrderedDict()
        for name, pf in _SERIAL_NAMES:
            if name not in per_name:
                assert self._claim(name, device_by_user(name)), name
                per_name[name] = 0
            per_name[name] += 1
            self._name(name + pf)
            self._count(name, pf)
            out.append((device_by_user(name), name, pf))
        self.sizes += list(per_name.values())
        return out

    def _identity(self) -> List[Tuple[Optional[Device], str, str, bool]]:
        out = []
        for name in _QUOTED_IDENTITY:
            m = re.fullmatch(r'(.*?\d[A-Z]*?)((?:HM|BM|TC|L)\d+)', name)
            f, pf = m.group(1), m.group(2)
            dev = device_by_user(f)
            assert self._claim(f, dev), f
            out.append((dev, f, pf, False))
        pool = [d for d in self.devs if d.orderable]
        k = 0
        made = 0
        selfs = 0
        while len(out) < IDENTITY_NAMES:
            dev = pool[(k * 13) % len(pool)]
            k += 1
            if not self._claim(dev.user, dev):
                continue
            pf = 'W8' if made in (0, 9, 18, 27) else _IDENTITY_PF[made % len(_IDENTITY_PF)]
            own = pf != 'W8' and made % 3 == 2 and selfs < IDENTITY_SELF_MAPPED
            selfs += own
            made += 1
            out.append((dev, dev.user, pf, own))
        assert selfs == IDENTITY_SELF_MAPPED
        for dev, f, pf, own in out:
            self._name(f + pf)
            if not own:
                self._count(f, pf)
                self.sizes.append(1)
        return out

    def _infix(self) -> List[Tuple[Device, str, str, str]]:
        devs = _infix_devices()
        out = []
        di = 0
        j = 0
        for size in _INFIX_GROUPS:
            while True:
                d = devs[di % len(devs)]
                di += 1
                assert di < 4 * len(devs)
                if self._claim(d.user, d):
                    break
            seen = set()
            for _ in range(size):
                while True:
                    L = _INF_LETTERS[(j // 3) % len(_INF_LETTERS)]
                    N = _INF_PINS[(j * 5) % len(_INF_PINS)]
                    j += 1
                    if L + N not in seen:
                        break
                seen.add(L + N)
                self._name(d.user + L + N)
                self._count(d.user, L + N)
                out.append((d, d.user, L, N))
            self.sizes.append(size)
        return out

    # -- package bases of the graded codes
    def _bases(self) -> None:
        plans = self.plans
        need = collections.Counter(PGM_SHARING)
        # self-mapped names, the package names with a kept ending (one programming name each:
        # no two bases of one device field carry the same ending), the GAC exception's package name
        need[1] -= SELF_MAPPED + sum(len(s.variants) for s in plans) + sum(1 for s in plans if s.cut)
        for n in self.sizes:
            need[n] -= 1
        assert all(n >= 0 for n in need.values()), need
        sizes = sorted((k for k, n in need.items() for _ in range(n)), reverse=True)
        assert sum(sizes) == len(plans), (sum(sizes), len(plans))
        groups = self._group(sizes)
        letter = self._endings(groups)
        self._fields(groups, letter)
        self._package_fields(groups)

    def _group(self, sizes: List[int]) -> List[List[int]]:
        plans = self.plans
        groups: List[List[int]] = [[] for _ in sizes]
        ends: List[set] = [set() for _ in sizes]
        carrying = sorted((i for i, s in enumerate(plans) if s.variants), key=lambda i: -len(plans[i].variants))
        for i in carrying:
            best, best_left = None, 0
            for g, size in enumerate(sizes):
                left = size - len(groups[g])
                if left > best_left and not ends[g] & set(plans[i].variants):
                    best, best_left = g, left
            assert best is not None, 'no device field for the kept endings of a base'
            groups[best].append(i)
            ends[best] |= set(plans[i].variants)
        plain = [i for i, s in enumerate(plans) if not s.variants]
        self.rng.shuffle(plain)
        it = iter(plain)
        for g, size in enumerate(sizes):
            while len(groups[g]) < size:
                groups[g].append(next(it))
        return groups

    def _digit_only(self, group: List[int]) -> bool:
        return any(self.plans[i].digit_end or self.plans[i].max_field or self.plans[i].cut for i in group)

    def _endings(self, groups: List[List[int]]) -> List[bool]:
        weights = [sum(self.plans[i].weight for i in grp) for grp in groups]
        letter_need = FIELD_ENDINGS['letter'] - self.endings['letter']
        digit_need = FIELD_ENDINGS['digit'] - self.endings['digit'] - sum(1 for s in self.plans if s.cut)
        forced = {g for g, grp in enumerate(groups) if self._digit_only(grp)}
        digit_need -= sum(weights[g] for g in forced)
        free = [(g, weights[g]) for g in range(len(groups)) if g not in forced]
        kinds = _apportion(free, {'letter': letter_need, 'digit': digit_need}, self.rng)
        return [kinds.get(g) == 'letter' for g in range(len(groups))]

    def _fields(self, groups: List[List[int]], letter: List[bool]) -> None:
        plans = self.plans
        pool = [d for d in self.devs if d.orderable and d.kind == 'fpga']
        self.rng.shuffle(pool)
        pos = 0
        # the constrained groups first
        order = sorted(range(len(groups)), key=lambda g: (not any(plans[i].max_field for i in groups[g]),
                                                          not any(plans[i].cut for i in groups[g]), g))
        for g in order:
            grp = groups[g]
            max_len = min([plans[i].max_field for i in grp if plans[i].max_field] or [99])
            cut = any(plans[i].cut for i in grp)
            ends = [v for i in grp for v in plans[i].variants]
            for k in range(len(pool)):
                d = pool[(pos + k) % len(pool)]
                f = self._field_for(d, letter[g], max_len, cut, ends)
                if f:
                    break
            else:
                raise AssertionError('no device field for group %d' % g)
            pos = (pos + k + 1) % len(pool)
            self._claim(f, d)
            if cut:
                self._claim(f[:-1], d)
            self.pgm.update(f + v for v in ends)
            for i in grp:
                plans[i].dev, plans[i].f = d, f

    def _field_for(self, d: Device, letter: bool, max_len: int, cut: bool, ends: List[str]) -> Optional[str]:
        u = d.user
        if letter:
            forms = ([u] if u[-1].isalpha() else []) + ([u + 'L', u + 'H'] if d.value % 2 else [u + 'H', u + 'L'])
        else:
            forms = ([u] if u[-1].isdigit() else []) + [u + '5', u + '2']
        for f in forms:
            if len(f) > max_len or not self._free(f, d) or any(f + v in self.pgm for v in ends):
                continue
            if cut and not (f[-2:].isdigit() and self._free(f[:-1], d) and f[:-1] not in self.owner):
                continue
            return f
        return None

    def _package_fields(self, groups: List[List[int]]) -> None:
        plans = self.plans
        group_of = {i: g for g, grp in enumerate(groups) for i in grp}
        taken: Dict[int, set] = collections.defaultdict(set)     # package fields per group (without a moved "A")
        turn: Dict[object, int] = collections.Counter()

        def core(s: _BasePlan, pf: str) -> str:
            return pf[1:] if s.site == '5' else pf

        def give(i: int, choices: List[str], key) -> None:
            s = plans[i]
            g = group_of[i]
            for k in range(len(choices)):
                pf = choices[(turn[key] + k) % len(choices)]
                names = [s.f + pf] + [s.f + pf + v for v in s.variants]
                if core(s, pf) not in taken[g] and not any(n in self.names for n in names):
                    break
            else:
                raise AssertionError('no package field for %s' % s.f)
            turn[key] += k + 1
            taken[g].add(core(s, pf))
            for n in names:
                self._name(n)
            s.pf = pf
            self._count(s.f, pf, s.weight)
            if s.cut:
                self._name(s.f[:-1] + pf)
                self._count(s.f[:-1], pf)

        fixed = [i for i, s in enumerate(plans) if s.pfs is not None]
        for i in fixed:
            give(i, plans[i].pfs, tuple(plans[i].pfs))
        needs = {(2, 2): PF_LETTERS[2] - self.letters[2], (1, 3): PF_DIGITS[3] - self.digits[3],
                 (1, 4): PF_DIGITS[4] - self.digits[4]}
        free = [i for i, s in enumerate(plans) if s.pfs is None]
        items = [(i, plans[i].weight + plans[i].cut) for i in free]
        needs[(1, 2)] = sum(w for _, w in items) - sum(needs.values())
        shapes = _apportion(items, needs, self.rng)
        for i in free:
            give(i, _PF_SHAPES[shapes[i]], shapes[i])
        assert dict(self.letters) == PF_LETTERS, dict(self.letters)
        assert dict(self.digits) == PF_DIGITS, dict(self.digits)
        assert dict(self.endings) == FIELD_ENDINGS, dict(self.endings)


@functools.lru_cache(maxsize=None)
def _ordering_rows() -> Tuple[List[OrderingCode], Dict[str, Package]]:
    rng = _rng('codes')
    rows: List[OrderingCode] = []
    pk: Dict[str, Package] = {}

    def package(name, dev, f, pf, v='', identity=False):
        if name not in pk:
            pk[name] = Package(name, dev.value if dev else 0, f, pf, v, _pins_of(pf) if pf else 0, identity)
        return pk[name]

    def add(code, pname, rule, is_part, dev, grade='', temp='', speed='', sibling=''):
        rows.append(OrderingCode(code, pname, rule, is_part, dev.value if dev else 0, grade, temp, speed, sibling))
        pk[pname].codes.append(code)

    # ==== structure: how many package bases each rule takes and which kept endings they carry

    # ---- rule 1: four-character grade blocks
    cells = {('1', 'H'): 338, ('1', 'L'): 357, ('1', 'M'): 248, ('1', 'S'): 621, ('1', 'V'): 249,
             ('2', 'L'): 1032, ('2', 'S'): 895, ('2', 'V'): 446,
             ('3', 'L'): 427, ('3', 'S'): 806, ('3', 'V'): 260, ('3', 'X'): 97}
    blocks: List[str] = []
    for (s, p), n in cells.items():
        for i in range(n):
            blocks.append(s + p)
    r1 = _rng('rule1')
    r1.shuffle(blocks)
    ma = [i for i, b in enumerate(blocks) if b == '3S'][:73]
    full = []
    ei = ['E'] * 2835 + ['I'] * 2868
    r1.shuffle(ei)
    closing_pool = ['G'] * 3707 + ['P'] * 1634
    r1.shuffle(closing_pool)
    h_closing = ['P', 'P'] + ['G'] * 336
    for i, b in enumerate(blocks):
        if i in ma:
            t = 'M' if ma.index(i) < 49 else 'A'
        else:
            t = ei.pop()
        if b[1] == 'X':
            c = 'G'
        elif b[1] == 'H':
            c = h_closing.pop()
        else:
            c = closing_pool.pop()
        full.append(t + b + c)
    pool1: Dict[str, int] = {}
    for g in full:
        pool1[g] = pool1.get(g, 0) + 1

    # Rule-1 package bases and the kept endings that come with a base row.  Each ending
    # kind lives on a few bases: (ending, rows, packages, single-code packages).
    n_b1 = 500
    base_sizes = _sizes(4342, n_b1, 0)
    r1.shuffle(base_sizes)
    extra = 22 - base_sizes[0]
    base_sizes[0] = 22
    i = 1
    while extra > 0:
        if base_sizes[i] > 2:
            base_sizes[i] -= 1
            extra -= 1
        i += 1
    with_base = [('JW', 1004, 300, 60), ('HZ', 46, 15, 0), ('S1', 18, 10, 2), ('E3', 12, 6, 0), ('JA', 1, 1, 1),
                 ('JY', 1, 1, 1)]
    slots: List[List[str]] = [[] for _ in range(n_b1)]      # endings that need a base row, per base
    jz_of: List[int] = [0] * n_b1
    start = 0
    for end, nrows, npk, nsingle in with_base:
        sizes = _sizes(nrows, npk, nsingle, cap=12)
        r1.shuffle(sizes)
        chosen = [(start + i * 7) % n_b1 for i in range(npk)]
        start += 3
        for b, n in zip(chosen, sizes):
            while len(slots[b]) + n > base_sizes[b] or end in slots[b]:
                b = (b + 1) % n_b1
            slots[b] += [end] * n
    jw_bases = [b for b in range(n_b1) if 'JW' in slots[b]]
    jz_sizes = _sizes(204, 70, 10, cap=12)
    for b, n in zip(sorted(jw_bases, key=lambda b: -slots[b].count('JW'))[:70], sorted(jz_sizes, reverse=True)):
        jz_of[b] = min(n, slots[b].count('JW'))
    short = 204 - sum(jz_of)
    for b in jw_bases:
        while short > 0 and jz_of[b] and jz_of[b] < slots[b].count('JW'):
            jz_of[b] += 1
            short -= 1
    assert short == 0, short
    # Endings without a base row: kept ES, E2, AA, each on package names of their own.
    alone = [('ES', 74, 25, 5), ('E2', 57, 48, 39), ('AA', 11, 4, 0)]
    alone_at: List[Tuple[str, int, int]] = []       # (ending, base, codes)
    start = 1
    for end, nrows, npk, nsingle in alone:
        for i, n in enumerate(_sizes(nrows, npk, nsingle, cap=12)):
            b = (start + i * 11) % n_b1
            while (end, b) in {(e, x) for e, x, _ in alone_at}:
                b = (b + 1) % n_b1
            alone_at.append((end, b, n))
        start += 5
    plans1 = []
    for b in range(n_b1):
        ends = list(dict.fromkeys(slots[b])) + (['JZ'] if jz_of[b] else []) + [e for e, x, _ in alone_at if x == b]
        plans1.append(_BasePlan('1', ends))

    # ---- rule 2: three-character blocks; rules 5 and 6
    n_b2 = 60
    plans2 = ([_BasePlan('2') for _ in range(20)] + [_BasePlan('2', pfs=[pf], digit_end=True) for pf in _LONG_PF] +
              [_BasePlan('2') for _ in range(n_b2 - 20 - len(_LONG_PF))])
    for s in plans2[:9]:
        s.variants.append('ES')
    plans5 = [_BasePlan('5', pfs=_R5_PF, digit_end=True) for _ in range(2)]
    rule6_sizes = _sizes(20, 8, 2)
    plans6 = [_BasePlan('6', pfs=_R6_PF, digit_end=True) for _ in rule6_sizes]

    # ---- rule 8 and rule 7: speed-grade suffixes; the package names with an ending of rule 7
    # lie on the bases (bi * 37) % n_b8; the prototype ending keeps its programming names within 30
    # characters, the GAC exception cuts a digit off the device field of b8[5]
    n_b8 = 1062
    plans8 = [_BasePlan('8') for _ in range(n_b8)]
    r7_pk = {'ES': _sizes(274, 66, 10), '_BLEKFORM_FPGA_PROTOTYPE': _sizes(14, 5, 0), 'ES1': [1] * 5, 'ESAA': [1]}
    r7_at = []
    bi = 0
    for e, sizes in r7_pk.items():
        for n in sizes:
            b = (bi * 37) % n_b8
            bi += 1
            r7_at.append((e, b, n))
            plans8[b].variants.append(e)
            if e == '_BLEKFORM_FPGA_PROTOTYPE':
                plans8[b].max_field = 30 - len(e)
                plans8[b].pfs = _PF_SHAPES[(1, 2)]
    plans8[5].cut = True
    plansv = [_BasePlan('V', pfs=_V_PF) for _ in range(2)]

    # ==== names
    layout = _Layout(plans1 + plans2 + plans5 + plans6 + plans8 + plansv)

    # ==== rows
    # ---- rule 1
    bases1 = [(s.dev, s.f, s.pf) for s in plans1]
    e3_repeats = 0
    for b, (dev, f, pf) in enumerate(bases1):
        B = f + pf
        package(B, dev, f, pf)
        ends = slots[b]
        groups = []
        jz_left = jz_of[b]
        for e in ends:
            if e == 'JW' and jz_left:
                groups.append(('JW', 'JZ'))
                jz_left -= 1
            else:
                groups.append((e,))
        groups += [()] * (base_sizes[b] - len(groups))
        grades = _take_distinct(pool1, len(groups), r1)
        picked = []
        for e in sorted(groups, key=lambda e: -len(e)):
            cands = [g for g in grades if g not in picked and pool1.get(g, 0) >= len(e)]
            if not cands:
                cands = [g for g in grades if g not in picked]
            g = max(cands, key=lambda x: pool1[x])
            picked.append(g)
            pool1[g] -= len(e)
            add(B + g, B, '1', True, dev, g, g[0], g[1])
            for end in e:
                pn = B + end
                package(pn, dev, f, pf, end)
                add(B + g + end, pn, '1', True, dev, g + end, g[0], g[1])
                e3_repeats += end == 'E3' and g.startswith('E3')
    assert all(c >= 0 for c in pool1.values())
    # Endings without a base row: kept ES, E2, AA; dropped AB, AD, BB.  E_REPEATS codes in all
    # repeat the head of their block in a kept E2 or E3.
    leftovers = []
    for g, c in sorted(pool1.items()):
        leftovers += [g] * c
    assert len(leftovers) == 148, len(leftovers)
    r1.shuffle(leftovers)
    repeats_left = E_REPEATS - e3_repeats
    li = 0
    for end, b, n in alone_at:
        dev, f, pf = bases1[b]
        B = f + pf
        pn = B + end
        package(pn, dev, f, pf, end)
        used_g = set()
        for _ in range(n):
            # E2 takes grades that begin with "E2" until the repeats are made, and the other
            # endings leave those grades to it
            want = end == 'E2' and repeats_left > 0
            free = [j for j in range(li, len(leftovers)) if leftovers[j] not in used_g]
            j = next((j for j in free if leftovers[j].startswith('E2') == want), free[0])
            leftovers[li], leftovers[j] = leftovers[j], leftovers[li]
            g = leftovers[li]
            li += 1
            used_g.add(g)
            if end == 'E2' and g.startswith('E2'):
                repeats_left -= 1
            add(B + g + end, pn, '1', True, dev, g + end, g[0], g[1])
    assert repeats_left == 0, repeats_left
    for end in ['AB', 'AB', 'AB', 'AD', 'AD', 'BB']:
        g = leftovers[li]
        li += 1
        b = (li * 13) % n_b1
        dev, f, pf = bases1[b]
        B = f + pf
        add(B + g + end, B, '1', True, dev, g + end, g[0], g[1])

    # ---- rule 2: three-character blocks (465 rows, 17 kept ES, 3 dropped DV, 2 dropped AA)
    r2 = _rng('rule2')
    combos = [('A', '6', 'G'), ('A', '7', 'G'), ('A', '7', 'P'), ('C', '6', 'G'), ('C', '6', 'P'), ('C', '7', 'G'),
              ('C', '7', 'P'), ('C', '8', 'G'), ('C', '8', 'P'), ('I', '6', 'G'), ('I', '7', 'G'), ('I', '7', 'P'),
              ('I', '8', 'G')]
    p_rows = {('A', '7', 'P'): 4, ('C', '6', 'P'): 10, ('C', '7', 'P'): 8, ('C', '8', 'P'): 8, ('I', '7', 'P'): 4}
    g_combos = [c for c in combos if c[2] == 'G']
    b2 = [(s.dev, s.f, s.pf) for s in plans2]
    plain2 = 465 - 17 - 3 - 2
    sizes2 = _sizes(plain2, n_b2, 0)
    pool2: Dict[str, int] = {}
    for c, n in p_rows.items():
        pool2[''.join(c)] = n
    gtot = plain2 - sum(p_rows.values())
    for i in range(gtot):
        c = g_combos[i % len(g_combos)]
        pool2[''.join(c)] = pool2.get(''.join(c), 0) + 1
    for (dev, f, pf), n in zip(b2, sizes2):
        B = f + pf
        package(B, dev, f, pf)
        for g in _take_distinct(pool2, n, r2):
            add(B + g, B, '2', True, dev, g, g[0], g[1])
    for i in range(17):
        dev, f, pf = b2[i // 2]
        B = f + pf
        g = ['C6G', 'C8G'][i % 2]
        pn = B + 'ES'
        package(pn, dev, f, pf, 'ES')
        add(B + g + 'ES', pn, '2', True, dev, g + 'ES', g[0], g[1])
    for i, (g, e) in enumerate([('A7G', 'DV')] * 3 + [('I7G', 'AA')] * 2):
        dev, f, pf = b2[10 + i]
        B = f + pf
        add(B + g + e, B, '2', True, dev, g + e, g[0], g[1])

    # ---- rule 5 (4 rows) and rule 6 (20 rows)
    for i, s in enumerate(plans5):
        dev, f = s.dev, s.f
        K, N = s.pf[1], s.pf[2:]
        pn = f + s.pf
        package(pn, dev, f, s.pf)
        for t in ('C', 'I'):
            code = f + K + N + t + str(6 + i) + 'A'
            add(code, pn, '5', True, dev, t + str(6 + i) + 'A', t, str(6 + i))
    for s, n in zip(plans6, rule6_sizes):
        dev, f, pf = s.dev, s.f, s.pf
        K, N = pf[0], pf[1:]
        pn = f + K + N
        package(pn, dev, f, pf)
        grades = ['C6', 'C7', 'C8', 'I7', 'I8', 'A7', 'I6', 'C5'][:n]
        for g in grades:
            add(f + 'A' + K + N + g, pn, '6', True, dev, 'A' + g, g[0], g[1])

    # ---- rule 8 and rule 7: speed-grade suffixes
    r8 = _rng('rule8')
    speeds = {'C': '123456789', 'I': '12345678', 'A': '4578', 'M': '34'}
    l_ok = {'C': '24789', 'I': '23478'}
    simple: List[str] = []
    weights = {'C': 50, 'I': 40, 'A': 6, 'M': 2}
    for t, w in weights.items():
        for s in speeds[t]:
            simple += [t + s] * w
            if t in l_ok and s in l_ok[t]:
                simple += [t + s + 'L'] * (w // 3)
    options = [('SC', 77, False), ('S', 24, False), ('_TD', 19, True), ('SE', 12, False), ('_6G', 12, False),
               ('AA', 8, False), ('AA', 1, True), ('SSC', 8, False), ('AB', 4, False), ('CV', 3, False),
               ('CV', 1, True), ('A', 3, False), ('AD', 3, False), ('DV', 3, False), ('DK', 3, False), ('TS', 3, False),
               ('SD', 2, False), ('AF', 2, False), ('_MIN', 1, False), ('AE', 1, False), ('SH', 1, False),
               ('NAC', 1, False), ('AC', 1, False), ('DW', 1, False), ('GAC', 1, True), ('NAA', 1, True), ('T', 1, False)]
    opt_grades: List[str] = []
    for o, n, after_l in options:
        for i in range(n):
            if after_l:
                t = 'CI'[i % 2]
                s = l_ok[t][i % len(l_ok[t])]
                opt_grades.append(t + s + 'L' + o)
            else:
                t = 'CI'[i % 2]
                s = speeds[t][(i * 3) % len(speeds[t])]
                opt_grades.append(t + s + o)
    form_a_total = 4389 + 254
    n_plain_a = form_a_total - len(opt_grades)
    r8.shuffle(simple)
    plain_a = [simple[i % len(simple)] for i in range(n_plain_a)]
    two = ['FF', 'II', 'SS', 'TT', 'LL']
    form_b = [two[i % 5] + ('NAA' if i % 9 == 4 else '') for i in range(178 + 37)]
    specials = ['C2X', 'CPE', 'AM4', 'BM4', '_MIN', 'CTT0C', 'CTT85C', 'ISGAA1', 'ISGAA2', 'INAA', 'TC']
    form_c = [specials[i % len(specials)] for i in range(53 + 3)]
    form_d = ['CIMA'[i % 4] for i in range(23)]
    # rule 7: 254 of form a, 37 of form b, 3 of form c carry a kept ending
    r8.shuffle(plain_a)
    a_for7 = [g for g in plain_a[:254]]
    a_for8 = plain_a[254:] + opt_grades
    b_for7, b_for8 = form_b[:37], form_b[37:]
    c_for7, c_for8 = form_c[:3], form_c[3:]
    r7_grades = a_for7 + b_for7 + c_for7
    r8.shuffle(r7_grades)
    g8 = a_for8 + b_for8 + c_for8 + form_d
    assert len(g8) == 4643 and len(r7_grades) == 294
    pool8: Dict[str, int] = {}
    for g in g8:
        pool8[g] = pool8.get(g, 0) + 1
    sizes8 = _sizes(4643, n_b8, R8_SINGLES)
    r8.shuffle(sizes8)
    sizes8.sort(reverse=True)
    b8 = []
    for n, plan in zip(sizes8, plans8):
        # a bare option "A" would read as a moved "A" behind a one-letter, three-digit package field
        dev, f, pf = plan.dev, plan.f, plan.pf
        B = f + pf
        package(B, dev, f, pf)
        b8.append((dev, f, pf))
        for g in _take_distinct(pool8, n, r8, allowed=lambda g, pf=pf: not (g.endswith('A') and len(g) == 3 and
                                                                         g[2] == 'A' and re.fullmatch(r'[A-Z]\d{3}', pf))):
            t = g[0] if g[0] in 'CIAM' and (len(g) == 1 or g[1].isdigit()) else ''
            s = g[1] if t and len(g) > 1 else (g[:2] if g[:2] in two else '')
            add(B + g, B, '8', True, dev, g, t, s)
    # rule 7 packages: ES 66, BLEKFORM 5, ES1 5, ESAA 1
    gi = 0
    for e, b, n in r7_at:
        dev, f, pf = b8[b]
        pn = f + pf + e
        package(pn, dev, f, pf, e)
        seen = set()
        for _ in range(n):
            g = r7_grades[gi]
            gi += 1
            if g in seen:
                # pick another grade of the list with the same form
                for j in range(gi, len(r7_grades)):
                    if r7_grades[j] not in seen:
                        r7_grades[gi - 1], r7_grades[j] = r7_grades[j], r7_grades[gi - 1]
                        g = r7_grades[gi - 1]
                        break
            seen.add(g)
            t = g[0] if g[0] in 'CIAM' and len(g) > 1 and g[1].isdigit() else ''
            add(f + pf + g + e, pn, '7', True, dev, g + e, t, g[1] if t else '')
    # ---- rule 4: two internal codes on rule-8 packages
    for i in range(2):
        dev, f, pf = b8[i * 11]
        B = f + pf
        add(B + 'C%d-INTERNAL' % (7 + i), B, '4', False, dev, 'C%d-INTERNAL' % (7 + i), 'C', str(7 + i))

    # ---- rule 9 and rule 3: infix temperature letter, with and without a dash tail
    r3 = _rng('rule3')
    tails = [('1', '', 135), ('1', 'X', 79), ('1', 'V', 7), ('1', 'XV', 5), ('2', '', 187), ('2', 'X', 101),
             ('2', 'V', 10), ('2', 'XV', 4), ('3', '', 185), ('3', 'V', 10), ('3', 'A', 1), ('4', '', 53),
             ('5', '', 48), ('6', '', 23), ('6', 'DM', 1), ('6', 'EM', 1), ('7', '', 117), ('9', '', 2),
             ('9', 'X', 2), ('10', '', 118), ('12', '', 14), ('15', '', 10)]
    assert sum(t[2] for t in tails) == 1113
    tail_pool: Dict[Tuple[str, str], int] = {(s, x): n for s, x, n in tails}
    i_speeds = {'2', '3', '4', '5', '7', '10'}
    # 433 siblings over 300 package names: 133 package names have two siblings (C and I)
    sib_pk_sizes = [2] * 133 + [1] * 167
    siblings = []
    for k, ((d, B, L, N), n) in enumerate(zip(layout.infix, sib_pk_sizes)):
        pn = B + L + N
        package(pn, d, B, L + N)
        for t in ['C', 'I'][:n] if n == 2 else [['C', 'I', 'A'][(k + 1) % 3]]:
            siblings.append((d, B, L, t, N, pn))
    assert len(siblings) == 433
    # rule-9 codes that are parts: 23; the other 410 are the siblings of dash rows
    order9 = list(range(433))
    r3.shuffle(order9)
    part9 = set(order9[:23])
    dash_sibs = [siblings[i] for i in sorted(order9[23:])]
    tail_list = []
    for (s, x), n in tail_pool.items():
        tail_list += [(s, x)] * n
    r3.shuffle(tail_list)
    # every non-part sibling gets at least one dash row; the rest spread out
    per_sib: List[List[Tuple[str, str]]] = [[] for _ in dash_sibs]

    def fits(sib, tail):
        t = sib[3]
        s = tail[0]
        if t == 'A':
            return s == '10'
        if t == 'I':
            return s in i_speeds
        return True

    pending = list(tail_list)
    for idx, sib in enumerate(dash_sibs):
        for j, tail in enumerate(pending):
            if fits(sib, tail):
                per_sib[idx].append(pending.pop(j))
                break
        else:
            raise AssertionError('no tail for sibling %r' % (sib,))
    k = 0
    while pending:
        tail = pending.pop()
        for j in range(len(dash_sibs)):
            idx = (k + j) % len(dash_sibs)
            if fits(dash_sibs[idx], tail) and tail not in per_sib[idx] and len(per_sib[idx]) < 8:
                per_sib[idx].append(tail)
                k = idx + 1
                break
        else:
            raise AssertionError('no sibling for tail %r' % (tail,))
    for i, (d, B, L, t, N, pn) in enumerate(siblings):
        sib = B + L + t + N
        is_part = i in part9
        if not is_part:
            idx = [s for s in dash_sibs].index(siblings[i])
            for s, x in per_sib[idx]:
                add(sib + '-' + s + x, pn, '3', True, d, t + '-' + s + x, t, s, sibling=sib)
        add(sib, pn, '9', is_part, d, t, t, '')

    # ---- rule 10: names that are their own package names
    self_mapped = []
    ident_names: List[Tuple[Optional[Device], str, str, str]] = []
    for d, n, p in layout.serial:
        ident_names.append((d, n, p, n + p))
    # 19 "YY" codes on rule-8 package names
    for i in range(19):
        dev, f, pf = b8[(i * 53 + 7) % n_b8]
        ident_names.append((dev, f + pf + 'C%dYY' % (1 + i % 8), '', f + pf + 'C%dYY' % (1 + i % 8)))
    for i in range(4):
        dev, f, pf = b8[(i * 91 + 3) % n_b8]
        ident_names.append((dev, f + pf + 'GA' + 'BCDE'[i], '', f + pf + 'GA' + 'BCDE'[i]))
    for dev, f, pf, own in layout.identity:
        ident_names.append((dev, f, pf, f + pf))
        if own:
            self_mapped.append(f + pf)
    for name in ['ULVEKFLASH', 'ZPDIO_CTRL', 'JTAGSERVER', 'PGMBRIDGE', 'HPSBRIDGE', 'SFLBRIDGE', 'VTAPHUB',
                 'PGM_HUB_ONLY']:
        ident_names.append((None, name, '', name))
    assert len(ident_names) == 145, len(ident_names)
    for dev, f, pf, name in ident_names:
        assert name not in pk, name
        package(name, dev, f, pf, identity=True)
        add(name, name, '10', True, dev)
        if not pf:
            self_mapped.append(name)
    # ---- the exceptional rows
    # identity: a four-character block followed by AA, without a number field
    aa = device_by_user('TKQV2210')
    package('TKQV2210E1SPAA', aa, 'TKQV2210E1SPAA', '', identity=True)
    add('TKQV2210E1SPAA', 'TKQV2210E1SPAA', 'X', True, aa)
    self_mapped.append('TKQV2210E1SPAA')
    # six infix-shaped names that keep their temperature letter
    infix_devs = _infix_devices()
    for i in range(6):
        d = infix_devs[(i * 7) % len(infix_devs)]
        name = d.user + ['L', 'Q'][i % 2] + 'C' + ['48', '52', '92', '132', '196', '288'][i]
        assert name not in pk
        package(name, d, d.user, ['L', 'Q'][i % 2] + 'C' + ['48', '52', '92', '132', '196', '288'][i], identity=True)
        add(name, name, 'X', True, d)
        self_mapped.append(name)
    # package name followed by GAC, whose package name lacks the digit before the package field
    dev, f, pf = b8[5]
    short = f[:-1] + pf
    assert short not in pk
    package(short, dev, f[:-1], pf)
    add(short + 'GAC', short, 'X', True, dev, 'GAC')
    # bare C followed by ES, mapped to a package name with A in front of its package letter
    five = [p for p in pk.values() if re.fullmatch(r'A[A-Z]\d{3}', p.package_field)][0]
    add(five.device_field + five.package_field[1:] + 'CES', five.name, 'X', True, devices()[five.device - 1], 'CES')
    # a code mapped to the full ordering code of another part of its own device (the code and
    # the full ordering code lead to one device)
    other = [d for d in devices() if d.orderable][0]
    src = [r for r in rows if r.rule == '8' and r.grade[:1] == 'C' and r.grade[1:].isdigit()
           and r.device == other.value][0]
    pk[src.code] = Package(src.code, src.device, pk[src.package].device_field, pk[src.package].package_field, '',
                           pk[src.package].pins)
    add(other.user + 'XC7', src.code, 'X', True, other, 'XC7')
    self_mapped.append(src.code)
    # eight codes whose V goes with the grade
    for i in range(8):
        if i % 4 == 0:
            s = plansv[i // 4]
            dev, f, pf = s.dev, s.f, s.pf
            pn = f + pf
            package(pn, dev, f, pf)
        add(f + 'V' + pf + two[i % 4], pn, 'X', True, dev, 'V' + two[i % 4])

    assert len(self_mapped) == SELF_MAPPED == len(set(self_mapped)), len(self_mapped)
    for name in self_mapped:
        pk[name].self_mapped = True
    assert set(layout.names) <= set(pk), sorted(set(layout.names) - set(pk))[:5]
    assert sum(1 for r in rows if r.code != r.package and r.code.startswith(r.package)) == PREFIX_CODES
    return rows, pk


@functools.lru_cache(maxsize=None)
def ordering_codes() -> List[OrderingCode]:
    return list(_ordering_rows()[0])


@functools.lru_cache(maxsize=None)
def packages() -> List[Package]:
    return list(_ordering_rows()[1].values())


# ---------------------------------------------------------------------------
# Parts
# ---------------------------------------------------------------------------

@dataclass
class Part:
    value: int
    user: str                   # user string (the ordering code, as a rule)
    debug: str                  # debug string; constant DEV_PART_<debug>
    shape: str                  # 'a' user == debug, 'b' differs in letter case only,
                                # 'c' hyphen form of the debug string's last underscore, 'd' internal name
    device: int                 # DEV_DEVICE_ENUM value (0 when none)
    package: str = ''           # package name in the ordering-code table ('' when the part is not there)
    pins: int = 0               # pin count of its package (0 when unknown)
    temperature: str = ''       # temperature letter ('' when none)
    speed: str = ''             # speed grade, a DEV_SPEED_ENUM user string ('' when none)
    in_table: bool = False      # its user string is a key of the ordering-code table


def _internal_part_name(dev: Device, pkg: Package, r: OrderingCode) -> str:
    die = dev.debug if '_' in dev.debug else dev.debug + '_BASE'
    extra = pkg.device_field[len(dev.user):] if pkg.device_field.startswith(dev.user) else ''
    if extra:
        die += '_' + extra
    letters = re.match(r'[A-Z]*', pkg.package_field).group(0) or 'P'
    rest = r.grade
    if r.temperature and rest.startswith(r.temperature):
        rest = rest[len(r.temperature):]
    if r.speed and rest.startswith(r.speed):
        rest = rest[len(r.speed):]
    if pkg.variant and rest.endswith(pkg.variant):
        rest = rest[:-len(pkg.variant)]
    name = '%s_%s%d%s%s' % (die, letters, pkg.pins, r.temperature, r.speed)
    tail = '_'.join(x for x in (rest.replace('-', '_').strip('_'), pkg.variant.strip('_')) if x)
    return name + ('_' + tail if tail else '')


_SUPER_CORNERS = ['TT', 'SS', 'FF', 'II', 'TTSCALED', 'SSSCALED']


@functools.lru_cache(maxsize=None)
def parts() -> List[Part]:
    rows, pk = _ordering_rows()
    devs = devices()
    rng = _rng('parts')
    out: List[Part] = []
    used_upper: set = set()
    pkg_names = set(pk)

    def put(p: Part) -> bool:
        keys = {p.user.upper(), p.debug.upper()}
        if keys & used_upper:
            return False
        used_upper.update(keys)
        out.append(p)
        return True

    # Parts whose ordering code is a key of the ordering-code table.  Their internal name
    # equals the ordering code for the names with underscores, the identity rows and the
    # parts of the CPLD lines; the rest have internal names of their own.
    table_parts = [r for r in rows if r.is_part]
    same_name = set()
    for r in table_parts:
        if '_' in r.code or r.rule in ('10', 'X') and r.code == r.package or r.rule == '9':
            same_name.add(r.code)
    cpld = [r for r in table_parts if r.device and devs[r.device - 1].kind == 'cpld' and r.rule not in ('3',)
            and r.code not in same_name]
    for r in cpld:
        if len(same_name) >= 692:
            break
        same_name.add(r.code)
    more = [r for r in table_parts if r.rule == '8' and r.code not in same_name]
    for r in more:
        if len(same_name) >= 692:
            break
        same_name.add(r.code)
    for r in table_parts:
        pkg = pk[r.package]
        dev = devs[r.device - 1] if r.device else None
        if r.rule == '3':
            p = Part(0, r.code, r.code.replace('-', '_'), 'c', r.device)
        elif r.code in same_name:
            p = Part(0, r.code, r.code, 'a', r.device)
        else:
            p = Part(0, r.code, _internal_part_name(dev, pkg, r), 'd', r.device)
        p.package, p.pins, p.temperature, p.speed, p.in_table = r.package, pkg.pins, r.temperature, r.speed, True
        base_debug = p.debug
        n = 2
        while not put(p):
            assert p.shape == 'd', p
            p.debug = '%s_%d' % (base_debug, n)
            n += 1

    # Parts outside the table.
    taken = set(r.code for r in rows) | pkg_names
    # (a) internal and early parts named like ordering codes, plus two quoted transceiver parts
    count_a = 0
    for q in ['TK4ZGX150HM31R7BD', 'TK4ZGX150HM27R7BF']:
        dev = device_by_user('TK4ZGX150')
        if put(Part(0, q, q, 'a', dev.value if dev else 0, pins=896 if '31' in q else 672, speed='7')):
            count_a += 1
    pool = [d for d in devs if d.kind in ('fpga', 'other', 'asc', 'config', 'cfi', 'cpld')]
    grades = ['C6N', 'C7N', 'C8N', 'I7N', 'C6ES', 'C7ES', 'I8ES', 'ENG1', 'ENG2', 'PROTO', 'C5X', 'I6X']
    pfs = ['F17', 'F23', 'F27', 'F35', 'U19', 'F484', 'F672', 'Q208', 'T144', 'E144', 'SI8', 'F24']
    i = 0
    while count_a < 1858:
        d = pool[i % len(pool)]
        pf = pfs[(i // len(pool)) % len(pfs)]
        g = grades[(i // (len(pool) * len(pfs))) % len(grades)]
        i += 1
        name = d.user.upper() + pf + g
        if name in taken or not re.fullmatch(r'[A-Z0-9_]+', name):
            continue
        m = re.fullmatch(r'([CIEAM])(\d)', g[:2])
        if put(Part(0, name, name, 'a', d.value, pins=_pins_of(pf), temperature=m.group(1) if m else '',
                    speed=m.group(2) if m else '')):
            count_a += 1
    # (b) internal timing-model parts: lower-case user strings ending in "_super"
    count_b = 0
    i = 0
    models = [d for d in devs if d.kind == 'fpga']
    while count_b < 2659:
        d = models[i % len(models)]
        corner = _SUPER_CORNERS[i // len(models)]
        i += 1
        dbg = '%s_%s_SUPER' % (d.debug, corner)
        if put(Part(0, dbg.lower(), dbg, 'b', d.value, speed=corner)):
            count_b += 1
    assert put(Part(0, 'Generic_Test_Part', 'GENERIC_TEST_PART', 'b', 0))
    # (c) one hyphen-form part outside the table
    r3 = [r for r in rows if r.rule == '3'][0]
    extra = r3.sibling + '-25'
    assert put(Part(0, extra, extra.replace('-', '_'), 'c', r3.device, speed=''))
    # Values: by device, then by name.
    out.sort(key=lambda p: (p.device, p.user.upper()))
    for v, p in enumerate(out, 1):
        p.value = v
    assert len(out) == 17020, len(out)
    return out


def part_by_user(name: str) -> Optional[Part]:
    return _part_index().get(name.upper())


@functools.lru_cache(maxsize=None)
def _part_index() -> Dict[str, Part]:
    return {p.user.upper(): p for p in parts()}


# ---------------------------------------------------------------------------
# The other catalogue enumerations
# ---------------------------------------------------------------------------

def _fill(count: int, pins: Dict[int, str], gen, taken_upper: Optional[set] = None) -> List[str]:
    """Rows 1..count: pinned names at their values, generated names elsewhere (unique, upper-case)."""
    used = set(n.upper() for n in pins.values()) | (taken_upper or set())
    out = []
    it = gen()
    for v in range(1, count + 1):
        if v in pins:
            out.append(pins[v])
            continue
        while True:
            n = next(it)
            if n.upper() not in used:
                used.add(n.upper())
                out.append(n)
                break
    return out


# Element kinds that other libraries use by value.
_ELEMENT_PINS = {
    1: 'GH', 2: 'FINPGH', 3: 'DCLKGH', 4: 'HHL', 5: 'HHR', 6: 'GV', 7: 'LE', 8: 'SWAPPER', 9: 'HIO', 10: 'VIO',
    43: 'LOCAL', 46: 'HIO_BUFFER', 47: 'VIO_BUFFER', 163: 'IO', 227: 'LAB', 264: 'MEGA_RAM', 282: 'LAB_LINE',
    384: 'DQS_LOCAL_BUS_9', 386: 'DQS_LOCAL_BUS_18', 388: 'DQS_LOCAL_BUS_36', 389: 'DQS_LOCAL_BUS_MUX',
    401: 'DLL_GROUP', 403: 'HSSI_QUAD', 516: 'LE_COMB', 517: 'LE_FF', 523: 'CLKBUF_OUT', 526: 'UNVM',
    527: 'CLK_TO_PLL_MUX', 540: 'LEIM', 595: 'HSSI_CMU', 603: 'MLAB', 604: 'FF', 605: 'MP_LAB_COMB',
    606: 'MP_MLAB_COMB', 607: 'IO_INPUT_BUFFER', 608: 'IO_OUTPUT_BUFFER', 610: 'IO_PAD', 612: 'DDIO_OUT',
    614: 'MP_DDIO_IN', 615: 'MP_DDIO_OUT', 616: 'MP_DDIO_OE', 617: 'GLOBAL_CLOCK', 618: 'QUADRANT_CLOCK',
    619: 'PERIPHERY_CLOCK', 620: 'SPINE_CLOCK', 621: 'GLOBAL_CLOCK_FEEDBACK', 622: 'QUADRANT_CLOCK_FEEDBACK',
    635: 'DQS_DELAY_CHAIN', 636: 'DQS_ENABLE', 637: 'DQS_ENABLE_CTRL', 638: 'DELAY_CHAIN', 639: 'IO_CLOCK_DIVIDER',
    640: 'INPUT_PHASE_ALIGNMENT', 642: 'HALF_RATE_INPUT', 643: 'IO_CONFIG', 644: 'DQS_CONFIG',
    646: 'MP_OCT_CONTROL_REG', 685: 'PSEUDO_DIFF_OUT', 692: 'DQS_CLK', 701: 'HSSI_RX_PMA', 706: 'HSSI_LC_TANK',
    707: 'HSSI_10G', 752: 'LEVELING_DELAY_CHAIN', 844: 'CLK_PHASE_SELECT', 845: 'DQS_LOGIC',
    847: 'DUTY_CYCLE_ADJUSTMENT', 849: 'READ_FIFO', 850: 'IO_OUTPUT_ENABLE_PATH', 851: 'IO_OUTPUT_PATH',
    852: 'IO_INPUT_PATH', 853: 'DYNAMIC_OCT_CONTROL_PATH', 855: 'DQS_POSTAMBLE_PATH', 856: 'DQS_DELAY_CHAIN_PATH',
    857: 'IP_SCAN_CHAIN_CONTROL_PATH', 858: 'FIFO_CONTROL_PATH', 860: 'IO_RE', 861: 'IO_INPUT_PATH_RE',
    874: 'GLOBAL_LOCAL_SEL', 876: 'CLKBUFBLOCK_INPUT', 877: 'CLKBUFBLOCK_OUTPUT', 881: 'LVDS_TX_INPUT',
    888: 'FF_PLL_RE', 960: 'HSSI_STRIP_RE', 965: 'LVDS_RX_WITH_DPA_RE', 1011: 'DQS_LOGIC_RE',
    1025: 'PERIPHERY_H_CLOCK', 1026: 'PERIPHERY_V_CLOCK', 1033: 'CLKBUF_CLUSTER_RE', 1034: 'GCLK_CLUSTER_RE',
    1048: 'LEVELING_DELAY_CHAIN_GROUP_RE', 1049: 'PHYCLK_L1FAST', 1050: 'PHYCLK_L1SLOW', 1051: 'PHYCLK_L1MUX',
    1052: 'PHYCLK_L2FAST', 1053: 'PHYCLK_L2SLOW', 1054: 'PHYCLK_L2MUX', 1055: 'PHYCLK_L2AFAST',
    1056: 'PHYCLK_L2ASLOW', 1057: 'PHYCLK_L2AMUX', 1058: 'PHYCLK_L2BFAST', 1059: 'PHYCLK_L2BSLOW',
    1060: 'PHYCLK_L2BMUX', 1062: 'READ_FIFO_READ_ENABLE', 1063: 'PHY_CLKBUF', 1091: 'PHY_CLKBUF_INPUT',
    1092: 'PHY_CLKBUF_OUTPUT', 1120: 'READ_FIFO_READ_CLOCK_SELECT', 1127: 'LFIFO', 1134: 'LFIFO_PATH',
    1139: 'MEM_PHY_OUTPUT', 1145: 'CPU_CORE', 1161: 'HMCPHY_RE', 1164: 'MRANK_WRITE_CONTROL_PATH',
    1362: 'HD_DPCMN_DPRIO_SHADOW_STATUS_REGS', 1363: 'HD_DPCMN_DPRIO_SHADOW_STATUS_REGS_RE',
    1364: 'HD_DPCMN_DPRIO_SHADOW_STATUS_REGS_INPUT', 1365: 'HD_DPCMN_DPRIO_SHADOW_STATUS_REGS_OUTPUT',
    1710: 'ADCBLOCK', 1783: 'PHASE_DETECTOR', 2571: 'IR_FIFO_USERDES', 2715: 'HSSI_PMA_TX_ATT',
}
_BLOCK_WORDS = ['HSSI', 'PM', 'HPS', 'CC', 'MAIB', 'IO', 'HD', 'SDM', 'PLL']
_PART_WORDS = ['PMA', 'PCS', 'TX', 'RX', 'CLK', 'CDR', 'DPRIO', 'AVMM', 'CTRL', 'STATUS', 'REGS', 'FIFO', 'MUX', 'BUF',
               'DIV', 'SEL', 'CAL', 'DLL', 'LANE', 'CHNL', 'CMN', 'PLD', 'ADAPT', 'SERDES', 'DESKEW', 'RESET', 'ATT',
               'GEN', 'TERM', 'BIAS', 'REFCLK', 'FBCLK', 'PHASE', 'SHIFT', 'EMIB', 'UIB', 'NOC', 'BRIDGE', 'PORT']


@functools.lru_cache(maxsize=None)
def elements() -> List[Tuple[str, None]]:
    # 387 distinct first words: the nine large block classes, then generated class words.
    first = list(_BLOCK_WORDS)
    pinned_first = sorted(set(n.split('_')[0] for n in _with_pins(_ELEMENT_PINS, 'DEV_ELEMENT_ENUM').values()))
    for w in pinned_first:
        if w not in first:
            first.append(w)
    k = 0
    while len(first) < 387:
        w = 'B%s%d' % ('ABCDEFGHJKLMNPRSTUVWXYZ'[k % 23], k // 23)
        k += 1
        if w not in first:
            first.append(w)

    def gen():
        rng = _rng('elements')
        for w in first:
            yield '%s_%s' % (w, _PART_WORDS[len(w) % len(_PART_WORDS)])
        i = 0
        while True:
            i += 1
            if i <= 3000:
                w = first[i % len(first)] if i % 3 else _BLOCK_WORDS[(i // 3) % len(_BLOCK_WORDS)]
            else:
                w = _BLOCK_WORDS[i % len(_BLOCK_WORDS)]
            a = _PART_WORDS[rng.randrange(len(_PART_WORDS))]
            b = _PART_WORDS[rng.randrange(len(_PART_WORDS))]
            yield '%s_%s_%s' % (w, a, b) if a != b else '%s_%s' % (w, a)

    # Companion names: 142 runs of four (<name>, _RE, _INPUT, _OUTPUT) and 247 further _RE pairs.
    pins = _with_pins(_ELEMENT_PINS, 'DEV_ELEMENT_ENUM')
    free = [v for v in range(11, 2715) if v not in pins]
    runs = 0
    rng = _rng('element-runs')
    names = gen()
    used = set(pins.values())
    v = 1370
    while runs < 141:
        if all(x not in pins for x in range(v, v + 4)):
            base = next(names)
            while any(n in used for n in (base, base + '_RE', base + '_INPUT', base + '_OUTPUT')):
                base = next(names)
            for j, sfx in enumerate(['', '_RE', '_INPUT', '_OUTPUT']):
                pins[v + j] = base + sfx
                used.add(base + sfx)
            runs += 1
            v += 4 + rng.randrange(4)
        else:
            v += 1
    # companion pairs: names that exist with their _RE partner elsewhere
    pairs = 0
    v = 2000
    while pairs < 389 - 142 - 3:
        if v not in pins and v + 1 not in pins and v + 1 < 2715:
            base = next(names)
            while base in used or base + '_RE' in used:
                base = next(names)
            pins[v] = base
            pins[v + 1] = base + '_RE'
            used.update((base, base + '_RE'))
            pairs += 1
            v += 2
        else:
            v += 1
            if v >= 2714:
                v = 11
    # pinned pairs count as companions too (IO_INPUT_PATH/_RE style names are part of the generated count)

    def gen_free():
        for n in names:
            if not n.endswith('_RE') and n + '_RE' not in used and not n.endswith('_INPUT') and not n.endswith('_OUTPUT'):
                yield n

    rows = _fill(2715, pins, gen_free)
    return [(r, None) for r in rows]


_PHYS_PINS = {
    1: 'DEFAULT', 2: 'HIO', 3: 'VIO', 4: 'VIO_MIRRORED', 5: 'VIO_2WIDE', 7: 'DEDICATED_IO',
    293: 'CLKTREE_HLE_CAS1_FLIP_X_ROT_180', 294: 'CLKTREE_D11',
    396: 'IO_IN_FF', 397: 'IO_OUT_FF', 398: 'IO_OE_FF', 399: 'IO_OCT_FF',
    439: 'HALF_RATE_OUTPUT_LO', 440: 'HALF_RATE_OUTPUT_HI', 441: 'HALF_RATE_OE', 442: 'HALF_RATE_RTENA',
    443: 'HALF_RATE_DQSENA', 446: 'LO', 447: 'HI', 448: 'T1', 449: 'T7', 450: 'T8', 451: 'T9', 452: 'T9_OUT',
    453: 'T9_OE', 454: 'T9_RTENA', 455: 'T10', 456: 'T10_OUT', 457: 'T10_OE', 458: 'T10_RTENA', 459: 'T11',
    562: 'HALF_RATE',
}
_MULT = ['M1_MULT_18x18', 'M2_MULT_ACC_18x18', 'M3_COMPLEX_MULT_18x18', 'M4_MULT_ADD_FOUR_18x18', 'M5_MULT_9x9',
         'M6_COMPLEX_MULT_9x9', 'M7_MULT_ADD_FOUR_9x9', 'M8_MULT_36x36']
_PHYS_CLASS = [('CLKTREE', 125), ('HSSI', 90), ('MIIO', 32), ('TEST', 21), ('SHORT', 17), ('HSDI', 16)]
_PHYS_QUAL = ['FLIP_X', 'ROT_90', 'ROT_180', 'ROT_270', 'MIRRORED', '2WIDE', 'INPUT_ONLY', 'OUTPUT_ONLY', 'TOP',
              'BOT', 'LEFT', 'RIGHT', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K', 'L', 'N', 'P', 'Q', 'R', 'S']


@functools.lru_cache(maxsize=None)
def phys_impls() -> List[Tuple[str, str]]:
    pins = dict(_PHYS_PINS)
    for i, n in enumerate(_MULT):
        pins[314 + i] = n
        pins[380 + i] = n + '_C9550%d1' % (i + 1)
    pins = _with_pins(pins, 'DEV_PHYS_IMPL_ENUM')
    # block-class prefixes: the six large ones with their counts, 93 small ones for the rest
    counts = {c: n for c, n in _PHYS_CLASS}
    for v, n in pins.items():
        c = n.split('_')[0]
        if c in counts:
            counts[c] -= 1
    small = ['P%s%s' % ('ABCDEFGHJKLMNPQRSTUVWXYZ'[k % 24], 'ABCDEFGH'[k // 24]) for k in range(93)]
    pinned_classes = set(n.split('_')[0] for n in pins.values()) - set(counts)
    small = small[:93 - len(pinned_classes)]

    def gen():
        for c, n in list(counts.items()):
            for i in range(n):
                if c == 'CLKTREE' and i % 3 == 0:
                    yield '%s_D%d' % (c, i + 20)
                else:
                    q1 = _PHYS_QUAL[i % len(_PHYS_QUAL)]
                    q2 = _PHYS_QUAL[(i // len(_PHYS_QUAL) + 3) % len(_PHYS_QUAL)]
                    yield '%s_%s_%s' % (c, q1, q2) if q1 != q2 else '%s_%s' % (c, q1)
        i = 0
        while True:
            c = small[i % len(small)]
            q = _PHYS_QUAL[(i // len(small)) % len(_PHYS_QUAL)]
            i += 1
            yield '%s_%s' % (c, q)

    rows = _fill(586, pins, gen)
    user = list(rows)
    user[395] = 'IO_INPUT_FF'
    user[396] = 'IO_OUTPUT_FF'
    user[438] = 'HALF_RATE_OUT_LO'
    user[439] = 'HALF_RATE_OUT_HI'
    return list(zip(rows, user))


_ACE_PREFIXES = ['LE', 'ALM', 'IO', 'DSP', 'PLL', 'COMMON', 'BUFFER', 'GLOBAL', 'V', 'LAB', 'MLAB', 'M9K', 'M20K',
                 'M144K', 'MRAM', 'HSSI', 'PCIE', 'DLL', 'DQS', 'SERDES', 'CLKBUF', 'JTAG', 'CRC', 'OSC', 'TSD', 'ADC',
                 'UFM', 'HPS', 'EMIF', 'LVDS', 'PHY', 'SDM', 'NOC', 'UIB', 'EMIB', 'HBM', 'ESRAM', 'XCVR', 'FPLL',
                 'ATX', 'CMU', 'PMA', 'PCS', 'HIP', 'OCT', 'DCC', 'DPA', 'RAM', 'ROM', 'CAM', 'MAC', 'MULT', 'ACC',
                 'SHIFT', 'CHAIN', 'CARRY', 'CASC', 'SCAN', 'TEST', 'FUSE', 'CFG', 'SEU', 'BOOT',
                 'ZENNOCKII', 'ZENNOCKV', 'JEBROV', 'WOLMERKV', 'JOSTLEMAR', 'VIRKEL', 'HULM', 'GORSE', 'GGX',
                 'MARBECK', 'SOLLAN', 'LARKSPUR', 'QUILLSTOKE', 'BFX', 'PILSETT', 'DORLIN']
_ACE_SIGNALS = ['ACLR', 'SCLR', 'CLK', 'ENA', 'DATAIN', 'DATAOUT', 'ADDR', 'BYTEENA', 'WREN', 'RDEN', 'SLOAD', 'SDATA',
                'CIN', 'COUT', 'SHARE', 'CASC', 'REGOUT', 'COMBOUT', 'LUT', 'FF', 'LOCAL', 'LAB_LINE', 'ROW',
                'COL', 'FEEDBACK', 'INPUT', 'OUTPUT', 'OE', 'PAD', 'DELAY', 'PHASE', 'LOCK', 'RESET', 'TX', 'RX',
                'REFCLK', 'DPRIO', 'SYNC', 'ASYNC', 'HALF', 'FULL', 'TOP', 'BOT', 'LEFT', 'RIGHT', 'SEL', 'INV']


@functools.lru_cache(maxsize=None)
def ace_templates() -> List[Tuple[str, str]]:
    assert len(_ACE_PREFIXES) == 79, len(_ACE_PREFIXES)
    pins = {1: 'LE_ACLR', 9: 'LE_ATOM', 1809: 'COMMON_RAM', 3634: 'ALM_FEEDBACK_MUX', 3645: 'V_RE_HIPI_SLOT',
            2944: 'LE_ZENNOCKII_LAB_CARRY', 3234: 'WOLMERKV_LUT_RAM_TOP_DOUT_PORT',
            3235: 'WOLMERKV_LUT_RAM_BOT_DOUT_PORT', 3300: 'ALM_LUT_RAM_DIN_PORT', 3301: 'ALM_LUT_RAM_DOUT_PORT'}
    kinds = [('PORT', 879), ('WIRE', 802), ('WIRE0', 50), ('WIRE1', 50), ('WIRE2', 50), ('WIRE3', 50), ('MUX', 600),
             ('BLOCK', 400), ('TEXT', 300), ('POINT', 250)]
    # pinned names that carry a kind word count against it
    left = dict(kinds)
    for n in pins.values():
        k = n.rsplit('_', 1)[-1]
        if k in left:
            left[k] -= 1

    def gen():
        i = 0
        for k, n in left.items():
            for j in range(n):
                p = _ACE_PREFIXES[(i * 7 + j) % 79]
                s = _ACE_SIGNALS[(i + j * 5) % len(_ACE_SIGNALS)]
                t = _ACE_SIGNALS[(j // 3 + i) % len(_ACE_SIGNALS)]
                i += 1
                name = '%s_%s_%s' % (p, s, k) if j % 2 else '%s_%s_%s_%s' % (p, s, t, k)
                if len(name) > 31 or s == t:
                    name = '%s_%s%d_%s' % (p, s, j, k)
                yield name
        j = 0
        while True:
            p = _ACE_PREFIXES[j % 79]
            s = _ACE_SIGNALS[(j // 79) % len(_ACE_SIGNALS)]
            j += 1
            yield '%s_%s' % (p, s)

    rows = _fill(3645, pins, gen)
    user = list(rows)
    user[2943] = 'LE_ZENNOCKII_CARRY'
    user[3233] = 'WOLMERKV_LUT_RAM_TOP_DATAOUT_PORT'
    user[3234] = 'WOLMERKV_LUT_RAM_BOT_DATAOUT_PORT'
    user[3299] = 'ALM_LUT_RAM_DATAIN_PORT'
    user[3300] = 'ALM_LUT_RAM_DATAOUT_PORT'
    return list(zip(rows, user))


_OPCOND_CODES = [('JEBROIIGZ', 15), ('JEBROV', 24), ('JEBROVGZ', 23), ('ZENNOCKV', 16), ('HULM', 20), ('ZENNOCK10LP', 16),
                 ('ZENNOCKIVE', 16), ('LARKSPUR', 15), ('MARBECK', 19), ('SOLLAN', 17), ('JOSTLEMAR', 33), ('GGX', 28),
                 ('WOLMERKV', 23), ('GORSE', 22), ('BFX', 12), ('BFXIV', 12), ('VIRKEL', 8), ('QUILLSTOKE', 4)]


@functools.lru_cache(maxsize=None)
def operating_conditions() -> List[Tuple[str, str]]:
    # Fifteen families carry ten fake sets each; the rest are named conditions with a version.
    fake_fams = ['JEBROIIGZ', 'JEBROV', 'JEBROVGZ', 'ZENNOCKV', 'HULM', 'ZENNOCK10LP', 'ZENNOCKIVE', 'LARKSPUR',
                 'MARBECK', 'SOLLAN', 'GGX', 'WOLMERKV', 'GORSE', 'BFX', 'BFXIV']
    conds = ['COMMERCIAL', 'INDUSTRIAL', 'EXTENDED', 'AUTOMOTIVE', 'MILITARY', 'COM', 'IND', 'AUTO',
             'COMMERCIAL_COLD', 'INDUSTRIAL_COLD', 'COMMERCIAL_WARM', 'INDUSTRIAL_FAST_COLD', 'COMMERCIAL_VV',
             'INDUSTRIAL_MV', 'EXTENDED_TWO_CORNER', 'EXTENDED_VID2', 'INDUSTRIAL_830', 'EXTENDED_900_AND_950',
             'EXTENDED_VID2_110', 'TT_SUPERPART_OP_COND', 'SS_SUPERPART_OP_COND', 'FF_SUPERPART_OP_COND',
             'COMMERCIAL_110', 'INDUSTRIAL_VID3']
    versions = ['V1', 'V1_1', 'V1_2', 'V2_1', 'V2', 'V1_3']
    fixed = {115: ('ZENNOCKV_AUTO_V1', 'Zennock V Automotive (version 1)'),
             116: ('ZENNOCKV_COM_COLD_V1', 'Zennock V Commercial Cold (version 1)'),
             117: ('ZENNOCKV_COM_V1', 'Zennock V Commercial (version 1)'),
             128: ('ZENNOCKV_IND_COLD_V1', 'Zennock V Industrial Cold (version 1)'),
             129: ('ZENNOCKV_IND_V1', 'Zennock V Industrial (version 1)'),
             130: ('ZENNOCKV_MILITARY_V1', 'Zennock V Military V1'),
             173: ('JOSTLEMAR_FAKE1', 'jostlemar_fake1_v1_1'), 174: ('JOSTLEMAR_FAKE2', 'jostlemar_fake2_v1_1'),
             175: ('JOSTLEMAR_FAKE3', 'jostlemar_fake3_v1_1'),
             195: ('JOSTLEMAR_extended_VID2_110_V1_1', 'jostlemar_extended_vid2_110_v1_1')}
    rows: List[Tuple[str, str]] = []
    value = 0
    for code, n in [('JEBROIIGZ', 15), ('JEBROV', 24), ('JEBROVGZ', 23), ('ZENNOCK10LP', 16), ('ZENNOCKIVE', 16),
                    ('HULM', 20), ('ZENNOCKV', 16), ('LARKSPUR', 15), ('MARBECK', 19), ('JOSTLEMAR', 33),
                    ('SOLLAN', 17), ('GGX', 28), ('WOLMERKV', 23), ('GORSE', 22), ('BFX', 12), ('BFXIV', 12),
                    ('VIRKEL', 8), ('QUILLSTOKE', 4)]:
        block = []
        fixed_here = {v: f for v, f in fixed.items() if value < v <= value + n}
        fakes = 10 if code in fake_fams else 0
        named = n - fakes - len(fixed_here)
        k = 0
        for j in range(named):
            c = conds[k % len(conds)]
            ver = versions[(k // len(conds)) % len(versions)]
            if code == 'JEBROIIGZ' and j == 0:
                c, ver = 'COMMERCIAL', 'V1_1'
            if code == 'QUILLSTOKE' and j == named - 1:
                c, ver = 'INDUSTRIAL', 'V2_1'
            k += 1
            block.append(('%s_%s_%s' % (code, c, ver)).upper())
        fk = ['%s_FAKE_%d' % (code, d) for d in range(fakes)]
        # the fake sets follow the first two named sets
        block = block[:2] + fk + block[2:] if fakes else block
        for v in sorted(fixed_here):
            block.insert(v - value - 1, fixed_here[v][0])
        assert len(block) == n, (code, len(block))
        for i, d in enumerate(block):
            v = value + i + 1
            rows.append((d, fixed[v][1] if v in fixed else d.lower()))
        value += n
    assert len(rows) == 323
    return rows


_FAMILY_TRAIT_TELLING = {1: 'Fake 1', 5: 'Compiler Support', 9: 'Installed', 10: 'Uses new device-DB (DEV)',
                         13: 'Does not have Timing-Driven Support', 60: 'Restricted Selection',
                         117: 'Pin voltages are stored per pin instead of IO Bank.', 172: 'No RPE support',
                         190: 'Strict TDB checks', 226: 'Is for Internal Testing Only',
                         227: 'Supports reporting the PDN model status'}
_ACRONYMS = {'IO', 'JTAG', 'SLD', 'RCF', 'ACE', 'VIO', 'MIF', 'CGA', 'BAK', 'LE', 'HSSI', 'LEIM', 'PVA', 'ACV', 'FLED',
             'DSP', 'RAM', 'CRC', 'DAT', 'OCT', 'IBISO', 'XIBISO', 'XIBISO2', 'ICD', 'IP', 'AIOT', 'ALM', 'LC', 'PLL',
             'DFFEAS', 'RE', 'MTBF', 'FSAC', 'FPP', 'DC', 'HPS', 'TIS', 'BSDL', 'ECO', 'ICP', 'BF', 'FPGA', 'VCCPD',
             'RPE', 'TMV', 'IOBUF', 'LCELL', 'LRAM', 'VHDL', 'DDB', 'FDI', 'ACVQ', 'PLDM', 'REF', 'EMIF', 'TCL',
             'U2B2', 'DAP', 'CDB', 'XML', 'IDB', 'BLK', 'WYS', 'M20K', 'SCLR', 'PDN', 'STA', 'TDC', 'VPR', 'CUT',
             'RCF', 'ASIC', 'HSPICE', 'NOT', 'PR', '28NM', 'PVAFAM2', 'HIPI', 'ZONEGUARD'}


@functools.lru_cache(maxsize=None)
def family_trait_user_strings() -> List[str]:
    debug = fixed_tables()['dev_family_trait_enum']['debug'][1:]
    out = []
    for v, d in enumerate(debug, 1):
        if v in _FAMILY_TRAIT_TELLING:
            out.append(_FAMILY_TRAIT_TELLING[v])
            continue
        words = []
        for w in d.split('_'):
            words.append(w if w in _ACRONYMS or any(ch.isdigit() for ch in w) else w.lower())
        s = ' '.join(words)
        s = s[0].upper() + s[1:]
        if v in (66, 119, 146, 160, 222, 223, 134, 49):
            s += '.'
        out.append(s[:115])
    return out


@functools.lru_cache(maxsize=None)
def routing_switch_names() -> List[str]:
    names = ['NONE', 'DUMMY', 'NIL', 'DRIVER_CAP', 'LAB_OBUFF', 'LOCAL_LINE_OBUFF']
    segs = []
    for L in ['4V', '4H', '8V', '8H', '12V', '16V', '20H', '24H', '24V', '12H', '6H', '6V', '2H', '2V']:
        segs.append('SEG' + L)
    variants = ['', '_2', '_3', '_LEFT', '_RIGHT', '_THIN', '_THICK', '_SVT', '_LVT', '_BUFFER', '_DR', '_PLL_BUFFER']
    cands = [x + v for v in variants for x in segs if x + v not in ('SEG4V', 'SEG8V', 'SEG12V')]
    seg_rows = ['SEG4V'] + cands[:17] + ['SEG12V'] + cands[17:37] + ['SEG8V']
    names += seg_rows
    assert len(names) == 46 and names[24] == 'SEG12V', (len(names), names[24])
    lims = ['LIM', 'LIM_SNEAK', 'LIM_SNEAK_RIGHT', 'LIM_LEFT', 'LIM_RIGHT', 'LIM_2', 'LIM_3', 'LIM_4', 'LIM_SVT',
            'LIM_LVT', 'LIM_THIN', 'LIM_THICK', 'LIM_DR', 'LIM12', 'LIM12_RIGHT', 'LIM12_LEFT', 'LIM12_SNEAK',
            'LIM12_2', 'LIM12_3', 'LIM12_SVT', 'LIM12_LVT', 'LIM18', 'LIM18_RIGHT', 'LIM18_LEFT', 'LIM18_SNEAK',
            'LIM18_2', 'LIM18_3', 'LIM18_4', 'LEIMA', 'LEIMA_2', 'LEIMA_SNEAK', 'LEIMB', 'LEIMB_2', 'LEIMB_SNEAK', 'LEIMC',
            'LEIMC_2', 'LEIMC_SNEAK', 'LEIMD', 'LEIMD_2', 'LEIMD_SNEAK', 'LEIMDC0', 'LEIMDC1', 'LEIME0', 'LEIME1',
            'LEIMF0', 'LEIMF1']
    names += lims
    assert names[46] == 'LIM' and names[59] == 'LIM12' and names[67] == 'LIM18' and names[74] == 'LEIMA' and \
        names[77] == 'LEIMB' and names[86] == 'LEIMDC0' and names[91] == 'LEIMF1', names[46:92]
    for pre in ['LAB_', 'SEAB_', 'MEAB_', 'MAC_', 'MRAMH_', 'MRAMV_', 'MRAM_', 'HIO_', 'VIO_']:
        for w in ['LIM', 'LEIMA', 'LEIMB', 'LIM_SNEAK']:
            if len(names) < 120:
                names.append(pre + w)
    names += ['SEAB_OBUFF', 'MEAB_OBUFF', 'MAC_OBUFF', 'MRAM_OBUFF', 'HIO_OBUFF']
    assert names[124] == 'HIO_OBUFF'
    k = 0
    while len(names) < 176:
        names.append(['VIO_OBUFF', 'HIOBUS', 'VIOBUS_LOCAL', 'LAB_LOCAL', 'MAC_LOCAL', 'MRAM_LOCAL'][k % 6] +
                     ('' if k < 6 else '_%d' % (k // 6)))
        k += 1
    names.append('VIOBUS')
    clocks = ['SCLK_DRIVER', 'SCLK_BUFFER', 'SCLK_BUFFER_2', 'CC_SCLK_MUX_PREBUF', 'CC_SCLK_MUX', 'CC_ROW_MUX',
              'CC_COL_MUX', 'CC_HCLK', 'CC_PCLK', 'MP_MAC_OUTPUT', 'MP_MAC_INPUT', 'FCLK_DRIVER', 'LABCLK_MUX',
              'LABCLK_DRIVER', 'LABCLK_BUFFER', 'TBIOCLK_BUFFER', 'TBIOCLK_PREBUF', 'TBIOCLK_DRIVER_2', 'TBIOCLK_2',
              'LRIOCLK_BUFFER', 'LRIOCLK_MUX', 'LRIOCLK_DRIVER', 'TBIO_PCLK_MUX', 'TBIO_PCLK_DRIVER',
              'LRIO_PCLK_MUX', 'LRIO_PCLK_DRIVER', 'TBIO_PCLK_BUFFER', 'LRIO_PCLK_PREBUF', 'CC_GCLK', 'CC_QCLK',
              'CC_RCLK', 'CC_SPINE', 'CC_HSPINE', 'CC_VSPINE', 'CC_ROOT', 'LRIO_PCLK_BUFFER']
    names += clocks
    assert len(names) == 213, len(names)
    later = {201: 'TBIOCLK_MUX', 204: 'TBIOCLK_DRIVER', 266: 'EDGE_LIM', 287: 'SECTION_CLOCK', 306: 'ROWCLK_MUX',
             309: 'ROWCLK_DRIVER', 361: 'SCLK_PREBUFF', 362: 'SCLK_MUX', 363: 'SCLK_PREDRIVER'}
    names[201] = later[201]
    names[204] = later[204]
    fdim = ['FDIM_' + s for s in ['SEG4V', 'SEG4H', 'SEG8V', 'SEG8H', 'SEG12V', 'SEG16V', 'SEG20H', 'SEG24V',
                                  'SEG12H', 'SEG6H', 'SEG6V', 'SEG2H', 'SEG2V', 'SEG4V_2', 'SEG4H_2', 'SEG16H',
                                  'SEG20V', 'SEG24H']]
    body = ['HIO_NBYPASS_1', 'HIO_NBYPASS_2', 'VIO_NBYPASS_1', 'VIO_NBYPASS_2', 'HIO_IC'] + fdim
    pool = []
    for w in ['FI_LIM', 'FI_LEIM', 'FI_SEG', 'FI_OBUFF', 'LEIMSEC', 'LEIMSEC_2', 'GLOBAL_CLOCK', 'GLOBAL_CLOCK_2',
              'ROW_CLOCK', 'PLL_CLOCK', 'PERIPHERY_CLOCK', 'HSSI_CLOCK', 'SPINE_CLOCK', 'QUAD_CLOCK']:
        for j in range(10):
            pool.append(w + ('' if j == 0 else '_%d' % j))
    for j in range(1, 18):
        pool += ['CLKBUFD%d' % j, 'CLKBUFD%d_DELAY' % j, 'CLKBUFD%d_SLOW' % j]
    for s in segs:
        pool += [s + '_WITH_SNEAK', s + '_SINGLE_STAGE']
    names += body
    pwr_names = {'PWR_H3'}
    i = 0
    while len(names) < 441:
        v = len(names)
        if v in later:
            names.append(later[v])
        else:
            n = pool[i]
            i += 1
            if n not in names and n not in later.values() and n not in pwr_names:
                names.append(n)
    assert names[218] == 'FDIM_SEG4V' and names[235] == 'FDIM_SEG24H', (names[218], names[235])
    pwr = ['PWR_H3', 'PWR_H6', 'PWR_H10', 'PWR_H14', 'PWR_H24', 'PWR_V4', 'PWR_V12', 'PWR_V16', 'PWR_LIM', 'PWR_LEIM',
           'PWR_LAB_OBUFF', 'PWR_LOCAL', 'PWR_GCLK', 'PWR_RCLK', 'PWR_PCLK', 'PWR_SCLK', 'PWR_LABCLK', 'PWR_IO_IN',
           'PWR_IO_OUT', 'PWR_DQS', 'PWR_PLL_CLK', 'PWR_MAC_IN', 'PWR_MAC_OUT', 'PWR_RAM_IN', 'PWR_RAM_OUT',
           'PWR_HIO', 'PWR_VIO', 'PWR_FI', 'PWR_FDIM', 'PWR_CLKBUF', 'PWR_SPINE', 'PWR_EDGE', 'PWR_HSSI_DATA',
           'PWR_HSSI_CLK_IN']
    names += pwr
    names += ['FAKE1', 'FAKE2', 'FAKE3', 'FAKE4', 'FAKE5']
    assert len(names) == 480 and len(set(names)) == 480, [n for n in set(names) if names.count(n) > 1]
    for v, n in later.items():
        assert names[v] == n, (v, names[v])
    assert names[287] == 'SECTION_CLOCK'
    return names


# ---------------------------------------------------------------------------
# Aliases: older, pre-release and internal names of devices and parts
# ---------------------------------------------------------------------------

_ALIAS_OK = re.compile(r'[A-Z0-9 \-_./()]{2,39}')


class _AliasBook:
    """Collects aliases of one enumeration: each new, upper-case and within the allowed characters."""

    def __init__(self, taken: set, target_values: int):
        self.taken = set(taken)
        self.rows: List[Tuple[str, int, str]] = []
        self.values: Dict[int, int] = {}
        self.target_values = target_values

    def try_add(self, alias: Optional[str], value: int, kind: str, fresh_only=None) -> bool:
        if not alias or not _ALIAS_OK.fullmatch(alias) or alias in self.taken:
            return False
        new_value = value not in self.values
        if fresh_only is None:
            fresh_only = len(self.values) < self.target_values
        if fresh_only != 'any' and fresh_only != new_value:
            return False
        self.taken.add(alias)
        self.rows.append((alias, value, kind))
        self.values[value] = self.values.get(value, 0) + 1
        return True

    def fill(self, count: int, kind: str, candidates, make, fresh: Optional[bool] = None) -> None:
        got = 0
        candidates = list(candidates)
        for obj in candidates + candidates + candidates:
            if got == count:
                break
            made = make(obj)
            for alias in (made if isinstance(made, list) else [made]):
                if self.try_add(alias, obj.value, kind, fresh):
                    got += 1
                    break
        assert got == count, (kind, got, count)


def _short_word(debug: str) -> str:
    return re.match(r'[A-Z]+', debug).group(0)


@functools.lru_cache(maxsize=None)
def device_alias_rows() -> List[Tuple[str, int, str]]:
    devs = devices()
    taken = set()
    for d in devs:
        taken.add(d.user.upper())
        taken.add(d.debug.upper())
    book = _AliasBook(taken, 109)
    rng = _rng('device-aliases')
    fpga = [d for d in devs if d.kind == 'fpga' and d.value not in _DEVICE_PINS]
    rng.shuffle(fpga)
    ident = [d for d in devs if d.user == d.debug and d.kind == 'cpld']

    def renumber(d, k):
        m = re.search(r'(\d+)([A-Z]*)$', d.user)
        return d.user[:m.start(1)] + str(int(m.group(1)) + 1 + k) + m.group(2) if m else None

    # two devices whose internal name is their catalogue name
    book.fill(2, 'renumber', ident[:6], lambda d: renumber(d, 10))
    book.fill(16, 'drop5', fpga, lambda d: d.user[:4] + d.user[5:] if d.user[4].isalpha() else None)
    book.fill(13, 'renumber', fpga, lambda d: renumber(d, 0))
    book.fill(2, 'renumber', fpga, lambda d: (renumber(d, 1) or '') + '_SC')
    book.fill(8, 'longer_word', fpga, lambda d: 'BRACKEN' + d.debug.split('_')[0])
    book.fill(5, 'initial', fpga, lambda d: d.debug[0] + re.search(r'\d+', d.debug).group(0))
    book.fill(5, 'earlier', fpga, lambda d: d.debug.split('_')[0] + '_D5_X')
    book.fill(4, 'earlier', fpga, lambda d: d.debug.split('_')[0] + 'R%d' % (d.value % 9 + 1))
    book.fill(1, 'earlier', fpga, lambda d: _short_word(d.debug) + '7_POF')
    book.fill(4, 'es2', fpga, lambda d: d.user + 'ES2')
    ends_n = [d for d in devs if d.user.endswith('N')]
    book.fill(4, 'n_to_v', ends_n, lambda d: d.user[:-1] + 'V')
    book.fill(7, 'two_letter', fpga, lambda d: d.debug[:2] + re.search(r'(\d+)$', d.user).group(1)
              if re.search(r'(\d+)$', d.user) else None)
    book.fill(10, 'older_prefix', fpga, lambda d: 'TW' + d.user[2:])
    book.fill(16, 'older_scheme', fpga, lambda d: 'KT%s%d%s' % (d.user[2], (d.value * 37) % 900 + 100,
                                                                 'M' if d.value % 2 else ''))
    book.fill(8, 'die_letter', fpga, lambda d: d.user[2:-1] + 'D' if len(d.user) > 5 else None)
    # aliases on values that already have one: further older names
    book.fill(8, 'two_prefixes', [d for d in fpga if d.value in book.values], lambda d: 'TX' + d.user[2:], False)
    book.fill(4, 'other_variant', [d for d in fpga if d.value in book.values], lambda d: d.user + 'X', False)
    book.fill(2, 'family_pkg', fpga, lambda d: 'OLD' + d.user[3:] + 'F', True)
    book.fill(2, 'further', fpga, lambda d: d.user + '_OLD', True)
    book.fill(1, 'further', [d for d in fpga if d.value in book.values], lambda d: d.user + '_OLD', False)
    rows = sorted(book.rows, key=lambda r: r[1])
    assert len(rows) == 122 and len(book.values) == 109, (len(rows), len(book.values))
    return rows


def device_aliases() -> List[Tuple[str, int]]:
    return [(a, v) for a, v, _ in device_alias_rows()]


@functools.lru_cache(maxsize=None)
def part_alias_rows() -> List[Tuple[str, int, str]]:
    ps = parts()
    devs = devices()
    taken = set()
    for p in ps:
        taken.add(p.user.upper())
        taken.add(p.debug.upper())
    book = _AliasBook(taken, 988)
    rng = _rng('part-aliases')
    dmap = {d.value: d for d in devs}
    in_tab = [p for p in ps if p.in_table and p.device]
    rng.shuffle(in_tab)
    a_parts = [p for p in ps if p.shape == 'a' and p.device]
    rng.shuffle(a_parts)
    d_parts = [p for p in in_tab if p.shape == 'd']

    def word(p):
        return _short_word(dmap[p.device].debug)

    def num(p):
        m = re.search(r'\d+', dmap[p.device].debug)
        return m.group(0) if m else '1'

    def short(p):
        return dmap[p.device].user[2:5]

    # -- test and prototype names (97), on parts whose internal name is the ordering code
    book.fill(6, 'exp', a_parts, lambda p: '%s%s_EXP' % (word(p), num(p)))
    book.fill(1, 'exp', a_parts, lambda p: '%s%s_EXP_F%d' % (word(p), num(p), p.pins or 484))
    book.fill(4, 'exp', a_parts, lambda p: '%s%s(EXP)' % (short(p), num(p)))
    book.fill(6, 'paren_fake', a_parts, lambda p: '%s%s(FAKE)' % (short(p), num(p)))
    book.fill(3, 'paren_fake', a_parts, lambda p: '%s%s(FAKE)C%d' % (short(p), num(p), 6 + p.value % 3))
    book.fill(25, 'fake', a_parts, lambda p: '%s%s_FAKEF%d%s%s' % (word(p), num(p), p.pins or 256,
                                                                  p.temperature or 'C', p.speed or '8'))
    book.fill(1, 'fake', a_parts, lambda p: '%s%sFAKE' % (short(p), num(p)))
    book.fill(43, 'test_part', a_parts, lambda p: '%s%s_PART%d' % (word(p), num(p), 1 + p.value % 9))
    book.fill(1, 'test_part', a_parts, lambda p: '%sPROTO_PART%d' % (word(p), 1 + p.value % 9))
    book.fill(4, 'early', a_parts, lambda p: '%s%s_%s' % (word(p), num(p), ['PROD', 'INTERNAL', 'EARLY', 'EARLY_PROD'][p.value % 4]))
    book.fill(3, 'early', a_parts, lambda p: '%s%s_POF_F%d%s%s' % (word(p), num(p), p.pins or 484, p.temperature or 'C',
                                                                   p.speed or '7'))
    blek = [p for p in ps if p.user.endswith('_BLEKFORM_FPGA_PROTOTYPE')]
    book.fill(14, 'option_form', blek, lambda p: p.user[:-len('FPGA_PROTOTYPE')] + 'OPTION', 'any')
    book.fill(14, 'code_name', [p for p in a_parts if p.in_table], lambda p: '%s%s_%sF%d%s%s' % (
        dmap[p.device].family, num(p), 'WOLMERK_' if p.value % 5 == 0 else '', p.pins or 484, p.temperature or 'C',
        p.speed or '6'), 'any')
    # -- the rest of the (a) parts that carry aliases: ordering-code variants of their own names
    a_left = 192 - len(book.values)
    book.fill(a_left, 'other_device_field', [p for p in a_parts if p.in_table and re.fullmatch(r'[A-Z0-9]+', p.user)],
              lambda p: 'Z' + p.user[1:])
    assert len(book.values) == 192
    # from here on only parts of the other shapes get new values
    nd = [p for p in in_tab if p.shape != 'a']

    def swap_pkg(p, a, b):
        m = re.search(r'_%s(\d+)' % a, p.debug)
        return p.debug[:m.start()] + '_' + b + m.group(1) + p.debug[m.end():] if m else None

    book.fill(96, 'debug_pkg_letter', d_parts, lambda p: swap_pkg(p, 'F', 'H'))
    book.fill(22, 'debug_pkg_letter', d_parts, lambda p: swap_pkg(p, 'H', 'F'))
    book.fill(15, 'debug_token', d_parts, lambda p: p.debug.replace('_L_', '_', 1) if '_L_' in p.debug else None)
    book.fill(4, 'debug_token', d_parts, lambda p: p.debug.replace('_H_', '_', 1) if '_H_' in p.debug else None)
    qx = [p for p in nd if dmap[p.device].debug.startswith(('QX', 'SOCV', 'VIRKELEMU'))]
    book.fill(11, 'code_name', d_parts, lambda p: '%s%s_F%d%s%s' % (dmap[p.device].family, num(p), p.pins,
                                                                     p.temperature, p.speed))
    book.fill(4, 'other_internal', d_parts, lambda p: re.sub(r'_[A-Z]+\d+[A-Z]\d.*$', '_U%dC%d_X' % (p.pins, 9), p.debug))
    # -- ordering-code variants (1,423)
    codes = [p for p in nd if re.fullmatch(r'[A-Z0-9]+', p.user)]

    def dev_field(p):
        dev = dmap[p.device]
        return dev.user if p.user.startswith(dev.user) else None

    def other_field(p, k):
        f = dev_field(p)
        if not f:
            return None
        rest = p.user[len(f):]
        if k == 0:
            return 'J%s%s' % (num(p), rest)
        if k == 1:
            m = re.match(r'([A-Z]+)(\d+)(.*)', rest)
            return ('XD' + f[-3:] + m.group(1) + str(p.pins) + m.group(3)) if m and p.pins else None
        return 'Q' + f[3:]

    book.fill(84, 'other_device_field', codes, lambda p: other_field(p, 0))
    book.fill(150 - a_left, 'other_device_field', codes, lambda p: other_field(p, 1))
    book.fill(15, 'other_device_field', codes, lambda p: other_field(p, 2))
    book.fill(4, 'trailing_letter', codes, lambda p: p.user + 'G')
    for letter, n in (('L', 8), ('X', 9), ('C', 7)):
        book.fill(n, 'trailing_letter', [p for p in ps if p.user.endswith(letter) and p.in_table and p.shape != 'a'],
                  lambda p: p.user[:-1])
    fh = [p for p in codes if p.package and re.search(r'F\d+$', p.package)]
    hf = [p for p in codes if p.package and re.search(r'H\d+$', p.package)]

    def swap_code_pkg(p, a, b):
        i = len(p.package) - len(re.search(r'[A-Z]+\d+$', p.package).group(0))
        return p.user[:i] + p.user[i:].replace(a, b, 1)

    book.fill(96, 'letter_changed', fh, lambda p: swap_code_pkg(p, 'F', 'H'))
    book.fill(48, 'letter_changed', hf + fh, lambda p: swap_code_pkg(p, 'H', 'F') if p in hf else
              swap_code_pkg(p, 'F', 'U'))
    book.fill(40, 'letter_changed', codes, lambda p: p.user.replace('D', 'B', 1) if 'D' in (dev_field(p) or '') else
              p.user.replace('Q', 'O', 1) if 'Q' in p.user[:5] else None)
    book.fill(32, 'letter_changed', codes, lambda p: p.user.replace('K', 'I', 1))
    book.fill(32, 'letter_changed', codes, lambda p: p.user.replace('N', 'I', 1) if 'N' in p.user else
              p.user.replace('T', 'I', 1))
    book.fill(1, 'letter_changed', codes, lambda p: p.user.replace('H', 'E', 1) if 'H' in p.user else None)

    def renumber(p, k):
        nums = list(re.finditer(r'\d+', p.user))
        if len(nums) < 2:
            return None
        if k == 0:      # one digit
            m = nums[1]
            s = m.group(0)
            return [p.user[:m.start()] + str((int(s[0]) + d) % 10) + s[1:] + p.user[m.end():] for d in (1, 2, 3)]
        if k == 1:      # one number
            m = nums[1]
            return [p.user[:m.start()] + str(int(m.group(0)) + d) + p.user[m.end():] for d in (7, 11, 13, 3)]
        m1, m2 = nums[1], nums[-1]
        if m1 is m2:
            return None
        return (p.user[:m1.start()] + str(int(m1.group(0)) + 3) + p.user[m1.end():m2.start()] +
                str(int(m2.group(0)) + 1) + p.user[m2.end():])

    book.fill(67, 'numbers_differ', codes, lambda p: renumber(p, 0))
    book.fill(131, 'numbers_differ', codes, lambda p: renumber(p, 1))
    book.fill(43, 'numbers_differ', codes, lambda p: renumber(p, 2))

    def mixed(p, k):
        f = dev_field(p)
        if not f or not p.pins:
            return None
        rest = p.user[len(f):]
        m = re.match(r'([A-Z]+)(\d+)(.*)', rest)
        if not m:
            return None
        grade = m.group(3)
        if k == 0:   # ball count, variant letter dropped
            return f[:4] + f[5:] + m.group(1) + str(p.pins) + grade if len(f) > 5 else None
        if k == 1:   # ball count, trailing letter changed
            return f + m.group(1) + str(p.pins) + grade[:-1] + ('X' if grade[-1:] != 'X' else 'Y')
        if k == 2:   # letters only
            return f[:-1] + 'E' + rest if f[-1].isalpha() else f + 'E' + rest[:-1]
        return f[:3] + str((p.value % 7) + 1) + f[4:] + rest + 'N'

    book.fill(172, 'mixed', codes, lambda p: mixed(p, 0))
    book.fill(172, 'mixed', codes, lambda p: mixed(p, 1))
    book.fill(150, 'mixed', codes, lambda p: mixed(p, 2))
    book.fill(148, 'mixed', codes, lambda p: mixed(p, 3))
    rows = sorted(book.rows, key=lambda r: r[1])
    assert len(rows) == 1686, len(rows)
    return rows


def part_aliases() -> List[Tuple[str, int]]:
    return [(a, v) for a, v, _ in part_alias_rows()]
