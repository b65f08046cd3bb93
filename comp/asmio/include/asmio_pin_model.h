// The modular I/O pin model: the assembler's model of the device's general-purpose I/Os for
// one compile.
//
// The assembler constructs one model per compile; construction reads which I/O positions the
// device has (the GID maps of the assembler database's device information tree), which pins
// are bonded, unused or reserved as reference pins, and the index-conversion tables of the
// device's family, and registers the model as ASM_MODEL::s_modular_io_pin_model, through which
// the setting objects reach it.  During the atom phase the framework hands every atom to the
// model; afterwards the setting objects query pin states, location ids and index conversions.
//
// An I/O is addressed by a block type (ASMDB_ARCH_GROUP_BLOCK_TYPE) and an io index within
// that block type; the device database names pad positions by location ids (32-bit global ids).
// -1 means "no such I/O" in every result (4294967295 where the result is unsigned).
//
// Device data, the device information tree and the netlist come from the compile and are
// trusted: data that contradicts the model (a pad outside every GID map, a pin whose state is
// already set, a family the model does not support) is a fatal internal error (tag "ASMIO").
//
// Copies are deep: a copy owns tables of its own (it shares only the pad atoms, which belong to
// the netlist) and is not registered.  One thread at a time.
#pragma once

#include "asm_iocsr.h"
#include "asm_model.h"
#include "asmio_flat_map.h"
#include "asmio_io_usage_list.h"
#include "cdb_port_types.h"
#include "qtl.h"
#include "quessa_export.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <vector>

class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_NODE;
class DEV_DIE_INFO;
class DEV_PAD_INFO;

// The module's debug trace: message level 2 under the module name "ASMIO".
QUESSA_EXPORT bool asmio_debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

class QUESSA_EXPORT ASMIO_MODULAR_IO_PIN_MODEL : public ASM_MODEL
{
public:
    // The usage kinds of I/O atoms; ASMIO_USAGE_END means "not classified" and is no flag.
    enum ASMIO_IO_USAGE_ENUM : int
    {
#define ASMIO_IO_USAGE_ENUMERATOR(value, name, text) name = value,
        ASMIO_IO_USAGE_LIST(ASMIO_IO_USAGE_ENUMERATOR)
#undef ASMIO_IO_USAGE_ENUMERATOR
        ASMIO_USAGE_END = 95
    };
    using ASMIO_IO_USAGE_MASK = QTL_ENUM_FLAG<ASMIO_IO_USAGE_ENUM, 95>;

    // The state of a pin position.
    enum IO_PIN_TYPE : int
    {
        UNBONDED = 0,  // the pad has no package pin
        UNUSED = 1,    // bonded, no atom placed there
        USED = 2,      // an atom of the netlist occupies it
        VREF = 3       // reserved as a reference pin; configured like a used pin
    };

    // The chip's reservation of unused pins (the values of CDB_CHIP_DB_ENTRY::RESERVED_MODE).
    enum UNUSED_PINS_RESERVED_MODE : int
    {
        AS_INPUT_TRI_STATED = 0,
        AS_OUTPUT_DRIVING_GROUND = 1,
        AS_OUTPUT_DRIVING_UNSPECIFIED = 2,
        AS_INPUT_TRI_STATED_WITH_BUS_HOLD = 3,
        AS_INPUT_TRI_STATED_WITH_WEAK_PULL_UP = 4,
        UNRESERVED = 5
    };

    // The polarity a connection query accepts.
    enum ASMIO_INVERSION_STATUS : int
    {
        ASMIO_INV_ANY = 0,
        ASMIO_INV_POS = 1,  // the input must not be inverted
        ASMIO_INV_NEG = 2   // the input must be inverted
    };

    // The clock profile of an output-phase-alignment atom.
    struct ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE
    {
        bool use_phasectrl_clock = false;
        bool use_primary_clock = true;
        bool use_phasectrlin = false;
        bool locked_to_dqs_clock = false;
        bool locked = false;
        std::uint32_t phase_setting = 0;
        bool use_delayed_clock = false;
        std::uint32_t phase_setting_for_delayed_clock = 2;
        int invert_phase = 1;  // a CDB_ATOM_CYCLE_DELAY_MODE_ENUM value; 1: false
    };

    // Leveling-multiplexer usage of one DQS group.
    struct ASMIO_W5_LEVELING_MUX_USAGE
    {
        bool hr_rsc_clock_core_routed = true;
        bool dqsena_clock_inverted = false;
        bool io_clock_divider_clock_inverted = false;
        bool fifo_clock_not_hr_rsc = false;
    };

    // Builds the model of the compile (see the file comment) and registers it.  The die
    // information is accepted and not used.
    ASMIO_MODULAR_IO_PIN_MODEL(const CDB_CHIP_DB_ENTRY* chip, const DEV_DIE_INFO* die_info,
                               const DEV_PAD_INFO* pad_info);
    ASMIO_MODULAR_IO_PIN_MODEL(const ASMIO_MODULAR_IO_PIN_MODEL& other);
    ASMIO_MODULAR_IO_PIN_MODEL& operator=(const ASMIO_MODULAR_IO_PIN_MODEL& other);
    ~ASMIO_MODULAR_IO_PIN_MODEL() override;

    // The model wants every atom and the end of the phase.
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

    // Location id -> (block type, io index): the first GID map, in ascending block-type order,
    // that holds the location; -1 with block type 0 when none does.
    virtual std::uint32_t look_up_io_block_type_and_index(std::uint32_t location_id,
                                                          ASMDB_ARCH_GROUP_BLOCK_TYPE& block_type) const;
    // (block type, io index) -> the smallest location id with that index; `location_id` is left
    // untouched when there is none.
    virtual void look_up_io_gid(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index,
                                std::uint32_t& location_id) const;
    // The index of a location in an advanced block (52 to 57; 160: the DQS clock tree); -1 when
    // absent.
    virtual std::uint32_t look_up_advanced_io_index(std::uint32_t location_id,
                                                    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const;
    // The io index of the same I/O in another block type; -1 when the family has no such
    // conversion or the index no entry.
    virtual std::int32_t convert_index(std::int32_t io_index, ASMDB_ARCH_GROUP_BLOCK_TYPE from,
                                       ASMDB_ARCH_GROUP_BLOCK_TYPE to) const;

    // The atom phase: marks the atom's pin position USED, classifies the atom into the usage
    // mask of its I/O (and records the I/O's pad), files output-phase-alignment clock
    // profiles, checks DDIO, half-rate and configuration atoms and fills the clock caches.
    // Where the atom sits comes from ASM_MODEL's index statics.
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;

    // The usage an I/O atom realises; `usage` (preset by the caller to ASMIO_USAGE_END) is left
    // untouched when no rule applies.
    void get_io_type(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage);

    // Usage masks, pads and pin states of the I/Os.  get_io_mask and get_io_pad_pointer need
    // an I/O that has one (exists_io_mask, exists_io_pad_pointer); the pin-list queries need a
    // block type with pin positions.
    bool exists_io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index) const;
    void get_io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index, ASMIO_IO_USAGE_MASK& mask) const;
    bool exists_io_pad_pointer(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index) const;
    CDB_ATOM_NODE* get_io_pad_pointer(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index) const;
    std::uint32_t get_pin_type_list_size(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const;
    // Replaces the contents of `pin_types` by the block type's pin states.
    void get_pin_types(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::map<std::uint32_t, IO_PIN_TYPE>& pin_types) const;
    // The block type's pin states as the model keeps them, in index order, not copied (null for
    // a block type without pin positions); valid until the model takes another atom.
    const ASMIO_FLAT_MAP<std::uint32_t, IO_PIN_TYPE>* find_pin_types(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const;

    // Whether an output-phase-alignment atom of DQS group `dqs_index` is clocked by the group's
    // DQS clock (false: by its DQ clock).
    bool out_phase_align_uses_dqs_clk(CDB_ATOM_NODE* atom, unsigned long dqs_index) const;
    // Whether the clock of the output-enable register of high-speed I/O `io_index` is inverted;
    // false for an I/O without one.
    bool is_wv_oe_clkout0_inverted(unsigned long io_index) const;
    // The leveling-multiplexer usage of a DQS group, or null for a group never seen.
    void get_w5_leveling_mux_usage(long dqs_index, ASMIO_W5_LEVELING_MUX_USAGE*& usage);

    // Whether output (out_port, out_index) of `atom` drives exactly one input, (in_port,
    // in_index) with an accepted polarity, over a direct connection, of an atom that fits
    // `usage`.
    bool is_single_direct_connect(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port, std::uint16_t out_index,
                                  ASMIO_IO_USAGE_ENUM usage, DB_INPUT_PORT_TYPE in_port, std::uint16_t in_index,
                                  ASMIO_INVERSION_STATUS polarity) const;
    // The same over block-local connections, for one fan-out (two for the T11 delay chains),
    // checking the destination's classification: true when at least one fan-out has the asked
    // port, connection and polarity, and every such fan-out fits `usage`.
    bool is_single_or_2_fanout(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port, std::uint16_t out_index,
                               ASMIO_IO_USAGE_ENUM usage, DB_INPUT_PORT_TYPE in_port, std::uint16_t in_index,
                               ASMIO_INVERSION_STATUS polarity) const;
    // Walks the routing from an atom output, depth first: `found` gets, per path that reaches a
    // block-boundary element (types 47, 48, 448), the element before it (null: none); `ends`,
    // per path that reaches a source or destination, the element two steps before it.  Both
    // are appended to and may hold duplicates.  A routing loop is a fatal internal error.
    void find_res_from_output(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port, std::uint16_t out_index,
                              std::vector<CDB_RE_NODE*>& found, std::vector<CDB_RE_NODE*>& ends);
    void search_for_nodes(CDB_RE_NODE* node, CDB_RE_NODE* previous, std::vector<CDB_RE_NODE*>& found,
                          std::vector<CDB_RE_NODE*>& ends);

    ASM_IO_PIN_MODE_TYPE get_unbonded_pin_mode() const { return m_unbonded_pin_mode; }
    ASM_IO_PIN_MODE_TYPE get_unused_pin_mode() const { return m_unused_pin_mode; }
    UNUSED_PINS_RESERVED_MODE get_unused_pins_reserved_mode() const { return m_unused_pins_reserved_mode; }

    // The I/O-module (BCM) block type that serves an I/O of block type 132, for module family
    // 269 or 279; BLOCK_NO_TYPE when none does.
    ASMDB_ARCH_GROUP_BLOCK_TYPE get_bcm_block_type_for_io(long io_index,
                                                          ASMDB_ARCH_GROUP_BLOCK_TYPE module_family) const;

    // I/O standards.  SSTL/HSTL-class standards: the differential ones of every voltage, and
    // the single-ended and differential ones at 2.5 V and 1.8 V (SSTL) and 1.5 V, 1.8 V and
    // 1.2 V (HSTL).  Neither changes the standard.
    bool check_for_diff_xstl_standard(DEV_IO_STANDARD_ENUM& io_standard) const;
    bool check_for_xstl_standard(DEV_IO_STANDARD_ENUM& io_standard) const;
    // Replaces an xSTL standard (check_for_xstl_standard) by the plain standard of its voltage,
    // for boundary scan; any other standard is fatal.
    void get_lvttl_io_standard(DEV_IO_STANDARD_ENUM& io_standard);
    // For a differential standard at an I/O pad whose input buffer has no complementary input
    // connected: the single-ended standard its input falls back to.  Unchanged while the
    // differential input is in use or the pad drives no input buffer.
    void get_correct_io_standard(CDB_ATOM_NODE* io_pad, DEV_IO_STANDARD_ENUM& io_standard);
    // The input-buffer settings of a standard, for base families 8 and 51 only (any other
    // family, and a standard the family does not know, is fatal): the buffer's class, the PCI
    // switch control, and the SSTL (block type 132) or LVDS (block type 180) input option;
    // false for other block types.
    ASM_IOCSR_INB_STD_ENUM get_io_input_buffer_control_setting(DEV_IO_STANDARD_ENUM io_standard) const;
    bool get_PCI_switch_control_setting(DEV_IO_STANDARD_ENUM io_standard) const;
    bool get_LVDS_SSTL_input_option_setting(DEV_IO_STANDARD_ENUM io_standard,
                                            ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const;

    // With the switch asmio_dump_model on, writes the model as text into
    // "<chip name>_asmio_model.txt" in the project's folder (replacing the file whole); a file
    // that cannot be written is only traced.  The switch is read at each call.
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    // The model as text, each line after `indent` tabs: header, pin modes, every I/O position
    // with its pad, usage flags and pad atom, output-phase-alignment clock profiles and, with
    // the switch asmio_dump_conversion_maps on, every conversion table.
    void print(std::ostream& out, int indent) const;

protected:
    using GID_MAP = ASMIO_FLAT_MAP<std::uint32_t, std::uint32_t>;  // location id -> io index
    using PIN_LIST = ASMIO_FLAT_MAP<std::uint32_t, IO_PIN_TYPE>;   // io index -> state
    using CONVERSION_MAP = ASMIO_FLAT_MAP<std::int32_t, std::int32_t>;  // from io index -> to io index

    void init_pin_modes_from_chip(const CDB_CHIP_DB_ENTRY* chip);
    void read_gidmap_block_cache_from_dirt();
    void read_bfx_dqs_clock_tree_from_dirt();

    // The GID map of any block type, built from the device information tree; `out` must be empty.
    void construct_gid_to_pin_index_map(GID_MAP& out, ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const;
    // table[io index] = the index that the die's table `name` gives for it (it must give one).
    void add_conversion_index(const std::string& name, std::uint32_t io_index, CONVERSION_MAP& table) const;
    // The index that the die's table `name` gives for `io_index` (it must give one).
    std::int32_t convert_index(const std::string& name, std::uint32_t io_index) const;

    // Classifies the atom and sets its flag in the mask of I/O (block type, io index).
    void put_atom_in_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index, CDB_ATOM_NODE* atom);

    // The family classifications and their delay-chain and clock-phase-selector steps.
    void get_io_type_for_wolmerkv(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage);
    void get_io_type_for_jebrov(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage);
    void get_delay_chain_type_for_wolmerkv(unsigned location_id, ASMIO_IO_USAGE_ENUM& usage) const;
    void get_delay_chain_type_for_jebrov(unsigned location_id, ASMIO_IO_USAGE_ENUM& usage) const;
    void get_clk_phase_select_type_for_wolmerkv(unsigned location_id, ASMIO_IO_USAGE_ENUM& usage) const;
    void get_clk_phase_select_type_for_jebrov(unsigned location_id, ASMIO_IO_USAGE_ENUM& usage) const;
    // The design name of a location's sub-block, lower-cased / as stored.
    std::string get_ic_design_string(unsigned location_id) const;
    std::string get_ic_design_string_in_blc_auto(unsigned location_id) const;

    // Output-phase-alignment clock profiles of the DQS groups.
    void process_output_phase_alignment(CDB_ATOM_NODE* atom, unsigned long dqs_index);
    void create_opa_clock_profile(CDB_ATOM_NODE* atom, ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage) const;
    bool opa_clocks_match(const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage1,
                          const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage2) const;
    void update_opa_clock_profile(ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* cached_usage,
                                  const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* new_usage);
    CDB_ATOM_NODE* get_pad_atom_for_output_phase_alignment(CDB_ATOM_NODE* opa) const;

    // The output-enable clock inversion and leveling-multiplexer caches.
    void cache_inversion_on_clock_to_oe_ff(CDB_ATOM_NODE* atom, unsigned long io_index);
    void compute_w5_leveling_mux_usage_cache(CDB_ATOM_NODE* atom);

    // The conversion-map builders of the families.
    void build_conversion_maps_for_jebro5();
    void build_conversion_maps_for_zennock5();
    void build_conversion_maps_for_bfx();
    void build_conversion_maps_for_marbeck();
    void build_conversion_maps_for_wolmerk5();
    void build_conversion_maps_for_gorse();

    // The input-buffer settings of a standard, dispatched on the base family.
    void get_input_buffer_cff_sttings(DEV_IO_STANDARD_ENUM io_standard, ASM_IOCSR_INB_STD_ENUM& inb_std,
                                      bool& pci_switch_control, bool& lvds_input_option,
                                      bool& sstl_input_option) const;
    void get_input_buffer_cff_sttings_for_jebro5(DEV_IO_STANDARD_ENUM io_standard, ASM_IOCSR_INB_STD_ENUM& inb_std,
                                                 bool& pci_switch_control, bool& lvds_input_option,
                                                 bool& sstl_input_option) const;
    void get_input_buffer_cff_sttings_for_wolmerk5(DEV_IO_STANDARD_ENUM io_standard,
                                                   ASM_IOCSR_INB_STD_ENUM& inb_std, bool& pci_switch_control,
                                                   bool& lvds_input_option, bool& sstl_input_option) const;

    // The die-table builders' shared steps.  A table copied from the die into the map of
    // `target`; `failure` names the check of a missing entry (null: add_conversion_index's).
    struct DIE_TABLE_COPY
    {
        int target;
        const char* table;
        bool with_flag;  // copied only when the family's h-side flag is set
        const char* failure;
    };
    // A pair of die tables (I/O module, position in it) whose position-0 GPIOs give a reverse
    // map from module index to GPIO index.
    struct IO_MODULE_CANDIDATE
    {
        int module_type;
        const char* module_table;
        const char* position_table;
        const char* label;  // line label of the list file
        bool with_flag;
    };
    struct DIE_TABLE_FAMILY
    {
        std::span<const DIE_TABLE_COPY> dqs_tables;
        std::span<const DIE_TABLE_COPY> gpio_tables;
        std::span<const int> reverse_caches;
        std::span<const IO_MODULE_CANDIDATE> candidates;
        // The list of reverse entries, written into the project folder; null: no list, and the
        // family looks its module tables up with checks of its own, takes a GPIO on its
        // position alone and checks the module count always.
        const char* list_file;
    };
    // The leveling delay chains' map 156 -> 267.
    void build_leveling_delay_chain_map();
    // The DQS and GPIO tables, the reverse I/O-module maps and the dump (asmio_dump_model).
    void build_die_table_maps(const DIE_TABLE_FAMILY& family, bool h_side_flag);

    std::map<int, PIN_LIST> m_pin_type_list;
    ASM_IO_PIN_MODE_TYPE m_unbonded_pin_mode = ASM_IO_PIN_MODE_INPUT;
    ASM_IO_PIN_MODE_TYPE m_unused_pin_mode = ASM_IO_PIN_MODE_INPUT;
    UNUSED_PINS_RESERVED_MODE m_unused_pins_reserved_mode = AS_INPUT_TRI_STATED;
    std::map<int, GID_MAP> m_gidmap_block_cache;
    // Per block type of m_gidmap_block_cache: io index -> the smallest location id with that
    // index (-1: none), so that look_up_io_gid answers at once.
    std::map<int, std::vector<std::int64_t>> m_gid_by_io_index;
    std::map<int, ASMIO_FLAT_MAP<std::int32_t, ASMIO_IO_USAGE_MASK>> m_index_to_atom;
    std::map<int, ASMIO_FLAT_MAP<std::int32_t, CDB_ATOM_NODE*>> m_index_to_pad;
    std::map<int, GID_MAP> m_advanced_gidmap_block_cache;
    std::map<int, std::map<int, CONVERSION_MAP>> m_conversion_map_cache;
    std::map<unsigned long, bool> m_oe_clock_inversion_cache;
    std::map<std::uint32_t, ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE> m_opa_dqs_clock_usage;
    std::map<std::uint32_t, ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE> m_opa_dq_clock_usage;
    bool m_forbid_ddio_out_clock = true;
    std::map<std::uint32_t, ASMIO_W5_LEVELING_MUX_USAGE> m_w5_leveling_mux_usage_cache;

private:
    // The rules that classify an atom, by base family (get_io_type does the rest).
    void classify_io_atom(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage);
    // What get_io_type found for each atom asked about, under the compile statics it was found
    // with (NO_USAGE: no rule assigned one).  The netlist and the device data do not change
    // while the model lives, so only a change of those statics makes the results stale.
    struct IO_TYPE_CONTEXT
    {
        DEV_FAMILY_ENUM base_family;
        const ASM_DDB_PROXY* ddb_proxy;
        const ASMCC_CHIP_MODEL* chip_model;
        bool operator==(const IO_TYPE_CONTEXT&) const = default;
    };
    static constexpr int NO_USAGE = -1;
    IO_TYPE_CONTEXT m_io_type_context{};
    // A table of (atom, usage) indexed by the atom's id, so that atoms handed over in netlist
    // order read it in order; an atom whose entry holds another atom of the same id (an atom of
    // another netlist) is kept in an open-addressing table beside it, its size a power of two,
    // at most half full.
    std::vector<std::pair<const CDB_ATOM_NODE*, int>> m_io_type_by_id;
    std::vector<std::pair<const CDB_ATOM_NODE*, int>> m_io_type_cache;
    std::size_t m_io_type_cache_count = 0;
    std::size_t io_type_slot(const CDB_ATOM_NODE* atom) const;
    // The entry of `atom` when it has one; null when none.
    const std::pair<const CDB_ATOM_NODE*, int>* find_io_type(const CDB_ATOM_NODE* atom) const;
    void keep_io_type(const CDB_ATOM_NODE* atom, int usage);

    // The pin-list entry of a pad's location (the three location checks of construction).
    IO_PIN_TYPE& pin_entry_of_location(std::uint32_t location_id);

    // The GID map of an advanced or an I/O block type (fatal when the model has none).
    const GID_MAP& advanced_gid_map(int block_type) const;
    const GID_MAP& io_gid_map(int block_type) const;
    // The pad-derived builders' shared steps (see the source).
    void map_dqs_to_io_bank(const GID_MAP& dqs_gid_map, CONVERSION_MAP& leveling_cache) const;
    void map_dqs_to_side(const GID_MAP& dqs_gid_map, CONVERSION_MAP& hio_dqs, CONVERSION_MAP& vio_dqs) const;
    void map_dqs_to_hio_and_vio(const GID_MAP& dqs_gid_map, CONVERSION_MAP& hio_cache, CONVERSION_MAP& vio_cache) const;
    enum OWN_DQS_RULE
    {
        NO_OWN_DQS,                   // only DQS, DQSB and x4 DQ pads belong to a group
        OWN_DQS_AT_UNUSED_POSITION,   // and a pad at an unused DQS position is its own DQS
        OWN_DQS_AT_UNUSED_VIO_POSITION  // the same, on a side served by vertical I/O only
    };
    std::uint32_t map_ios_to_dqs(const GID_MAP& io_map, OWN_DQS_RULE own_dqs_rule, bool check_oct_group,
                                 CONVERSION_MAP& to_dqs) const;
    void map_ios_to_dqs_oct(const std::map<int, std::int32_t>& dqs_oct_map, const GID_MAP& io_map,
                            CONVERSION_MAP& to_oct) const;
    std::map<int, std::int32_t> dqs_oct_groups(const GID_MAP& dqs_gid_map) const;
    void map_ios_to_dq_position(const GID_MAP& io_map, CONVERSION_MAP& to_position) const;
    void copy_die_table(const DIE_TABLE_COPY& row, std::uint32_t index, CONVERSION_MAP& table) const;
    // Writes `text` whole into the file `file_name` in the project's folder; nothing is written
    // (and a trace says why) without a project path, for a name that would leave the folder,
    // or when the write fails.
    static void write_project_file(const std::string& file_name, const std::string& text);
    void write_dump_file(const std::string& file_name) const;
};
