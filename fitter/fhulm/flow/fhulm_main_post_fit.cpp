// After placement and routing: the netlist operations of the family (delay chains, RAM port
// bits, PLL compensation, clock buffers, register power-up, preservation boundaries, debug
// routing) and the legality checks that stop the compile when the fit is illegal.
#include <memory>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_dumper.h"
#include "cut_block_util.h"
#include "dev_part_manager.h"
#include "fhulm_main_expert.h"
#include "fhulm_main_lcell_legality.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_main_post_fit_checker.h"
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "pellory_internal_error.h"

namespace
{

// Completes the netlist after placement and routing, then checks the result. The operations slot
// makes the managers that are missing when the compile needs post-fit set-up, and goes on to delay
// chains, RAM port bits, PLLs, clock buffers and preservation logic. The check slot has to come
// afterwards, since its composite I/O check needs a manager that the pre-fit flow or the
// operations slot made. Neither slot returns a result: a failure is either traced or ends the fit
// with an internal error. The helpers at the top do the bit work for the RAM rebuild, which runs
// as one of the operations.
constexpr DEV_FAMILY_TRAIT_ENUM FHULM_POST_FIT_HAS_TIMING_INFO_SUPPORT = static_cast<DEV_FAMILY_TRAIT_ENUM>(139);
constexpr int FHULM_POST_FIT_LCELL_CLEAR_CONNECTION_PATTERN = 1;

bool fhulm_post_fit_io_only(const FITCC_ENV* env)
{
    // Without a compile facade the fit counts as a full compile.
    const CMP_FACADE* facade = env->get_cmp();
    return facade != nullptr && facade->is_io_only();
}

// A base name that stays a plain file name in the working folder.
bool fhulm_post_fit_is_plain_name(const std::string& name)
{
    // The NUL test keeps the name whole: file calls that take C strings would stop at an embedded
    // NUL and lose the suffix added later.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The RAM's per-port bits from its block bits: the port bits are a port vector (18 bits) and
// the block bits a block vector (89 bits) of the configuration interface.
void fhulm_map_ram_block_bits_to_port_bits(const CGA_BIT_VECTOR& block, CGA_BIT_VECTOR& port)
{
    // Block bits 67 to 74 go to port bits 4 to 11. Bits 71 and 72 are used twice: 71 sets port
    // bits 8 and 12, and 72 sets 9 and 13. These bits are only set, not cleared, so mapping a
    // second block vector onto the same port adds to what is there.
    for (unsigned k = 0; k < 8; ++k)
        if (block.test(67 + k))
            port.set(4 + k);
    if (block.test(71))
        port.set(12);
    if (block.test(72))
        port.set(13);
    // One-hot pairs: the high bit when the block bit is set, the low bit otherwise.
    const unsigned one_hot[][2] = {{25, 0}, {27, 2}, {26, 14}, {28, 16}};
    // Unlike the bits above, these pairs are overwritten on each mapping. For example, block bit
    // 25 set gives port bit 1 set and bit 0 clear; block bit 25 clear gives the reverse.
    for (const auto& pair : one_hot) {
        const bool high = block.test(pair[0]);
        port.set(pair[1] + 1, high);
        port.set(pair[1], !high);
    }
}

// Exchanges the two bits of a pair (lo, hi); a pair with both bits clear stays clear.
void fhulm_exchange_ram_port_pair(CGA_BIT_VECTOR& port, unsigned lo)
{
    const unsigned hi = lo + 1;
    // The low bit is tested first, so a pair with both bits set ends with only the high bit set.
    if (port.test(lo)) {
        port.clear(lo);
        port.set(hi);
    } else if (port.test(hi)) {
        port.clear(hi);
        port.set(lo);
    }
}

// (V[p] set and V[r] clear) or (V[q] clear and V[r] set).
bool fhulm_ram_bits_x(const CGA_BIT_VECTOR& v, unsigned p, unsigned q, unsigned r)
{
    // Bit r selects the source: with r clear the answer is V[p], with r set it is the inverse of
    // V[q]. For p=60, q=61, r=25, a vector with bit 60 set and bit 25 clear gives true, while bits
    // 25 and 61 both set give false.
    return (v.test(p) && !v.test(r)) || (!v.test(q) && v.test(r));
}

bool fhulm_ram_bits_y(const CGA_BIT_VECTOR& v)
{
    // False whenever bit 20 is clear. With bit 20 set it follows the rule of fhulm_ram_bits_x with
    // bits 64, 65 and 26.
    return (v.test(64) && v.test(20) && !v.test(26)) || (!v.test(65) && v.test(20) && v.test(26));
}

void fhulm_apply_ram_data_inversion(CGA_BIT_VECTOR& port, bool data, bool control)
{
    // `data` exchanges the pairs starting at 4, 6, 8, 10 and 0, and `control` those starting at 12
    // and 2. The pairs at 14 and 16 are left to the caller, which has conditions of its own for
    // them.
    if (data) {
        for (unsigned lo = 4; lo <= 10; lo += 2)
            fhulm_exchange_ram_port_pair(port, lo);
        fhulm_exchange_ram_port_pair(port, 0);
    }
    if (control) {
        fhulm_exchange_ram_port_pair(port, 12);
        fhulm_exchange_ram_port_pair(port, 2);
    }
}

}  // namespace

void FHULM_EXPERT::fitter_post_operations()
{
    fhulm_debug_print("FHULM_EXPERT::fitter_post_operations()");
    const CMP_FACADE* facade = m_env->get_cmp();
    if (facade != nullptr && facade->needs_post_fit_setup()) {
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
        m_made_post_fit_director = true;
        FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
        // Managers still standing from the pre-fit flow are kept. The legality check of a new I/O
        // manager has no messenger and its answer is not taken here; fitter_post_check runs the
        // check again and stops the fit when it fails.
        if (FIOMGR_IO_MANAGER::get_manager() == nullptr) {
            FSAC_IO_MANAGER::create_manager(m_env);
            if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager())
                io_manager->post_fit_legality_check(m_env, nullptr, false);
        }
        if (FSAC_COMPOSITE_IO_MGR::s_mgr == nullptr) {
            FSAC_COMPOSITE_IO_MGR* cio = FSAC_COMPOSITE_IO_MGR::create(m_env);
            if (cio == nullptr)
                FHULM_INTERNAL_ERROR("Composite IO manager was not created!");
            FITCC_MSGR msgr(m_env);
            const bool initialized = cio->initialize(&msgr);
            // The mode is set and the messages are posted whatever initialize() answered, but only
            // an initialised manager reaches the director.
            cio->set_post_prefit_mode();
            msgr.post();
            if (initialized)
                director->add_placement_manager(cio);
        }
        fsac_bin_set_env(m_env);
    }
    if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager())
        io_manager->translate_current_strengths(true);
    if (FMAIN_GND_LCELL_MANAGER_INTERFACE* gnd_lcell_manager = FMAIN_ENV::get_fmain_gnd_lcell_manager())
        gnd_lcell_manager->delete_gnd_lcell_if_not_used();

    {
        FSAC_DELAY_CHAIN_OP delay_chain_op(m_env);
        // Failures of both delay-chain steps are traced and the fit goes on. The automatic step
        // also runs after a failed fix step, on the same op object.
        if (delay_chain_op.work(FIX_DELAY_CHAIN))
            fhulm_debug_print("* END Fix Delay Chain  : SUCCESS!!!");
        else
            fhulm_debug_print("* END Fix Delay Chain : FAILED");
        if (cfg_is_on("fmag_run_auto_delay_chain", true)) {
            if (delay_chain_op.work(AUTO_DELAY_CHAIN))
                fhulm_debug_print("* END Auto Delay Chain : SUCCESS!!!");
            else
                fhulm_debug_print("* END Auto Delay Chain : FAILED");
        }
    }

    adjust_ram_port_bits();

    const bool has_timing_info =
        DEV_FAMILY_MANAGER::test_trait_of(m_env->get_internal_family_code(), FHULM_POST_FIT_HAS_TIMING_INFO_SUPPORT);
    // The op needs both the switch and the family trait. When it is skipped by the switch alone a
    // trace is enough; when the timing information is missing a message is posted as well.
    if (cfg_is_on("fhulm_do_pll_delay_chain_op", true) && has_timing_info) {
        if (!FSAC_PLL_DELAY_CHAIN_OP(m_env).work())
            FHULM_INTERNAL_ERROR("PLL delay chain op failed");
    } else {
        fhulm_debug_print("skipping FSAC_PLL_DELAY_CHAIN_OP");
        if (!has_timing_info) {
            FITCC_MSGR msgr(m_env);
            msgr.add_msg(FHULM_FHULM_MISSING_TIMING_INFO());
            msgr.post();
        }
    }

    if (!FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP(m_env).work(nullptr))
        FHULM_INTERNAL_ERROR("Failed in adjusting post fit netlist for CLKBUF");
    // The pre-fit set-up runs the same op with 0; the 1 here marks the pass after the fit.
    FSAC_FF_POWER_UP_OP(m_env).work(1);
    FITCC_STRICT_PRESERVATION_UTILITY* sp_util = FITCC_STRICT_PRESERVATION_UTILITY::get_instance();
    if (sp_util == nullptr)
        FHULM_INTERNAL_ERROR("sp_util");
    sp_util->apply_post_fit_boundary_logic();
    if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager())
        io_manager->set_chip_entry();
    if (!FSAC_TRACEPICKER_OP(m_env).work(false))
        fhulm_debug_print("FSAC_TRACEPICKER_OP failed");
}

void FHULM_EXPERT::fitter_post_check()
{
    const bool dump_netlist = cfg_is_on("fhulm_dump_post_check_netlist", false);
    const bool skip_lcell_check = cfg_is_on("fhulm_skip_postfit_lcell_check", false);
    const bool skip_lab_check = cfg_is_on("fhulm_skip_postfit_lab_check", false);
    const bool skip_ram_check = cfg_is_on("fhulm_skip_postfit_ram_check", false);
    const bool skip_mac_check = cfg_is_on("fhulm_skip_postfit_mac_check", false);
    const bool skip_composite_io_check = cfg_is_on("fsac_composite_io_legality_postfit_disable", false);
    const bool io_only = fhulm_post_fit_io_only(m_env);
    fhulm_debug_print("FHULM_EXPERT::fitter_post_check()");

    if (dump_netlist) {
        const CMP_FACADE* facade = m_env->get_cmp();
        const std::string base_name = facade != nullptr ? facade->get_base_name() : std::string();
        if (fhulm_post_fit_is_plain_name(base_name))
            CUT_ATOM_DUMPER(m_env->get_chip_db_entry())
                .dump_current_atom_netlist(base_name + "_post_check_dump.abo", true);
        else
            fhulm_debug_print("post-check netlist dump skipped: the compile's base name is no file name");
    }
    if (!skip_mac_check) {
        // The pre-fit flow uses the same check without these three settings, which have to be made
        // before work() is called.
        FSAC_MAC_LOCATION_CHECK mac_check(m_env, "post_check");
        mac_check.set_do_check_only(true);
        mac_check.set_dump_debug_only(true);
        mac_check.set_abort_on_error(true);
        if (!mac_check.work()) {
            fhulm_debug_print("FSAC_MAC_LOCATION_CHECK('post_check') failed");
            FHULM_INTERNAL_ERROR("Post Fit Check of MAC failed");
        }
        fhulm_debug_print("FSAC_MAC_LOCATION_CHECK('post_check') passed");
    }
    if (!skip_lcell_check) {
        fhulm_debug_print("Starting FHULM_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_postfit() during fitter "
                          "post-check");
        // A failure here is only traced. The same skip switch also turns off the netlist check at
        // the end of this method, and that one is fatal.
        if (!FHULM_CHECK_LCELL_LEGALITY_OP(m_env).check_netlist_lcells_postfit())
            fhulm_debug_print("FHULM_CHECK_LCELL_LEGALITY_OP postfit operation failed");
    }
    if (!skip_lab_check) {
        FHULM_POST_FIT_CHECKER checker(m_env);
        checker.check_labs_are_legal();
        checker.check_carry_chains();
    }
    if (!skip_ram_check)
        fhulm_debug_print("TODO Stub: FHULM_POST_FIT_CHECKER check_rams_are_legal");
    if (!io_only)
        FSAC_POST_FIT_GLOBAL_CHECKER_OP(m_env, FHULM_POST_FIT_LCELL_CLEAR_CONNECTION_PATTERN).work();
    if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager()) {
        FITCC_MSGR msgr(m_env);
        msgr.clear();
        if (!io_manager->post_fit_legality_check(m_env, &msgr, false)) {
            // Posted before the internal error, so the reasons for the illegal placement come out
            // first.
            msgr.post();
            FHULM_INTERNAL_ERROR("Fitter generated an invalid I/O placement");
        }
    }
    if (!skip_composite_io_check) {
        FSAC_COMPOSITE_IO_MGR* cio_mgr = FSAC_COMPOSITE_IO_MGR::s_mgr;
        // The manager must have been made by the pre-fit flow or by fitter_post_operations. In a
        // compile without one, the skip key is what keeps this check from stopping the fit.
        if (cio_mgr == nullptr)
            FHULM_INTERNAL_ERROR("cio_mgr != 0");
        cio_mgr->set_postfit_mode();
        if (!cio_mgr->legality_work(nullptr))
            FHULM_INTERNAL_ERROR("Composite IO legality returned 'false' in postfit mode.");
    }
    if (!skip_lcell_check) {
        fhulm_debug_print("Starting FHULM_PREFIT_NETLIST_CHECK_OP::work during fitter post-check");
        if (!FHULM_PREFIT_NETLIST_CHECK_OP(m_env).work())
            FHULM_INTERNAL_ERROR(
                "FHULM_PREFIT_NETLIST_CHECK_OP (postfit) operation failed - see debug msgs for details");
    }
}

void FHULM_EXPERT::adjust_ram_port_bits()
{
    if (m_env == nullptr)
        FHULM_INTERNAL_ERROR("m_env not instantiated");
    if (m_env->get_design() == nullptr)
        FHULM_INTERNAL_ERROR("cannot get current design from DEV");
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (netlist == nullptr)
        FHULM_INTERNAL_ERROR("cannot get atom netlist");
    const CGA_INTERFACE* cga = cga_current_interface();
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr)
            FHULM_INTERNAL_ERROR("cannot get atom from netlist");
        if (!atom->is_ram())
            continue;
        // Lower case holds the two port vectors (kind 1) and upper case the two block vectors
        // (kind 0), each read for port 0 and port 1.
        CGA_BIT_VECTOR a(18);
        CGA_BIT_VECTOR b(18);
        CGA_BIT_VECTOR A(89);
        CGA_BIT_VECTOR B(89);
        cga->get_bit_vector(atom, 1, 0, &a);
        cga->get_bit_vector(atom, 1, 1, &b);
        cga->get_bit_vector(atom, 0, 0, &A);
        cga->get_bit_vector(atom, 0, 1, &B);

        // With bit 32 set in either block vector, only the port that the atom physically occupies
        // is rebuilt. Otherwise each port is mapped from its own block vector.
        if (A.test(32) || B.test(32)) {
            const int port = CUT_RAM_UTIL::get_physical_port(atom);
            if (port == 0) {
                fhulm_map_ram_block_bits_to_port_bits(A, a);
            } else if (port == 1) {
                // The atom's settings stand in the first block vector even on physical port 1.
                // They are moved to B and A is emptied, so the conditions below find nothing for
                // port a and take port b from B. The move is local, as the block vectors are not
                // written back.
                B = A;
                A = CGA_BIT_VECTOR(89);
                fhulm_map_ram_block_bits_to_port_bits(B, b);
            } else {
                FHULM_INTERNAL_ERROR("ram_port_enum==CDB_RAM_PORT_B");
            }
        } else {
            fhulm_map_ram_block_bits_to_port_bits(A, a);
            fhulm_map_ram_block_bits_to_port_bits(B, b);
        }
        const bool a_mixed = A.test(4) && A.test(55);
        // Port b also takes A's block bits here. They come on top of an earlier mapping from B:
        // bits 4 to 13 accumulate and the one-hot pairs are replaced.
        if ((A.test(4) || A.test(1)) && A.test(55))
            fhulm_map_ram_block_bits_to_port_bits(A, b);
        // Tells whether B's own bits decide the exchanges of port b. When a_mixed holds too, the
        // values taken from A replace those from B.
        const bool b_own = !A.test(32) && (!A.test(4) || B.test(32));

        const bool sA = !B.test(32) && A.test(60);
        const bool cA = !B.test(32) && fhulm_ram_bits_x(A, 60, 61, 27);
        bool sB = false;
        bool cB = false;
        if (b_own) {
            sB = fhulm_ram_bits_x(B, 60, 61, 25);
            cB = fhulm_ram_bits_x(B, 60, 61, 27);
        }
        if (a_mixed) {
            sB = fhulm_ram_bits_x(A, 60, 61, 25);
            cB = fhulm_ram_bits_x(A, 60, 61, 27);
        }
        // The exchanges must come after all mapping, because a mapping rewrites the one-hot pairs.
        // With block bit 25 set, the mapping leaves port bit 1 set; a true sA then moves it to bit
        // 0.
        fhulm_apply_ram_data_inversion(a, sA, cA);
        fhulm_apply_ram_data_inversion(b, sB, cB);

        const bool gA1 = !B.test(32) && A.test(64) && !A.test(26);
        const bool gA2 = !B.test(32) && fhulm_ram_bits_x(A, 64, 65, 28);
        bool gB1 = false;
        bool gB2 = false;
        if (b_own) {
            gB1 = fhulm_ram_bits_y(B);
            gB2 = fhulm_ram_bits_x(B, 64, 65, 28);
        }
        if (a_mixed) {
            gB1 = fhulm_ram_bits_y(A);
            gB2 = fhulm_ram_bits_x(A, 64, 65, 28);
        }
        if (gA1)
            fhulm_exchange_ram_port_pair(a, 14);
        if (gA2)
            fhulm_exchange_ram_port_pair(a, 16);
        if (gB1)
            fhulm_exchange_ram_port_pair(b, 14);
        if (gB2)
            fhulm_exchange_ram_port_pair(b, 16);

        // Both port vectors are written back, including one that was not rebuilt, which then keeps
        // the bits read at the start.
        cga->set_bit_vector(atom, 1, 0, a);
        cga->set_bit_vector(atom, 1, 1, b);
    }
}
