// The LUT RAM (lutram) util of device-family group B.
//
// One util records one LUT RAM configuration: the tile speed, its BLE (0 or 1), the
// read-during-write feed-through mode, its depth (64 or 32 words) and the LUT-AB slowdown
// option.  calc_util adds the write pulse width to the write-side hold times, takes the BLE-1
// read-address arcs for BLE 1, writes the mode value (node kinds 230 .. 235) into the internal
// registers, lumps the LAB-clock delay onto their clock arcs (switch
// "tis_lump_labclk_delay_to_ff", off) and adds the slowdown to the read-address arcs of the
// maximum tree.  A value or arc the suite's own timing model must hold is a fatal internal error.
//
// push_string_set takes the analyser's words {"SPEED", <speed>} and {"DONE"}; a word it cannot
// serve, or a node the model lacks, is refused with report status 3 and a message.
//
// The utils save and read themselves through the timing store's serialisers.
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

// The read-during-write feed-through mode of a RAM atom (its configuration setting 29).
enum CDB_RAM_FEED_THROUGH_MODE_ENUM : int
{
    CDB_RAM_FEED_THROUGH_MODE_0 = 0,
    CDB_RAM_FEED_THROUGH_MODE_1 = 1,
    CDB_RAM_FEED_THROUGH_MODE_2 = 2
};

class OMBREL_EXPORT TIS_GORSE_LUTRAM_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_LUTRAM_UTIL();
    TIS_GORSE_LUTRAM_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_LUTRAM_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_LUTRAM_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Speed, BLE, feed-through mode, depth and slowdown equal; a null util is a fatal internal
    // error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // The mode condition: feed-through mode 0, 1, 2 give 232, 234, 230 (one more at depth 32);
    // any other mode 230.
    virtual DTM_NODE_ENUM get_dtm_lutram_mode() const;
    virtual void set_lutab_slowdown(bool slowdown) { m_lutab_slowdown = slowdown; }

    DTM_NODE_ENUM get_speed() const { return m_speed; }
    void set_speed(DTM_NODE_ENUM speed) { m_speed = speed; }
    void set_ram_feed_mode(CDB_RAM_FEED_THROUGH_MODE_ENUM mode) { m_ram_feed_mode = mode; }
    CDB_RAM_FEED_THROUGH_MODE_ENUM get_ram_feed_mode() const { return m_ram_feed_mode; }
    int get_ble_index() const { return m_ble_index; }
    unsigned get_lutram_depth_mode() const { return m_lutram_depth_mode; }
    bool get_lutab_slowdown() const { return m_lutab_slowdown; }
    // The BLE of sub-location z: (z / 2) mod 2.
    void set_ble_index_from_z_coordinate(int z);
    // The BLE, and the depth: 32 words on BLE 1 or with the depth setting 2, else 64.
    void set_ble_index_and_lutram_depth_mode(int z, unsigned depth_setting);
    // The calculator's root, read by the LAB-clock lumping (not saved).
    void set_dtm_root_node(DTM_NODE* root) { m_dtm_root_node = root; }

private:
    DTM_NODE* m_dtm_root_node;
    DTM_NODE_ENUM m_speed;
    int m_ble_index;
    CDB_RAM_FEED_THROUGH_MODE_ENUM m_ram_feed_mode;
    unsigned m_lutram_depth_mode;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    bool m_lutab_slowdown;
};
