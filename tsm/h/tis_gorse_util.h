// Block utils of device-family group B: the control blocks and the clock buffer and clock
// select.  The other group-B utils come with their blocks.
//
// Control blocks (JTAG, CRC, remote update, temperature-sensing diode, bias generator,
// termination, termination logic, SPI, controller, oscillator) have one fixed timing model each:
// every util of a kind equals every other, so all atoms of a kind share the first one's cloned
// node, and the utils compute nothing.  The eight that the full visit clones accept the timing
// model's scripting command "DONE" (push_string_set).
//
// The clock buffer is told apart by its side of the die (m_dtm_io_type, 46 left or right column,
// 47 top or bottom row, 0 elsewhere) and its clock kind (m_dtm_clock_type: 89, 90, 91, 92 or 0);
// the clock select by its side alone.
//
// The words of push_string_set come from the analyser's command line: a request the util cannot
// serve (a node the model lacks, a word that names no action) is refused with report status 3
// and "Could not perform requested action.\n"; only null arguments are a broken invariant.
//
// The utils save and read themselves through the timing store's serialisers; a util without
// members of its own stores its base only.
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

#define TIS_GORSE_UTIL_PERSISTENCE(NAME) \
    ~NAME() override;                     \
    TIS_PDB_PERSISTENT_CLASS(NAME)

// A control block cloned by the full visit: equal to every util of its kind; "DONE" recomputes.
#define TIS_GORSE_CONTROL_BLOCK_UTIL(NAME)                                                        \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                    \
    {                                                                                             \
    public:                                                                                       \
        NAME();                                                                                   \
        NAME(DTM_NODE* node, short index);                                                        \
        TIS_GORSE_UTIL_PERSISTENCE(NAME)                                                          \
        void dump_util(std::ostream& out) override;                                               \
        bool util_equals(const TIS_UTIL* util) const override;                                    \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                            \
    };
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_JTAG_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_CRC_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_RU_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_TSD_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_BIASGEN_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_GORSE_TERMINATION_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_MARBECK_CONTROLLER_UTIL)
TIS_GORSE_CONTROL_BLOCK_UTIL(TIS_MARBECK_OSCILLATOR_UTIL)
#undef TIS_GORSE_CONTROL_BLOCK_UTIL

// A control block of the default visit: equal to every util of its kind; no scripted set-up.
#define TIS_GORSE_DEFAULT_BLOCK_UTIL(NAME)                     \
    class OMBREL_EXPORT NAME : public TIS_UTIL                 \
    {                                                          \
    public:                                                    \
        NAME();                                                \
        TIS_GORSE_UTIL_PERSISTENCE(NAME)                       \
        void dump_util(std::ostream& out) override;            \
        bool util_equals(const TIS_UTIL* util) const override; \
    };
TIS_GORSE_DEFAULT_BLOCK_UTIL(TIS_GORSE_TERMINATION_LOGIC_UTIL)
TIS_GORSE_DEFAULT_BLOCK_UTIL(TIS_GORSE_SPIBLOCK_UTIL)
#undef TIS_GORSE_DEFAULT_BLOCK_UTIL

// Clock buffer: side (the base's I/O type) and clock kind.  "SIDE <node kind>" sets the side.
class OMBREL_EXPORT TIS_GORSE_CLK_BUF_UTIL : public TIS_UTIL_WITH_IO_TYPE
{
public:
    TIS_GORSE_CLK_BUF_UTIL();
    TIS_GORSE_CLK_BUF_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_UTIL_PERSISTENCE(TIS_GORSE_CLK_BUF_UTIL)
    // The index, the class line, the side and the clock kind.
    void dump_util(std::ostream& out) override;
    // Side and clock kind both equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;

    void set_clock_type(DTM_NODE_ENUM clock_type) { m_dtm_clock_type = clock_type; }
    DTM_NODE_ENUM get_clock_type() const { return m_dtm_clock_type; }

private:
    DTM_NODE_ENUM m_dtm_clock_type;
};

// Clock select: side only.  "SIDE <node kind>" sets the side.
class OMBREL_EXPORT TIS_GORSE_CLK_SELECT_UTIL : public TIS_UTIL_WITH_IO_TYPE
{
public:
    TIS_GORSE_CLK_SELECT_UTIL();
    TIS_GORSE_UTIL_PERSISTENCE(TIS_GORSE_CLK_SELECT_UTIL)
    void dump_util(std::ostream& out) override;
    // The sides equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
};

#undef TIS_GORSE_UTIL_PERSISTENCE
