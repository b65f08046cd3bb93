#!/usr/bin/env python3
"""Constant sets of the programming library's catalogue devices (library vessick).

Built on the catalogue core (catalogue.py) and the parts file's PCF names (pgm_parts_rows.py).
Writes

    pgm/pgmio/data/pgmio_constant_sets.txt   one row per constant set that a catalogue device
                                             names; the build's data generator turns each row
                                             into the set's archive "<name>_pcf" of the
                                             programmer folder
    pgm/pgmio/data/npcf_families.txt         the frame generator's description of each family
                                             constant set that such a device names (the
                                             option-bit library's data file, copied by the
                                             build to "<device database>/npcf/")

Row kinds (fields separated by one space, '#' starts a comment line):

    f2p NAME FAMILY FORM FRAME_BITS N_FRAMES PARALLEL_FRAME_SIZE WIDTH LINE_PAD DEVICE_ID CFG_DEV
        OPTION_BITS [MEAB]

    asc NAME BITS PAGE_SIZE SECTOR_SIZE SIID

    zpd NAME BITS USER_CODE

    brannow NAME BITS

    qx NAME FRAME_BITS N_FRAMES PARALLEL_FRAME_SIZE WIDTH LINE_PAD DEVICE_ID UFM1 UFM0 CFM2 CFM1 CFM0
        FLASH_WIDTH

    cpld NAME FAMILY LABS GIA_BITS WORD_LINES

    jtag NAME IDCODE

A serial configuration device: BITS its size in bits (the megabits of its name), PAGE_SIZE
bytes a program page, SECTOR_SIZE kilobytes an erase sector, SIID its silicon ID; its flag
word is zero (no dummy-clock values, not withheld).

An older configuration device (families ZPD1 and ZPD2): BITS its size in bits (the megabits of a
one-digit name, the kilobits of a longer one; a device of the ZPD1 family has 4 bits more, the
half byte after its data that holds its low-voltage flag, so that its data stays whole bytes),
USER_CODE 1 when it keeps a JTAG user code (the ZPD2 family) in its option register, else 0.
The data generator gives a ZPD2-family device its JTAG programming: word lines of 128 bytes in
its first set and a second set with its silicon ID (a ZPD1-family device has none).

A configuration-flash device (family BRANNOW): BITS its size in bits (the megabits of its name);
the generator gives it the option register with its page table after an 8 KiB boot area and a
block table of 64 KiB flash blocks, and its JTAG programming: word lines of 4 KiB in its first
set and a second set with its silicon ID.

An on-chip flash FPGA (family QUILLSTOKE, served by the frame generator): the frame geometry
of its configuration data as for a converter FPGA (the lane forms' 8-bit bus), DEVICE_ID its
software ID, and its flash: the sizes in bits of the user flash sectors UFM1 and UFM0 and of the
configuration flash sectors CFM2, CFM1 and CFM0 (laid out in that order after the 128-byte
internal configuration block and an 8 KiB boot area, each on an 8 KiB boundary), and the bits
of a flash word.  Each configuration sector holds the device's uncompressed configuration data
with room to spare, so that every internal-configuration scheme fits; the user flash is 32 KiB
a sector.

A product-term CPLD of the QEV3000A, QEV7000AE and QEV7000B families (programmed word line by
word line, IEEE 1532 compliant): FAMILY its family value, LABS its logic array blocks (16
macrocells each, the macrocells from its name, at least 2), GIA_BITS the global interconnect bits
of a word line (36 per pair of LABs) and WORD_LINES the word lines of its array (96, fewer where
the device's bits would reach 65536: the size field of its set counts them in 16 bits).  A word line
holds 80 bits of each LAB of its first half, the interconnect bits, then 80 bits of each LAB of
its second half; the data generator keeps the JTAG user code in the first 32 interconnect bits
of the first word line and in the last 32 bits of the device, maps the device's other bits onto
the word lines in the order they are shifted (word line after word line, each from its lowest
bit), and makes the device IEEE 1532 compliant.  The LAB
orders of the parts that interleave their LABs are not laid out: no such part names a set.

Every other PCF name that a device of the parts file names gets a `jtag` row: a device whose
programming data is not built here (the FPGAs of families that neither the converter's forms nor
the frame generator serve, the CPLDs of the QEV7000S, QEV9000, QEV V and QEV II families).  Its
set holds its JTAG constants and IDCODE only, and no file: a chain can hold the device (bypassed
or identified), while its programming files are refused by name and it is not IEEE 1532
compliant.

A bitstream-converter FPGA: FAMILY is its family value, FORM the family's bitstream form (the
converter's form group), FRAME_BITS x N_FRAMES its configuration bits, PARALLEL_FRAME_SIZE
words of WIDTH data lines with LINE_PAD phantom bits each, DEVICE_ID its software ID, CFG_DEV
the default configuration device, OPTION_BITS the size of the option register (160 where byte
19 decides the removal of memory frames, else 32).  MEAB (OFFSET:FIRST:STEP:GROUPS:WIDTH:LINES)
is the one MEAB RAM column entry of the families whose images mirror those columns.  The
geometry meets the converter's equation of the form:

    lane forms:   FRAME_BITS == WIDTH * (PARALLEL_FRAME_SIZE - LINE_PAD), WIDTH 8 (also kept by
                  the two legacy forms, whose frames are contiguous blocks of the image)
    28 nm form:   FRAME_BITS == WIDTH * (PARALLEL_FRAME_SIZE - LINE_PAD) + 32 (the EDCRC word),
                  WIDTH 32 (the postamble is sized in 32-bit words)

Sizes grow through the PCF names of a family, from 420 frames to the family's largest: 64 Mbit
for the 28 nm form, 32 Mbit for the lane and legacy forms (a family of one PCF name has the
largest).  Only PCF names that a device of the parts file
names get a row ("NONE" means the device has no programming file); the names of devices with a
frame-generator family grow in size among themselves, after the others.

Deterministic: the same core gives the same file byte for byte.

    python3 tools/catalogue/pcf_rows.py           # write
    python3 tools/catalogue/pcf_rows.py --fresh   # exit 1 when the committed file is not what
                                                  # this script writes now
"""

from __future__ import annotations

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import pgm_parts_rows  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
SETS_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'data', 'pgmio_constant_sets.txt')
NPCF_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'data', 'npcf_families.txt')

# The converter's form groups by family value.
FORMS = {}
for _form, _values in (('legacy_straight', (1, 25, 26, 27, 28, 29)),
                       ('legacy_reversed', (2, 3, 4, 5, 19, 23)),
                       ('lane_no_crc', (6, 49, 50)),
                       ('lane_bit8', (7, 14, 15, 17, 45, 47, 53, 54, 55)),
                       ('lane_bit9', (11, 60)),
                       ('lane_cbi', (16, 56)),
                       ('28nm', (8, 9, 18, 51))):
    for _v in _values:
        FORMS[_v] = _form

# Frame geometry of each form: (frame bits, parallel frame size, phantom bits a line, data
# lines).  The lane forms use an 8-bit configuration bus, the 28 nm form a 32-bit one (its
# postamble is sized in 32-bit words).  Families with the 16-bit EDCRC keep two more phantom
# bits a line.
GEOMETRY = {
    'lane_no_crc': (4776, 600, 3, 8),
    'lane_bit8': (4776, 600, 3, 8),
    'lane_bit9': (4776, 600, 3, 8),
    'lane_cbi': (4776, 600, 3, 8),
    '28nm': (3168, 100, 2, 32),
    # Legacy frames are contiguous blocks of the image; the line geometry only has to be
    # well-formed.
    'legacy_reversed': (4776, 600, 3, 8),
    'legacy_straight': (4776, 600, 3, 8),
}
EDCRC16_FAMILIES = (7, 45, 54, 55)
OPTION_REG_160_FAMILIES = (7, 8, 9, 18, 45, 51, 54, 55)
MEAB_FAMILIES = (14, 15, 17, 47, 53)
MEAB_ENTRY = '0:0:1:1:16:1'
EDCRC_BITS_28NM = 32

# Frames of the smallest device of a family; configuration bits of its largest (sizes between
# grow geometrically through the family's PCF names).
FIRST_FRAMES = 420
LARGEST_BITS = {'28nm': 64 * 1024 * 1024, 'lane': 32 * 1024 * 1024}

CFG_DEV = 'ZPDS64'


def geometry(family: int):
    form = FORMS[family]
    frame_bits, p, pad, width = GEOMETRY[form]
    if family in EDCRC16_FAMILIES:
        p = (frame_bits // width) + 5
        pad = 5
    extra = EDCRC_BITS_28NM if form == '28nm' else 0
    assert frame_bits == width * (p - pad) + extra, (family, frame_bits, p, pad)
    return form, frame_bits, p, pad, width


def converter_sets(frame_generator=False):
    """{PCF name: (family value, [device values])} of the converter-flow PCF names, or of the
    frame-generator flow's device PCF names (those with a family PCF name, of a family whose
    description has the option-bit block that flow writes)."""
    families = {f.debug: f.value for f in catalogue.families()}
    pcfs = pgm_parts_rows.die_pcfs()
    sets = {}
    for d in catalogue.devices():
        if not (d.kind == 'fpga' or pgm_parts_rows.is_older_fpga(d, pcfs)) or d.debug not in pcfs:
            continue
        part, pcf_family = pcfs[d.debug]
        family = families[d.family]
        if part == 'NONE' or (pcf_family != 'NONE') != frame_generator or family not in FORMS or \
                FORMS[family] not in GEOMETRY:
            continue
        if frame_generator and d.family not in FRAME_GENERATOR_FAMILIES:
            continue
        entry = sets.setdefault(part.lower(), (family, []))
        assert entry[0] == family, (part, entry[0], family)
        entry[1].append(d.value)
    return sets


def frame_generator_families():
    """{family PCF name: family value} of the frame-generator families that a device with a
    converter form names."""
    families = {f.debug: f.value for f in catalogue.families()}
    pcfs = pgm_parts_rows.die_pcfs()
    out = {}
    for d in catalogue.devices():
        if d.kind != 'fpga' or d.debug not in pcfs or d.family not in FRAME_GENERATOR_FAMILIES:
            continue
        part, pcf_family = pcfs[d.debug]
        family = families[d.family]
        if part == 'NONE' or pcf_family == 'NONE' or family not in FORMS or FORMS[family] not in GEOMETRY:
            continue
        out.setdefault(pcf_family, family)
    for d in catalogue.devices():
        if d.kind == 'fpga' and d.family == QX_FAMILY and d.debug in pcfs:
            part, pcf_family = pcfs[d.debug]
            if part != 'NONE' and pcf_family != 'NONE':
                out.setdefault(pcf_family, families[d.family])
    return out


# The device-information table's frame-generator families: their descriptions have the
# option-bit block that the frame-generator flow writes.  Devices of other families that name a
# family constant set (the frame generator serving them by default, without that block) get no
# set: they are refused as not supported.
FRAME_GENERATOR_FAMILIES = {'JOSTLEMAR', 'MARBECK', 'LARKSPUR', 'SOLLAN', 'GGX', 'GORSE', 'WOLMERKV', 'QUILLSTOKE'}

# The frame generator's description of a family: the configuration bus of its form, a header,
# the option-bit block (the JTAG user code in a group of its own, the option bits: the
# decompression and decryption bits and the 64-bit AES counter of an encrypted bitstream), the
# CRAM block cut into frames of 420 columns, and a postamble.  The option-bit block holds 256
# bits whatever the bus width.
NPCF_CRAM_FRAMES = 420
NPCF_OPTION_BITS = 256


def npcf_descriptions():
    out = ['# Family descriptions of the frame generator (written by tools/catalogue/pcf_rows.py).',
           '# family NAME WIDTH / const PARAMETER VALUE / block BLOCK WORDS / dyn DYN_DATA BITS XFLIP /'
           ' ob OB_DATA BITS INDEX [OFFSET]']
    for name, family in sorted(frame_generator_families().items()):
        width = QX_GEOMETRY[3] if family not in FORMS else GEOMETRY[FORMS[family]][3]
        words = NPCF_OPTION_BITS // width
        out += ['family %s %d' % (name, width),
                'const CRAM_FRAME_COUNT %d' % NPCF_CRAM_FRAMES,
                'block CB_HEADER1 2',
                'block OPTION_BITS %d' % words,
                'dyn JTAG_ID 32 0',
                'ob JTAG_ID 32 0',
                'dyn OPTION_BITS %d 1' % (width * words),
                'ob DECOMPRESSION 1 0',
                'ob DECRYPTION 1 1',
                'ob INIT_AES_COUNTER 64 8',
                'block CRAM 1',
                'block POSTAMBLE 2']
    return '\n'.join(out) + '\n'


# Serial configuration devices: 256-byte pages, 64 KiB sectors; the silicon ID grows with the
# size (0x10 for 4 Mbit, one more per doubling).
ASC_PAGE_SIZE = 256
ASC_SECTOR_KB = 64


def asc_sets():
    """[(PCF name, bits, siid)] of the serial configuration devices that name a constant set."""
    pcfs = pgm_parts_rows.die_pcfs()
    out = {}
    for d in catalogue.devices():
        if d.kind != 'asc' or d.debug not in pcfs:
            continue
        part, _family = pcfs[d.debug]
        digits = ''.join(c for c in d.user if c.isdigit())
        if part == 'NONE' or not digits:
            continue
        megabits = int(digits)
        assert megabits & (megabits - 1) == 0, d.user
        out[part.lower()] = (megabits << 20, 0x10 + megabits.bit_length() - 3)
    return [(name, bits, siid) for name, (bits, siid) in sorted(out.items())]


def zpd_sets():
    """[(PCF name, bits, user code)] of the older configuration devices that name a constant set."""
    pcfs = pgm_parts_rows.die_pcfs()
    out = {}
    for d in catalogue.devices():
        if d.kind != 'config' or d.family not in ('ZPD1', 'ZPD2') or d.debug not in pcfs:
            continue
        part, _family = pcfs[d.debug]
        digits = ''.join(c for c in d.user if c.isdigit())
        if part == 'NONE' or not digits:
            continue
        bits = (int(digits) << (20 if len(digits) == 1 else 10)) + (4 if d.family == 'ZPD1' else 0)
        out[part.lower()] = (bits, 1 if d.family == 'ZPD2' else 0)
    return [(name, bits, code) for name, (bits, code) in sorted(out.items())]


def brannow_sets():
    """[(PCF name, bits)] of the configuration-flash devices that name a constant set."""
    pcfs = pgm_parts_rows.die_pcfs()
    out = {}
    for d in catalogue.devices():
        if d.kind != 'config' or d.family != 'BRANNOW' or d.debug not in pcfs:
            continue
        part, _family = pcfs[d.debug]
        digits = ''.join(c for c in d.user if c.isdigit())
        if part == 'NONE' or not digits:
            continue
        out[part.lower()] = int(digits) << 20
    return sorted(out.items())


# On-chip flash devices: configuration bits from 420 frames (lane geometry) up to 12 Mbit, the
# flash sectors as described above.
QX_FAMILY = 'QUILLSTOKE'
QX_GEOMETRY = GEOMETRY['lane_bit8']
QX_LARGEST_BITS = 12 * 1024 * 1024
QX_BOOT_BYTES = 0x2000
QX_SECTOR_ALIGN = 0x2000
QX_UFM_BYTES = 0x8000
QX_FLASH_WIDTH = 64


def qx_sets():
    """{PCF name: [device values]} of the on-chip flash devices that name a constant set."""
    pcfs = pgm_parts_rows.die_pcfs()
    sets = {}
    for d in catalogue.devices():
        if d.kind != 'fpga' or d.family != QX_FAMILY or d.debug not in pcfs:
            continue
        part, pcf_family = pcfs[d.debug]
        if part == 'NONE' or pcf_family == 'NONE':
            continue
        sets.setdefault(part.lower(), []).append(d.value)
    return sets


def qx_rows():
    """The qx rows: sizes grow through the names in the order of their first device."""
    frame_bits, p, pad, width = QX_GEOMETRY
    sets = qx_sets()
    names = [name for _first, name in sorted((min(v), name) for name, v in sets.items())]
    last = -(-QX_LARGEST_BITS // frame_bits)
    out = []
    for i, name in enumerate(names):
        frames = FIRST_FRAMES if len(names) == 1 else \
            round(FIRST_FRAMES * (last / FIRST_FRAMES) ** (i / (len(names) - 1)))
        if i == len(names) - 1:
            frames = last
        config_bytes = -(-frame_bits * frames // 8)
        cfm = -(-(config_bytes + config_bytes // 16 + 0x1000) // QX_SECTOR_ALIGN) * QX_SECTOR_ALIGN
        fields = ['qx', name, str(frame_bits), str(frames), str(p), str(width), str(pad),
                  '0x%08X' % pgm_parts_rows.idcode_of(min(sets[name]))]
        fields += [str(8 * QX_UFM_BYTES)] * 2 + [str(8 * cfm)] * 3 + [str(QX_FLASH_WIDTH)]
        assert QX_BOOT_BYTES + 2 * QX_UFM_BYTES + 3 * cfm < 1 << 29
        out.append(' '.join(fields))
    return out


# Product-term CPLDs whose word lines the IEEE 1532 writer writes; parts whose LAB slots
# interleave (their die values) would need their own bit order.
CPLD_FAMILIES = {'QEV3000A': 35, 'QEV7000AE': 37, 'QEV7000B': 38}
CPLD_INTERLEAVED_PARTS = (375, 376, 382, 383, 387, 388)
CPLD_WORD_LINES = 96
CPLD_MAX_BITS = 0xFFFF
CPLD_GIA_BITS_PER_PAIR = 36


def cpld_rows():
    """The cpld rows: one per PCF name of a device of the QEV7000AE group, its LABs from the
    macrocells of its device's name."""
    pcfs = pgm_parts_rows.die_pcfs()
    out = {}
    for d in catalogue.devices():
        if d.kind != 'cpld' or d.family not in CPLD_FAMILIES or d.debug not in pcfs:
            continue
        part, _family = pcfs[d.debug]
        if part == 'NONE':
            continue
        assert d.value not in CPLD_INTERLEAVED_PARTS, d.user
        digits = re.match(r'TKQ\d(\d{3})', d.user.upper())
        assert digits, d.user
        labs = min(32, max(2, int(digits.group(1)) // 16))
        labs += labs % 2
        gia_bits = CPLD_GIA_BITS_PER_PAIR * labs // 2
        word_lines = min(CPLD_WORD_LINES, CPLD_MAX_BITS // (80 * labs + gia_bits))
        row = 'cpld %s %d %d %d %d' % (part.lower(), CPLD_FAMILIES[d.family], labs, gia_bits, word_lines)
        assert out.setdefault(part.lower(), row) == row, part
    return [out[name] for name in sorted(out)]


def listed_pcfs():
    """{PCF name (lower case): [device values]} of the devices of the parts file that name a
    constant set (their further programming names name the same)."""
    pcfs = pgm_parts_rows.die_pcfs()
    ordered = pgm_parts_rows.ordered_devices()
    out = {}
    for d in catalogue.devices():
        if not pgm_parts_rows.is_listed(d, pcfs, ordered):
            continue
        part, _family = pcfs.get(d.debug, ('NONE', 'NONE'))
        if part != 'NONE':
            out.setdefault(part.lower(), []).append(d.value)
    return out


def jtag_rows(described):
    """The jtag rows: every PCF name of the parts file that no other row describes, with the
    IDCODE of its first device."""
    return ['jtag %s 0x%08X' % (name, pgm_parts_rows.idcode_of(min(values)))
            for name, values in sorted(listed_pcfs().items()) if name not in described]


def f2p_rows(sets):
    """The f2p rows of a set of PCF names: sizes grow through each family's names."""
    out = []
    by_family = {}
    for name in sorted(sets):
        family, devices = sets[name]
        by_family.setdefault(family, []).append((min(devices), name))
    for family in sorted(by_family):
        form, frame_bits, p, pad, width = geometry(family)
        names = [name for _first, name in sorted(by_family[family])]
        last = -(-LARGEST_BITS['28nm' if form == '28nm' else 'lane'] // frame_bits)
        for i, name in enumerate(names):
            frames = FIRST_FRAMES if len(names) == 1 else \
                round(FIRST_FRAMES * (last / FIRST_FRAMES) ** (i / (len(names) - 1)))
            if i == len(names) - 1:
                frames = last
            device = min(sets[name][1])
            fields = ['f2p', name, str(family), form, str(frame_bits), str(frames), str(p), str(width), str(pad),
                      '0x%08X' % pgm_parts_rows.idcode_of(device), CFG_DEV,
                      '160' if family in OPTION_REG_160_FAMILIES else '32']
            if family in MEAB_FAMILIES:
                fields.append(MEAB_ENTRY)
            assert frame_bits * frames < 1 << 32
            out.append(' '.join(fields))
    return out


def rows():
    out = ['# Constant sets of the catalogue devices (written by tools/catalogue/pcf_rows.py).',
           '# f2p name family form frame_bits n_frames parallel_frame_size width line_pad device_id cfg_dev'
           ' option_bits [meab]']
    for frame_generator in (False, True):
        out += f2p_rows(converter_sets(frame_generator))
    out.append('# asc name bits page_size sector_size siid')
    for name, bits, siid in asc_sets():
        out.append('asc %s %d %d %d 0x%02X' % (name, bits, ASC_PAGE_SIZE, ASC_SECTOR_KB, siid))
    out.append('# zpd name bits user_code')
    for name, bits, code in zpd_sets():
        out.append('zpd %s %d %d' % (name, bits, code))
    out.append('# brannow name bits')
    for name, bits in brannow_sets():
        out.append('brannow %s %d' % (name, bits))
    out.append('# qx name frame_bits n_frames parallel_frame_size width line_pad device_id ufm1 ufm0 cfm2 cfm1 cfm0'
               ' flash_width')
    out += qx_rows()
    out.append('# cpld name family labs gia_bits word_lines')
    out += cpld_rows()
    described = {line.split()[1] for line in out if not line.startswith('#')}
    out.append('# jtag name idcode')
    out += jtag_rows(described)
    return '\n'.join(out) + '\n'


def main(argv) -> int:
    outputs = ((SETS_PATH, rows()), (NPCF_PATH, npcf_descriptions()))
    if '--fresh' in argv:
        status = 0
        for path, text in outputs:
            try:
                with open(path, encoding='ascii') as f:
                    if f.read() == text:
                        continue
            except OSError:
                pass
            print('pcf_rows: %s is not what the generator writes now' % os.path.relpath(path, ROOT),
                  file=sys.stderr)
            status = 1
        return status
    for path, text in outputs:
        with open(path, 'w', encoding='ascii', newline='\n') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
