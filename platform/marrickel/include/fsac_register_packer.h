// The fitter library's register packing and the family's hooks into it.
//
// FSAC_FF_REGISTER_PACKER_OP packs registers with the packers that the family's interface
// (set_op_interface) creates: each packing pass creates the I/O, RAM and MAC packers through
// the interface's slots 1 to 3, asks slot 7 for the register data inputs and slot 6 for the
// delay of every connection that feeds such an input of a register (each answer is logged as
// a call "FSAC_FF_REGISTER_PACKER_OP::estimate_connection_delay"), and deletes the packers
// through slot 5.  The pass's result is a recorded answer (true unless scripted).
//
// The bases below declare their virtual operations in slot order; their default answers are
// given beside them.
#pragma once

#include "fsac_ops.h"

#include <vector>

// Lets device-family code steer a shared register packing operation by overriding virtual methods.
// The operation finds the family through one static pointer, gets its packers from it as raw
// pointers and gives them back to it for deletion, so the family side keeps track of what it made.
// The I/O packer can offer two helper objects, one for I/O atoms and one for logic cells, and the
// MAC packer carries an interface of its own with the packing rules. None of the hooks in the
// helper, I/O packer and MAC bases is pure, so a family overrides them just where its device
// differs. Slot numbers are positions: a virtual method inserted in the middle moves the later
// ones.
class FSAC_IO_RP_IO_ATOM_UTIL;
class FSAC_IO_RP_LCELL_ATOM_UTIL;

// Register operations on I/O atoms, for the I/O register packer.
class MARRICKEL_EXPORT FSAC_IO_RP_IO_ATOM_UTIL
{
public:
    FSAC_IO_RP_IO_ATOM_UTIL();
    // Virtual because families derive from this class and may be deleted through a base pointer;
    // it also takes slot 0, which is why the numbering of the other methods starts at 1.
    virtual ~FSAC_IO_RP_IO_ATOM_UTIL();                                                             // 0
    virtual CDB_ATOM_TYPE get_io_pad_atom_type() const;                                             // 1: type 0
    // The defaults claim registers here but refuse each one in add_register (slot 12), so a family
    // with I/O registers has to override slot 12 before anything can be packed into the atom.
    virtual bool io_atom_has_registers() const;                                                     // 2: true
    virtual bool is_bigger_device() const;                                                          // 3: false
    virtual bool get_io_atom_option(const CDB_ATOM_NODE* atom) const;                               // 4: false
    // Getters 5 to 7 answer a constant by default and do not reflect the setters 9 to 11: after
    // set_reset_mode(atom, t, 2) the default get_reset_mode(atom, t) still gives 0. Override each
    // getter together with its setter.
    virtual int get_reset_mode(const CDB_ATOM_NODE* atom, int register_type) const;                 // 5: 0
    virtual int get_synch_reset_mode(const CDB_ATOM_NODE* atom, int register_type) const;           // 6: 0
    virtual int get_power_up_state(const CDB_ATOM_NODE* atom, int register_type) const;             // 7: 0
    // Hands back two results by reference. Test the port before using the literal index, because
    // index 0 is also what the default gives when there is no port.
    virtual void get_buried_port_and_literal_index_for_register_type(int register_type, DB_INPUT_PORT_TYPE& port,
                                                                     int& literal) const;          // 8: none, 0
    virtual void set_reset_mode(CDB_ATOM_NODE* atom, int register_type, int mode);                  // 9
    virtual void set_synch_reset_mode(CDB_ATOM_NODE* atom, int register_type, int mode);            // 10
    virtual void set_power_up_state(CDB_ATOM_NODE* atom, int register_type, int state);             // 11
    // Both atoms are non-const, so an override may rewire the register as well as the I/O atom.
    // False means that the register was not added, and the caller must not treat it as packed.
    virtual bool add_register(CDB_ATOM_NODE* io_atom, CDB_ATOM_NODE* reg, int register_type);       // 12: false
    virtual void set_register_mode(CDB_ATOM_NODE* atom, int register_type, int mode);               // 13

    // Deleting the copies here also removes the implicit copies of derived family classes, so
    // these helpers are passed by pointer.
    FSAC_IO_RP_IO_ATOM_UTIL(const FSAC_IO_RP_IO_ATOM_UTIL&) = delete;
    FSAC_IO_RP_IO_ATOM_UTIL& operator=(const FSAC_IO_RP_IO_ATOM_UTIL&) = delete;

private:
    // Lives exactly as long as the object around it. The text is written by hand, so it must
    // change when the class is renamed; a derived family class carries this same text, since the
    // member belongs to the base.
    FMAIN_LIVE_OBJECT m_live{"FSAC_IO_RP_IO_ATOM_UTIL"};
};

// Questions about registers in logic cells, for the I/O register packer.
class MARRICKEL_EXPORT FSAC_IO_RP_LCELL_ATOM_UTIL
{
public:
    FSAC_IO_RP_LCELL_ATOM_UTIL();
    virtual ~FSAC_IO_RP_LCELL_ATOM_UTIL();                                                          // 0
    virtual bool is_lab_register(const CDB_ATOM_NODE* atom) const;                                  // 1: is_ff
    // Accepts every register type by default, so an override is needed only to turn some away.
    virtual bool check_register_type(const CDB_ATOM_NODE* atom, int register_type) const;          // 2: true
    // Goes together with create_lcell_atom (slot 5): by default no register needs a logic cell and
    // none is made. A family that answers true here needs to override slot 5 too, or its callers
    // get null.
    virtual bool register_needs_lcell_for_packing(const CDB_ATOM_NODE* atom) const;                 // 3: false
    virtual bool is_lut_data_input(const CDB_ATOM_ITERM* iterm) const;                              // 4: false
    virtual CDB_ATOM_NODE* create_lcell_atom();                                                     // 5: null
    virtual bool feeds_register_data(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm) const; // 6: false
    // Has three results: the return value and the two pointed-to values. Read `flag` and `port`
    // only after a true answer.
    virtual bool get_register_data_port(const CDB_ATOM_NODE* atom, bool* flag,
                                        DB_INPUT_PORT_TYPE* port) const;                           // 7: false
    virtual bool is_sload_tied_high(const CDB_ATOM_NODE* atom) const;                               // 8: false
    virtual void process_inverted_lut_inputs(CDB_ATOM_NODE* atom);                                  // 9
    virtual bool remove_register_from_input_side(CDB_ATOM_NODE* reg);                               // 10: false
    virtual bool remove_register_from_output_side(CDB_ATOM_NODE* reg);                              // 11: false
    virtual bool is_inverter_lut(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE* port) const;        // 12: false
    virtual void invert_lut_input(CDB_ATOM_NODE* atom, int lut_input);                              // 13
    // Null is the default answer, so a caller has to check the result before connecting anything
    // to it.
    virtual CDB_ATOM_NODE* create_sload_mux(CDB_ATOM_NODE* reg);                                    // 14: null
    virtual void register_packed(CDB_ATOM_NODE* reg);                                               // 15
    // Takes no atom, so there is one answer for all registers of the family.
    virtual DEV_PHYS_IMPL_ENUM get_register_phys_impl() const;                                      // 16: 0
    virtual bool register_must_have_async_clear_port_connected(const CDB_ATOM_NODE* reg) const;     // 17: false

    FSAC_IO_RP_LCELL_ATOM_UTIL(const FSAC_IO_RP_LCELL_ATOM_UTIL&) = delete;
    FSAC_IO_RP_LCELL_ATOM_UTIL& operator=(const FSAC_IO_RP_LCELL_ATOM_UTIL&) = delete;

private:
    FMAIN_LIVE_OBJECT m_live{"FSAC_IO_RP_LCELL_ATOM_UTIL"};
};

// The I/O register packer as the packing operation sees it; 46 slots.  Queries answer true,
// counts 0, the rest do nothing, unless noted.
class MARRICKEL_EXPORT FSAC_IO_REGISTER_PACKER_INTERFACE
{
public:
    FSAC_IO_REGISTER_PACKER_INTERFACE();
    virtual ~FSAC_IO_REGISTER_PACKER_INTERFACE();                                  // 0
    virtual bool initialize();                                                     // 1
    // True does not show that anything was packed: on the bare base this answers true while the
    // counts in slots 36 to 38 stay 0.
    virtual bool pack_registers();                                                 // 2
    virtual bool pack_input_registers();                                           // 3
    virtual bool pack_output_registers();                                          // 4
    virtual bool pack_oe_registers();                                              // 5
    // Gets the register without its pad, so an override has to find the pad itself, for example
    // with get_pad_of_register.
    virtual bool unpack_register(int register_id);                                 // 6
    // Both ids are plain ints, so swapped arguments still compile. In each method that takes both,
    // the pad comes first and the register second.
    virtual bool can_pack_input_register(int pad_id, int register_id);             // 7
    virtual bool can_pack_output_register(int pad_id, int register_id);            // 8
    virtual bool can_pack_oe_register(int pad_id, int register_id);                // 9
    // Compare the result with -1 instead of testing it for truth: as a condition, -1 counts as
    // true and an id of 0 as false. The same holds for slots 11, 12, 25, 34 and 35.
    virtual int find_input_register(int pad_id);                                   // 10: -1
    virtual int find_output_register(int pad_id);                                  // 11: -1
    virtual int find_oe_register(int pad_id);                                      // 12: -1
    // Slots 13 to 15 judge the register alone, 16 to 19 a pad and register together, and 20 to 22
    // the pad alone. All say yes by default, so a device limit has to be put into the one that
    // sees what it depends on.
    virtual bool is_packable_input_register(int register_id);                      // 13
    virtual bool is_packable_output_register(int register_id);                     // 14
    virtual bool is_packable_oe_register(int register_id);                         // 15
    virtual bool register_has_compatible_clock(int pad_id, int register_id);       // 16
    virtual bool register_has_compatible_clear(int pad_id, int register_id);       // 17
    virtual bool register_has_compatible_enable(int pad_id, int register_id);      // 18
    virtual bool register_has_compatible_power_up(int pad_id, int register_id);    // 19
    virtual bool io_allows_input_register(int pad_id);                             // 20
    virtual bool io_allows_output_register(int pad_id);                            // 21
    virtual bool io_allows_oe_register(int pad_id);                                // 22
    virtual bool move_register_into_io(int pad_id, int register_id);               // 23
    virtual bool move_register_out_of_io(int pad_id, int register_id);             // 24
    virtual int duplicate_register_for_io(int register_id);                        // 25: -1
    virtual void record_packed_register(int pad_id, int register_id);              // 26
    // Needs only the register id, whereas recording takes pad and register, so whatever an
    // override stores must be findable by register.
    virtual void forget_packed_register(int register_id);                          // 27
    virtual bool read_fast_io_assignments();                                       // 28
    virtual bool check_fast_io_assignments();                                      // 29
    virtual bool honour_fast_input_assignment(int pad_id);                         // 30
    virtual bool honour_fast_output_assignment(int pad_id);                        // 31
    virtual void post_invalid_fast_io_assignment_messages();                       // 32
    // The one yes-or-no query in this class that answers false by default; a family must opt in to
    // packing in spite of invalid assignments.
    virtual bool allows_packing_despite_invalid_fast_io_assignments();             // 33: false
    virtual int get_pad_of_register(int register_id);                              // 34: -1
    // A single int cannot tell a pad's input, output and output-enable registers apart; use slots
    // 10 to 12 when the kind matters.
    virtual int get_register_of_pad(int pad_id);                                   // 35: -1
    virtual int count_packed_input_registers();                                    // 36
    virtual int count_packed_output_registers();                                   // 37
    virtual int count_packed_oe_registers();                                       // 38
    virtual void report_packing_summary();                                         // 39
    virtual void dump_packing();                                                   // 40
    // Null here and in slot 42 unless a derived packer supplies the helpers, so code that holds
    // only this interface must check before use.
    virtual FSAC_IO_RP_IO_ATOM_UTIL* get_io_atom_util();                           // 41: null
    virtual FSAC_IO_RP_LCELL_ATOM_UTIL* get_lcell_atom_util();                     // 42: null
    virtual int get_max_register_fanout();                                         // 43: 1
    virtual int get_input_register_delay_setting();                                // 44
    virtual int get_output_register_delay_setting();                               // 45

    FSAC_IO_REGISTER_PACKER_INTERFACE(const FSAC_IO_REGISTER_PACKER_INTERFACE&) = delete;
    FSAC_IO_REGISTER_PACKER_INTERFACE& operator=(const FSAC_IO_REGISTER_PACKER_INTERFACE&) = delete;
};

// The split I/O register packer: holds (not owns) the two atom utilities it is given.
class MARRICKEL_EXPORT FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP : public FSAC_IO_REGISTER_PACKER_INTERFACE
{
public:
    // The helpers must outlive the use of this packer, since it keeps the bare pointers. Whoever
    // creates them also has to delete them, after the packer is done with them.
    FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design, FSAC_IO_RP_IO_ATOM_UTIL* io_util,
                                        FSAC_IO_RP_LCELL_ATOM_UTIL* lcell_util);
    ~FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP() override;
    FSAC_IO_RP_IO_ATOM_UTIL* get_io_atom_util() override { return m_io_util; }
    FSAC_IO_RP_LCELL_ATOM_UTIL* get_lcell_atom_util() override { return m_lcell_util; }

protected:
    // Protected, so that a family packer derived from this one can reach the fit and the design;
    // the two helpers below are private and reached through their getters.
    FITCC_ENV* m_env;
    FITCC_DESIGN* m_design;

private:
    FSAC_IO_RP_IO_ATOM_UTIL* m_io_util;
    FSAC_IO_RP_LCELL_ATOM_UTIL* m_lcell_util;
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP"};
};

// Gives the packing operation a RAM packer to hold for a pass. It adds no packing hooks of its
// own, so a family changes its behaviour by deriving from it or through the environment it passes
// in.
class MARRICKEL_EXPORT FSAC_FF_RAM_REGISTER_PACKER
{
public:
    explicit FSAC_FF_RAM_REGISTER_PACKER(FITCC_ENV* env) : m_env(env) {}
    virtual ~FSAC_FF_RAM_REGISTER_PACKER();

private:
    // Private and without a getter, so a derived packer that needs the environment must keep its
    // own copy of the pointer. The attribute silences the warning for a field that nothing reads.
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_RAM_REGISTER_PACKER"};
};

// Which multiplier ports may take registers; 13 slots.
class MARRICKEL_EXPORT FSAC_FF_MAC_REGISTER_PACKER_INTERFACE
{
public:
    explicit FSAC_FF_MAC_REGISTER_PACKER_INTERFACE(FITCC_ENV* env);
    virtual ~FSAC_FF_MAC_REGISTER_PACKER_INTERFACE();                                               // 0
    // Input and output registers are allowed by default, yet get_packing_ports names no ports, so
    // a family has to override slot 4 to say where they may go.
    virtual bool packs_input_registers() const;                                                     // 1: true
    virtual bool packs_output_registers() const;                                                    // 2: true
    virtual bool register_polarities_match(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* mac) const; // 3: true
    // Fills three lists, with multiplier inputs kept apart from the inputs and outputs of the
    // output stage. Pass in empty vectors, so that ports from an earlier call cannot mix with the
    // new ones.
    virtual void get_packing_ports(std::vector<DB_INPUT_PORT_TYPE>& mult_inputs,
                                   std::vector<DB_INPUT_PORT_TYPE>& mac_out_inputs,
                                   std::vector<DB_OUTPUT_PORT_TYPE>& mac_out_outputs) const;      // 4: none
    virtual bool packs_pipeline_registers() const;                                                  // 5: false
    virtual bool packs_round_registers() const;                                                     // 6: false
    virtual bool packs_saturate_registers() const;                                                  // 7: false
    virtual bool packs_accumulator_registers() const;                                               // 8: false
    // Not const, unlike the other hooks here, because building chains may change state.
    virtual bool build_scan_chains();                                                               // 9: false
    virtual bool allows_shared_clock_enable() const;                                                // 10: true
    virtual bool allows_shared_clear() const;                                                       // 11: true
    virtual bool requires_dedicated_feeds() const;                                                  // 12: false

    FSAC_FF_MAC_REGISTER_PACKER_INTERFACE(const FSAC_FF_MAC_REGISTER_PACKER_INTERFACE&) = delete;
    FSAC_FF_MAC_REGISTER_PACKER_INTERFACE& operator=(const FSAC_FF_MAC_REGISTER_PACKER_INTERFACE&) = delete;

protected:
    FITCC_ENV* m_env;

private:
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_MAC_REGISTER_PACKER_INTERFACE"};
};

// Pairs the environment with the interface that holds the family's MAC rules. The interface is
// fixed at construction and has no setter, so it must exist before the packer is created.
class MARRICKEL_EXPORT FSAC_FF_MAC_REGISTER_PACKER
{
public:
    FSAC_FF_MAC_REGISTER_PACKER(FITCC_ENV* env, FSAC_FF_MAC_REGISTER_PACKER_INTERFACE* mac_interface)
        : m_env(env), m_interface(mac_interface)
    {
    }
    virtual ~FSAC_FF_MAC_REGISTER_PACKER();
    // Returns the pointer given to the constructor, null included. It is non-const even from a
    // const packer, so build_scan_chains can be called through it.
    FSAC_FF_MAC_REGISTER_PACKER_INTERFACE* get_interface() const { return m_interface; }

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FSAC_FF_MAC_REGISTER_PACKER_INTERFACE* m_interface;
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_MAC_REGISTER_PACKER"};
};

// The family's side of register packing; 8 slots.
class MARRICKEL_EXPORT FSAC_FF_REGISTER_PACKER_OP_INTERFACE
{
public:
    FSAC_FF_REGISTER_PACKER_OP_INTERFACE();
    virtual ~FSAC_FF_REGISTER_PACKER_OP_INTERFACE();                                                         // 0
    // Returns the abstract packer type, so a family may give the split packer or another one. For
    // the split packer it needs both helpers ready first, and has to keep them until slot 5 has
    // deleted the packer.
    virtual FSAC_IO_REGISTER_PACKER_INTERFACE* create_io_register_packer_op(FITCC_ENV* env, FITCC_DESIGN* design) = 0;  // 1
    virtual FSAC_FF_RAM_REGISTER_PACKER* create_ram_register_packer(FITCC_ENV* env) = 0;                       // 2
    virtual FSAC_FF_MAC_REGISTER_PACKER* create_mac_register_packer(FITCC_ENV* env) = 0;                       // 3
    // Not pure, so a family without listeners can leave it out; the other slots after the
    // destructor must be implemented.
    virtual void create_register_packer_legality_listeners();                                                  // 4: nothing
    // Takes no arguments, so an implementation must remember the packers it returned from slots 1
    // to 3. Clear those pointers after deleting, because the next pass creates new packers and
    // calls this again.
    virtual void delete_register_packers() = 0;                                                                // 5
    // Gives the delay as the return value and a second answer through `dedicated`. It is asked
    // once per connection, so a slow override costs time on each one.
    virtual int estimate_connection_delay(const CDB_ATOM_OTERM* driver, const CDB_ATOM_ITERM* sink,
                                          bool* dedicated) = 0;                                                // 6
    // Decides which connections reach slot 6. If it lists only port 20, a register driven on 20
    // (data) and 7 (clock) causes one delay question, for 20; an empty list causes none.
    virtual void get_register_data_input_ports(std::vector<DB_INPUT_PORT_TYPE>& ports) = 0;                    // 7

    FSAC_FF_REGISTER_PACKER_OP_INTERFACE(const FSAC_FF_REGISTER_PACKER_OP_INTERFACE&) = delete;
    FSAC_FF_REGISTER_PACKER_OP_INTERFACE& operator=(const FSAC_FF_REGISTER_PACKER_OP_INTERFACE&) = delete;
};

class MARRICKEL_EXPORT FSAC_FF_REGISTER_PACKER_OP
{
public:
    FSAC_FF_REGISTER_PACKER_OP();
    ~FSAC_FF_REGISTER_PACKER_OP();
    // Shared by all operation objects, because it is static. Set it before the first pass and do
    // not swap it during one: the interface that created the packers is the one that can delete
    // them.
    static void set_op_interface(FSAC_FF_REGISTER_PACKER_OP_INTERFACE* op_interface);
    static FSAC_FF_REGISTER_PACKER_OP_INTERFACE* get_op_interface();
    // Frees what the packing passes kept between them (recorded).
    static void free_permanent_data();

    // Packing passes on the current environment; a missing interface is an internal error.
    bool initialize_and_sweep_netlist();
    bool pack_registers_due_to_location_assignments();
    bool pack_registers_opportunistically();

    FSAC_FF_REGISTER_PACKER_OP(const FSAC_FF_REGISTER_PACKER_OP&) = delete;
    FSAC_FF_REGISTER_PACKER_OP& operator=(const FSAC_FF_REGISTER_PACKER_OP&) = delete;

private:
    // Receives only the name of the pass; the environment and the family interface come from
    // shared state, so both must be in place before a public pass is called.
    bool run_pass(const char* pass);
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_REGISTER_PACKER_OP"};
};
