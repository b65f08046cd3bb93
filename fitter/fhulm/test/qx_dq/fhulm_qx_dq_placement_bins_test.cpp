/*
 * Exercises the bin building, dumps, legality checks, placer search and pin-location checks of a
 * DQS/DQ placement op against a tiny hand-built device. A device fixture installs a routing die, a
 * device database and a placement director as global state and takes them down again in its
 * destructor, so one such fixture lives at a time. On top of it, helpers make pins and group
 * cells, gather them in an edge group and then re-create the director, which has to happen after
 * the last design constraint is set. The tests read results back from the bins held by cells, from
 * traces, from queued or posted messages and from dump files. Pads are named throughout by their
 * index in one small table, so expected gids, coordinates and message counts follow from that
 * table.
 */
#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"
#include "fhulm_test_fit.h"
#include "fitcc_placement_director.h"
#include "msg_test.h"
#include "tst.h"

namespace
{
// The same constants describe elements in the routing die, in the device database and in the
// atom-to-element mapping. The three must agree on a kind, so change a value here and not at one
// of its uses.
constexpr auto QXB_PHY_CLKBUF = static_cast<DEV_ELEMENT_ENUM>(1063);
constexpr auto QXB_DQS_CLK = static_cast<DEV_ELEMENT_ENUM>(692);
constexpr auto QXB_IO = static_cast<DEV_ELEMENT_ENUM>(163);
constexpr auto QXB_IO_PAD = static_cast<DEV_ELEMENT_ENUM>(610);
constexpr auto QXB_IO_CLKDIV = static_cast<DEV_ELEMENT_ENUM>(639);
constexpr auto QXB_PHASE_DETECTOR = static_cast<DEV_ELEMENT_ENUM>(1783);

// The pads of the device, by pad id: (x, y) and role.
enum QxbRole
{
    QXB_DQS,
    QXB_DQSB,
    QXB_DQ,
    QXB_DM,
    QXB_CK,
    QXB_CKN
};
// A pad's id is its index in qxb_pads, and the tests use those ids as plain numbers. Inserting an
// entry in the middle would shift the meaning of ids such as 2, 5 or 7 throughout the tests; new
// pads belong at the end.
struct QxbPad
{
    int x;
    int y;
    QxbRole role;
};
// Group 1: DQS 0 with DQSB 1, DQ 2 and 3, DM 4.  Group 2: DQS 5 without DQSB, DQ 6.  The
// memory clock pair: 7 and 8.
const QxbPad qxb_pads[] = {
    {2, 1, QXB_DQS}, {2, 2, QXB_DQSB}, {3, 1, QXB_DQ}, {3, 2, QXB_DQ}, {4, 1, QXB_DM},
    {6, 1, QXB_DQS}, {6, 2, QXB_DQ},   {8, 1, QXB_CK}, {8, 2, QXB_CKN},
};

// A QX device whose PHY clock buffer reaches, through one DQS clock line each, the I/O blocks
// of the pads above (but for the pads in `unrouted`), with I/O clock dividers beside the DQSB
// pad and the DM pad, and one phase detector.  Package pins: one per DQ or DM pad (all in
// the x9 group of their DQS pad; pad 2 also in the x18 group), one per CK and CKn pad.
struct QxbOptions
{
    std::vector<int> unrouted;  // pads without a DQS clock line
    // A part other than the generic one also chooses the device, which is then looked up from the
    // part.
    int part = DEV_PART_GENERIC;
    int migration_part = DEV_PART_GENERIC;  // a migration target when not generic
    // When false, clkbuf_block_gid stays -1. Tests brace-initialize this struct by position, so
    // new fields must go after the existing ones.
    bool phy_clkbuf_block = false;          // the placement grid lists the buffer's block at its site
    int kept_pad = -1;                      // its package pin is kept from memory use
    // The pad whose bonded flag is cleared. The default -1 equals no pad id, so the comparison
    // made for each pad leaves them bonded; kept_pad works the same way.
    int unbonded_pad = -1;
};

// Owns one complete test device. Much of what it sets up is process-wide (the die, the current
// device, the placement director, cached device handles, config overrides), so two instances must
// not overlap, and tests that loop over cases build a new one in each pass.
class QxbDeviceFit
{
public:
    // Builds in dependency order: the fit environment, the routing die with its gids, the device
    // database that refers to those gids, then the director that reads the current device. The
    // gids collected in the die phase are what tie the later phases to it.
    explicit QxbDeviceFit(const QxbOptions& options = {})
    {
        const std::vector<int>& unrouted = options.unrouted;
        // Handed over before install() so that the environment is set up with it from the start.
        m_fit.env_builder().set_cut_atom_io(m_atom_io.get());
        m_env = m_fit.install();
        DYGR_TEST_DIE_BUILDER die;
        // The grid must cover the largest coordinate in use, which is the phase detector at (9,
        // 9).
        die.set_grid(10, 10);
        clkbuf_gid = add_site(die.add_element(QXB_PHY_CLKBUF, 0, 0, 0, next_location()), QXB_PHY_CLKBUF, 0, 0, 0);
        std::vector<unsigned> lines;
        for (int pad = 0; pad < static_cast<int>(std::size(qxb_pads)); ++pad)
        {
            // A skipped pad gets no line in the buffer's fan-out but still gets its I/O blocks,
            // device pad and package pin below. It exists, yet the PHY clock cannot reach it.
            if (std::find(unrouted.begin(), unrouted.end(), pad) != unrouted.end())
                continue;
            const QxbPad& p = qxb_pads[pad];
            lines.push_back(add_site(die.add_element(QXB_DQS_CLK, p.x, p.y, 0, next_location()), QXB_DQS_CLK, p.x,
                                     p.y, 0));
        }
        // Set after the loop because the line gids are not known before. If the options leave
        // every pad unrouted, the list is empty and the buffer reaches no pad.
        die.set_fanouts(clkbuf_gid, lines);
        for (const QxbPad& p : qxb_pads)
        {
            // The I/O block sits at sub-location 0 and its pad at sub-location 1 of the same (x,
            // y). Hence pins are locked at sub-location 1, and pad 3 at (3, 2) shows up in traces
            // as X3_Y2_N1.
            const int io = die.add_block(QXB_IO, p.x, p.y, 0, "io");
            add_site(static_cast<unsigned>(io), QXB_IO, p.x, p.y, 0);
            const int pad_block = die.add_block(QXB_IO_PAD, p.x, p.y, 1, "pad");
            add_site(static_cast<unsigned>(pad_block), QXB_IO_PAD, p.x, p.y, 1);
            die.set_block_parent(pad_block, io);
            // Pushed in table order, so pad_gids[n] is the gid of pad n; the device loop below and
            // the tests index it that way.
            pad_gids.push_back(pad_block);
        }
        // The dividers take sub-location 2, next to the I/O block and pad of the same site. Pad 1
        // comes first, so clkdiv_gids[0] is the one at X2_Y2_N2 and clkdiv_gids[1] the one at
        // X4_Y1_N2.
        for (int pad : {1, 4})
        {
            const int clkdiv = die.add_block(QXB_IO_CLKDIV, qxb_pads[pad].x, qxb_pads[pad].y, 2, "clkdiv");
            add_site(static_cast<unsigned>(clkdiv), QXB_IO_CLKDIV, qxb_pads[pad].x, qxb_pads[pad].y, 2);
            clkdiv_gids.push_back(clkdiv);
        }
        // This block is not recorded in m_sites, so the device database gets no site for its gid,
        // and it has no fan-outs of its own. A test that needs routing from this gid has to supply
        // the reached pads itself.
        if (options.phy_clkbuf_block)
            clkbuf_block_gid = die.add_block(QXB_PHY_CLKBUF, 0, 0, 0, "phy_clkbuf");
        phase_detector_gid = die.add_block(QXB_PHASE_DETECTOR, 9, 9, 0, "pd");
        add_site(static_cast<unsigned>(phase_detector_gid), QXB_PHASE_DETECTOR, 9, 9, 0);
        std::string error;
        DYGR_DIE_INFO* dygr = dygr_test_install_die(die.build(&error));
        EXPECT_EQ(error, "");
        // The location, route and placement data are loaded from the die installed just above,
        // before the device database is built on its gids.
        dygr->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_PLACE, nullptr);

        DEV_TEST_DEVICE_BUILDER device;
        // The generic part has no entry to look a device up from, so a fixed device value stands
        // beside it; a catalogue part brings its own device.
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(61),
                                 options.part == DEV_PART_GENERIC ? static_cast<DEV_DEVICE_ENUM>(1)
                                                                  : DEV_PART_MANAGER::get_device_of(options.part),
                                 options.part);
        // Without this step the device has no migration targets, which is the state most tests run
        // in.
        if (options.migration_part != DEV_PART_GENERIC)
        {
            device.create_migration_info();
            device.add_migratable_part(options.migration_part);
        }
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.create_die_info();
        // Replays the sites recorded while the die was built, so both databases give the same kind
        // and coordinates for a gid. A site added to the die without add_site would be unknown
        // here.
        for (const auto& [gid, site] : m_sites)
            device.add_die_site(gid, site.kind, "site",
                                {{static_cast<DEV_LOCATION_ENUM>(13), site.x},
                                 {static_cast<DEV_LOCATION_ENUM>(14), site.y},
                                 {static_cast<DEV_LOCATION_ENUM>(15), site.sub}});
        for (DEV_ELEMENT_ENUM kind : {QXB_PHY_CLKBUF, QXB_DQS_CLK, QXB_IO, QXB_IO_PAD, QXB_IO_CLKDIV, QXB_PHASE_DETECTOR})
        {
            device.set_element_desc_int(kind, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
            device.add_element(kind);
        }
        // Runs after the die phase because it needs pad_gids. Pad ids are table indices, and the
        // bonding and keep options are compared against them here.
        for (int pad = 0; pad < static_cast<int>(std::size(qxb_pads)); ++pad)
        {
            const QxbRole role = qxb_pads[pad].role;
            device.add_pad(pad);
            device.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad_gids[static_cast<std::size_t>(pad)]);
            device.set_pad_bool(pad, DEV_PAD_BOOL_IS_BONDED, pad != options.unbonded_pad);
            // Pad 0 is named P0; the tests expect its IO bin to report Pin_P0 and the debug output
            // to print PIN_NAME = P0.
            device.set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(0), "P" + std::to_string(pad));
            // The six role flags are computed from one enum value, so exactly one of them is true
            // for a pad. Setting them by hand could give a pad two roles.
            device.set_pad_bool(pad, DEV_PAD_BOOL_IS_DQS_PAD, role == QXB_DQS);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(27), role == QXB_DQSB);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(25), role == QXB_CK);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(28), role == QXB_CKN);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(36), role == QXB_DQ);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(37), role == QXB_DM);
            // DQS pad 0 gets 1, the id of its DQSB pad, and DQS pad 5 gets -1 because it has none.
            // The tests rely on this difference to have a device group that cannot take a DQSB
            // pin.
            if (role == QXB_DQS)
                device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(14), pad == 0 ? 1 : -1);
            // The pin is created from the pad and the next line writes the pin id back to the pad,
            // so the two can be found from either side.
            const int pin = device.add_pin({pad});
            device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(1), pin);
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(1), pad == options.kept_pad);
            // Group membership is set on the package pin and not on the pad, and just for DQ and
            // DM roles; DQS pads define the groups that these pins point to.
            if (role == QXB_DQ || role == QXB_DM)
            {
                device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
                // The value is the id of the DQS pad of the pin's x9 group: pads 2, 3 and 4 get 0,
                // pad 6 gets 5.
                device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(5), pad < 5 ? 0 : 5);
                // The same for the x18 group: pad 2 gets 0 and the rest -1. So the x18 group of
                // DQS pad 0 has a single DQ pad and no DM pad, which several expected lists and
                // counts depend on.
                device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(6), pad == 2 ? 0 : -1);
            }
            if (role == QXB_CK || role == QXB_CKN)
                device.set_pin_string(pin, static_cast<DEV_PIN_STRING_DATA_ENUM>(8),
                                      role == QXB_CK ? "X8_CK_6,X16_CK_6" : "X8_CK#_6");
        }
        // The die must be known to the device code before the built device becomes current, and
        // the director is created last because it works on the current device.
        dev_test_set_dygr_die_info(dygr);
        dmgr_test_set_current_device(device.build());
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
        // The handles are static in the util class. Ones kept from an earlier test would point to
        // a director or device that has since been replaced.
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
    }
    // Undoes the setup roughly in reverse: handles before the director they refer to, the director
    // before the die and the device. Config overrides are cleared too, so an option set before or
    // during a test lasts until its fixture goes, and loops have to set it anew in each pass.
    ~QxbDeviceFit()
    {
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dev_test_set_dygr_die_info(nullptr);
        dygr_test_reset();
        dmgr_test_set_current_device(nullptr);
        cfg_test_clear_overrides();
    }

    FHULM_TEST_FIT& fit() { return m_fit; }
    FITCC_ENV* env() const { return m_env; }

    unsigned clkbuf_gid = 0;
    // Stays -1 unless the options ask for the block; it is a different gid from clkbuf_gid, though
    // both lie at (0, 0, 0).
    int clkbuf_block_gid = -1;
    int phase_detector_gid = -1;
    std::vector<int> pad_gids;     // by pad id
    std::vector<int> clkdiv_gids;  // beside pad 1, beside pad 4

private:
    struct QxbSite
    {
        DEV_ELEMENT_ENUM kind;
        int x;
        int y;
        int sub;
    };
    // Uses the number of recorded sites as the next free location index, so an element must be
    // passed to add_site before the next one asks for its index.
    int next_location() const { return static_cast<int>(m_sites.size()); }
    // Returns the gid unchanged so that creating an element and recording it fit in one
    // expression. A gid recorded twice would replace the first entry and stop the location count
    // from growing.
    unsigned add_site(unsigned gid, DEV_ELEMENT_ENUM kind, int x, int y, int sub)
    {
        m_sites[gid] = {kind, x, y, sub};
        return gid;
    }

    // Declared before m_fit, so it is created earlier and destroyed later than the fit environment
    // that was given its raw pointer.
    std::unique_ptr<CUT_ATOM_IO> m_atom_io{CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(61))};
    // The family number is the same 61 used for the atom I/O above and for the device's basic
    // info; the three have to change together.
    FHULM_TEST_FIT m_fit{61};
    FITCC_ENV* m_env = nullptr;
    std::map<unsigned, QxbSite> m_sites;
};

// Two catalogue parts (generic when the catalogue has fewer).
std::vector<int> qxb_catalogue_parts()
{
    std::vector<int> parts;
    std::vector<int> found;
    // Leaves out the generic part and parts whose device lookup is negative, and keeps the first
    // two that remain. If the filter call fails, no part is taken from the list.
    if (DEV_PART_MANAGER::filter_part_list("ANY", "ANY", "ANY", "ANY", false, false, found))
        for (int part : found)
            if (part != DEV_PART_GENERIC && static_cast<int>(DEV_PART_MANAGER::get_device_of(part)) >= 0 &&
                parts.size() < 2)
                parts.push_back(part);
    // Fills up with the generic part so that callers can index 0 and 1 in any case. As real parts
    // come first, checking that the second is not generic shows that both are real.
    parts.resize(2, DEV_PART_GENERIC);
    return parts;
}

// Keeps the order of the bins, so comparing with a list of pad gids also checks their order. The
// bins must not be null.
std::vector<int> qxb_gids_of(const std::vector<FHULM_QX_IO_BIN*>& bins)
{
    std::vector<int> gids;
    for (const FHULM_QX_IO_BIN* bin : bins)
        gids.push_back(bin->get_gid());
    return gids;
}

// Runs in a folder of its own and reads back what was written there.
class QxbScratchFolder
{
public:
    // mkdtemp replaces the X characters in place, which is why the pattern is a writable array and
    // not a string literal. The process then changes into the new folder, so the relative file
    // names written by the util land there.
    QxbScratchFolder()
    {
        char pattern[] = "/tmp/fhulm_qx_dq_XXXXXX";
        m_folder = mkdtemp(pattern);
        // With a null buffer getcwd allocates the result itself; the destructor releases it with
        // free.
        m_previous = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(m_folder.c_str()), 0);
    }
    ~QxbScratchFolder()
    {
        // Goes back to the old folder before removing the scratch one, so that the process is not
        // left in a deleted working directory. The folder path is absolute and stays valid after
        // the change.
        EXPECT_EQ(chdir(m_previous), 0);
        std::free(m_previous);
        std::system(("rm -rf " + m_folder).c_str());
    }
    // Takes a name relative to the working directory, so it looks in the scratch folder just while
    // an instance is alive.
    static bool exists(const char* name) { return access(name, F_OK) == 0; }
    // Returns the exact bytes, line ends included. A file that cannot be opened gives an empty
    // string, so a failed read shows up as a mismatch with the expected text.
    static std::string read(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_folder;
    char* m_previous = nullptr;
};
}  // namespace

// Builds the bins with every pad routed and follows the structure from the edge group down.
// Wherever two lists may hold the same bin, pointers are compared, because sharing one bin object
// is what makes a pad taken for one group size count as taken for the other.
TEST(FhulmQxDqBins, GroupsShareTheirPadBinsAndDividersAcrossSizes)
{
    QxbDeviceFit device;
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    const std::vector<int>& pad = device.pad_gids;
    // The list holds gids of fixed input pins. Pad 1 in it is what later makes
    // is_fixed_input_at_pad() true for the divider beside that pad.
    util.build_bins({pad[1]});  // an input pin is fixed at the DQSB pad

    // An assertion that stops the test, since the next line indexes the first edge group.
    ASSERT_EQ(util.get_edge_groups_bin_vec_size(), 1);
    FHULM_QX_EDGE_GROUPS_BIN* edge = util.get_edge_groups_bin_vec()[0];
    EXPECT_EQ(edge->get_phy_clkbuf_bin()->get_gid(), static_cast<int>(device.clkbuf_gid));
    ASSERT_NE(edge->get_phase_detector_bin(), nullptr);
    EXPECT_EQ(edge->get_phase_detector_bin()->get_gid(), device.phase_detector_gid);
    ASSERT_NE(edge->get_ck_ckn_bin(), nullptr);
    EXPECT_EQ(edge->get_ck_ckn_bin()->get_ck_bin()->get_gid(), pad[7]);
    EXPECT_EQ(edge->get_ck_ckn_bin()->get_ckn_bin()->get_gid(), pad[8]);

    // Group 1 in both sizes (they share the DQS and DQSB bins), then group 2.
    const std::vector<FHULM_QX_DQS_GROUP_BIN*>& groups = edge->get_dqs_group_bins();
    // Three groups from two DQS pads: pad 0 gives an x9 and an x18 group, pad 5 an x9 group. Other
    // tests rely on this order when they take index 1 for the x18 group and index 2 for the group
    // of pad 5.
    ASSERT_EQ(groups.size(), 3u);
    FHULM_QX_DQS_GROUP_BIN* x9 = groups[0];
    FHULM_QX_DQS_GROUP_BIN* x18 = groups[1];
    FHULM_QX_DQS_GROUP_BIN* other = groups[2];
    EXPECT_EQ(x9->get_group_size(), 9);
    EXPECT_EQ(x18->get_group_size(), 18);
    // Pointer comparison on purpose: equal gids in two separate bins would not be enough, as a
    // placed cell is recorded on the bin.
    EXPECT_EQ(x9->get_dqs_bin(), x18->get_dqs_bin());
    EXPECT_EQ(x9->get_dqsb_bin(), x18->get_dqsb_bin());
    EXPECT_EQ(x9->get_dqs_bin()->get_gid(), pad[0]);
    EXPECT_EQ(x9->get_dqs_bin()->get_pin_name(), "Pin_P0");
    EXPECT_EQ(x9->get_dqsb_bin()->get_gid(), pad[1]);
    EXPECT_EQ(qxb_gids_of(x9->get_dq_bins()), (std::vector<int>{pad[2], pad[3]}));
    EXPECT_EQ(qxb_gids_of(x9->get_dm_bins()), std::vector<int>{pad[4]});
    EXPECT_TRUE(x9->get_dm_bins()[0]->is_dm_pad());
    // The x18 group holds just pad 2, and by the same bin object that is the first DQ bin of the
    // x9 group.
    EXPECT_EQ(x18->get_dq_bins(), std::vector<FHULM_QX_IO_BIN*>{x9->get_dq_bins()[0]});
    EXPECT_EQ(other->get_dqs_bin()->get_gid(), pad[5]);
    EXPECT_EQ(other->get_dqsb_bin(), nullptr);
    EXPECT_EQ(qxb_gids_of(other->get_dq_bins()), std::vector<int>{pad[6]});
    EXPECT_EQ(qxb_gids_of(util.get_dqs_bins()), (std::vector<int>{pad[0], pad[5]}));
    EXPECT_EQ(qxb_gids_of(util.get_dqsb_bins()), std::vector<int>{pad[1]});
    EXPECT_EQ(util.get_gid_io_bin_map().size(), std::size(qxb_pads));  // one IO bin per pad gid
    // The buffer's fan-out reaches nine lines, one at each pad, so its pad list is as long as the
    // pad table.
    EXPECT_EQ(util.get_phyclk_pad_gids_map()[static_cast<int>(device.clkbuf_gid)].size(), std::size(qxb_pads));

    // The divider beside the DQSB pad serves both sizes; the one beside the DM pad the x9 group.
    ASSERT_EQ(x9->get_io_clkdiv_bins().size(), 2u);
    // The divider beside the DQSB pad comes before the one beside the DM pad; the expectations
    // below depend on that order.
    FHULM_QX_IO_CLKDIV_BIN* beside_dqsb = x9->get_io_clkdiv_bins()[0];
    FHULM_QX_IO_CLKDIV_BIN* beside_dm = x9->get_io_clkdiv_bins()[1];
    EXPECT_EQ(beside_dqsb->get_gid(), device.clkdiv_gids[0]);
    EXPECT_TRUE(beside_dqsb->is_adj_to_dqs());
    // True because pad 1 was passed to build_bins; the divider beside pad 4 stays false as that
    // pad was not in the list.
    EXPECT_TRUE(beside_dqsb->is_fixed_input_at_pad());
    EXPECT_EQ(beside_dqsb->get_io_bin(), x9->get_dqsb_bin());
    EXPECT_EQ(beside_dm->get_gid(), device.clkdiv_gids[1]);
    EXPECT_FALSE(beside_dm->is_adj_to_dqs());
    EXPECT_FALSE(beside_dm->is_fixed_input_at_pad());
    // The divider beside the DM pad is absent here because pad 4 belongs to the x9 group and not
    // to the x18 group.
    EXPECT_EQ(x18->get_io_clkdiv_bins(), std::vector<FHULM_QX_IO_CLKDIV_BIN*>{beside_dqsb});
    EXPECT_TRUE(other->get_io_clkdiv_bins().empty());
    EXPECT_EQ(util.get_gid_io_clkdiv_map().size(), 2u);
}

TEST(FhulmQxDqBins, UnreachablePadsOfAGroupAreTracedThenFatal)
{
    // The DQ pad 3 and the CK pad lack their DQS clock lines: the CK pad is no group's and
    // is not checked; group 2 (no DQSB pad) is checked without one.
    QxbDeviceFit device(QxbOptions{{3, 7}});
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    // The macro matches the text of the failed condition and the subsystem name, so rewording that
    // condition in the util also means changing this line.
    EXPECT_FATAL_INTERNAL_ERROR(util.build_bins({}), "!missing_mcf_routing", "FHULM");
    EXPECT_TRUE(device.fit().has_trace("Error: Missing MCF routing from PHY_CLKBUF to DQ IO X3_Y2_N1"));
    int missing = 0;
    // Counts the traces that begin with the text; rfind with position 0 can match at the start and
    // nowhere else.
    for (const std::string& trace : device.fit().traces())
        missing += trace.rfind("Error: Missing MCF routing", 0) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 1);  // in the x9 group; the x18 group does not hold pad 3
}

// Checks the two debug dumps. The bins file is compared at its head and its tail, the cells file
// as a whole; ids are read from the objects because their numbers are not fixed by the test.
TEST(FhulmQxDqBins, BinsAndCellsDumpsAndTheirLocationLines)
{
    cfg_set_on("fhulm_qx_dq_placement_debug_mode");
    QxbDeviceFit device;
    QxbScratchFolder folder;
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    // Both dumps run while the util has neither bins nor cells, and in that state they must not
    // create a file.
    util.dump_bins();
    util.dump_cells();
    EXPECT_FALSE(QxbScratchFolder::exists("fhulm_qx_dq_placement_bins_debug.out"));
    EXPECT_FALSE(QxbScratchFolder::exists("fhulm_qx_dq_placement_cells_debug.out"));

    util.build_bins({});
    util.dump_bins();
    const FHULM_QX_EDGE_GROUPS_BIN* edge = util.get_edge_groups_bin_vec()[0];
    // The x18 group and the group after it are the last two in the edge group, so together they
    // form the end of the dump that bins_tail describes.
    const FHULM_QX_DQS_GROUP_BIN* x18 = edge->get_dqs_group_bins()[1];
    const FHULM_QX_DQS_GROUP_BIN* other = edge->get_dqs_group_bins()[2];
    // Builds the line expected for one IO bin: kind, id, gid, pin name and location, separated by
    // tabs as in the dump.
    const auto io_line = [](const char* kind, const FHULM_QX_IO_BIN* bin) {
        return std::string("\t") + kind + "\t[id=" + std::to_string(bin->get_id()) +
               ", gid=" + std::to_string(bin->get_gid()) + "]\t[" + bin->get_pin_name() + "]\t[" +
               bin->get_location().get_descriptive_location_string() + "]\n";
    };
    const FHULM_QX_IO_CLKDIV_BIN* clkdiv = x18->get_io_clkdiv_bins()[0];
    // The x18 group has one DQ bin and one divider, the last group has no DQSB bin and no divider.
    // The expected text thus also shows that empty parts give no line.
    const std::string bins_tail =
        "\tDQS_GROUP[id=" + std::to_string(x18->get_id()) + "]\n" + io_line("DQS_BIN", x18->get_dqs_bin()) +
        io_line("DQSB_BIN", x18->get_dqsb_bin()) + io_line("DQ_BIN", x18->get_dq_bins()[0]) + "\tIO_CLKDIV_BIN\t[id=" +
        std::to_string(clkdiv->get_id()) + ", gid=" + std::to_string(clkdiv->get_gid()) + ", adj_to_dqs=true]\t[X2_Y2_N2]\n\n" +
        "\tDQS_GROUP[id=" + std::to_string(other->get_id()) + "]\n" + io_line("DQS_BIN", other->get_dqs_bin()) +
        io_line("DQ_BIN", other->get_dq_bins()[0]) + "\n";
    const std::string bins = QxbScratchFolder::read("fhulm_qx_dq_placement_bins_debug.out");
    // Checks just the beginning: rfind at position 0 returns 0 when the file starts with the text.
    // The buffer's pin name prints as an empty pair of brackets.
    EXPECT_EQ(bins.rfind("-------------------------------------------------\n"
                         "--            DQS/DQ bin groups       -----------\n"
                         "-------------------------------------------------\n\n"
                         "PLL Edge Group[id=" + std::to_string(edge->get_id()) + "]\nPHY_CLKBUF_BIN\t[id=" +
                             std::to_string(edge->get_phy_clkbuf_bin()->get_id()) + ", gid=" +
                             std::to_string(device.clkbuf_gid) + "]\t[]\t[X0_Y0_N0]\n",
                         0),
              0u)
        << bins;
    // Guards the subtraction below, which would wrap round if the file were shorter than the
    // expected tail.
    ASSERT_GE(bins.size(), bins_tail.size());
    EXPECT_EQ(bins.substr(bins.size() - bins_tail.size()), bins_tail) << bins;

    // Cells: a user-placed buffer, a placer-placed PLL, a DQS pin placed in its bin, a DQ pin
    // assigned to a region (no location), an unplaced DQ pin with no constraint.
    FHULM_TEST_FIT& fit = device.fit();
    // The name holds a %d on purpose: the dump below must show it unchanged, so names have to be
    // written as text and not be used as a format.
    CDB_ATOM_NODE* clkbuf = fit.add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "buf%d");
    CDB_ATOM_NODE* pll = fit.add_atom(CDB_ATOM_HULM_PLL_ENUM, "pll");
    CDB_ATOM_NODE* dqs = fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dqs");
    CDB_ATOM_NODE* dq_region = fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dq_region");
    FITCC_DESIGN* design = device.env()->get_design();
    // A constraint with source 0x2000 is printed as <USER_ASSIGNMENT>, while the PLL's with 0x400
    // further down is printed as <AUTO_PLACEMENT>.
    design->set_atom_location_constraint(
        clkbuf->get_id(), FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(0, 0, 0), FMAIN_CONSTRAINT_SOURCE(0x2000)));
    design->set_atom_location_constraint(
        dq_region->get_id(),
        FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 4, 4), FMAIN_CONSTRAINT_SOURCE(0x2000)));
    // The PLL's constraint reaches the director as its current one.
    design->set_atom_location_constraint(
        pll->get_id(), FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(5, 6, 3), FMAIN_CONSTRAINT_SOURCE(0x400)));
    // The director created by the fixture predates these constraints. A new one is made to take
    // them in, and the handles are cleared so that the util does not go on using the destroyed
    // director.
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    FITCC_PLACEMENT_DIRECTOR::create_director(device.env());
    FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();

    // The cells are made through the util and the test does not delete them; the raw pointers are
    // kept to compare ids and atoms later.
    auto* clkbuf_cell = util.make<FHULM_QX_PHY_CLKBUF_CELL>(clkbuf, pll, true);
    auto* edge_cell = util.make<FHULM_QX_EDGE_GROUPS_CELL>(&util, clkbuf_cell);
    auto* group = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 9);
    FHULM_QX_IO_CELL* dqs_cell = group->create_dqs_cell(dqs, 9, false);
    // Sets the bin on the cell without telling the director. The cell dump therefore prints the
    // bin's pin name Pin_P0, while dump_location below finds no location for the same atom.
    dqs_cell->set_placed_bin(x18->get_dqs_bin());
    // Marked as user assigned, but its constraint is a region and it has no bin, so the dump
    // prints empty brackets.
    FHULM_QX_IO_CELL* region_cell = group->add_dq_cell(dq_region, 9, true);
    FHULM_QX_IO_CELL* dm_cell = group->add_dm_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dm"), 9, false);
    (void)dm_cell;  // DM pins are not dumped
    edge_cell->add_dqs_group_cell(group);
    // dump_cells starts from this list, so a group that is not reached from an edge group in it
    // would not be written.
    util.get_edge_groups_cell_vec().push_back(edge_cell);
    util.dump_cells();

    // The last argument is the text between the brackets: the pin name of the placed bin, or empty
    // when the cell has none.
    const auto cell_lines = [](const char* kind, const FHULM_QX_IO_CELL* cell, const std::string& placed) {
        return std::string("\t") + kind + "[id=" + std::to_string(cell->get_id()) + "], Atom[id=" +
               std::to_string(cell->get_atom()->get_id()) + "]:" + cell->get_atom()->get_string_hpath() +
               "\n\t   loc=(" + placed + ")\n\n";
    };
    // The whole file is compared, so an added line, such as one for the DM cell, would fail the
    // test.
    const std::string expected_cells =
        "-------------------------------------------------\n"
        "--            DQS/DQ cell groups      -----------\n"
        "-------------------------------------------------\n\n"
        "PLL Edge Group[id=" + std::to_string(edge_cell->get_id()) + "]\n" +
        "PHY_CLKBUF_CELL[id=" + std::to_string(clkbuf_cell->get_id()) + "],\tAtom[id=" +
        std::to_string(clkbuf->get_id()) + "]:buf%d\n" + " loc=(0,0,0) <USER_ASSIGNMENT>\n" +
        "                       \tPLL Atom[id=" + std::to_string(pll->get_id()) + "]:pll\n" +
        " loc=(5,6,3) <AUTO_PLACEMENT>\n" + "\tDQS_GROUP[id=" + std::to_string(group->get_id()) + "]\n" +
        cell_lines("DQS_CELL", dqs_cell, "Pin_P0") + cell_lines("DQ_CELL", region_cell, "");
    EXPECT_EQ(QxbScratchFolder::read("fhulm_qx_dq_placement_cells_debug.out"), expected_cells);

    // The location line of an atom without any constraint, and of a region assignment.
    std::string line;
    // Both calls work on the same string, and the expectation is what it holds after the second
    // one.
    util.dump_location(line, dqs->get_id(), 0x2000, 0x20000000);
    util.dump_location(line, dq_region->get_id(), 0x2000, 0x20000000);
    EXPECT_EQ(line, " loc=(,,)\n\n");
}

// Runs one output routine under three settings: switched off, written to a file, and stored as a
// test value. The same expected text serves for the file, the last trace and the stored value.
TEST(FhulmQxDqBins, GeneralDebugOutputGoesToTheFileOrTheValueStore)
{
    QxbDeviceFit device;
    QxbScratchFolder folder;
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    util.build_bins({});
    const FHULM_QX_EDGE_GROUPS_BIN* edge_bin = util.get_edge_groups_bin_vec()[0];
    const FHULM_QX_DQS_GROUP_BIN* x9 = edge_bin->get_dqs_group_bins()[0];
    FHULM_TEST_FIT& fit = device.fit();

    // Two edge groups: the first with a group (DQSB, a DM pin) and a divider, the second with
    // a group of a DQS and a DQ pin only; both placed.
    const auto pin = [&](FHULM_QX_IO_CELL* cell, FHULM_QX_IO_BIN* bin) { cell->set_placed_bin(bin); };
    auto* buf_a = util.make<FHULM_QX_PHY_CLKBUF_CELL>(fit.add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "buf_a"),
                                                      nullptr, false);
    buf_a->set_placed_bin(edge_bin->get_phy_clkbuf_bin());
    auto* edge_a = util.make<FHULM_QX_EDGE_GROUPS_CELL>(&util, buf_a);
    auto* group_a = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 9);
    // The %s in the name must come out unchanged in the expected text, as names are data and not
    // formats.
    pin(group_a->create_dqs_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dqs_a%s"), 9, false), x9->get_dqs_bin());
    pin(group_a->create_dqsb_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dqsb_a"), 9, false), x9->get_dqsb_bin());
    pin(group_a->add_dm_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dm_a"), 9, false), x9->get_dm_bins()[0]);
    auto* div = util.make<FHULM_QX_IO_CLKDIV_CELL>(fit.add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div"), true,
                                                   false, group_a);
    // The first divider bin of the x9 group is the one beside the DQSB pad, which gives X2_Y2_N2
    // in the output.
    div->set_placed_bin(x9->get_io_clkdiv_bins()[0]);
    group_a->add_io_clkdiv_cell(div);
    edge_a->add_dqs_group_cell(group_a);
    auto* buf_b = util.make<FHULM_QX_PHY_CLKBUF_CELL>(fit.add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "buf_b"),
                                                      nullptr, false);
    // Both buffers are put in the same bin, since the device has one. The output routine just
    // reports where cells are, so this shared bin does not matter here, whereas the placer would
    // not allow it.
    buf_b->set_placed_bin(edge_bin->get_phy_clkbuf_bin());
    auto* edge_b = util.make<FHULM_QX_EDGE_GROUPS_CELL>(&util, buf_b);
    auto* group_b = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 9);
    const FHULM_QX_DQS_GROUP_BIN* other = edge_bin->get_dqs_group_bins()[2];
    pin(group_b->create_dqs_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dqs_b"), 9, false), other->get_dqs_bin());
    pin(group_b->add_dq_cell(fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "dq_b"), 9, false), other->get_dq_bins()[0]);
    edge_b->add_dqs_group_cell(group_b);
    // Replaces the whole list, so the output holds exactly these two edge groups in this order.
    util.get_edge_groups_cell_vec() = {edge_a, edge_b};

    // In the expected text the group number starts at 0 again in the second edge group, the
    // divider comes before the DQS pin, and a kind of pin that a group does not have gives no
    // line.
    const std::string expected =
        "\nPHYCLK (buf_a) [location (X0_Y0_N0)]\n"
        "DQS Group (0)\n=================\n"
        "IO_CLOCK_DIVIDER (div) [location (X2_Y2_N2)]\n"
        "DQS Pin (dqs_a%s) [PAD_ID = 0 , PIN_NAME = P0 , PAD_IC_DESIGN_NAME =  , LOCATION = X2_Y1_N1]\n"
        "DQSB Pin (dqsb_a) [PAD_ID = 1 , PIN_NAME = P1 , PAD_IC_DESIGN_NAME =  , LOCATION = X2_Y2_N1]\n"
        "DM Pin (dm_a) [PAD_ID = 4 , PIN_NAME = P4 , PAD_IC_DESIGN_NAME =  , LOCATION = X4_Y1_N1]\n"
        "\nPHYCLK (buf_b) [location (X0_Y0_N0)]\n"
        "DQS Group (0)\n=================\n"
        "DQS Pin (dqs_b) [PAD_ID = 5 , PIN_NAME = P5 , PAD_IC_DESIGN_NAME =  , LOCATION = X6_Y1_N1]\n"
        "DQ Pin (dq_b) [PAD_ID = 6 , PIN_NAME = P6 , PAD_IC_DESIGN_NAME =  , LOCATION = X6_Y2_N1]\n";

    // Switched off: nothing at all.
    util.generate_debug_output();
    EXPECT_FALSE(QxbScratchFolder::exists("fhulm_qx_dq_placement_debug.txt"));

    // To the file, also in regression mode with another test value; then to the value store.
    cfg_set_on("fhulm_qx_generate_debug_output");
    // Regression mode alone does not redirect the output: the test value is the lower-case on, and
    // the file must still be written.
    tst_set_regtest_mode(true);
    tst_set_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", "on");
    util.generate_debug_output();
    EXPECT_EQ(QxbScratchFolder::read("fhulm_qx_dq_placement_debug.txt"), expected);
    ASSERT_FALSE(fit.traces().empty());
    EXPECT_EQ(fit.traces().back() + "\n", expected);  // the trace keeps no final line end
    // Removed so that the later check proves that the second run did not write the file; otherwise
    // the first run's copy would still be there.
    unlink("fhulm_qx_dq_placement_debug.txt");
    // With the upper-case ON in regression mode the output replaces this very value in the store,
    // which is read back below.
    tst_set_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", "ON");
    util.generate_debug_output();
    EXPECT_FALSE(QxbScratchFolder::exists("fhulm_qx_dq_placement_debug.txt"));
    std::string stored;
    EXPECT_TRUE(tst_get_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", stored));
    EXPECT_EQ(stored, expected);
    // The fixture's destructor does not reset this mode, so it is switched off here for the tests
    // that follow.
    tst_set_regtest_mode(false);
}

// Varies the state of pad 6, the one DQ pad in the group of DQS pad 5. The group itself must
// remain at index 2 in the four cases; just its number of DQ bins changes.
TEST(FhulmQxDqBins, UsablePadsOnly)
{
    const struct
    {
        const char* name;
        int kept_pad;
        int unbonded_pad;
        // The option overrides the kept-from-memory flag but not bonding: pad 6 comes back in the
        // third case, with one DQ bin, and stays out in the fourth, with none.
        bool ignore_flag;
        std::size_t other_dq_bins;  // of group 2, whose only DQ pad is pad 6
    } cases[] = {
        {"all_usable", -1, -1, false, 1},
        {"kept_from_memory", 6, -1, false, 0},
        {"kept_but_ignored", 6, -1, true, 1},
        {"unbonded_even_when_ignored", -1, 6, true, 0},
    };
    for (const auto& c : cases)
    {
        // Set again in the passes that need it, because the device of the previous pass cleared
        // the overrides when it was destroyed.
        if (c.ignore_flag)
            cfg_set_on("fhulm_qx_dqs_ignore_ddr_migratable_flag");
        QxbOptions options;
        options.kept_pad = c.kept_pad;
        options.unbonded_pad = c.unbonded_pad;
        QxbDeviceFit device(options);
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        ASSERT_EQ(util.get_edge_groups_bin_vec_size(), 1) << c.name;
        EXPECT_EQ(util.get_edge_groups_bin_vec()[0]->get_dqs_group_bins()[2]->get_dq_bins().size(), c.other_dq_bins)
            << c.name;
    }
}

// Compares three devices whose buffer reaches no pad, so that no edge group can be built. Whether
// that is accepted or fatal depends on the buffer's placement block and on the migration target.
TEST(FhulmQxDqBins, ADeviceForTheInterfaceMustOfferAnEdgeGroupUnlessAMigrationTargetCannot)
{
    const std::vector<int> parts = qxb_catalogue_parts();
    // Both parts are needed, since one becomes the device and the other its migration target; with
    // the generic part as a filler the name-based checks would have nothing to work on.
    ASSERT_NE(parts[1], DEV_PART_GENERIC);
    // The cases depend on these names: with the second part as migration target,
    // has_migration_target_without_dq_groups() must be true. The renames outlive the fixtures and
    // are removed at the end of the test.
    dev_test_rename_part(parts[0], "8QV16F35C2");
    dev_test_rename_part(parts[1], "8QX16F35C2");
    // Lists the nine pad ids, which leaves the buffer without fan-outs.
    const std::vector<int> no_routing{0, 1, 2, 3, 4, 5, 6, 7, 8};
    {
        // Without the buffer's block the device does not support the interface.
        QxbDeviceFit device(QxbOptions{no_routing, parts[0]});
        // Asked before bins are built: the answer comes from the device. As it is false,
        // build_bins accepts an empty result without a fatal error.
        EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        EXPECT_EQ(util.get_edge_groups_bin_vec_size(), 0);
    }
    {
        // The fields are given by position: pads without routing, part, migration part, then the
        // buffer block. With the block the device supports the interface, so an empty result
        // becomes fatal.
        QxbDeviceFit device(QxbOptions{no_routing, parts[0], DEV_PART_GENERIC, true});
        EXPECT_TRUE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
        EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::has_migration_target_without_dq_groups());
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        EXPECT_FATAL_INTERNAL_ERROR(util.build_bins({}), "this->get_edge_groups_bin_vec_size() > 0", "FHULM");
    }
    {
        // Same device as before plus a migration target without DQ groups. That target excuses the
        // empty result, so build_bins returns normally with no edge group.
        QxbDeviceFit device(QxbOptions{no_routing, parts[0], parts[1], true});
        EXPECT_TRUE(FHULM_QX_DQ_PLACEMENT_UTIL::has_migration_target_without_dq_groups());
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        EXPECT_EQ(util.get_edge_groups_bin_vec_size(), 0);
    }
    // Part names are shared state outside the fixture, so they must be restored for later tests.
    dev_test_clear_part_renames();
}

namespace
{
// A design over QxbDeviceFit: DQS groups of pins, some of them located by the user at a pad of
// the device, in one edge group.
class QxbDesign
{
public:
    // Maps IO pad atoms to the pad element kind of this device. Atoms of other types need a
    // mapping of their own, as the divider test adds before it places dividers.
    explicit QxbDesign(QxbDeviceFit& device) : m_device(device)
    {
        device.env()->get_device()->set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, QXB_IO_PAD);
    }

    // A pin, at the pad when `pad` is not -1.
    CDB_ATOM_NODE* pin(const std::string& name, int pad = -1)
    {
        CDB_ATOM_NODE* atom = m_device.fit().add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        // The location is exact, with sub-location 1, where the fixture puts the pad block. A pin
        // for pad 3 is thus locked at (3, 2, 1) with the source used for user assignments.
        if (pad >= 0)
            m_device.env()->get_design()->set_atom_location_constraint(
                atom->get_id(),
                FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(qxb_pads[pad].x, qxb_pads[pad].y, 1),
                                          FMAIN_CONSTRAINT_SOURCE(0x2000)));
        return atom;
    }
    // A DQS group cell of the value with these pins.
    FHULM_QX_DQS_GROUP_CELL* group(FHULM_QX_DQ_PLACEMENT_UTIL& util, int value, CDB_ATOM_NODE* dqs,
                                   const std::vector<CDB_ATOM_NODE*>& dqs_pins)
    {
        auto* cell = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, value);
        // Whether a pin counts as the user's is asked from the util at this moment, so its
        // location must have been set before the group is made. pin() does so when it creates the
        // atom.
        cell->create_dqs_cell(dqs, value, util.is_user_assigned(dqs));
        for (CDB_ATOM_NODE* dq : dqs_pins)
            cell->add_dq_cell(dq, value, util.is_user_assigned(dq));
        // Remembered here and joined to the edge group in finish(); until then the checker cannot
        // reach the group through the util.
        m_groups.push_back(cell);
        return cell;
    }
    // The edge group of the groups; the director then sees the design's locations.
    void finish(FHULM_QX_DQ_PLACEMENT_UTIL& util)
    {
        // Call this once, after the last group and the last location: it makes a new edge group
        // from the groups collected so far, and a second call would add them again.
        auto* edge = util.make<FHULM_QX_EDGE_GROUPS_CELL>(
            &util, util.make<FHULM_QX_PHY_CLKBUF_CELL>(
                       m_device.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "buf"), nullptr, false));
        for (FHULM_QX_DQS_GROUP_CELL* cell : m_groups)
            edge->add_dqs_group_cell(cell);
        util.get_edge_groups_cell_vec().push_back(edge);
        // The director is made anew so that it takes in the constraints set since the fixture was
        // built; clearing the handles afterwards makes the util fetch the new one.
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        FITCC_PLACEMENT_DIRECTOR::create_director(m_device.env());
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
    }

private:
    QxbDeviceFit& m_device;
    std::vector<FHULM_QX_DQS_GROUP_CELL*> m_groups;
};

// Reduces queued messages to a short name and the number of sub-messages. The name is cut from
// FHULM_ onwards to drop a prefix; a name without that text would make substr throw.
std::vector<std::pair<std::string, std::size_t>> qxb_queued(const FITCC_MSGR& msgr)
{
    std::vector<std::pair<std::string, std::size_t>> summary;
    for (const MSG_POST* message : msgr.get_messages())
        summary.emplace_back(message->get_name().substr(message->get_name().find("FHULM_")),
                             message->get_sub_msgs().size());
    return summary;
}
}  // namespace

// Gives the checker design groups of the listed sizes, one DQ pin in each, and compares with a
// device that has two x9 groups and one x18 group overlapping one of them.
TEST(FhulmQxDqLocations, DesignGroupsAgainstTheDeviceGroups)
{
    const struct
    {
        const char* name;
        // Sizes of the design groups in order of creation. In the last case the x18 group is
        // created first, yet the x9 group must be matched first, so the outcome cannot come from
        // the creation order.
        std::vector<int> values;
        std::vector<std::pair<std::string, std::size_t>> expected;
    } cases[] = {
        {"fits", {9, 9}, {}},
        // Three x9 groups against two: the counts, then three design and two device lines.
        {"three_x9_against_two", {9, 9, 9}, {{"FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR", 5}}},
        // The x9 group is matched first and takes the x18 group's pads with it.
        {"x9_before_x18", {18, 9}, {{"FHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR", 2}}},
    };
    for (const auto& c : cases)
    {
        QxbDeviceFit device;
        QxbDesign design(device);
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        int index = 0;
        for (int value : c.values)
        {
            const std::string name = "g" + std::to_string(index++);
            design.group(util, value, design.pin(name + "_dqs"), {design.pin(name + "_dq")});
        }
        design.finish(util);
        FITCC_MSGR msgr(device.env());
        // The check must return true exactly when no message is expected, which ties the return
        // value to the queue.
        EXPECT_EQ(util.get_checker()->check_device_supports_dq_groups(&msgr), c.expected.empty()) << c.name;
        EXPECT_EQ(qxb_queued(msgr), c.expected) << c.name;
    }
}

// Puts four groups with different location problems in one design, so that the checks must report
// each problem under its own message and must not stop at the first one.
TEST(FhulmQxDqLocations, UserLocatedPinsOutsideTheirGroups)
{
    QxbDeviceFit device;
    QxbDesign design(device);
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    util.build_bins({});
    // Group a: its DQS pin on a DQ pad.  Group b: free DQS pin, DQ pins in two device groups.
    // Group c: a DQ pin on the CK pad, in no device group.  Group d: no locations at all.
    design.group(util, 9, design.pin("a_dqs", 2), {design.pin("a_dq")});
    // Pad 3 belongs to the group of DQS pad 0 and pad 6 to that of DQS pad 5, so no single device
    // group can hold both pins.
    design.group(util, 9, design.pin("b_dqs"), {design.pin("b_dq1", 3), design.pin("b_dq2", 6)});
    // The pads offered instead are the x9 DQ pads 2, 3 and 6, which gives the three sub-messages
    // expected below.
    design.group(util, 9, design.pin("c_dqs"), {design.pin("c_dq", 7)});
    // A group without locations must not add a message, whatever its size.
    design.group(util, 18, design.pin("d_dqs"), {design.pin("d_dq")});
    design.finish(util);

    FITCC_MSGR msgr(device.env());
    EXPECT_FALSE(util.get_checker()->check_dq_group_locations(&msgr));
    // The DQS pin: both x9 DQS pads with enough DQ pads.  The conflict lists both DQ pins.
    // The pin on the CK pad may go to any DQ pad of an x9 group (3 of them).
    EXPECT_EQ(qxb_queued(msgr),
              (std::vector<std::pair<std::string, std::size_t>>{{"FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR", 2},
                                                                {"FHULM_DQ_PIN_DQ_GROUP_CONFLICT_ERROR", 2},
                                                                {"FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR", 3}}));
}

// A DQS pin put where the device has no location: its error lists the legal DQS pads, and its
// DQ pin, on a DQ pad of a legal group, is not blamed for the DQS pin's place.
TEST(FhulmQxDqLocations, DqsPinOffTheDevice)
{
    QxbDeviceFit device;
    QxbDesign design(device);
    FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
    util.build_bins({});
    CDB_ATOM_NODE* dqs = design.pin("e_dqs");
    // Set by hand because pin() takes pad ids: (99, 99) lies outside the 10 by 10 grid, so no pad
    // of the device matches it.
    device.env()->get_design()->set_atom_location_constraint(
        dqs->get_id(),
        FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(99, 99, 1), FMAIN_CONSTRAINT_SOURCE(0x2000)));
    design.group(util, 9, dqs, {design.pin("e_dq", 3)});
    design.finish(util);

    FITCC_MSGR msgr(device.env());
    EXPECT_FALSE(util.get_checker()->check_dq_group_locations(&msgr));
    // The two sub-messages stand for the legal DQS pads 0 and 5. That the list has one entry also
    // checks that the DQ pin at pad 3 gets no message.
    EXPECT_EQ(qxb_queued(msgr),
              (std::vector<std::pair<std::string, std::size_t>>{{"FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR", 2}}));
}

// First runs the complete legality run with the group checks switched off, then calls the location
// check directly for a lone buffer and a lone divider.
TEST(FhulmQxDqLocations, LegalityRunAndItsSwitch)
{
    {
        // The generic part cannot hold the interface; with the checks switched off that alone
        // decides, and the message names the device.
        cfg_set_on("fhulm_qx_disable_dq_group_placement_checks");
        QxbDeviceFit device;
        QxbDesign design(device);
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        // Called while the util still has no edge groups, where the run must succeed even on a
        // part that cannot hold the interface.
        EXPECT_TRUE(util.get_checker()->run_legality_checks());  // no edge group: nothing to check
        util.build_bins({});
        // Pad 2 is a DQ pad, so this DQS pin would fail the location check. No such error may
        // appear below, which shows that the switch keeps that check from running.
        design.group(util, 9, design.pin("dqs", 2), {design.pin("dq")});
        design.finish(util);
        // Messages are collected globally, so earlier ones are dropped before the run that is
        // examined.
        msg_test_clear_messages();
        EXPECT_FALSE(util.get_checker()->run_legality_checks());
        std::vector<std::string> names;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_ERROR)
                names.push_back(record.name.substr(record.name.find("FHULM_")));
        // Two records are expected in posting order: the general error, then the reason that names
        // the device.
        EXPECT_EQ(names, (std::vector<std::string>{"FHULM_DQ_PLACEMENT_OP_ERROR",
                                                   "FHULM_MEMORY_INTERFACE_NOT_SUPPORTED_ON_DEVICE"}));
    }
    {
        // A PHY clock buffer without groups and a stand-alone divider fail unless allowed.
        for (bool allowed : {false, true})
        {
            if (allowed)
            {
                // Both options must be set for the allowed pass. They are set before the device is
                // built and go away with it at the end of the pass.
                cfg_set_on("fhulm_qx_dqs_allow_standalone_phy_clkbuf");
                cfg_set_on("fhulm_qx_allow_orphan_io_clock_divider");
            }
            QxbDeviceFit device;
            FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
            auto* edge = util.make<FHULM_QX_EDGE_GROUPS_CELL>(
                &util, util.make<FHULM_QX_PHY_CLKBUF_CELL>(
                           device.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "lone_buf"), nullptr, false));
            // The divider belongs to no group: the in-group flag is false and the group pointer
            // null, and it hangs directly on the edge group.
            edge->add_io_clkdiv_cell(util.make<FHULM_QX_IO_CLKDIV_CELL>(
                device.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "lone_div"), false, false, nullptr));
            util.get_edge_groups_cell_vec().push_back(edge);
            FITCC_MSGR msgr(device.env());
            EXPECT_EQ(util.get_checker()->check_dq_group_locations(&msgr), allowed);
            // One message for the buffer without groups and one for the stand-alone divider.
            EXPECT_EQ(msgr.get_msg_count(), allowed ? 0 : 2);
        }
    }
}

namespace
{
// An op over QxbDeviceFit with the device's bins and one edge group of cells.
class QxbPlacerFit
{
public:
    // Builds from the outside in: the device, the design helper on it, then the op, whose own util
    // gets the bins and the cells. Groups are added afterwards, and ready() must come before the
    // op is run.
    explicit QxbPlacerFit(const QxbOptions& options = {}) : device(options), design(device)
    {
        op = std::make_unique<FHULM_QX_DQ_PLACEMENT_OP>(device.env());
        util().build_bins({});
        edge = util().make<FHULM_QX_EDGE_GROUPS_CELL>(
            &util(), util().make<FHULM_QX_PHY_CLKBUF_CELL>(
                         device.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "buf"), nullptr, false));
        // The buffer cell goes in the util's list of buffer cells as well as in the edge group; a
        // test that wants an empty design has to clear both lists.
        util().get_phy_clkbuf_cells().push_back(edge->get_phy_clkbuf_cell());
        util().get_edge_groups_cell_vec().push_back(edge);
    }
    // The body runs before the members are destroyed, so the static handles are dropped while the
    // op and the device still exist.
    ~QxbPlacerFit() { FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles(); }

    FHULM_QX_DQ_PLACEMENT_UTIL& util() { return *op->get_util(); }
    // A group of the value in the edge group: a DQS pin and DQ pins (at pads when given).
    FHULM_QX_DQS_GROUP_CELL* group(const std::string& name, const std::vector<int>& dq_pads)
    {
        // The size is fixed at 9, so a group made here fits the x9 device groups of DQS pads 0 and
        // 5 but not the x18 one.
        auto* cell = util().make<FHULM_QX_DQS_GROUP_CELL>(&util(), 9);
        cell->create_dqs_cell(design.pin(name + "_dqs"), 9, false);
        int index = 0;
        for (int pad : dq_pads)
        {
            CDB_ATOM_NODE* atom = design.pin(name + "_dq" + std::to_string(index++), pad);
            // A pad of -1 gives a free pin. For a real pad the same number both locates the pin
            // and sets the user flag, so the constraint and the cell agree.
            cell->add_dq_cell(atom, 9, pad >= 0);
        }
        edge->add_dqs_group_cell(cell);
        return cell;
    }
    // The director sees the design's constraints from here on.
    void ready()
    {
        // Call after the last pin has been made; constraints set later than this are not in the
        // director that the placer works with.
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        FITCC_PLACEMENT_DIRECTOR::create_director(device.env());
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
    }
    // Goes from pad id to gid to bin, so tests can name the expected place of a cell by its pad
    // id.
    FHULM_QX_IO_BIN* pad_bin(int pad) { return util().find_io_bin(device.pad_gids[static_cast<std::size_t>(pad)]); }

    // The order of these members matters: the design keeps a reference to the device and the op
    // uses its environment, so the device is built first and destroyed last.
    QxbDeviceFit device;
    QxbDesign design;
    std::unique_ptr<FHULM_QX_DQ_PLACEMENT_OP> op;
    FHULM_QX_EDGE_GROUPS_CELL* edge = nullptr;
};
}  // namespace

TEST(FhulmQxDqPlacer, AFailedSearchLeavesNothingBehind)
{
    QxbPlacerFit fit;
    // Three groups for two device groups (one of them the only one with a DQSB pad).
    FHULM_QX_DQS_GROUP_CELL* a = fit.group("a", {-1});
    // The DQSB pin binds group a to the device group of pads 0 and 1. Groups b and c then compete
    // for the one group left, at pad 5, so no order of trials can succeed.
    a->create_dqsb_cell(fit.design.pin("a_dqsb"), 9, false);
    fit.group("b", {-1});
    fit.group("c", {-1});
    fit.ready();

    FITCC_PLACEMENT_DIRECTOR* director = FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director();
    // Taken before the search to check that the snapshots pushed during the trials are popped
    // again, also on the failing path.
    const int depth = director->get_snapshot_depth();
    msg_test_clear_messages();
    EXPECT_FALSE(fit.op->placement_op());
    EXPECT_EQ(director->get_snapshot_depth(), depth);
    // A failed search is repeated to collect messages, so the state checked below must survive two
    // searches.
    EXPECT_TRUE(fit.device.fit().has_trace("Placement failed, rerun placer to collect error messages"));
    // Nothing of either search stays: no record, no constraint; the director had nothing to
    // say, and the user learns that the placement failed.
    EXPECT_FALSE(a->get_dqs_cell()->is_placed());
    // Checked from the bin's side as well: cell and bin point to each other, and both links must
    // be undone on rollback.
    EXPECT_EQ(fit.pad_bin(0)->get_placed_cell(), nullptr);
    // The director still has a constraint object for the atom, but without an effective location.
    EXPECT_EQ(director->get_location_constraint(a->get_dqs_cell()->get_atom()->get_id())->get_effective_locked_constraint(),
              nullptr);
    const std::vector<MSG_TEST_RECORD> posted = msg_test_get_messages();
    // Exactly one error although the search ran twice.
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const MSG_TEST_RECORD& record) {
        return record.kind == MSG_TEST_ERROR && record.name == "EFHULM_DQ_PLACEMENT_OP_ERROR";
    }));
}

// Needs a search order in which a pad is taken and given back, then checks that the pad can be
// used by another group. The expected places are unique: b is bound to the group of pad 0 by its
// DQ pin, so a must end up at pad 5.
TEST(FhulmQxDqPlacer, ARolledBackPadIsOfferedAgain)
{
    QxbPlacerFit fit;
    // b (heavier: its DQ pin is the user's at pad 3) first tries the tighter second device
    // group, places its DQS pin at pad 5, fails on its DQ pin and rolls back; a then takes
    // the second device group, pad 5 included.
    FHULM_QX_DQS_GROUP_CELL* a = fit.group("a", {-1});
    // The 3 is a pad id and not a number of pins: b has a single DQ pin, located there and marked
    // as the user's.
    FHULM_QX_DQS_GROUP_CELL* b = fit.group("b", {3});
    fit.ready();
    ASSERT_TRUE(fit.op->placement_op());
    EXPECT_EQ(b->get_dqs_cell()->get_placed_bin(), fit.pad_bin(0));
    EXPECT_EQ(b->get_dq_cells()[0]->get_placed_bin(), fit.pad_bin(3));
    EXPECT_EQ(a->get_dqs_cell()->get_placed_bin(), fit.pad_bin(5));
    // The bin's record must name the new holder a, not b, which held the pad during the failed
    // trial.
    EXPECT_EQ(fit.pad_bin(5)->get_placed_cell(), a->get_dqs_cell());
    EXPECT_EQ(a->get_dq_cells()[0]->get_placed_bin(), fit.pad_bin(6));
    // Index 1 is the x18 group. The trace shows that the search looked at it and, as the next
    // check says, turned it down because the design group's size is 9.
    EXPECT_TRUE(fit.device.fit().has_trace("DQS GROUP BIN " +
                                           std::to_string(fit.util().get_edge_groups_bin_vec()[0]->get_dqs_group_bins()[1]->get_id()) +
                                           " (x18)"));
    EXPECT_TRUE(fit.device.fit().has_trace("  Invalid (Group value mismatch Expected:9 Found:18)"));
}

// Uses every pad of the first device group together with the memory clock pair, the phase detector
// and the buffer, so each kind of cell has to reach its own kind of bin. It also runs the same op
// twice, first in a state that must fail.
TEST(FhulmQxDqPlacer, GroupWithDqsbDmAndDividerAndTheMemoryClock)
{
    QxbPlacerFit fit;
    FHULM_QX_DQS_GROUP_CELL* a = fit.group("a", {-1, -1});
    FHULM_QX_IO_CELL* dqsb = a->create_dqsb_cell(fit.design.pin("a_dqsb"), 9, false);
    FHULM_QX_IO_CELL* dm = a->add_dm_cell(fit.design.pin("a_dm"), 9, false);
    auto* divider = fit.util().make<FHULM_QX_IO_CLKDIV_CELL>(
        fit.device.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div"), true, false, a);
    a->add_io_clkdiv_cell(divider);
    // The divider is registered in the group, where the search finds it, and in the util's list of
    // dividers, as the phase detector is below in the edge group and its own list.
    fit.util().get_io_clkdiv_cells().push_back(divider);
    auto* ck_ckn = fit.util().make<FHULM_QX_CK_CKN_CELL>(&fit.util());
    FHULM_QX_IO_CELL* ck = ck_ckn->create_ck_cell(fit.design.pin("ck"), false);
    FHULM_QX_IO_CELL* ckn = ck_ckn->create_ckn_cell(fit.design.pin("ckn"), false);
    fit.edge->set_ck_ckn_cell(ck_ckn);
    auto* phase_detector = fit.util().make<FHULM_QX_PHASE_DETECTOR_CELL>(
        fit.device.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM, "pd"), false);
    fit.edge->set_phase_detector_cell(phase_detector);
    fit.util().get_phase_detector_cells().push_back(phase_detector);
    fit.ready();

    // Without the memory clock pads in the edge group the trial fails.
    FHULM_QX_EDGE_GROUPS_BIN* edge_bin = fit.util().get_edge_groups_bin_vec()[0];
    FHULM_QX_CK_CKN_BIN* ck_ckn_bin = edge_bin->get_ck_ckn_bin();
    // Takes the clock pair's bin out of the edge group but keeps the pointer, so that it can be
    // put back unchanged for the second run.
    edge_bin->set_ck_ckn_bin(nullptr);
    EXPECT_FALSE(fit.op->placement_op());
    // The group itself could be placed; it must still be released when the clock pair has no bin,
    // since the edge group is placed as a whole or not at all.
    EXPECT_FALSE(a->get_dqs_cell()->is_placed());

    edge_bin->set_ck_ckn_bin(ck_ckn_bin);
    // Succeeds with the same op and cells as the failed run, which works just if that run left no
    // bin occupied.
    ASSERT_TRUE(fit.op->placement_op());
    EXPECT_EQ(a->get_dqs_cell()->get_placed_bin(), fit.pad_bin(0));
    EXPECT_EQ(dqsb->get_placed_bin(), fit.pad_bin(1));
    EXPECT_EQ(a->get_dq_cells()[0]->get_placed_bin(), fit.pad_bin(2));
    EXPECT_EQ(a->get_dq_cells()[1]->get_placed_bin(), fit.pad_bin(3));
    EXPECT_EQ(dm->get_placed_bin(), fit.pad_bin(4));
    // The divider was made with the in-group flag set, so it must take the bin adjacent to the DQS
    // pad, clkdiv_gids[0], and not the one beside the DM pad.
    EXPECT_EQ(divider->get_placed_bin()->get_gid(), fit.device.clkdiv_gids[0]);  // beside the DQSB pad
    EXPECT_EQ(ck->get_placed_bin(), fit.pad_bin(7));
    EXPECT_EQ(ckn->get_placed_bin(), fit.pad_bin(8));
    EXPECT_EQ(phase_detector->get_placed_bin(), edge_bin->get_phase_detector_bin());
    EXPECT_EQ(fit.edge->get_phy_clkbuf_cell()->get_placed_bin(), edge_bin->get_phy_clkbuf_bin());
}

TEST(FhulmQxDqPlacer, NothingToPlaceOrPlacementSwitchedOff)
{
    {
        QxbPlacerFit fit;
        // Both lists are emptied because the fixture put its buffer in each of them.
        fit.util().get_edge_groups_cell_vec().clear();
        fit.util().get_phy_clkbuf_cells().clear();
        fit.ready();
        EXPECT_TRUE(fit.op->placement_op());
        // An empty design returns true without running the placer, so the success trace must be
        // absent.
        EXPECT_FALSE(fit.device.fit().has_trace("DQS placement succeeded (spent 0 seconds)"));
    }
    // Set after the block above, since the destructor of that block's fixture clears the
    // overrides.
    cfg_set_on("fhulm_qx_disable_dq_group_placement");
    QxbPlacerFit fit;
    FHULM_QX_DQS_GROUP_CELL* a = fit.group("a", {-1});
    fit.ready();
    EXPECT_TRUE(fit.op->placement_op());  // no assertion on the unplaced cells
    EXPECT_FALSE(a->get_dqs_cell()->is_placed());
}

// Places a divider beside the DQSB pad, then asks whether other pins may go to that pad. The
// expected rule is that a pin needs an output whose DDIO sync mode equals the divider's mode; an
// input-only pin is refused.
TEST(FhulmQxDqPlacer, PinLocationsAtAHeldClockDivider)
{
    QxbPlacerFit fit;
    FHULM_QX_DQS_GROUP_CELL* a = fit.group("a", {-1});
    a->create_dqsb_cell(fit.design.pin("a_dqsb"), 9, false);
    CDB_ATOM_NODE* divider_atom = fit.device.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div");
    auto* divider = fit.util().make<FHULM_QX_IO_CLKDIV_CELL>(divider_atom, true, false, a);
    a->add_io_clkdiv_cell(divider);
    fit.util().get_io_clkdiv_cells().push_back(divider);
    // The divider's mode is 0, the value that the outputs' DDIO modes are compared with below.
    cga_current_interface()->set_enum_data(divider_atom, CGA_ENUM_SYNC_MODE, 0);

    // Pins: input only, output with a DDIO output (sync mode 0, then 1), bidirectional.
    FHULM_TEST_FIT& netlist = fit.device.fit();
    // Drives an input buffer from the pad, which makes the pin an input. The names of the added
    // atoms come from the pad, so one helper serves several pins.
    const auto with_input = [&](CDB_ATOM_NODE* pad) {
        FHULM_TEST_FIT::connect(pad, 116, netlist.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, pad->get_string_hpath() + "_ibuf"), 10);
    };
    // Builds the output path backwards, from the pad to its output buffer to the DDIO atom in
    // front of it, and stores the mode on the DDIO atom.
    const auto with_ddio_out = [&](CDB_ATOM_NODE* pad, int sync_mode) {
        CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, pad->get_string_hpath() + "_obuf");
        FHULM_TEST_FIT::connect(obuf, 114, pad, 25);
        CDB_ATOM_NODE* ddio = netlist.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, pad->get_string_hpath() + "_ddio");
        FHULM_TEST_FIT::connect(ddio, 3, obuf, 9);
        cga_current_interface()->set_enum_data(ddio, CGA_ENUM_DDIO_SYNCH_MODE, sync_mode);
    };
    CDB_ATOM_NODE* input = fit.design.pin("input");
    with_input(input);
    CDB_ATOM_NODE* output_in_step = fit.design.pin("output_in_step");
    with_ddio_out(output_in_step, 0);
    CDB_ATOM_NODE* output_out_of_step = fit.design.pin("output_out_of_step");
    with_ddio_out(output_out_of_step, 1);
    // Has both paths. Its output in step with the divider makes it legal, although the same input
    // path alone is refused.
    CDB_ATOM_NODE* bidir = fit.design.pin("bidir");
    with_input(bidir);
    with_ddio_out(bidir, 0);
    fit.ready();

    // Before placement no divider is held: every location passes.
    const FMAIN_LOCATION_CONSTRAINT at_dqsb_pad(FMAIN_LOCKED_CONSTRAINT(2, 2, 1), FMAIN_CONSTRAINT_SOURCE(0x20000000));
    EXPECT_TRUE(fit.op->check_pin_location(input, &at_dqsb_pad, nullptr, nullptr));
    ASSERT_TRUE(fit.op->placement_op());
    // Makes sure that the divider really took the bin at pad 1, as the cases below ask about that
    // pad's location.
    ASSERT_EQ(divider->get_placed_bin()->get_io_bin(), fit.pad_bin(1));

    const struct
    {
        CDB_ATOM_NODE* pin;
        bool legal;
    } cases[] = {{input, false}, {output_in_step, true}, {output_out_of_step, false}, {bidir, true}};
    for (const auto& c : cases)
    {
        FITCC_MSGR msgr(fit.device.env());
        // Preset to no reason so that the legal cases can check that the call leaves it alone.
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        EXPECT_EQ(fit.op->check_pin_location(c.pin, &at_dqsb_pad, &reason, &msgr), c.legal) << c.pin->get_string_hpath();
        EXPECT_EQ(reason, c.legal ? FITCC_FAIL_REASON_NONE : static_cast<FITCC_FAIL_REASON_ENUM>(1));
        // A refusal queues exactly one message, and an accepted location none.
        EXPECT_EQ(msgr.get_msg_count(), c.legal ? 0 : 1);
    }
    // Without a messenger only the answer; elsewhere, or not exactly, no divider is in the way.
    EXPECT_FALSE(fit.op->check_pin_location(input, &at_dqsb_pad, nullptr, nullptr));
    // (6, 2, 1) is pad 6, which has no divider beside it.
    const FMAIN_LOCATION_CONSTRAINT elsewhere(FMAIN_LOCKED_CONSTRAINT(6, 2, 1), FMAIN_CONSTRAINT_SOURCE(0x20000000));
    EXPECT_TRUE(fit.op->check_pin_location(input, &elsewhere, nullptr, nullptr));
    // The same column as the held pad but without a sub-location. It does not name one pad
    // exactly, so it is accepted.
    const FMAIN_LOCATION_CONSTRAINT column(FMAIN_LOCKED_CONSTRAINT(2, 2), FMAIN_CONSTRAINT_SOURCE(0x20000000));
    EXPECT_TRUE(fit.op->check_pin_location(input, &column, nullptr, nullptr));
    // The divider atom serves as an atom that is not a pin; the call must stop with an internal
    // error instead of giving an answer.
    EXPECT_FATAL_INTERNAL_ERROR(fit.op->check_pin_location(divider_atom, &at_dqsb_pad, nullptr, nullptr),
                                "atom != NULL && atom->is_pin()", "FHULM");
}

// The heavy edge group is listed second but has a pin located by the user, so finding it first
// shows that the order comes from the weight and not from the list.
TEST(FhulmQxDqPlacer, HeavierEdgeGroupsAreSearchedFirst)
{
    QxbPlacerFit fit;
    fit.group("light", {-1});
    // A second edge group, listed later, whose DQ pin the user placed.
    auto* heavy = fit.util().make<FHULM_QX_EDGE_GROUPS_CELL>(
        &fit.util(), fit.util().make<FHULM_QX_PHY_CLKBUF_CELL>(
                         fit.device.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "heavy_buf"), nullptr, false));
    auto* group = fit.util().make<FHULM_QX_DQS_GROUP_CELL>(&fit.util(), 9);
    group->create_dqs_cell(fit.design.pin("heavy_dqs"), 9, false);
    // Located at pad 6 and marked as the user's; both are needed for the pin to count as fixed.
    group->add_dq_cell(fit.design.pin("heavy_dq", 6), 9, true);
    heavy->add_dqs_group_cell(group);
    fit.util().get_edge_groups_cell_vec().push_back(heavy);
    fit.ready();

    // The placement itself fails, but the order computed for the search can still be read
    // afterwards, which is what this test is about.
    EXPECT_FALSE(fit.op->placement_op());  // one PHY clock buffer in the device for two
    ASSERT_EQ(fit.op->get_placer()->get_edge_groups_order().size(), 2u);
    EXPECT_EQ(fit.op->get_placer()->get_edge_groups_order()[0], heavy);
    EXPECT_EQ(fit.op->get_placer()->get_edge_groups_order()[1], fit.edge);
}

namespace
{
// A placed PHY clock buffer whose block reaches every pad but 3 and 6.  The die lists the
// buffer at one site as a routing element (whose fan-outs give the reached pads) and as a
// placement block; the stand-in numbers the two apart, so the block's gid is given the routing
// element's pads here.
class QxbRoutingFit : public QxbPlacerFit
{
public:
    // The options come from a static function because they are needed before the base class has
    // been constructed.
    QxbRoutingFit() : QxbPlacerFit(qxb_routing_options()) {}

private:
    static QxbOptions qxb_routing_options()
    {
        QxbOptions options;
        options.phy_clkbuf_block = true;
        return options;
    }

public:

    CDB_ATOM_NODE* buf() const { return edge->get_phy_clkbuf_cell()->get_atom(); }
    // A pin (the user's at `user_pad` when not -1) with a DDIO input or output clocked by the buffer.
    CDB_ATOM_NODE* clocked_pin(const std::string& name, bool input, int user_pad = -1)
    {
        // The two branches differ in direction: an input goes from the pad through an input buffer
        // to the DDIO atom, an output from the DDIO atom through an output buffer to the pad. In
        // both the buffer drives the DDIO atom, and through that connection the pad counts as
        // clocked by it.
        CDB_ATOM_NODE* pad = design.pin(name, user_pad);
        FHULM_TEST_FIT& netlist = device.fit();
        if (input)
        {
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, name + "_ibuf");
            FHULM_TEST_FIT::connect(pad, 116, ibuf, 10);
            CDB_ATOM_NODE* ddio = netlist.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, name + "_in");
            FHULM_TEST_FIT::connect(ibuf, 114, ddio, 20);
            FHULM_TEST_FIT::connect(buf(), 22, ddio, 7);
        }
        else
        {
            CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "_obuf");
            FHULM_TEST_FIT::connect(obuf, 114, pad, 25);
            CDB_ATOM_NODE* ddio = netlist.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, name + "_out");
            FHULM_TEST_FIT::connect(ddio, 3, obuf, 9);
            FHULM_TEST_FIT::connect(buf(), 22, ddio, 581);
            cga_current_interface()->set_enum_data(ddio, CGA_ENUM_DDIO_SYNCH_MODE, 0);
        }
        return pad;
    }
    void ready_and_route()
    {
        ready();
        // A copy, so that the entry of the routing element keeps its full list while the block
        // gets a shorter one. at() throws if bins were not built for the buffer, instead of adding
        // an empty entry.
        std::vector<int> reached = util().get_phyclk_pad_gids_map().at(static_cast<int>(device.clkbuf_gid));
        // The two pads must be in the list, because erase needs a valid position; this holds as
        // the fixture leaves no pad unrouted. Seven of the nine pads remain.
        for (int pad : {3, 6})
            reached.erase(std::find(reached.begin(), reached.end(), device.pad_gids[static_cast<std::size_t>(pad)]));
        util().get_phyclk_pad_gids_map()[device.clkbuf_block_gid] = reached;
    }
    // The director places the atom exactly at (x, y, sub) under the source.
    static void place(const CDB_ATOM_NODE* atom, int x, int y, int sub, unsigned source)
    {
        const FMAIN_CONSTRAINT_SOURCE from(source);
        const FMAIN_LOCATION_CONSTRAINT at(FMAIN_LOCKED_CONSTRAINT(x, y, sub), from);
        // The assertion returns from this helper and not from the calling test, which goes on with
        // the failure recorded.
        ASSERT_TRUE(FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director()->add_location_constraint(
            atom->get_id(), &at, &from, nullptr, nullptr));
    }
    static void place_at_pad(const CDB_ATOM_NODE* atom, int pad, unsigned source)
    {
        place(atom, qxb_pads[pad].x, qxb_pads[pad].y, 1, source);
    }
};

// Lists posted errors, warnings and infos in order, indented by one space per level of depth, so a
// sub-message can be told from its parent in the expected lists. Names are cut from FHULM_ onwards
// and must contain it.
std::vector<std::string> qxb_posted()
{
    std::vector<std::string> names;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_WARNING || record.kind == MSG_TEST_INFO)
            names.push_back(std::string(static_cast<std::size_t>(record.depth), ' ') +
                            record.name.substr(record.name.find("FHULM_")));
    return names;
}
}  // namespace

// Places the buffer through the director and then asks about pins at reached and unreached pads.
// The answer depends on two things together: whether the pin is clocked by the buffer and whether
// the pad is in the buffer's list.
TEST(FhulmQxDqPlacer, PinLocationsAgainstThePlacedPhyClockRouting)
{
    QxbRoutingFit fit;
    fit.group("a", {-1});
    CDB_ATOM_NODE* input = fit.clocked_pin("input", true);
    CDB_ATOM_NODE* output = fit.clocked_pin("output", false);
    CDB_ATOM_NODE* plain = fit.design.pin("plain");
    fit.ready_and_route();

    const auto at_pad = [](int pad) {
        return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(qxb_pads[pad].x, qxb_pads[pad].y, 1),
                                         FMAIN_CONSTRAINT_SOURCE(0x20000000));
    };
    // Before the buffer is placed, every pad passes.
    const FMAIN_LOCATION_CONSTRAINT unreached = at_pad(3);
    EXPECT_TRUE(fit.op->check_pin_location(input, &unreached, nullptr, nullptr));
    // The buffer goes to the site of its placement block, whose gid has the shortened pad list.
    QxbRoutingFit::place(fit.buf(), 0, 0, 0, 0x20000000);

    const struct
    {
        CDB_ATOM_NODE* pin;
        int pad;
        bool legal;
    } cases[] = {
        {input, 3, false}, {input, 2, true}, {output, 6, false}, {output, 5, true}, {plain, 3, true},
    };
    // Pads 3 and 6 were taken from the list, so input at 3 and output at 6 are refused, while pads
    // 2 and 5 pass. The plain pin passes at pad 3 because the buffer does not drive it.
    for (const auto& c : cases)
    {
        const FMAIN_LOCATION_CONSTRAINT proposed = at_pad(c.pad);
        FITCC_MSGR msgr(fit.device.env());
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        EXPECT_EQ(fit.op->check_pin_location(c.pin, &proposed, &reason, &msgr), c.legal)
            << c.pin->get_string_hpath() << " at pad " << c.pad;
        EXPECT_EQ(reason, c.legal ? FITCC_FAIL_REASON_NONE : static_cast<FITCC_FAIL_REASON_ENUM>(1));
        const std::vector<std::pair<std::string, std::size_t>> expected_messages =
            c.legal ? std::vector<std::pair<std::string, std::size_t>>{}
                    : std::vector<std::pair<std::string, std::size_t>>{{"FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING", 0}};
        EXPECT_EQ(qxb_queued(msgr), expected_messages);
    }
}

// Checks the pads of the buffer after placement, as opposed to proposed locations before it. One
// op is run twice: with the buffer unplaced, and with the buffer and three of its four pads
// placed.
TEST(FhulmQxDqPlacer, PostPlacementRoutingOfThePlacedPads)
{
    QxbRoutingFit fit;
    fit.group("a", {-1});
    // Pads of the buffer: the user's at an unreached pad, a placed one the user did not
    // assign, the user's at a reached pad, and one not placed by the fitter.
    CDB_ATOM_NODE* unreached = fit.clocked_pin("unreached", true, 3);
    CDB_ATOM_NODE* unassigned = fit.clocked_pin("unassigned", false);
    CDB_ATOM_NODE* good = fit.clocked_pin("good", true, 2);
    // No constraint is ever given for this pad, and no error may mention it.
    fit.clocked_pin("unplaced", false);
    fit.ready_and_route();

    // The buffer not placed by the placer: nothing is checked.
    msg_test_clear_messages();
    EXPECT_TRUE(fit.op->post_placement_op());

    QxbRoutingFit::place(fit.buf(), 0, 0, 0, 0x20000000);
    QxbRoutingFit::place_at_pad(unreached, 3, 0x100000);
    QxbRoutingFit::place_at_pad(unassigned, 5, 0x100000);
    QxbRoutingFit::place_at_pad(good, 2, 0x100000);
    cfg_set_on("fhulm_qx_dq_show_info");
    // Cleared again so that the list below holds the messages of the second run alone.
    msg_test_clear_messages();
    EXPECT_FALSE(fit.op->post_placement_op());
    // Each reported pad gives a general error with its reason one level below, so the two pads
    // make four entries.
    EXPECT_EQ(qxb_posted(), (std::vector<std::string>{
                                "FHULM_DQ_PLACEMENT_OP_ERROR",
                                " FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING",
                                "FHULM_DQ_PLACEMENT_OP_ERROR",
                                " FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING",
                            }));
    EXPECT_TRUE(fit.device.fit().has_trace("  Pads driven by PHYCLK buffer"));
    std::vector<std::string> errors;
    for (const std::string& trace : fit.device.fit().traces())
        if (trace.rfind("Error: PAD ", 0) == 0)
            errors.push_back(trace);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Error: PAD unreached placed at IO location with no routing to PHYCLK",
                          "Error: PAD unassigned placed at IO location with no routing to PHYCLK",
                      }));
}

namespace
{
// The queued top messages, each with the names of its sub-messages.
std::vector<std::string> qxb_queued_names(const FITCC_MSGR& msgr)
{
    // Gives the same form as qxb_posted(), but from a messenger's queue and not from the posted
    // records: names cut from FHULM_, with one leading space for a sub-message. Deeper levels are
    // not followed.
    std::vector<std::string> names;
    const auto short_name = [](const MSG_POST* message) {
        return message->get_name().substr(message->get_name().find("FHULM_"));
    };
    for (const MSG_POST* message : msgr.get_messages())
    {
        names.push_back(short_name(message));
        for (const MSG_POST* sub : message->get_sub_msgs())
            names.push_back(" " + short_name(sub));
    }
    return names;
}
}  // namespace

// Runs the DQSB check alone on one group per case. The sub-message tells two failures apart: INFO
// when there is a legal DQSB pad to offer, NO_INFO when there is none.
TEST(FhulmQxDqLocations, UserPlacedDqsbPinsAgainstTheirDqsPads)
{
    // Only the device group of DQS pad 0 has a DQSB pad (pad 1).
    const struct
    {
        // -1 leaves the pin free; other values are pad ids. A free DQS pin may still go to pad 0,
        // so a DQSB pin at pad 1 is legal without it.
        int dqs_pad;
        int dqsb_pad;
        // DQS at pad 0 with DQSB at pad 2 fails with pad 1 to offer. DQS at pad 5 with DQSB at pad
        // 1 fails with nothing to offer, since the group of pad 5 has no DQSB pad.
        std::vector<std::string> expected;
    } cases[] = {
        {0, 1, {}},
        {-1, 1, {}},
        {-1, -1, {}},
        {0, 2, {"FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR", " FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO"}},
        {-1, 3, {"FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR", " FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO"}},
        {5, 1, {"FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR", " FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_NO_INFO"}},
    };
    for (const auto& c : cases)
    {
        QxbDeviceFit device;
        QxbDesign design(device);
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        // The group has no DQ pins, so the outcome depends on the two strobe pins alone.
        FHULM_QX_DQS_GROUP_CELL* cell = design.group(util, 9, design.pin("dqs", c.dqs_pad), {});
        // The user flag is derived from the same pad number that pin() uses, so a free pin is
        // never marked as the user's.
        cell->create_dqsb_cell(design.pin("dqsb", c.dqsb_pad), 9, c.dqsb_pad >= 0);
        design.finish(util);
        std::vector<FHULM_QX_DQS_GROUP_CELL*> cells{cell};
        FITCC_MSGR msgr(device.env());
        EXPECT_EQ(util.get_checker()->check_dqsn_pin_locations(cells, &msgr), c.expected.empty())
            << c.dqs_pad << " " << c.dqsb_pad;
        EXPECT_EQ(qxb_queued_names(msgr), c.expected) << c.dqs_pad << " " << c.dqsb_pad;
    }
}

TEST(FhulmQxDqLocations, UserPlacedClockDividersAgainstTheirGroups)
{
    // The divider bins beside pad 1 (DQSB; adjacent to the DQS pad) and beside pad 4 (DM; not
    // adjacent), both in the device group of DQS pad 0; pad 5's group has none.
    const struct
    {
        int dqs_pad;
        int divider_pad;  // -1: not the user's
        // Decides which divider bin is right: an in-group divider needs the one adjacent to the
        // DQS pad, at pad 1, and the other kind needs the non-adjacent one, at pad 4. Pad 4 with
        // true and pad 1 with false are therefore both errors.
        bool in_dqs_group;
        // With the DQS pin at pad 5 the device group has no divider bin at all, so that error ends
        // in NO_INFO, while the two other failing cases have a bin to offer.
        std::vector<std::string> expected;
    } cases[] = {
        {-1, -1, true, {}},
        {0, 1, true, {}},
        {-1, 1, true, {}},
        {0, 4, false, {}},
        {-1, 4, false, {}},
        {0, 4, true,
         {"FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR", " FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO"}},
        {-1, 1, false,
         {"FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR", " FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO"}},
        {5, 1, true,
         {"FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR", " FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_NO_INFO"}},
    };
    for (const auto& c : cases)
    {
        QxbDeviceFit device;
        QxbDesign design(device);
        // QxbDesign maps just IO pad atoms. The divider atoms need this mapping too before their
        // user locations can be compared with divider sites.
        device.env()->get_device()->set_element_of_type(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, QXB_IO_CLKDIV);
        FHULM_QX_DQ_PLACEMENT_UTIL util(device.env());
        util.build_bins({});
        FHULM_QX_DQS_GROUP_CELL* cell = design.group(util, 9, design.pin("dqs", c.dqs_pad), {});
        CDB_ATOM_NODE* divider_atom = device.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div");
        // Located by hand, because pin() would use sub-location 1; dividers sit at sub-location 2
        // of the same (x, y).
        if (c.divider_pad >= 0)
            device.env()->get_design()->set_atom_location_constraint(
                divider_atom->get_id(),
                FMAIN_LOCATION_CONSTRAINT(
                    FMAIN_LOCKED_CONSTRAINT(qxb_pads[c.divider_pad].x, qxb_pads[c.divider_pad].y, 2),
                    FMAIN_CONSTRAINT_SOURCE(0x2000)));
        // The divider is added to the group in both settings of the flag, so the flag alone tells
        // the checker which kind it is. finish() must follow, as it makes the director take in the
        // divider's location.
        cell->add_io_clkdiv_cell(
            util.make<FHULM_QX_IO_CLKDIV_CELL>(divider_atom, c.in_dqs_group, c.divider_pad >= 0, cell));
        design.finish(util);
        FITCC_MSGR msgr(device.env());
        const std::string label = std::to_string(c.dqs_pad) + " " + std::to_string(c.divider_pad) + " " +
                                  std::to_string(c.in_dqs_group);
        EXPECT_EQ(util.get_checker()->check_io_clock_dividers(&msgr), c.expected.empty()) << label;
        EXPECT_EQ(qxb_queued_names(msgr), c.expected) << label;
    }
}
