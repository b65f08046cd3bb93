// The atom netlist: atoms (CDB_ATOM_NODE) with their input and output terms and the
// connections between them, nested netlists below black-box atoms, and the visitor that
// family code hangs on an atom's type.
//
// A netlist is made by the compilation (or a caller: CDB_ATOM_NETLIST_BUILDER, cdb_atom_netlist_builder.h)
// and does not change while it is read; any thread may read it then.  The netlist owns its
// atoms, their terms and the netlists below its black boxes; every pointer handed out stays
// valid as long as the netlist.
//
// Atoms.  An atom has an id (its index in its netlist), a type (CDB_ATOM_TYPE; the types of
// cdb_atom_type_list.h have a class of their own, derived from CDB_ATOM_NODE, and a visit),
// kinds (the is_* predicates: the type's default kinds and those a builder adds), a location
// index (-1: unplaced) with its die element, numbered bits, an instance name, a routing
// element (set by the routing database), a physical implementation, a 16-bit number that the
// netlist keeps for it, configuration settings (read through the configuration interface of
// koskelm) and numbered attributes (read through the netlist utilities of bramwelk).
//
// Terms.  An input term (CDB_ATOM_ITERM) has a port type and literal index, a usage (the port
// it is used as), a flag word (CDB_ATOM_ITERM_ROUTED: the input is routed; the low five bits:
// the kind of global clock that drives it), an inversion, at most one source (a driving output
// term) or a tie to VCC or GND.  An output term (CDB_ATOM_OTERM) has its fan-outs, the input
// terms that it drives, in the order they were connected.  A routed design links terms to the
// routing database's objects that stand for them (set by the routing netlist, ryelandor).
// Traversal modes (`mode`) are taken for the calls' sake; the terms of this netlist connect
// directly, so every mode answers alike.
//
// Editing.  The fitter changes the netlist it fits: CDB_ATOM_FACTORY makes a new atom (or a
// family class is constructed directly), CDB_ATOM_NETLIST::add_node gives it the next id and
// takes it over, create_atom_info readies it for its name, hierarchy and chip entry; terms are
// added, connected (CDB_ATOM_OTERM::insert_fanout), tied, disconnected and cloned; delete_node
// disconnects an atom and frees it.  An id is never given twice, so get_max_atom_id only grows.
// Edits belong to the one thread that owns the netlist, and no read may run beside them.
#pragma once

#include "cdb_atom_type_list.h"
#include "cdb_chip_db_entry.h"
#include "cdb_port_types.h"
#include "big_time.h"
#include "dstr_enums.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The design change count of the process: every exported call that changes a design (an atom
// netlist made, edited or destroyed; any atom's type class, kinds, placement, physical
// implementation, names, chip entry, bits, short index, settings, attributes, polarity, power-up,
// LUT masks, carry, slice; a term made, connected, tied, named or given another port, usage,
// inversion, flags or delay chain; and every change of a routing netlist, ryelandor: made,
// destroyed, built, linked to atoms) raises it; it is never lowered.  Handing out an atom's
// settings for writing (the non-const get_settings) counts as a change.  What a reader derives
// from a design (its content, a digest of it) holds while the count is the one it read before
// deriving it.
ARDWYNNE_EXPORT std::uint64_t cdb_design_change_count();
ARDWYNNE_EXPORT void cdb_count_design_change();
// Settings handed out for writing stay writable through the reference for as long as their atom
// lives, with no call left to count a later write.  This fingerprint is taken over the content of
// every atom's settings that were ever handed out so (their atoms alive): a reader that keeps
// what it derived from a design while the change count stays also keeps the fingerprint it read,
// and derives again when it differs.  Its cost is that of those settings alone.
ARDWYNNE_EXPORT std::uint64_t cdb_writable_settings_fingerprint();

// The bytes of a design's content (CDB_ATOM_NETLIST::append_content, CDB_RE_NETLIST::append_content
// of ryelandor): fixed-width little-endian numbers and length-prefixed texts, in the order the
// writer puts them, handed to a sink a block at a time (so that a digest of a design of millions
// of atoms needs no buffer of its size).  Equal contents are equal designs.
class CDB_CONTENT_WRITER
{
public:
    // The sink takes each block of bytes in order; the last when the writer is flushed or goes.
    using SINK = void (*)(void* context, const char* bytes, std::size_t size);
    CDB_CONTENT_WRITER(SINK sink, void* context) : m_sink(sink), m_context(context) {}
    // Appends to `out`.
    explicit CDB_CONTENT_WRITER(std::string& out) : m_sink(&append_to_string), m_context(&out) {}
    ~CDB_CONTENT_WRITER() { flush(); }
    CDB_CONTENT_WRITER(const CDB_CONTENT_WRITER&) = delete;
    CDB_CONTENT_WRITER& operator=(const CDB_CONTENT_WRITER&) = delete;
    void put(std::int64_t value) { put_bytes(&value, sizeof(value)); }
    void put32(std::int32_t value) { put_bytes(&value, sizeof(value)); }
    void put_text(const std::string& text)
    {
        put32(static_cast<std::int32_t>(text.size()));
        put_bytes(text.data(), text.size());
    }
    void flush()
    {
        if (m_used != 0)
            m_sink(m_context, m_buffer, m_used);
        m_used = 0;
    }

private:
    static constexpr std::size_t BLOCK = 1 << 14;
    static void append_to_string(void* out, const char* bytes, std::size_t size)
    {
        static_cast<std::string*>(out)->append(bytes, size);
    }
    void put_bytes(const void* bytes, std::size_t size)
    {
        if (BLOCK - m_used >= size)
        {
            std::memcpy(m_buffer + m_used, bytes, size);
            m_used += size;
            return;
        }
        flush();
        if (size >= BLOCK)
            m_sink(m_context, static_cast<const char*>(bytes), size);
        else
        {
            std::memcpy(m_buffer, bytes, size);
            m_used = size;
        }
    }
    SINK m_sink;
    void* m_context;
    std::size_t m_used = 0;
    char m_buffer[BLOCK];
};

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class CDB_ATOM_VISITOR;
class CDB_RE_NODE;
class CDB_RE_OBJECT;
class CDB_RE_LINK;
class CDB_ATOM_NETLIST_BUILDER;
class CDB_ATOM_FACTORY;
class CDB_ATOM_HULM_LCELL_COMB;

// Atom types: 0 .. CDB_ATOM_TYPE_MAX - 1; the highest that a caller names is 939.
enum CDB_ATOM_TYPE : int
{
#define CDB_ATOM_TYPE_ENUMERATOR(number, NAME, name, kinds) CDB_ATOM_##NAME##_ENUM = number,
    CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_ENUMERATOR)
#undef CDB_ATOM_TYPE_ENUMERATOR
    CDB_ATOM_TYPE_MAX = 940
};

// Atom kinds, one bit each in an atom's kind mask.
enum CDB_ATOM_KIND : int
{
    CDB_ATOM_KIND_CLKBUF,
    CDB_ATOM_KIND_CLKSELECT,
    CDB_ATOM_KIND_CLK_PHASE_SELECT,
    CDB_ATOM_KIND_DDIO_IN,
    CDB_ATOM_KIND_DDIO_OE,
    CDB_ATOM_KIND_DDIO_OUT,
    CDB_ATOM_KIND_DELAY_CHAIN,
    CDB_ATOM_KIND_DQS_DELAY_CHAIN,
    CDB_ATOM_KIND_FF,
    CDB_ATOM_KIND_FRACTIONAL_PLL,
    CDB_ATOM_KIND_HALF_RATE_INPUT,
    CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT,
    CDB_ATOM_KIND_IO_CLOCK_DIVIDER,
    CDB_ATOM_KIND_IO_IBUF,
    CDB_ATOM_KIND_IO_OBUF,
    CDB_ATOM_KIND_IO_PAD,
    CDB_ATOM_KIND_IO_REG,  // a register of an I/O block
    CDB_ATOM_KIND_IR_FIFO_USERDES,
    CDB_ATOM_KIND_LCELL_COMB,
    CDB_ATOM_KIND_LEVELING_DELAY_CHAIN,
    CDB_ATOM_KIND_OUTPUT_ALIGNMENT,
    CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT,
    CDB_ATOM_KIND_PHY_CLKBUF,
    CDB_ATOM_KIND_PLL,
    CDB_ATOM_KIND_PLL_LVDS_OUTPUT,
    CDB_ATOM_KIND_PLL_OUTPUT_COUNTER,
    CDB_ATOM_KIND_PSEUDO_DIFF_OUT,
    CDB_ATOM_KIND_READ_FIFO,
    CDB_ATOM_KIND_SERDES_DPA,
    CDB_ATOM_KIND_VFIFO,
    CDB_ATOM_KIND_DLL,
    CDB_ATOM_KIND_DLL_OFFSET_CTRL,
    CDB_ATOM_KIND_DQS_CONFIG,
    CDB_ATOM_KIND_DQS_ENABLE,
    CDB_ATOM_KIND_DQS_ENABLE_CTRL,
    CDB_ATOM_KIND_DUTY_CYCLE_ADJUSTMENT,
    CDB_ATOM_KIND_HPS_SDRAM_PLL,
    CDB_ATOM_KIND_IO_CONFIG,
    CDB_ATOM_KIND_LFIFO,
    CDB_ATOM_KIND_LVDS_TX,
    CDB_ATOM_KIND_MEM_PHY,
    CDB_ATOM_KIND_PLL_EXTCLK_OUTPUT,
    CDB_ATOM_KIND_READ_FIFO_READ_CLOCK_SELECT,
    CDB_ATOM_KIND_READ_FIFO_READ_ENABLE,
    CDB_ATOM_KIND_TERMINATION,
    CDB_ATOM_KIND_TERMINATION_S2P_LOGIC,
    CDB_ATOM_KIND_RAM,
    CDB_ATOM_KIND_MAX
};

#define CDB_ATOM_KIND_BIT(kind) (std::uint64_t{1} << CDB_ATOM_KIND_##kind)

// The ports of a RAM, and the flags of a port's mode (as the netlist utilities of bramwelk
// keep them).
enum CDB_RAM_PORT_ENUM : int
{
    CDB_RAM_PORT_A = 0,
    CDB_RAM_PORT_B = 1
};

enum CDB_RAM_FLAG_ENUM : int
{
    CDB_RAM_FLAG_MAX = 128
};

// Flag word of an input term.
constexpr unsigned CDB_ATOM_ITERM_GLOBAL_CLOCK_MASK = 0x1fu;
constexpr unsigned CDB_ATOM_ITERM_ROUTED = 0x40u;

// The configuration settings of an atom, by setting number, as the configuration interface
// (koskelm) reads and writes them.  The boolean, enumeration, integer and unsigned settings and
// the boolean parameters (the ones every I/O atom carries) lie together in one array sorted by
// (kind, number), so that reading an atom's settings reaches one block of memory, not a tree
// node per setting; the rarer kinds keep a map each.
enum CDB_ATOM_SETTING_KIND : std::uint8_t
{
    CDB_ATOM_SETTING_BOOL,
    CDB_ATOM_SETTING_ENUM,
    CDB_ATOM_SETTING_INT,
    CDB_ATOM_SETTING_UINT,
    CDB_ATOM_SETTING_BOOL_PARAM  // the atom's boolean parameters
};

class ARDWYNNE_EXPORT CDB_ATOM_SETTINGS
{
public:
    // The value of a scalar setting (bool 0 or 1; int and unsigned as their 32 bits); false,
    // `value` untouched, when the atom has none.
    bool find(CDB_ATOM_SETTING_KIND kind, int number, std::uint32_t* value) const
    {
        const SCALAR* it = position(kind, number);
        if (it == scalars() + m_count || it->kind != kind || it->number != number)
            return false;
        *value = it->value;
        return true;
    }
    // Adds or replaces a scalar setting.
    void set(CDB_ATOM_SETTING_KIND kind, int number, std::uint32_t value);
    // Every setting, in (kind, number) order.
    void append_content(CDB_CONTENT_WRITER& out) const;

    std::map<int, BIG_TIME> times;
    std::map<int, std::string> strings;
    std::map<std::pair<int, int>, std::vector<bool>> bit_vectors;  // by (kind, index)

private:
    struct SCALAR
    {
        int number;
        CDB_ATOM_SETTING_KIND kind;
        std::uint32_t value;
    };
    // The first few settings lie in the atom itself (an I/O atom has four or five); more move
    // the whole table to the heap.
    static constexpr std::uint32_t INLINE_SCALARS = 6;
    const SCALAR* scalars() const { return m_count <= INLINE_SCALARS ? m_inline : m_heap.data(); }
    const SCALAR* position(CDB_ATOM_SETTING_KIND kind, int number) const
    {
        const SCALAR* it = scalars();
        const SCALAR* end = it + m_count;
        // Atoms carry a handful of settings: a scan beats a search.
        while (it != end && (it->kind < kind || (it->kind == kind && it->number < number)))
            ++it;
        return it;
    }
    std::uint32_t m_count = 0;
    SCALAR m_inline[INLINE_SCALARS] = {};  // the table while it has at most INLINE_SCALARS entries
    std::vector<SCALAR> m_heap;            // the table beyond that
};

class ARDWYNNE_EXPORT CDB_ATOM_ITERM
{
public:
    CDB_ATOM_NODE* get_my_node() const { return m_node; }
    DB_INPUT_PORT_TYPE get_port_type() const { return m_port; }
    int get_literal_index() const { return m_literal; }
    // The port this input is used as; DB_MAX_INPUT_PORT_TYPE when it carries no usage.
    DB_INPUT_PORT_TYPE get_any_usage_as() const { return m_usage; }
    bool has_usage() const { return m_usage != DB_MAX_INPUT_PORT_TYPE; }
    unsigned get_flags() const { return m_flags; }
    bool is_inverted() const { return m_inverted; }
    bool is_vcc() const { return m_tie == TIE_VCC; }
    bool is_gnd() const { return m_tie == TIE_GND; }
    bool is_vcc_or_gnd() const { return m_tie != TIE_NONE; }
    // Driven by an output term or tied to a constant.
    bool is_connected(int mode = 1) const;
    // The driving output term; null when there is none (unconnected or tied).
    CDB_ATOM_OTERM* get_source(int mode = 1) const;
    // The fan-out of the same source that follows this one; null at the last.
    CDB_ATOM_ITERM* get_next_fanout(int mode = 1) const;
    // The routing database's input object that stands for this input (ryelandor); null when
    // the input is not routed.
    CDB_RE_OBJECT* get_equivalent_re_iterm() const { return m_re_iterm; }
    // The input reads as a constant high: tied to VCC and not inverted, or to GND and inverted.
    bool is_logical_vcc() const;
    bool is_used_as(DB_INPUT_PORT_TYPE usage) const { return usage != DB_MAX_INPUT_PORT_TYPE && m_usage == usage; }
    // -1 when the input has no index in a delay chain of that type.
    int get_delay_chain_index(int chain_type) const;
    bool is_connected_to_delay_chain(int chain_type) const;

    // Editing (see the file comment).  What an input is connected to: one state at a time.
    enum CONNECT_STATE : int
    {
        VCC = 0,
        GND = 1,
        DISCONNECT = 2
    };
    // Leaves the current source (or tie) and takes the new state.
    void set_connect_state(CONNECT_STATE state);
    void set_vcc() { set_connect_state(VCC); }
    void set_gnd() { set_connect_state(GND); }
    void disconnect() { set_connect_state(DISCONNECT); }
    void set_inverted(bool inverted);
    void invert() { set_inverted(!m_inverted); }
    // An input carries at most one usage: setting one replaces the last.
    void set_usage(DB_INPUT_PORT_TYPE usage);
    void clear_usages() { set_usage(DB_MAX_INPUT_PORT_TYPE); }
    // Another input of the same atom with the same port type and literal index is a broken
    // invariant.
    void set_port_type(DB_INPUT_PORT_TYPE port);
    // The kind of global clock that drives the input (the low five bits of the flag word).
    void set_global(unsigned global_type);
    void set_delay_chain_index(int chain_type, int index);
    void set_connected_to_delay_chain(int chain_type, bool connected);
    // Takes over what `source` says about its input: usage, flags, inversion and delay chains.
    // The port type, the literal index and the connection stay this input's own.
    void initialize_clone(const CDB_ATOM_ITERM& source);

private:
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_OTERM;
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_NETLIST_BUILDER;
    friend class CDB_RE_LINK;
    enum TIE : std::uint8_t
    {
        TIE_NONE,
        TIE_VCC,
        TIE_GND
    };
    CDB_ATOM_ITERM(CDB_ATOM_NODE* node, DB_INPUT_PORT_TYPE port, int literal)
        : m_node(node), m_port(port), m_literal(literal), m_usage(port)
    {
    }
    void leave_source();

    CDB_ATOM_NODE* m_node;
    DB_INPUT_PORT_TYPE m_port;
    int m_literal;
    DB_INPUT_PORT_TYPE m_usage;
    unsigned m_flags = 0;
    bool m_inverted = false;
    TIE m_tie = TIE_NONE;
    CDB_ATOM_OTERM* m_source = nullptr;
    int m_fanout_index = -1;  // position in the source's fan-out list
    CDB_RE_OBJECT* m_re_iterm = nullptr;
    std::map<int, int> m_delay_chain_index;       // by delay-chain type
    std::map<int, bool> m_delay_chain_connected;  // by delay-chain type
};

class ARDWYNNE_EXPORT CDB_ATOM_OTERM
{
public:
    CDB_ATOM_NODE* get_my_node() const { return m_node; }
    DB_OUTPUT_PORT_TYPE get_port_type() const { return m_port; }
    int get_literal_index() const { return m_literal; }
    // The port this output is used as; DB_MAX_OUTPUT_PORT_TYPE when it carries no usage.
    DB_OUTPUT_PORT_TYPE get_any_usage_as() const { return m_usage; }
    // The driven inputs in connection order.
    const std::vector<CDB_ATOM_ITERM*>& get_fanouts() const { return m_fanouts; }
    CDB_ATOM_ITERM* get_first_fanout(int mode = 1) const;
    int get_num_fanouts(int mode = 1) const;
    int get_number_of_fanout(int mode = 1) const { return get_num_fanouts(mode); }
    bool has_fanout_exactly(int count, int mode = 1) const { return get_num_fanouts(mode) == count; }
    bool has_fanout_less_than(int count, int mode = 1) const { return get_num_fanouts(mode) < count; }
    bool is_connected(int mode = 1) const { return get_num_fanouts(mode) > 0; }
    bool has_fanout(int mode = 1) const { return get_num_fanouts(mode) > 0; }
    // The routing database's output object that stands for this output (ryelandor); null when
    // the output is not routed.
    CDB_RE_OBJECT* get_equivalent_re_oterm() const { return m_re_oterm; }
    bool is_used_as(DB_OUTPUT_PORT_TYPE usage) const { return usage != DB_MAX_OUTPUT_PORT_TYPE && m_usage == usage; }
    // The output's own instance name when it was given one, else its atom's.
    const HDB_INSTANCE_NAME& get_instance_name() const;
    const std::string& get_string_hpath() const { return get_instance_name().get_hierarchy_path(); }

    // Editing.  Appends `iterm` to the fan-outs; the input first leaves its source or tie.  An
    // input of an atom in another netlist is a broken invariant.
    void insert_fanout(CDB_ATOM_ITERM* iterm);
    void set_instance_name(const HDB_INSTANCE_NAME& name);

private:
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_ITERM;
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_NETLIST_BUILDER;
    friend class CDB_RE_LINK;
    CDB_ATOM_OTERM(CDB_ATOM_NODE* node, DB_OUTPUT_PORT_TYPE port, int literal)
        : m_node(node), m_port(port), m_literal(literal), m_usage(port)
    {
    }

    CDB_ATOM_NODE* m_node;
    DB_OUTPUT_PORT_TYPE m_port;
    int m_literal;
    DB_OUTPUT_PORT_TYPE m_usage;
    std::vector<CDB_ATOM_ITERM*> m_fanouts;
    CDB_RE_OBJECT* m_re_oterm = nullptr;
    HDB_INSTANCE_NAME m_name;
    bool m_named = false;
};

// The output terms of an atom, in the order they were added (every term an atom holds is
// valid).  Dereferencing the end is not allowed.
class ARDWYNNE_EXPORT CDB_ATOM_OTERM_ITERATOR
{
public:
    CDB_ATOM_OTERM* operator*() const { return m_it->get(); }
    CDB_ATOM_OTERM_ITERATOR& operator++()
    {
        ++m_it;
        return *this;
    }
    bool operator==(const CDB_ATOM_OTERM_ITERATOR& other) const { return m_it == other.m_it; }
    bool operator!=(const CDB_ATOM_OTERM_ITERATOR& other) const { return m_it != other.m_it; }

private:
    friend class CDB_ATOM_NODE;
    using BASE = std::vector<std::unique_ptr<CDB_ATOM_OTERM>>::const_iterator;
    explicit CDB_ATOM_OTERM_ITERATOR(BASE it) : m_it(it) {}
    BASE m_it;
};

ARDWYNNE_EXPORT bool cdb_is_connected(const CDB_ATOM_ITERM* iterm, int mode = 1);
ARDWYNNE_EXPORT bool cdb_is_connected(const CDB_ATOM_OTERM* oterm, int mode = 1);

class ARDWYNNE_EXPORT CDB_ATOM_NODE
{
public:
    virtual ~CDB_ATOM_NODE();
    CDB_ATOM_NODE(const CDB_ATOM_NODE&) = delete;
    CDB_ATOM_NODE& operator=(const CDB_ATOM_NODE&) = delete;

    int get_id() const { return m_id; }
    CDB_ATOM_TYPE get_atom_type() const { return m_type; }
    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }
    DEV_FAMILY_ENUM get_device_family() const;

    // Kinds.
    bool has_kind(CDB_ATOM_KIND kind) const;
    bool is_clkbuf() const { return has_kind(CDB_ATOM_KIND_CLKBUF); }
    bool is_clkselect() const { return has_kind(CDB_ATOM_KIND_CLKSELECT); }
    bool is_clk_phase_select() const { return has_kind(CDB_ATOM_KIND_CLK_PHASE_SELECT); }
    bool is_ddio_in() const { return has_kind(CDB_ATOM_KIND_DDIO_IN); }
    bool is_ddio_oe() const { return has_kind(CDB_ATOM_KIND_DDIO_OE); }
    bool is_ddio_out() const { return has_kind(CDB_ATOM_KIND_DDIO_OUT); }
    bool is_delay_chain() const { return has_kind(CDB_ATOM_KIND_DELAY_CHAIN); }
    bool is_dqs_delay_chain() const { return has_kind(CDB_ATOM_KIND_DQS_DELAY_CHAIN); }
    bool is_ff() const { return has_kind(CDB_ATOM_KIND_FF); }
    bool is_fractional_pll() const { return has_kind(CDB_ATOM_KIND_FRACTIONAL_PLL); }
    bool is_half_rate_input() const { return has_kind(CDB_ATOM_KIND_HALF_RATE_INPUT); }
    bool is_input_phase_alignment() const { return has_kind(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT); }
    bool is_io_clock_divider() const { return has_kind(CDB_ATOM_KIND_IO_CLOCK_DIVIDER); }
    bool is_io_ibuf() const { return has_kind(CDB_ATOM_KIND_IO_IBUF); }
    bool is_io_obuf() const { return has_kind(CDB_ATOM_KIND_IO_OBUF); }
    bool is_io_pad() const { return has_kind(CDB_ATOM_KIND_IO_PAD); }
    bool is_io_reg() const { return has_kind(CDB_ATOM_KIND_IO_REG); }
    // An atom of an I/O pin: pad, input buffer or output buffer.
    bool is_io_pin() const { return is_io_pad() || is_io_ibuf() || is_io_obuf(); }
    bool is_io_buf() const { return is_io_ibuf() || is_io_obuf(); }
    bool is_ir_fifo_userdes() const { return has_kind(CDB_ATOM_KIND_IR_FIFO_USERDES); }
    bool is_lcell_comb() const { return has_kind(CDB_ATOM_KIND_LCELL_COMB); }
    bool is_leveling_delay_chain() const { return has_kind(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN); }
    bool is_output_alignment() const { return has_kind(CDB_ATOM_KIND_OUTPUT_ALIGNMENT); }
    bool is_output_phase_alignment() const { return has_kind(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT); }
    bool is_phy_clkbuf() const { return has_kind(CDB_ATOM_KIND_PHY_CLKBUF); }
    bool is_pll() const { return has_kind(CDB_ATOM_KIND_PLL); }
    bool is_pll_lvds_output() const { return has_kind(CDB_ATOM_KIND_PLL_LVDS_OUTPUT); }
    bool is_pll_output_counter() const { return has_kind(CDB_ATOM_KIND_PLL_OUTPUT_COUNTER); }
    bool is_pseudo_diff_out() const { return has_kind(CDB_ATOM_KIND_PSEUDO_DIFF_OUT); }
    bool is_read_fifo() const { return has_kind(CDB_ATOM_KIND_READ_FIFO); }
    bool is_serdes_dpa() const { return has_kind(CDB_ATOM_KIND_SERDES_DPA); }
    bool is_vfifo() const { return has_kind(CDB_ATOM_KIND_VFIFO); }
    bool is_dll() const { return has_kind(CDB_ATOM_KIND_DLL); }
    bool is_dll_offset_ctrl() const { return has_kind(CDB_ATOM_KIND_DLL_OFFSET_CTRL); }
    bool is_dqs_config() const { return has_kind(CDB_ATOM_KIND_DQS_CONFIG); }
    bool is_dqs_enable() const { return has_kind(CDB_ATOM_KIND_DQS_ENABLE); }
    bool is_dqs_enable_ctrl() const { return has_kind(CDB_ATOM_KIND_DQS_ENABLE_CTRL); }
    bool is_duty_cycle_adjustment() const { return has_kind(CDB_ATOM_KIND_DUTY_CYCLE_ADJUSTMENT); }
    bool is_hps_sdram_pll() const { return has_kind(CDB_ATOM_KIND_HPS_SDRAM_PLL); }
    bool is_io_config() const { return has_kind(CDB_ATOM_KIND_IO_CONFIG); }
    bool is_lfifo() const { return has_kind(CDB_ATOM_KIND_LFIFO); }
    bool is_lvds_tx() const { return has_kind(CDB_ATOM_KIND_LVDS_TX); }
    bool is_mem_phy() const { return has_kind(CDB_ATOM_KIND_MEM_PHY); }
    bool is_pll_extclk_output() const { return has_kind(CDB_ATOM_KIND_PLL_EXTCLK_OUTPUT); }
    bool is_read_fifo_read_clock_select() const { return has_kind(CDB_ATOM_KIND_READ_FIFO_READ_CLOCK_SELECT); }
    bool is_read_fifo_read_enable() const { return has_kind(CDB_ATOM_KIND_READ_FIFO_READ_ENABLE); }
    bool is_termination() const { return has_kind(CDB_ATOM_KIND_TERMINATION); }
    bool is_termination_s2p_logic() const { return has_kind(CDB_ATOM_KIND_TERMINATION_S2P_LOGIC); }
    bool is_ram() const { return has_kind(CDB_ATOM_KIND_RAM); }
    bool is_mac_mult() const { return m_type == 278; }
    bool is_mac_out() const { return m_type == 279; }
    bool is_unvm() const { return m_type == 488; }
    bool is_adcblock() const { return m_type == 489; }
    // The pad atom of a pin, and its direction: an input pin's pad drives, an output pin's pad
    // is driven, a bidirectional pin's pad does both.
    bool is_pin() const { return is_io_pad(); }
    bool is_input() const;
    bool is_output() const;
    bool is_bidir() const { return is_input() && is_output(); }
    // Registers are modal: where they are placed decides their mode.
    bool is_modal() const { return is_ff(); }
    CDB_ATOM_TYPE get_wysiwyg_type() const { return m_type; }
    // Null for an atom of another class.
    CDB_ATOM_HULM_LCELL_COMB* cast_to_hulm_lcell_comb();
    // Made by the fitter rather than by the compilation (the flag of CDB_ATOM_FACTORY).
    bool is_synthesized() const { return m_synthesized; }
    // A black box: an atom with a netlist of its own below it.
    bool is_black_box() const { return m_child != nullptr; }
    CDB_ATOM_NETLIST* get_child_netlist() const { return m_child.get(); }

    // -1 when unplaced.
    int get_location_index() const { return m_location_index; }
    DEV_ELEMENT_ENUM get_location_element() const { return m_location_element; }
    DEV_PHYS_IMPL_ENUM get_physical_implementation() const { return m_physical_implementation; }
    DEV_PHYS_IMPL_ENUM get_mode() const { return m_physical_implementation; }
    // A register's power-up level: true for high (the default is low).
    bool powers_up() const { return m_powers_up; }
    // False for a bit that was never set, and for a negative one.
    bool test_bit(int bit) const;
    // Bits 0 .. CDB_ATOM_BITS_MAX - 1 are legal unless the builder says otherwise.
    bool bit_is_legal(int bit) const;
    const HDB_INSTANCE_NAME& get_instance_name() const { return m_instance_name; }
    const std::string& get_string_hpath() const { return m_instance_name.get_hierarchy_path(); }
    // The instance that holds the atom in the design's hierarchy; empty for the root.
    const HDB_INSTANCE_NAME& get_hierarchy() const { return m_hierarchy; }
    // The atom's own chip entry when it was given one, else its netlist's.
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const;
    CDB_RE_NODE* get_routing_element() const { return m_routing_element; }
    std::uint16_t get_short_index() const { return m_short_index; }

    // Terms by port type and literal index; null when the atom has none.
    CDB_ATOM_ITERM* get_input_term_by_type(DB_INPUT_PORT_TYPE port, int literal = 0) const;
    CDB_ATOM_OTERM* get_output_term_by_type(DB_OUTPUT_PORT_TYPE port, int literal = 0) const;
    bool implements(DB_OUTPUT_PORT_TYPE port) const { return get_output_term_by_type(port) != nullptr; }
    // The fan-outs of all the atom's outputs together.
    int get_number_of_fanout(int mode = 1) const;
    // Polarity of an input port of the atom: whether the port acts when high, and the level
    // the port takes when it is left to its default tie-off.  Ports the netlist says nothing
    // about are active high and float low.
    bool is_active_high(DB_INPUT_PORT_TYPE port) const;
    bool floats_high(DB_INPUT_PORT_TYPE port) const;
    // Terms by position, in the order they were added; null outside 0 .. count - 1.
    int get_input_count() const { return static_cast<int>(m_iterms.size()); }
    int get_output_count() const { return static_cast<int>(m_oterms.size()); }
    CDB_ATOM_ITERM* get_input_term(int index) const;
    CDB_ATOM_OTERM* get_output_term(int index) const;
    // The output that names the atom: the first with a name of its own, else the first; null
    // for an atom without outputs.
    CDB_ATOM_OTERM* get_preferred_oterm() const;
    // All terms in the order they were added.
    const std::vector<std::unique_ptr<CDB_ATOM_ITERM>>& get_iterms() const { return m_iterms; }
    const std::vector<std::unique_ptr<CDB_ATOM_OTERM>>& get_oterms() const { return m_oterms; }
    CDB_ATOM_OTERM_ITERATOR begin_oterm() const { return CDB_ATOM_OTERM_ITERATOR(m_oterms.begin()); }
    CDB_ATOM_OTERM_ITERATOR end_oterm() const { return CDB_ATOM_OTERM_ITERATOR(m_oterms.end()); }

    // For the configuration interface (koskelm) and the netlist utilities (bramwelk).
    // The writable form counts as a change of the design (cdb_design_change_count).
    CDB_ATOM_SETTINGS& get_settings();
    const CDB_ATOM_SETTINGS& get_settings() const { return m_settings; }
    bool get_attribute(int key, int* value) const;

    // Calls the visit of the atom's type, unless the visitor refuses it (refuses_visit); atoms of
    // a type without a class go to the visitor's default_visit.
    virtual void accept(CDB_ATOM_VISITOR* visitor);

    // The id the netlist database gives its next new atom: it grows by one with every atom
    // made anywhere in the process.  Code that makes temporary atoms and throws them away
    // puts it back with reset_next_id.  One thread at a time.
    static unsigned s_next_id;
    static void reset_next_id(unsigned next_id) { s_next_id = next_id; }

    // Editing (see the file comment).  The name, hierarchy and chip entry need the atom's
    // info, made once by create_atom_info.
    void create_atom_info();
    bool has_atom_info() const { return m_has_info; }
    void set_instance_name(const HDB_INSTANCE_NAME& name);
    void set_hierarchy(const HDB_INSTANCE_NAME& hierarchy);
    void set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip);
    void set_mode(DEV_PHYS_IMPL_ENUM mode);
    // Placing an atom (-1: unplaced) tells the listener of its class, if any.
    void set_location(int location_index, DEV_ELEMENT_ENUM element);
    // Bits 0 .. CDB_ATOM_BITS_MAX - 1; another bit is a broken invariant.
    void set_bit(int bit, bool on = true);
    // Adds or replaces a numbered attribute (see get_attribute).
    void set_attribute(int key, int value);
    // The term of that port type and literal index, added when the atom has none.
    CDB_ATOM_ITERM* create_iterm_if_necessary(DB_INPUT_PORT_TYPE port, int literal = 0);
    CDB_ATOM_OTERM* create_oterm_if_necessary(DB_OUTPUT_PORT_TYPE port, int literal = 0);
    // A fan-in term whose order does not matter: an input of that port type with the next
    // free literal index.
    CDB_ATOM_ITERM* create_unordered_fanin(DB_INPUT_PORT_TYPE port);

protected:
    CDB_ATOM_NODE(CDB_ATOM_NETLIST* netlist, int id, CDB_ATOM_TYPE type);
    // An atom that is in no netlist yet (id -1), as CDB_ATOM_FACTORY makes it.
    CDB_ATOM_NODE(CDB_ATOM_TYPE type, bool synthesized);
    virtual void location_set() {}
    // What a class of its own keeps beside the atom's members, for append_content.
    virtual void append_class_content(CDB_CONTENT_WRITER&) const {}

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    friend class CDB_ATOM_NETLIST_BUILDER;
    friend class CDB_RE_LINK;
    friend class CDB_ATOM_ITERM;

    static std::uint64_t iterm_key(int port, int literal)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(port)) << 32) |
               static_cast<std::uint32_t>(literal);
    }
    CDB_ATOM_ITERM* append_iterm(DB_INPUT_PORT_TYPE port, int literal);
    CDB_ATOM_OTERM* append_oterm(DB_OUTPUT_PORT_TYPE port, int literal);
    void* room_for(std::size_t size, std::size_t align);

    // What a pass over the atoms reads comes first, the rest after the settings.
    CDB_ATOM_NETLIST* m_netlist;
    int m_id;
    CDB_ATOM_TYPE m_type;
    std::uint64_t m_kinds = 0;
    int m_location_index = -1;
    DEV_ELEMENT_ENUM m_location_element = static_cast<DEV_ELEMENT_ENUM>(0);
    DEV_PHYS_IMPL_ENUM m_physical_implementation = static_cast<DEV_PHYS_IMPL_ENUM>(0);
    bool m_has_info = false;
    bool m_synthesized = false;
    // Made by its netlist in the netlist's storage (CDB_ATOM_NETLIST::STORAGE), and so are its
    // terms: they are destroyed in place and their memory goes with the netlist.
    bool m_stored = false;
    bool m_powers_up = false;
    std::uint16_t m_short_index = 0;
    CDB_CHIP_DB_ENTRY* m_chip = nullptr;
    std::vector<std::unique_ptr<CDB_ATOM_ITERM>> m_iterms;
    // (port, literal) of each input term with the term, in the order of m_iterms: a look-up by
    // port reads this one array (for a stored atom it lies in the netlist's storage beside the
    // atom's terms) and the term it finds.  Room for m_iterm_room entries.
    struct ITERM_KEY
    {
        std::uint64_t key;
        CDB_ATOM_ITERM* term;
    };
    ITERM_KEY* m_iterm_index = nullptr;
    std::uint32_t m_iterm_room = 0;
    std::vector<std::unique_ptr<CDB_ATOM_OTERM>> m_oterms;
    std::vector<bool> m_bits;
    HDB_INSTANCE_NAME m_instance_name;
    CDB_ATOM_SETTINGS m_settings;
    bool m_settings_handed_out = false;  // in the table of cdb_writable_settings_fingerprint
    HDB_INSTANCE_NAME m_hierarchy;
    CDB_RE_NODE* m_routing_element = nullptr;
    // What few atoms carry, kept apart so that an atom stays small: null until one is set.
    struct RARE
    {
        std::vector<int> illegal_bits;
        std::map<int, int> attributes;
        std::map<int, bool> active_high;  // by input port; absent: active high
        std::map<int, bool> floats_high;  // by input port; absent: floats low
    };
    RARE& rare()
    {
        if (m_rare == nullptr)
            m_rare = std::make_unique<RARE>();
        return *m_rare;
    }
    std::unique_ptr<RARE> m_rare;
    std::unique_ptr<CDB_ATOM_NETLIST> m_child;
};

constexpr int CDB_ATOM_BITS_MAX = 4096;

// The default kinds of an atom type (those of cdb_atom_type_list.h; none for other types).
ARDWYNNE_EXPORT std::uint64_t cdb_default_atom_kinds(CDB_ATOM_TYPE type);

// The classes of the atom types of cdb_atom_type_list.h that are nothing but their visit.
#define CDB_ATOM_TYPE_CLASS(number, NAME, name, kinds)                   \
    class ARDWYNNE_EXPORT CDB_ATOM_##NAME final : public CDB_ATOM_NODE \
    {                                                                    \
    public:                                                              \
        void accept(CDB_ATOM_VISITOR* visitor) override;                 \
                                                                         \
    private:                                                             \
        friend class CDB_ATOM_NETLIST;                                   \
        friend class CDB_ATOM_FACTORY;                                   \
        using CDB_ATOM_NODE::CDB_ATOM_NODE;                              \
    };
CDB_ATOM_TYPE_LIST_PLAIN(CDB_ATOM_TYPE_CLASS)
#undef CDB_ATOM_TYPE_CLASS

#include "cdb_atom_family.h"

// A visitor of atoms: one visit per atom type with a class.  A visit that the derived visitor
// does not override, and the visit of an atom whose type has no class, go to default_visit,
// which does nothing unless the derived visitor overrides it.
class ARDWYNNE_EXPORT CDB_ATOM_VISITOR
{
public:
    virtual ~CDB_ATOM_VISITOR();
    // Asked by accept before each visit: true leaves the atom unvisited.  A visitor that can no
    // longer read what its visits read refuses them here, before any visit begins.
    virtual bool refuses_visit(CDB_ATOM_NODE*) { return false; }
    virtual void default_visit(CDB_ATOM_NODE*) {}
#define CDB_ATOM_TYPE_VISIT(number, NAME, name, kinds) \
    virtual void visit_atom_##name(CDB_ATOM_##NAME* atom) { default_visit(atom); }
    CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_VISIT)
#undef CDB_ATOM_TYPE_VISIT
};

// A walk over the atoms of a netlist (see CDB_ATOM_NETLIST::begin_node_list).
class ARDWYNNE_EXPORT CDB_ATOM_NODE_ITERATOR
{
public:
    CDB_ATOM_NODE_ITERATOR() = default;
    CDB_ATOM_NODE* operator*() const;
    CDB_ATOM_NODE_ITERATOR& operator++();
    bool operator==(const CDB_ATOM_NODE_ITERATOR& other) const;
    bool operator!=(const CDB_ATOM_NODE_ITERATOR& other) const { return !(*this == other); }

private:
    friend class CDB_ATOM_NETLIST;
    struct LEVEL
    {
        const CDB_ATOM_NETLIST* netlist;
        size_t index;
    };
    void settle();

    std::vector<LEVEL> m_levels;  // empty: the end
    bool m_descend = false;
};

class ARDWYNNE_EXPORT CDB_ATOM_NETLIST
{
public:
    ~CDB_ATOM_NETLIST();
    CDB_ATOM_NETLIST(const CDB_ATOM_NETLIST&) = delete;
    CDB_ATOM_NETLIST& operator=(const CDB_ATOM_NETLIST&) = delete;

    DEV_FAMILY_ENUM get_device_family() const { return m_family; }
    // The black-box atom this netlist lies below; null for the top netlist.
    CDB_ATOM_NODE* get_parent_atom() const { return m_parent; }
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const;

    // Atoms by id, 0 .. get_max_atom_id(); null for an id without an atom (a deleted one).
    int get_max_atom_id(bool hierarchical = false) const;
    CDB_ATOM_NODE* get_atom_node(int id) const;
    int get_num_atoms() const { return static_cast<int>(m_atoms.size()); }

    // The atoms in id order.  With traversal 1 the walk goes depth first into the netlists
    // below black boxes: a black-box atom is followed by the atoms of its netlist (and theirs)
    // before the next atom of its own netlist.  Traversal 0 stays in this netlist.
    CDB_ATOM_NODE_ITERATOR begin_node_list(int traversal = 0) const;
    CDB_ATOM_NODE_ITERATOR end_node_list() const { return CDB_ATOM_NODE_ITERATOR(); }

    // Appends the whole content of the netlist to `out`: every atom (by id, deleted ids too)
    // with everything it holds (type, class members, kinds, placement, physical implementation,
    // flags, power-up, short index, bits and illegal bits, names, hierarchy, settings,
    // attributes, polarity, its terms with their ports, usages, flags, inversion, ties, delay
    // chains, sources and fan-outs in order, output names) and the netlists below black boxes.
    // The links into the routing netlist are the routing netlist's to append (ryelandor).
    void append_content(CDB_CONTENT_WRITER& out) const;

    // Editing (see the file comment).  Takes over an atom that is in no netlist, gives it the
    // next id and answers it.  With `keep_location` false the atom arrives unplaced.
    CDB_ATOM_NODE* add_node(CDB_ATOM_NODE* atom, bool keep_location);
    // Disconnects the atom (its inputs leave their sources, its fan-outs are left unconnected)
    // and frees it; its id stays unused.
    void delete_node(CDB_ATOM_NODE* atom);

private:
    friend class CDB_ATOM_NETLIST_BUILDER;
    friend class CDB_ATOM_NODE_ITERATOR;
    friend class CDB_ATOM_NODE;
    explicit CDB_ATOM_NETLIST(DEV_FAMILY_ENUM family);
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type);

    // The memory of the atoms the netlist makes (add_atom) and of their terms: slabs handed out
    // in the order asked, so that a netlist's atoms lie one after the other in id order with
    // their terms among them, not wherever the heap had room.  Nothing is given back before the
    // netlist goes (a deleted atom's room stays unused); atoms that come from elsewhere
    // (add_node) keep their own allocations.
    class STORAGE
    {
    public:
        STORAGE() = default;
        STORAGE(const STORAGE&) = delete;
        STORAGE& operator=(const STORAGE&) = delete;
        // Room for `size` bytes aligned to `align` (a power of two up to that of operator new).
        void* allocate(std::size_t size, std::size_t align);

    private:
        std::vector<std::unique_ptr<std::byte[]>> m_slabs;
        std::byte* m_next = nullptr;
        std::size_t m_left = 0;
        std::size_t m_slab_size = 0;  // of the next slab
    };
    // Destroys an atom of m_atoms: in place when it lies in the storage, else deletes it.
    struct ATOM_DELETE
    {
        void operator()(CDB_ATOM_NODE* atom) const;
    };

    DEV_FAMILY_ENUM m_family;
    CDB_ATOM_NODE* m_parent = nullptr;
    CDB_CHIP_DB_ENTRY* m_chip = nullptr;
    STORAGE m_storage;  // before m_atoms: the atoms are destroyed first
    std::vector<std::unique_ptr<CDB_ATOM_NODE, ATOM_DELETE>> m_atoms;
    // Whether an atom of the netlist ever had a netlist below it: a walk into such netlists
    // reads the atoms of this one, a walk over any other reads only the list of its atoms.
    bool m_has_child_netlists = false;
};

// The debug name of an atom type: "CDB_ATOM_<NAME>" for a type with a class,
// "CDB_ATOM_TYPE(<n>)" for other numbers below CDB_ATOM_TYPE_MAX, "" beyond.
ARDWYNNE_EXPORT const char* cdb_get_atom_type_debug_string(CDB_ATOM_TYPE type);

// Makes the atoms the fitter adds to a netlist.
class ARDWYNNE_EXPORT CDB_ATOM_FACTORY
{
public:
    // A new atom of the type's class (a plain CDB_ATOM_NODE for a type without one), in no
    // netlist and owned by the caller until CDB_ATOM_NETLIST::add_node; `synthesized` marks it
    // as the fitter's.  A type outside 0 .. CDB_ATOM_TYPE_MAX - 1 answers null.
    static CDB_ATOM_NODE* create_node(int type, bool synthesized);
};
