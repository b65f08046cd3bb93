// The QX families' memory-pin netlist of the plug-in's tests and fuzz target: PHY clock buffers
// fed by a PLL, pins with DDIO outputs the buffers clock and input paths, dividers, and the
// user's assignments on them; the survey and the cell build of the placement model over it.
#pragma once

#include <memory>
#include <string>

#include "acf_test.h"
#include "cfg_test.h"
#include "cut_atom_io.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fhulm_test_fit.h"
#include "wys_info.h"

inline constexpr int QXC_FAMILY = 61;
inline constexpr int QXC_REGOUT = 3;
inline constexpr int QXC_BUFFER_OUT = 114;
inline constexpr int QXC_PAD_OUT = 116;
inline constexpr int QXC_CLK_OUT = 22;
inline constexpr int QXC_OBUF_DATA = 9;
inline constexpr int QXC_IBUF_DATA = 10;
inline constexpr int QXC_PSEUDO_DIFF_DATA = 10;
inline constexpr int QXC_DDIO_DATA = 20;
inline constexpr int QXC_PAD_DATA = 25;
inline constexpr int QXC_DDIO_OUT_CLK = 581;
inline constexpr int QXC_DDIO_IN_CLKDIV = 578;
inline constexpr int QXC_CLKDIV_OUT = 384;
inline constexpr int QXC_CLKDIV_CLK = 7;
inline constexpr int QXC_CLKBUF_CLK = 71;

// A QX netlist of memory pins: PHY clock buffers fed by a PLL, DQS pins whose DDIO output the
// buffers clock, DQ pins, dividers, and the user's assignments on them.
class QxcNetlistFit
{
public:
    QxcNetlistFit() : m_atom_io(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(QXC_FAMILY)))
    {
        acf_test_reset();
        acf_test_set_project_open(true);
        wys_test_set_input_port_map(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, static_cast<DB_INPUT_PORT_TYPE>(QXC_CLKBUF_CLK),
                                    static_cast<DEV_PHYS_IMPL_ENUM>(1), WYS_PORT_MAP_VALUE{QXC_CLKBUF_CLK, 2});
        m_fit.env_builder().set_cut_atom_io(m_atom_io.get());
        m_env = m_fit.install();
        pll = m_fit.add_atom(CDB_ATOM_HULM_PLL_ENUM, "pll");
    }
    ~QxcNetlistFit()
    {
        acf_test_reset();
        wys_test_reset();
        cfg_test_clear_overrides();
    }

    FITCC_ENV* env() const { return m_env; }
    FHULM_TEST_FIT& fit() { return m_fit; }

    CDB_ATOM_NODE* phy_clkbuf(const std::string& name)
    {
        CDB_ATOM_NODE* clkbuf = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, name);
        FHULM_TEST_FIT::connect(pll, QXC_CLK_OUT, clkbuf, QXC_CLKBUF_CLK);
        return clkbuf;
    }
    CDB_ATOM_NODE* io_clkdiv(const std::string& name, CDB_ATOM_NODE* clkbuf)
    {
        CDB_ATOM_NODE* clkdiv = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, name);
        if (clkbuf != nullptr)
            FHULM_TEST_FIT::connect(clkbuf, QXC_CLK_OUT, clkdiv, QXC_CLKDIV_CLK);
        return clkdiv;
    }
    CDB_ATOM_NODE* pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad = m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(QXC_PAD_OUT));
        return pad;
    }
    // A pin whose DDIO output the buffer clocks; a pseudo-differential pin also gets its
    // complement leg `name` + "_n".
    CDB_ATOM_NODE* output_pin(const std::string& name, CDB_ATOM_NODE* clkbuf, bool pseudo_diff = false)
    {
        CDB_ATOM_NODE* pad = pin(name);
        CDB_ATOM_NODE* obuf = m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "_obuf");
        FHULM_TEST_FIT::connect(obuf, QXC_BUFFER_OUT, pad, QXC_PAD_DATA);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, name + "_ddio_out");
        FHULM_TEST_FIT::connect(clkbuf, QXC_CLK_OUT, ddio, QXC_DDIO_OUT_CLK);
        if (!pseudo_diff)
        {
            FHULM_TEST_FIT::connect(ddio, QXC_REGOUT, obuf, QXC_OBUF_DATA);
            return pad;
        }
        CDB_ATOM_NODE* pdo = m_fit.add_atom(CDB_ATOM_BFX_PSEUDO_DIFF_OUT_ENUM, name + "_pdo");
        FHULM_TEST_FIT::connect(ddio, QXC_REGOUT, pdo, QXC_PSEUDO_DIFF_DATA);
        FHULM_TEST_FIT::connect(pdo, QXC_BUFFER_OUT, obuf, QXC_OBUF_DATA);
        CDB_ATOM_NODE* complement = pin(name + "_n");
        CDB_ATOM_NODE* complement_obuf = m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "_n_obuf");
        FHULM_TEST_FIT::connect(pdo, 115, complement_obuf, QXC_OBUF_DATA);
        FHULM_TEST_FIT::connect(complement_obuf, QXC_BUFFER_OUT, complement, QXC_PAD_DATA);
        return pad;
    }
    // The pad's input path (pad -> ibuf -> DDIO input), clocked by the divider when given;
    // returns the input buffer.
    CDB_ATOM_NODE* input_path(CDB_ATOM_NODE* pad, CDB_ATOM_NODE* clkdiv)
    {
        const std::string name = pad->get_string_hpath();
        CDB_ATOM_NODE* ibuf = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, name + "_ibuf");
        FHULM_TEST_FIT::connect(pad, QXC_PAD_OUT, ibuf, QXC_IBUF_DATA);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, name + "_ddio_in");
        FHULM_TEST_FIT::connect(ibuf, QXC_BUFFER_OUT, ddio, QXC_DDIO_DATA);
        if (clkdiv != nullptr)
            FHULM_TEST_FIT::connect(clkdiv, QXC_CLKDIV_OUT, ddio, QXC_DDIO_IN_CLKDIV);
        return ibuf;
    }
    static void dq_group(const std::string& dqs, const std::string& dq, int value)
    {
        acf_test_add_assignment_from(949, dqs, dq, std::to_string(value));
    }

    // Surveys the netlist and builds the cells.
    bool build(FHULM_QX_DQ_PLACEMENT_UTIL& util)
    {
        util.survey_netlist(m_survey);
        return util.build_cells(m_survey);
    }
    const FHULM_QX_DQ_NETLIST_SURVEY& survey() const { return m_survey; }

    CDB_ATOM_NODE* pll = nullptr;

private:
    std::unique_ptr<CUT_ATOM_IO> m_atom_io;
    FHULM_TEST_FIT m_fit{QXC_FAMILY};
    FITCC_ENV* m_env = nullptr;
    FHULM_QX_DQ_NETLIST_SURVEY m_survey;
};
