// Scratch record of one delay-tree node while its parent is annotated by the RC simulation: the
// node's two input waveforms, its working delays, where its load and measuring point sit in the
// parent's circuit and the switch that drives it.
//
// A pool is one extra record whose link heads a singly linked chain of free records; records
// are taken from it and returned to it (their waveform points going back to a waveform free
// list), so a warm pool annotates a tree without allocating.  Destroying a record destroys the
// chain behind it, so destroying the pool releases every pooled record.
//
// Threads: a pool, its records and the free list belong to one simulation context.
#pragma once

#include "dtm.h"

class NLSPC_WAVE_POINT_LIST;
class TIS_RE_DELAY_TREE_NODE;

// An unset minimum delay or scale factor: DTM_ILLEGAL_FLOAT as a float (bits 0xCCEB79A3).  It
// is compared with floats only.
inline constexpr float TIS_RC_ILLEGAL_FLOAT = static_cast<float>(DTM_ILLEGAL_FLOAT);
// No load / no measuring point.
inline constexpr short TIS_RC_NO_INDEX = -32768;

class TIS_RE_DELAY_TREE_TRANSIENT_NODE
{
public:
    // A record with two new empty waveforms, linked to `node`.
    explicit TIS_RE_DELAY_TREE_TRANSIENT_NODE(TIS_RE_DELAY_TREE_NODE* node = nullptr);
    // Deletes both waveforms and every record chained behind this one.
    ~TIS_RE_DELAY_TREE_TRANSIENT_NODE();
    TIS_RE_DELAY_TREE_TRANSIENT_NODE(const TIS_RE_DELAY_TREE_TRANSIENT_NODE&) = delete;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE& operator=(const TIS_RE_DELAY_TREE_TRANSIENT_NODE&) = delete;

    // --- Pool (called on the pool record) ----------------------------------------------------
    // The head of the free chain, reset and linked to `node`, or a new record.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* take(TIS_RE_DELAY_TREE_NODE* node);
    // Puts `record` back at the head of the chain, its waveform points back on `free_list`, and
    // clears the caller's pointer.  A null record changes nothing.
    void give_back(TIS_RE_DELAY_TREE_TRANSIENT_NODE*& record, NLSPC_WAVE_POINT_LIST* free_list);
    // Number of records on the free chain.
    int get_num_free() const;

    // --- Waveforms ---------------------------------------------------------------------------
    NLSPC_WAVE_POINT_LIST* get_rise_waveform() const { return m_rise_waveform; }
    NLSPC_WAVE_POINT_LIST* get_fall_waveform() const { return m_fall_waveform; }
    // Releases both waveforms' points to the free list, deletes both lists and clears them.
    void discard_waveforms(NLSPC_WAVE_POINT_LIST* free_list);
    // Takes over two lists (after discard_waveforms).
    void set_waveforms(NLSPC_WAVE_POINT_LIST* fall, NLSPC_WAVE_POINT_LIST* rise);

    // --- Fields ------------------------------------------------------------------------------
    TIS_RE_DELAY_TREE_NODE* get_node() const { return m_link.node; }
    // Stops with "Load index is out of bound" for a negative index other than -32768.
    void set_load_index(int index);
    int get_load_index() const { return m_load_index; }
    bool has_load_index() const { return m_load_index != TIS_RC_NO_INDEX; }
    // Stops with "Measurement index is out of bound" for a negative index other than -32768.
    void set_measurement_index(int index);
    int get_measurement_index() const { return m_measurement_index; }
    // 0 .. 7; anything above stops.  Read back as a signed 4-bit value.
    void set_driver_index(int index);
    int get_driver_index() const { return m_driver_index >= 8 ? m_driver_index - 16 : m_driver_index; }

    float m_max_rise_delay;
    float m_max_fall_delay;
    float m_min_rise_delay;
    float m_min_fall_delay;
    float m_power_value;
    // What the parent's flow items other than the simulations added to the maximum delays
    // (kept only while a stage observer is registered).
    float m_table_rise_delay;
    float m_table_fall_delay;
    bool m_is_clock;
    bool m_is_simulated_min;

private:
    void reset(TIS_RE_DELAY_TREE_NODE* node);

    union LINK
    {
        TIS_RE_DELAY_TREE_NODE* node;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* next;
    } m_link;
    NLSPC_WAVE_POINT_LIST* m_rise_waveform;
    NLSPC_WAVE_POINT_LIST* m_fall_waveform;
    short m_load_index;
    short m_measurement_index;
    unsigned m_driver_index : 4;
    bool m_in_pool;
};
