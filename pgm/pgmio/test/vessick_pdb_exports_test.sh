#!/bin/sh
# The dynamic symbol table of libvessick: every persistent class but PGMIO_ASC_INFO exports its
# registration record, its record lookups and its serialiser; PGMIO_ASC_INFO's stay inside the
# library.  The adapter mapping exports its interface.
lib="$1"
[ -f "$lib" ] || { echo "no library $lib"; exit 1; }
# Defined dynamic symbols, demangled, without address and kind.
names=$(nm -DC --defined-only "$lib" | sed 's/^[0-9a-fA-F]* [A-Za-z] //') || exit 1
fail=0
expect() {  # expect <what> <expected count> <count>
    if [ "$3" -ne "$2" ]; then echo "FAIL: $1: $3, expected $2"; fail=1; else echo "ok: $1: $3"; fi
}
has() {  # 1 when a symbol is named exactly $1 (constructors and destructors come twice), else 0
    if printf '%s\n' "$names" | grep -q -F -x -e "$1"; then echo 1; else echo 0; fi
}
persistence_members() {  # how many of the five persistence members of class $1 are exported
    n=0
    for m in 's_thunk' 'pdb_thunk_info() const' 'pdb_this_ptr() const' 'operator<<(PDB_MAGIC) const' \
             'operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&)'; do
        n=$((n + $(has "$1::$m")))
    done
    echo $n
}
for c in PGMIO_ADAPTER_ENTRY PGMIO_ADAPTER_MAPPING PGMIO_ARM_REDUNDANCY PGMIO_BRANNOW_CONSTANTS \
         PGMIO_CFI_CONSTANTS PGMIO_CHANNEL_PIN_PAIR PGMIO_DEVICE_CONSTANTS PGMIO_DIE_PKG_PAIR \
         PGMIO_ERAM_LOCATIONS PGMIO_F2P_CONSTANTS PGMIO_GIA_MASK PGMIO_HOLLERD_CONSTANTS \
         PGMIO_INTERNAL_FLASH_CONSTANTS PGMIO_JTAG_CONSTANTS PGMIO_PCF_ENTRY PGMIO_PCF_EXCEP PGMIO_PCF_FIELD \
         PGMIO_PCF_FILE_INFO PGMIO_PCF_JEDEC PGMIO_PCF_OPTIONS PGMIO_PCF_PARAMETERS PGMIO_PIN_BIT_MASK \
         PGMIO_PRESERVATION_INFO PGMIO_SENSITIVITY_BLOCK PGMIO_SENSITIVITY_BLOCK_DEFINITION \
         PGMIO_SENSITIVITY_DEFINITION PGMIO_SENSITIVITY_DEFINITION_NPCF PGMIO_SENSITIVITY_DEFINITION_PCF \
         PGMIO_SENSITIVITY_RECT PGMIO_SENSITIVITY_SCHEME PGMIO_SOC_IOCSR_INFO PGMIO_SPARE_ROW_CONSTANTS \
         PGMIO_USERCODE_INFO PGMIO_W4_II_STAGE PGMIO_W4_I_STAGE_ADDR PGM_BIT_ARRAY; do
    expect "$c persistence members" 5 "$(persistence_members "$c")"
done
expect "PGMIO_ASC_INFO members" 0 "$(printf '%s\n' "$names" | grep -c '^PGMIO_ASC_INFO::')"
expect "registration records" 36 "$(printf '%s\n' "$names" | grep -c '::s_thunk$')"
for f in 'PGMIO_ADAPTER_MAPPING()' 'PGMIO_ADAPTER_MAPPING(PGMIO_ADAPTER_MAPPING const&)' \
         'operator=(PGMIO_ADAPTER_MAPPING const&)' 'is_device_supported(DEV_DEVICE_ENUM, int) const' \
         'is_die_type_supported(DEV_DEVICE_ENUM) const' 'get_p2c_list(DEV_DEVICE_ENUM) const' \
         'get_sdin_list(DEV_DEVICE_ENUM) const' 'get_channel_to_pin[abi:cxx11](int) const' \
         'get_pin_to_channel(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >) const'; do
    expect "PGMIO_ADAPTER_MAPPING::$f" 1 "$(has "PGMIO_ADAPTER_MAPPING::$f")"
done
exit $fail
