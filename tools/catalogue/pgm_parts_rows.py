#!/usr/bin/env python3
"""The device catalogue's parts file of the programming library (library vessick).

Built on the catalogue core (catalogue.py) and the programmer catalogue's die-name map
(fandle_rows.py). Writes

    pgm/pgmio/catalogue/pgm_parts.txt   one record per programmable catalogue device (FPGAs,
                                        CPLDs, configuration devices, serial and CFI flashes),
                                        in device order

The devices of the older FPGA families that the core keeps as kind 'other' (the families of
the straight legacy bitstream form) are programmable FPGAs when the die-name map gives them a
record; they are in the file then, with a JTAG port.

Record fields: name, die, family, user family, package, pin count, PCF[:FAMILY_PCF],
microprocessor, flags, IR length, allow none, IDCODE count, IDCODE/mask pairs, server flags,
IR capture/mask, SWID count, SWIDs, information word ("0x" + 20 hexadecimal digits, the last
pair is byte 0: family variant, family traits, device traits, part traits, POF id).  The family
variant tells the on-chip flash (QUILLSTOKE) devices apart by their feature set, the last letter
of the name (A analog 31, F and L flash 32, C compact 33; 3 more with a voltage regulator); the
other devices have 0.

Names are the devices' user strings, dies and families their enumeration values, PCF names those
of the die-name map. Devices with a JTAG port (FPGAs, CPLDs, configuration devices) carry one
IDCODE each, unique among the devices; serial and CFI flashes carry none.

Every device that an ordering code names is in the file (the older families' devices too), and
each programming name of the programmer catalogue's maps that is not the user string of its
device has a record of its own right after its device's: the same die, family, PCF name, IDCODE
and information word under the programming name.  So every ordering code (through its package
name and programming name) reaches a record of its own device, carrying the constant set of that
device; validate.py checks that for every code.

    python3 tools/catalogue/pgm_parts_rows.py           # write
    python3 tools/catalogue/pgm_parts_rows.py --fresh   # exit 1 when the committed file is not
                                                        # what this script writes now
"""

from __future__ import annotations

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import fandle_rows  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
PARTS_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'catalogue', 'pgm_parts.txt')

KINDS = ('fpga', 'cpld', 'config', 'asc', 'cfi')
JTAG_KINDS = ('fpga', 'cpld', 'config')
# The older FPGA families of the straight legacy bitstream form, kept by the core as kind
# 'other': their devices that the die-name map gives a record are programmable FPGAs too.
OLDER_FPGA_FAMILIES = ('IRVO1K', 'PLOV10K', 'PLOV10KA', 'PLOV10KB', 'PLOV10KE', 'PLOV6K')
GENERIC_PACKAGE = 20   # the package of serial configuration devices and flashes


def die_pcfs():
    """Die debug name -> (PCF part name, PCF family) of the programmer catalogue."""
    order = fandle_rows.ordering_rows()
    _, names = fandle_rows.pgm_name_rows(order)
    pcf_rows, part_kind, _, parts = fandle_rows.pgm_pcf_rows(names)
    dev_rows, _ = fandle_rows.dev_pcf_rows(pcf_rows, names, part_kind, parts)
    return {die: (part, family) for die, part, family in dev_rows}


def idcode_of(value: int) -> int:
    # Manufacturer bits 0x0DD, the die value as part number; bits 28-31 are the version.
    return (value << 12) | 0x0DD


def family_variant(device) -> int:
    if device.family != 'QUILLSTOKE':
        return 0
    words = device.debug.split('_')
    regulator = any(w == 'VR' and (i == 0 or words[i - 1] != 'NON') for i, w in enumerate(words))
    kind = {'A': 31, 'C': 33}.get(device.user[-1:].upper(), 32)
    return kind + (3 if regulator else 0)


def is_older_fpga(device, pcfs) -> bool:
    return device.kind == 'other' and device.family in OLDER_FPGA_FAMILIES and \
        pcfs.get(device.debug, ('NONE',))[0] != 'NONE'


def record(device, name: str, family_value: int, pcfs, jtag: bool) -> str:
    part, pcf_family = pcfs.get(device.debug, ('NONE', 'NONE'))
    pcf = part if pcf_family == 'NONE' else '%s:%s' % (part, pcf_family)
    package = 0 if jtag else GENERIC_PACKAGE
    idcodes = ['0x%08X 0x0FFFFFFF' % idcode_of(device.value)] if jtag else []
    swids = [str(idcode_of(device.value))] if pcf_family != 'NONE' else []
    info = '0x%04X%04X%06X%02X%04X' % (family_variant(device), 0, 0, 0, device.value)
    fields = [name, str(device.value), str(family_value), str(family_value), str(package), '0', pcf, '0', '0',
              '10', '0' if jtag else '1', str(len(idcodes))] + idcodes + ['0', '1/3', str(len(swids))] + swids + [info]
    return ' '.join(fields)


def ordered_devices():
    """The values of the devices that some ordering code names."""
    return {o.device for o in catalogue.ordering_codes() if o.device}


def programming_names():
    """Device value -> the programming names of its package names, in the maps' row order."""
    _, names = fandle_rows.pgm_name_rows(fandle_rows.ordering_rows())
    out = {}
    for n in names:
        if n.device is not None:
            out.setdefault(n.device.value, []).append(n.name)
    return out


def is_listed(device, pcfs, ordered) -> bool:
    return device.kind in KINDS or is_older_fpga(device, pcfs) or device.value in ordered


def has_jtag(device, pcfs, ordered) -> bool:
    # The older families' devices that are sold (or that have a record) are FPGAs and CPLDs with
    # a JTAG port.
    return device.kind in JTAG_KINDS or is_older_fpga(device, pcfs) or \
        (device.kind == 'other' and device.value in ordered)


def rows():
    families = {f.debug: f.value for f in catalogue.families()}
    pcfs = die_pcfs()
    ordered = ordered_devices()
    pgm_names = programming_names()
    out = ['# Parts file of the device catalogue: one record per programmable device, in device order, each'
           ' followed by the records of its further programming names.',
           '# name die family user_family package pins pcf[:family_pcf] microprocessor flags ir_length'
           ' allow_none n_idcodes {idcode mask} jsrv_flags capture/mask n_swids {swid} info']
    names = set()
    idcodes = set()
    listed = [d for d in catalogue.devices() if is_listed(d, pcfs, ordered)]
    users = {d.user.upper() for d in listed}
    for d in listed:
        assert d.user.upper() not in names, d.user
        names.add(d.user.upper())
        jtag = has_jtag(d, pcfs, ordered)
        if jtag:
            assert idcode_of(d.value) not in idcodes
            idcodes.add(idcode_of(d.value))
        out.append(record(d, d.user, families[d.family], pcfs, jtag))
        for name in pgm_names.get(d.value, []):
            if name.upper() == d.user.upper():
                continue
            # A programming name is never another listed device's name.
            assert name.upper() not in users and name.upper() not in names, name
            names.add(name.upper())
            out.append(record(d, name, families[d.family], pcfs, jtag))
    return '\n'.join(out) + '\n'


def main(argv) -> int:
    text = rows()
    if '--fresh' in argv:
        try:
            with open(PARTS_PATH, encoding='ascii') as f:
                if f.read() == text:
                    return 0
        except OSError:
            pass
        print('pgm_parts_rows: pgm/pgmio/catalogue/pgm_parts.txt is not what the generator writes now',
              file=sys.stderr)
        return 1
    with open(PARTS_PATH, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
