// The loading of one driver of the interconnect delay engine: the loads that a routing element
// drives (switches onto further elements, LEIMs, capacitive taps), each with its position along
// the driving wire, its switch type and mode, together with the driver wire's R, C and length.
//
// The family information managers fill the list (create_and_insert_load) and sort it by
// position (sort_loading); the engine prunes it (prepare_for_nlspc_circuit_conversion), turns
// it into a circuit and dumps it (dump_loading_info).  The
// record array starts with room for 100 loads and doubles when it becomes full; a simulation
// context reuses one object for driver after driver.
//
// Threads: an object belongs to one simulation context, one thread at a time.
#pragma once

#include <ostream>
#include <vector>

#include "dtm.h"
#include "ombrel_export.h"

enum DEV_ROUTING_SWITCH_ENUM : int;
class TIS_RE_DELAY_TREE_NODE;

enum TIS_SWITCH_MODE_ENUM : int
{
    TIS_SWITCH_DRIVER = 0,
    TIS_SWITCH_OFF = 1,
    TIS_SWITCH_ON = 2,
    TIS_SWITCH_PARA = 3
};

// One load.  A record is plain data: the loading information that holds it owns its
// equivalent-destination vector.
struct OMBREL_EXPORT TIS_LOAD
{
    // Groups a further destination with this load (the vector is made on first use).
    void add_equivalent_destination(unsigned gid);

    unsigned m_driver_gid = ~0u;  // all ones: the load is not a routing element
    int m_position = 0;
    DEV_ROUTING_SWITCH_ENUM m_switch_type = static_cast<DEV_ROUTING_SWITCH_ENUM>(0);
    TIS_SWITCH_MODE_ENUM m_switch_mode = TIS_SWITCH_OFF;
    int m_switch_index = 0;
    int m_load_number = -1;
    int m_interface_index = -1;
    short m_aux_short_1 = -1;
    short m_aux_short_2 = -1;
    bool m_is_second_part = false;
    bool m_is_secondary = false;
    int m_leim_sub_loc = 0;
    int m_count = 1;
    double m_switch_value = 0.0;
    double m_on_delay_1 = 0.0;
    double m_on_delay_2 = 0.0;
    double m_capacitance = -1.0;  // -1: the load is a switch
    TIS_RE_DELAY_TREE_NODE* m_node = nullptr;  // not owned
    std::vector<unsigned>* m_equivalent_destinations = nullptr;
    int m_load_index = -1;
    int m_on_index = -1;
    bool m_is_valid = false;
    bool m_is_on = false;
    DTM_NODE_ENUM m_power_mode = DTM_NODE_NONE;
};

class OMBREL_EXPORT TIS_ADVANCED_LOADING_INFO
{
public:
    // Room for 100 loads; failure to allocate it is the fatal internal error
    // "Insufficient memory to allocate m_load_vector".
    TIS_ADVANCED_LOADING_INFO();
    ~TIS_ADVANCED_LOADING_INFO();
    TIS_ADVANCED_LOADING_INFO(const TIS_ADVANCED_LOADING_INFO&) = delete;
    TIS_ADVANCED_LOADING_INFO& operator=(const TIS_ADVANCED_LOADING_INFO&) = delete;

    void set_wire_C(double c) { m_wire_C = c; }
    double get_wire_C() const { return m_wire_C; }
    void set_wire_R(double r) { m_wire_R = r; }
    double get_wire_R() const { return m_wire_R; }
    void set_length(unsigned length) { m_length = length; }
    unsigned get_length() const { return m_length; }
    void set_gid(unsigned gid) { m_gid = gid; }
    unsigned get_gid() const { return m_gid; }
    void set_driver_position(unsigned position) { m_driver_position = position; }
    unsigned get_driver_position() const { return m_driver_position; }
    void set_driver_type(DEV_ROUTING_SWITCH_ENUM type) { m_driver_type = type; }
    DEV_ROUTING_SWITCH_ENUM get_driver_type() const { return m_driver_type; }
    void set_driver_power_mode(DTM_NODE_ENUM mode) { m_driver_power_mode = mode; }
    DTM_NODE_ENUM get_driver_power_mode() const { return m_driver_power_mode; }
    int get_num_valid_loads() const { return m_num_valid_loads; }
    int get_load_vector_size() const { return m_load_vector_current_size; }
    // The record at `index` (0 .. get_load_vector_size() - 1; not checked).
    TIS_LOAD* get_load(int index) { return &m_load_vector[index]; }

    // Fills the next record.  A full array at entry is the fatal internal error
    // "m_load_vector_current_size < m_load_vector_total_size"; the array that has just become
    // full is replaced by one of twice the size, the records keeping their vectors.
    void create_and_insert_load(bool is_secondary, unsigned gid, int position, int switch_index,
                                DEV_ROUTING_SWITCH_ENUM switch_type, TIS_SWITCH_MODE_ENUM mode, double switch_value,
                                int load_number, int interface_index, short aux_1, short aux_2, bool is_second_part,
                                TIS_RE_DELAY_TREE_NODE* node, int leim_sub_loc, DTM_NODE_ENUM power_mode,
                                double capacitance);
    // Orders the records by position, equal positions keeping their order, and numbers them
    // (m_load_index) in that order.
    void sort_loading();

    // Empties the list for the next driver; the array keeps its size.
    void reset_loading_info();
    // Removes record `index` (fatal outside the list) and moves the later ones down.
    void delete_load(int index);
    // The first record in list order whose gid or one of whose equivalent destinations is
    // `gid`, among every record (any_part) or those of the first part of the driver's fan-out
    // list only; its m_load_index goes to *load_index.  Null when none.
    TIS_LOAD* find_load_with_gid(unsigned gid, int* load_index, bool any_part);
    // The same among the switched-on records.
    TIS_LOAD* find_on_load_with_gid(unsigned gid);
    // Drops switches of type 0 and 1 that carry no capacitance and numbers the rest: load
    // indices over the kept records, on indices over the switched-on ones.
    void prepare_for_nlspc_circuit_conversion();
    // The driver line and one line per load (delays in picoseconds); the last flag adds the
    // equivalent destinations.
    void dump_loading_info(std::ostream* stream, double delay_1, double delay_2, bool with_equivalents);

private:
    TIS_LOAD* m_load_vector;
    int m_load_vector_total_size;
    int m_load_vector_current_size;
    double m_wire_C;
    double m_wire_R;
    unsigned m_length;
    unsigned m_gid;
    unsigned m_driver_position;
    DEV_ROUTING_SWITCH_ENUM m_driver_type;
    DTM_NODE_ENUM m_driver_power_mode;
    int m_num_valid_loads;
};
