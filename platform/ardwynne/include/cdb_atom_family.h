// The atom classes that carry members of their own: the logic cell with its LUT masks, the
// register with its per-implementation port polarities, the two blocks of the multiplier, and
// the LUT RAM with its slice.  Included by cdb_atom_netlist.h; include that instead.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

// A LUT mask of up to four inputs: bit i is the output for the input values i = in0 + 2 in1 +
// 4 in2 + 8 in3.  A mask of fewer inputs repeats itself over the inputs it lacks.
class ARDWYNNE_EXPORT CDB_LUTMASK
{
public:
    static constexpr int MAX_INPUTS = 4;
    static constexpr int max_num_inputs = MAX_INPUTS;

    CDB_LUTMASK() = default;
    explicit CDB_LUTMASK(std::uint16_t bits) : m_bits(bits) {}

    std::uint16_t get_bits() const { return m_bits; }
    // The mask as the 64-bit value of a LUT of max_num_inputs inputs (the upper bits clear).
    std::uint64_t get_value() const { return m_bits; }
    // The mask of a LUT of `num_inputs` inputs (0 .. max_num_inputs): bit i of `value` for
    // i below 2^num_inputs, repeated over the inputs it lacks; higher bits are not read.
    void set_value(int num_inputs, std::uint64_t value);
    // The output for input values 0 .. 15.
    bool get_output(unsigned inputs) const { return ((m_bits >> (inputs & 15u)) & 1u) != 0; }
    // Whether some change of input `input` alone changes the output.
    bool depends_on(int input) const;
    // The same function with input `input` read inverted.
    void invert_input(int input);
    // Input `input` held high (make_independent_of) or low (make_independent_of_bar): the later
    // inputs move down one place and the last input no longer matters.
    void make_independent_of(int input);
    void make_independent_of_bar(int input);

    bool operator==(const CDB_LUTMASK& other) const { return m_bits == other.m_bits; }
    bool operator!=(const CDB_LUTMASK& other) const { return m_bits != other.m_bits; }

private:
    void remove_input(int input, unsigned level);

    std::uint16_t m_bits = 0;
};

// The logic cell: a LUT mask per output (by output port type).  Its LUT data inputs are the
// inputs used as 12 .. 15 (LUT inputs 0 .. 3); its sum output is 9.
class ARDWYNNE_EXPORT CDB_ATOM_HULM_LCELL_COMB final : public CDB_ATOM_NODE
{
public:
    static constexpr int LUT_INPUT_PORT_FIRST = 12;
    static constexpr int SUM_OUTPUT_PORT = 9;

    // A new cell in no netlist (see CDB_ATOM_FACTORY::create_node for the flag).
    explicit CDB_ATOM_HULM_LCELL_COMB(bool synthesized);
    void accept(CDB_ATOM_VISITOR* visitor) override;

    // The mask at an output of the cell; 0 when it has none.
    CDB_LUTMASK get_lutmask_at_oterm(const CDB_ATOM_OTERM* oterm) const;
    CDB_LUTMASK get_lutmask(DB_OUTPUT_PORT_TYPE port = static_cast<DB_OUTPUT_PORT_TYPE>(SUM_OUTPUT_PORT)) const;
    void set_lutmask(const CDB_LUTMASK& mask,
                     DB_OUTPUT_PORT_TYPE port = static_cast<DB_OUTPUT_PORT_TYPE>(SUM_OUTPUT_PORT));
    // The mask of the sum output; with `all_outputs` every other output with a mask takes it
    // too.
    void set_sum_lutmask(const CDB_LUTMASK& mask, bool all_outputs);
    // Folds inverted LUT inputs into the masks: each inverted LUT data input loses its
    // inversion and every mask reads that input inverted, so the cell computes what it did.
    // Answers whether an input was folded.
    bool process_inverted_lut_inputs();
    // Whether the cell's carry alternates in polarity from one cell of its chain to the next.
    bool has_alternating_carry() const { return m_alternating_carry; }
    void set_alternating_carry(bool alternating);

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
    void append_class_content(CDB_CONTENT_WRITER& out) const override;

    std::map<int, CDB_LUTMASK> m_lutmasks;  // by output port type
    bool m_alternating_carry = false;
};

class CDB_ATOM_NETLIST_BUILDER;

// The register.  Placing one tells the class's location listener (one for the process).
class ARDWYNNE_EXPORT CDB_ATOM_HULM_FF final : public CDB_ATOM_NODE
{
public:
    using LOCATION_LISTENER = void (*)(CDB_ATOM_NODE* atom);

    explicit CDB_ATOM_HULM_FF(bool synthesized);
    void accept(CDB_ATOM_VISITOR* visitor) override;

    // Null: none.  One thread at a time, like every edit.
    static void set_location_listener(LOCATION_LISTENER listener) { s_location_listener = listener; }
    static LOCATION_LISTENER get_location_listener() { return s_location_listener; }

    // Whether the port acts when high in that physical implementation: what the builder said
    // for the implementation, else the atom's is_active_high.
    bool port_is_active_high(DB_INPUT_PORT_TYPE port, DEV_PHYS_IMPL_ENUM implementation) const;

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    friend class CDB_ATOM_NETLIST_BUILDER;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
    void location_set() override;
    void append_class_content(CDB_CONTENT_WRITER& out) const override;

    static LOCATION_LISTENER s_location_listener;
    std::map<std::pair<int, int>, bool> m_active_high_in;  // by (implementation, port)
};

// The multiplier and the output block of the multiplier: their port polarities are the atom's.
class ARDWYNNE_EXPORT CDB_ATOM_HULM_MAC_MULT final : public CDB_ATOM_NODE
{
public:
    void accept(CDB_ATOM_VISITOR* visitor) override;
    bool port_is_active_high(DB_INPUT_PORT_TYPE port) const { return is_active_high(port); }

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
};

class ARDWYNNE_EXPORT CDB_ATOM_HULM_MAC_OUT final : public CDB_ATOM_NODE
{
public:
    void accept(CDB_ATOM_VISITOR* visitor) override;
    bool port_is_active_high(DB_INPUT_PORT_TYPE port) const { return is_active_high(port); }

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
};

// The part of a logical RAM that one RAM atom implements: its depth in words (0: unknown).
class ARDWYNNE_EXPORT CDB_RAM_SLICE_INFO
{
public:
    CDB_RAM_SLICE_INFO() = default;
    explicit CDB_RAM_SLICE_INFO(int logical_depth) : m_logical_depth(logical_depth) {}

    int get_logical_depth() const { return m_logical_depth; }

private:
    int m_logical_depth = 0;
};

// The LUT RAM of the WOLMERKV family: the slice that it implements, and whether its
// configuration offers the 16-word deep mode.  The compilation sets both (in tests:
// CDB_ATOM_NETLIST_BUILDER::set_lutram_slice); an atom without them has a slice of unknown
// depth and no deep mode.
class ARDWYNNE_EXPORT CDB_ATOM_WOLMERKV_LUTRAM final : public CDB_ATOM_NODE
{
public:
    void accept(CDB_ATOM_VISITOR* visitor) override;

    const CDB_RAM_SLICE_INFO& get_slice_info() const { return m_slice_info; }
    bool supports_16_bit_deep_mode() const { return m_supports_16_bit_deep_mode; }

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    friend class CDB_ATOM_NETLIST_BUILDER;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
    void append_class_content(CDB_CONTENT_WRITER& out) const override;

    CDB_RAM_SLICE_INFO m_slice_info;
    bool m_supports_16_bit_deep_mode = false;
};
