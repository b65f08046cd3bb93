// The on-chip termination setting classes of the I/Os: the calibration pins RUP and RDN, the
// series-termination control that a calibration block drives into an output buffer, parallel
// and dynamic termination, the termination mode of a pad, and the differential input
// termination and output resistance.  The generic MIO factory creates them; each writes at most
// one setting per atom (the parallel-termination class two, for a differential pair) for the
// I/O that the atom sits at.
#pragma once

#include "asm_model.h"

#define ASMIO_OCT_SETTING_CLASS(NAME, BASE)                                    \
    class NAME : public BASE                                                   \
    {                                                                          \
    public:                                                                    \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group);                     \
        ~NAME() override;                                                      \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                \
    };

class ASMIO_MIO_TERMINATION_MODE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_TERMINATION_MODE(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_TERMINATION_MODE() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    // The implementations of the derived classes.
    void process_termination_control_enable(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_parallel_termination_control(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_dynamic_termination_control(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);

    bool m_skip_ibuf_existence_check;
};

class ASMIO_MIO_TERMINATION_CONTROL_RUPDN : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_TERMINATION_CONTROL_RUPDN(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_TERMINATION_CONTROL_RUPDN() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    bool m_use_rupdn_pad_flag;
};

ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_TERMINATION_CONTROL_ENABLE, ASMIO_MIO_TERMINATION_MODE)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_PARALLEL_TERMINATION_CONTROL, ASMIO_MIO_TERMINATION_MODE)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL, ASMIO_MIO_TERMINATION_MODE)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_OCT_RUP, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_OCT_RDN, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_TERMINATION_CONTROL_SELECT, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_TERMINATION_CONTROL_SHIFT, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_LVDS_TERMINATION_ENABLE, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE, ASM_ARCH_GROUP)
ASMIO_OCT_SETTING_CLASS(ASMIO_MIO_LVDS_IN_EQUALIZER, ASM_ARCH_GROUP)

#undef ASMIO_OCT_SETTING_CLASS
