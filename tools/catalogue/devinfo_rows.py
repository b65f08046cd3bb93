#!/usr/bin/env python3
"""Sources of the programming library's device-information database (library vessick).

Built on the catalogue core (catalogue.py). Writes

    pgm/pgmio/data/pgmio_dev_info.csv           the source table: a type row, a key row and 68 data
                                                rows (one per family, a record for the generic
                                                family, four constant-set (PCF) records, the
                                                generic device and the generic part)
    pgm/pgmio/data/pgm_parts.txt                the generator's parts list: per device with parts,
                                                its first part; fields part, device, family,
                                                package, pins, speed, PCF name
    pgm/pgmio/constants/pgmio_dev_info_csv_md5_auto.cpp
                                                PGMIO_DEV_INFO_CSV_MD5, the MD5 of the table

Deterministic: the same core gives the same files byte for byte.

    python3 tools/catalogue/devinfo_rows.py           # write
    python3 tools/catalogue/devinfo_rows.py --fresh   # exit 1 when a committed file is not what
                                                      # this script writes now
"""

from __future__ import annotations

import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import pcf_rows  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
CSV_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'data', 'pgmio_dev_info.csv')
PARTS_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'data', 'pgm_parts.txt')
MD5_PATH = os.path.join(ROOT, 'pgm', 'pgmio', 'constants', 'pgmio_dev_info_csv_md5_auto.cpp')

# The 78 columns: key and source type, in record order.
COLUMNS = [
    ('family', 'DEVID_ENUM'), ('pcf', 'DEVID_STR'), ('device', 'DEVID_ENUM'), ('part', 'DEVID_ENUM'),
    ('skip_pof_bitstream_conversion', 'bool'), ('no_flash_option_for_unvm', 'bool'), ('ini_fbgen_flow', 'bool'),
    ('support_legacy_f2p', 'bool'), ('support_ba_flow', 'bool'), ('support_ob', 'bool'),
    ('support_download_mode', 'bool'), ('support_sld', 'bool'), ('support_asc', 'bool'),
    ('support_asc_ini', 'STL_STRING'),
    ('support_remote_local_update', 'bool'), ('need_brannow_padding_mask', 'bool'), ('support_aes_wo_ini', 'bool'),
    ('unsupported_by_zpd2', 'bool'), ('unsupported_by_brannow', 'bool'), ('allow_partial_frame', 'bool'),
    ('jtag_program_initialize_in_rti', 'bool'), ('issue_apf_disengage', 'bool'),
    ('jtag_program_initialize_microsec', 'DWORD'), ('jtag_configuration_prepad_bits', 'DWORD'),
    ('jtag_program_startup_tck', 'DWORD'), ('aes_n_fuse_bits', 'DWORD'), ('aes_fuse_bit_location', 'DWORD'),
    ('aes_n_nv_key_bits', 'DWORD'), ('aes_n_v_key_bits', 'DWORD'), ('aes_n_verify_bits', 'DWORD'),
    ('n_iv_bits', 'DWORD'),
    ('ekp_alg_family', 'ENUM'),
    ('ps_cmp_dclk_ratio', 'BYTE'), ('fpp_cmp_dclk_ratio', 'BYTE'), ('fppx16_cmp_dclk_ratio', 'BYTE'),
    ('fppx32_cmp_dclk_ratio', 'BYTE'),
    ('cmp_fbgen_start_block', 'ENUM'), ('cmp_fbgen_end_block', 'ENUM'),
    ('cmp_end_padding_alignement', 'DWORD'),
    ('cmp_end_pad_with_one', 'bool'), ('support_prpof', 'bool'), ('need_factory_instr', 'bool'),
    ('need_config_io_instr', 'bool'),
    ('n_tck_ticks_after_config_io', 'DWORD'),
    ('advanced_family', 'bool'), ('as_cb_hold_time_issue', 'bool'), ('as_cb_4byte_addressing', 'bool'),
    ('as_read_in_two_steps', 'bool'),
    ('as_second_offset_addr', 'DWORD'), ('asx1_second_offset_extra_bytes', 'DWORD'),
    ('asx4_second_offset_extra_bytes', 'DWORD'),
    ('asc_dummy_cycle', 'BYTE'), ('spi_dummy_clk_x1_128mb', 'BYTE'), ('spi_dummy_clk_x1_256mb', 'BYTE'),
    ('spi_dummy_clk_x4_128mb', 'BYTE'), ('spi_dummy_clk_x4_256mb', 'BYTE'),
    ('supported_max_cascaded_asc_count', 'DWORD'), ('as_minimum_flash_density', 'DWORD'),
    ('skip_fbgen', 'bool'),
    ('cfg_dev', 'STL_STRING'),
    ('cvp_post_iocsr_padding_cbws', 'DWORD'), ('hps_post_iocsr_padding_cbws', 'DWORD'),
    ('cvp_pre_core_padding_cbws', 'DWORD'), ('cvp_pre_cmp_core_padding_cbws', 'DWORD'),
    ('cvp_pre_enc_core_padding_cbws', 'DWORD'),
    ('fbgen_cvp_core_start_block', 'ENUM'), ('fbgen_hps_core_start_block', 'ENUM'),
    ('support_ru_cvp', 'bool'), ('support_fi', 'bool'), ('fi_program_twice', 'bool'), ('use_sdm', 'bool'),
    ('flash_width_bits', 'DWORD'),
    ('default_prog_mode', 'ENUM'),
    ('dummy_string', 'STL_STRING'), ('dummy_byte', 'BYTE'), ('dummy_word', 'WORD'), ('dummy_dword', 'DWORD'),
    ('dummy_bool', 'bool'),
]
assert len(COLUMNS) == 78

# Family groups by the traits they share.
# No family of the catalogue has its bitstream made by the bitstream assembler (secure device
# manager); the on-chip flash family takes the frame generator, whatever the INI says (it has no
# converter form).
SDM_FAMILIES = set()
ON_CHIP_FLASH_FAMILIES = {'QUILLSTOKE'}
FRAME_GENERATOR_FAMILIES = pcf_rows.FRAME_GENERATOR_FAMILIES
SERIAL_CONFIG_FAMILIES = FRAME_GENERATOR_FAMILIES | {'JEBROV', 'JEBROVGZ', 'JEBROIIGZ', 'ZENNOCKV', 'ZENNOCKIVE',
                                                     'ZENNOCK10LP', 'ZENNOCKII', 'HULM', 'WICKENDER', 'PILSETT',
                                                     'WOLMERKIIGX', 'WOLMERKIIGXLITE'}
ENCRYPTING_FAMILIES = {'JOSTLEMAR': 'DEV_FAMILY_JOSTLEMAR', 'MARBECK': 'DEV_FAMILY_MARBECK',
                       'SOLLAN': 'DEV_FAMILY_SOLLAN', 'GORSE': 'DEV_FAMILY_GORSE',
                       'WOLMERKV': 'DEV_FAMILY_WOLMERKV', 'QUILLSTOKE': 'DEV_FAMILY_QUILLSTOKE',
                       'WICKENDER': 'DEV_FAMILY_WICKENDER'}
CONFIG_DEVICES = {'HULM': 'ZPDS4', 'ZENNOCKII': 'ZPDS4', 'JEBROV': 'ZPDS64', 'JOSTLEMAR': 'ZPDQ256'}
# Families whose constant sets the parts list names, one record each: family, record name.
PCF_FAMILIES = ['JOSTLEMAR', 'QUILLSTOKE', 'WOLMERKV', 'JEBROV']


def _family_row(family: str) -> dict:
    """Values of one family's row; number columns use every number form the table knows."""
    row = {'family': family}
    fbgen = family in FRAME_GENERATOR_FAMILIES
    # The bitstream form: the converter's families are marked; the frame-generator flow comes
    # from a device's PCF family.
    value = next((f.value for f in catalogue.families() if f.debug == family), None)
    row['support_legacy_f2p'] = 'TRUE' if value in pcf_rows.FORMS else ''
    if value in pcf_rows.FORMS:
        row['cmp_end_padding_alignement'] = '1<<10'  # compressed bitstreams end on 1,024 bits
    row['support_asc'] = 'TRUE' if family in SERIAL_CONFIG_FAMILIES else 'FALSE'
    row['support_sld'] = 'TRUE' if family in SERIAL_CONFIG_FAMILIES else ''
    row['advanced_family'] = 'TRUE' if fbgen else 'FALSE'
    row['support_ob'] = 'TRUE' if fbgen else ''
    row['support_ba_flow'] = 'TRUE' if family in SDM_FAMILIES else ''
    row['use_sdm'] = 'TRUE' if family in SDM_FAMILIES else ''
    row['ini_fbgen_flow'] = 'TRUE' if fbgen and family not in ON_CHIP_FLASH_FAMILIES else ''
    row['jtag_program_initialize_microsec'] = '200' if fbgen else ''
    row['jtag_program_startup_tck'] = '0x7D0' if fbgen else '128'
    row['jtag_configuration_prepad_bits'] = '1<<4' if fbgen else ''
    if family in ENCRYPTING_FAMILIES:
        row['ekp_alg_family'] = ENCRYPTING_FAMILIES[family]
        row['aes_n_fuse_bits'] = '0x100'
        row['aes_n_nv_key_bits'] = '256'
        row['aes_n_v_key_bits'] = '256'
        row['n_iv_bits'] = '0x80'
        row['support_aes_wo_ini'] = 'TRUE'
    if fbgen:
        row['cmp_fbgen_start_block'] = 'NPCF_BLOCK_CRAM'
        row['cmp_fbgen_end_block'] = 'NPCF_BLOCK_POSTAMBLE'
        row['fbgen_cvp_core_start_block'] = 'NPCF_BLOCK_ERAM'
        row['fbgen_hps_core_start_block'] = 'NPCF_BLOCK_CB_HEADER2'
        row['cmp_end_padding_alignement'] = '1<<10'
        row['cvp_post_iocsr_padding_cbws'] = '0x40'
        row['cvp_pre_core_padding_cbws'] = '16'
        row['as_cb_4byte_addressing'] = 'TRUE'
        row['as_second_offset_addr'] = '0x1000000'
        row['asx1_second_offset_extra_bytes'] = '4'
        row['asx4_second_offset_extra_bytes'] = '1<<3'
        row['default_prog_mode'] = 'PGMIO_BNST_X8'
        row['flash_width_bits'] = '32'
    if family in SERIAL_CONFIG_FAMILIES:
        row['ps_cmp_dclk_ratio'] = '1'
        row['fpp_cmp_dclk_ratio'] = '4'
        row['fppx16_cmp_dclk_ratio'] = '8'
        row['fppx32_cmp_dclk_ratio'] = '-1' if family in SDM_FAMILIES else '8'
        row['asc_dummy_cycle'] = '8'
        row['spi_dummy_clk_x1_128mb'] = '8'
        row['spi_dummy_clk_x4_128mb'] = '6'
        row['spi_dummy_clk_x4_256mb'] = '0xA'
        row['supported_max_cascaded_asc_count'] = '3' if fbgen else '1'
        row['as_minimum_flash_density'] = '16' if fbgen else '4'
        row['support_remote_local_update'] = 'TRUE'
        row['support_asc_ini'] = 'PGM_ALLOW_ASC_' + family if family in SDM_FAMILIES else ''
    row['cfg_dev'] = CONFIG_DEVICES.get(family, '')
    row['support_prpof'] = 'TRUE' if family in ('JOSTLEMAR', 'QUILLSTOKE') else ''
    row['support_ru_cvp'] = 'TRUE' if family in ('JOSTLEMAR', 'MARBECK') else ''
    row['support_fi'] = 'TRUE' if family in ('JOSTLEMAR', 'WOLMERKV') else ''
    row['skip_fbgen'] = 'TRUE' if family == 'HOLLERD' else ''
    row['unsupported_by_zpd2'] = 'TRUE' if family in FRAME_GENERATOR_FAMILIES else ''
    row['unsupported_by_brannow'] = 'TRUE' if family in SDM_FAMILIES else ''
    return row


def pcf_records():
    """(family, PCF record name, device) of the constant-set records: the first FPGA of each
    PCF family, named after its device."""
    records = []
    for family in PCF_FAMILIES:
        device = next(d for d in catalogue.devices() if d.family == family and d.kind == 'fpga')
        records.append((family, device.user.upper() + '_PCF', device))
    return records


def rows() -> list:
    out = [_family_row(f.debug) for f in catalogue.families()]
    generic = _family_row('GENERIC')
    generic['family'] = 'GENERIC'
    out.append(generic)
    for family, name, _device in pcf_records():
        row = _family_row(family)
        del row['family']
        row['pcf'] = name
        row['dummy_string'] = 'record_of_' + name.lower()
        row['dummy_word'] = '70000'
        row['dummy_dword'] = '-2'
        row['dummy_byte'] = '0x1F'
        row['dummy_bool'] = 'TRUE'
        out.append(row)
    out.append({'device': 'GENERIC', 'cfg_dev': 'ZPDS16', 'jtag_program_startup_tck': '0X1F'})
    out.append({'part': 'GENERIC', 'cfg_dev': 'ZPDS16'})
    assert len(out) == 68, len(out)
    for row in out:
        assert sum(1 for k in ('family', 'pcf', 'device', 'part') if row.get(k)) == 1
    return out


def csv_text() -> str:
    lines = [','.join(t for _k, t in COLUMNS), ','.join(k.upper() for k, _t in COLUMNS)]
    for row in rows():
        for key in row:
            assert key in dict(COLUMNS), key
        lines.append(','.join(row.get(k, '') for k, _t in COLUMNS))
    return '\n'.join(lines) + '\n'


def parts_text() -> str:
    names = {device.value: name.lower() for _f, name, device in pcf_records()}
    devices = {d.value: d for d in catalogue.devices()}
    first = {}
    for part in catalogue.parts():
        if part.device != 0 and part.device not in first:
            first[part.device] = part
    lines = ['// Parts list of the device-information generator: per device with parts, its first part.',
             '// part device family package pins speed pcf']
    for value in sorted(first):
        part = first[value]
        device = devices[value]
        fields = [part.user, device.user, device.family, part.package or '-', str(part.pins), part.speed or '-',
                  names.get(value, 'NONE')]
        for field in fields:
            assert field and not any(c in field for c in ' \t,'), fields
        lines.append(' '.join(fields))
    return '\n'.join(lines) + '\n'


def md5_text(table: str) -> str:
    digest = hashlib.md5(table.encode('ascii')).hexdigest()
    return ('// Written by tools/catalogue/devinfo_rows.py: the MD5 of pgm/pgmio/data/pgmio_dev_info.csv.\n'
            '#include "pgmio_dev_info_manager.h"\n\n'
            'const char PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_CSV_MD5[33] = "%s";\n' % digest)


def outputs() -> dict:
    table = csv_text()
    return {CSV_PATH: table, PARTS_PATH: parts_text(), MD5_PATH: md5_text(table)}


def main(argv: list) -> int:
    fresh = '--fresh' in argv
    failures = 0
    for path, text in outputs().items():
        if fresh:
            try:
                with open(path, 'r', encoding='ascii', newline='') as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                print('stale: %s (run tools/catalogue/devinfo_rows.py)' % os.path.relpath(path, ROOT))
                failures += 1
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='ascii', newline='') as f:
                f.write(text)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
