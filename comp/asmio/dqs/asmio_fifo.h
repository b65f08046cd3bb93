// The FIFO setting classes of the DQS groups: write enable, half-rate write enable, the
// DDIO-output delay control, the read-enable register bypass, programmable inversion of the
// FIFO clocks and controls, and the write-clock selection.  The generic MIO factory creates
// them; each writes at most one setting per atom, for the DQS group that the atom serves.
#pragma once

#include "asmio_dqs.h"

#define ASMIO_FIFO_SETTING_CLASS(NAME)                                         \
    class NAME : public ASMIO_MIO_DQS_ARCH_GROUP                               \
    {                                                                          \
    public:                                                                    \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group);                     \
        ~NAME() override;                                                      \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                \
    };

ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL)
ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT)
ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_CTRL_READ_EN_REG_BYPASS)
ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_CTRL_WRITE_ENABLE)
ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_CTRL_WRITE_EN_HALF_RATE)
ASMIO_FIFO_SETTING_CLASS(ASM_FIFO_WRCLK_SELECTION)

#undef ASMIO_FIFO_SETTING_CLASS
