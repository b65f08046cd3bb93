// The family's rule for what one LAB may hold together beyond its sites: the limits that hold for
// the LAB as a whole (the control signals its registers share, such as clocks, clock enables,
// asynchronous clears, synchronous loads and clears), and the layout of its carry chains (where
// the cell after a cell goes).  Sites and the DDIO groups beside their pins are the framework's
// own rules; this is the family's part.
//
// One rule, asked by both sides of a fit: the framework's placement asks it whenever it puts a
// unit into a LAB (a place the rule refuses is not taken, and the search goes on to the next)
// and whenever it lays out a chain, and the family's checks after the fit ask the same object,
// so a placement the search accepts never fails them.  The family's plug-in registers its rule when it installs its objects
// for a fit and removes it with them; with no rule registered only the framework's site rules
// apply.
//
// Threads: asked on the fit's thread only; a rule keeps no state between calls.
#pragma once

#include "fitcc_msgr.h"

#include <string>
#include <utility>
#include <vector>

class FITCC_DESIGN;
class FITCC_DEVICE;

// One atom a LAB would hold: its id and the sub-location (Z) it takes in the LAB.
struct FITCC_LAB_ATOM
{
    int atom_id;
    int z;
};

class HALVARDT_EXPORT FITCC_LAB_RULE
{
public:
    FITCC_LAB_RULE() = default;
    virtual ~FITCC_LAB_RULE();
    FITCC_LAB_RULE(const FITCC_LAB_RULE&) = delete;
    FITCC_LAB_RULE& operator=(const FITCC_LAB_RULE&) = delete;

    // Whether the atom, at (x, y, z), takes part in the limits of the LAB at (x, y): false when
    // (x, y) is no LAB of the rule or the atom never counts there.  Cheap; an asker passes
    // admits only the atoms counted here, and keeps them per LAB to ask again as a LAB fills.
    virtual bool counts(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int atom_id, int x, int y,
                        int z) const = 0;
    // Whether the LAB at (x, y) may hold `atoms` together (every atom it would hold that counts
    // there, in any order: the answer does not depend on it).  False, with `refusal` (when not
    // null) set to a text naming the LAB and the limit broken.  The answer is monotone: a LAB
    // that admits a set admits every part of it, so a set it refuses stays refused whatever
    // is added.
    virtual bool admits(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int x, int y,
                        const std::vector<FITCC_LAB_ATOM>& atoms, std::string* refusal) const = 0;
    // What the rule reads of the atom, as a text: two atoms of one signature are counted alike
    // at every place, and admits answers alike for two sets that differ only in which of them
    // sits at a place.  An asker treats units whose atoms have the same signatures (and the
    // same shape and binding locations) as interchangeable, and tries no swap of them.  The
    // default, the atom's id, makes each atom one of its own.
    virtual std::string signature(const FITCC_DESIGN& design, int atom_id) const;

    // The LAB-wide limits as counts of classes, for the capacity bound of the search: a limit
    // (numbered from 0) allows at most limit_capacity(...) distinct classes in one LAB (-1: the
    // place is no LAB of the rule, which bounds nothing), and `classes` adds the (limit, class)
    // pairs the atom brings to any LAB of the rule it is placed in, whatever its site there.  A
    // set of units whose places all lie in some LABs, and that bring more classes of a limit
    // than those LABs allow together, holds no layout.  Every class named must be one admits
    // counts (the bound only refuses what admits would); the default names none.
    virtual void classes(const FITCC_DESIGN& design, int atom_id, std::vector<std::pair<int, std::string>>& out) const;
    virtual int limit_capacity(const FITCC_DEVICE& device, int x, int y, int limit) const;
    // The limit's name in a refusal ("clk").
    virtual std::string limit_name(int limit) const;

    // The carry chain's layout: the place of the cell after one at (x, y, z), into `y` and `z`
    // (a chain keeps its column x); false when the device has no location there, so that a LAB
    // whose sub-locations cannot hold the rest of a chain refuses the chain there.  And the
    // place of the cell before, its inverse (false where no cell's next place is (x, y, z)).
    // The default is the layout of chain_successor.
    virtual bool next_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const;
    virtual bool previous_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const;
    // The place of the cell after one at (x, y, z), whether or not the device has it: Z + 2 in
    // the same LAB, after Z 30 (a LAB's last chain position) Z 0 of the LAB below (Y - 1).
    static constexpr int LAST_CHAIN_POSITION = 30;
    static void chain_successor(int x, int& y, int& z);
    // The default layout, for the fits without a registered rule too.
    static bool next_chain_site(const FITCC_DEVICE& device, int x, int& y, int& z);
    static bool previous_chain_site(const FITCC_DEVICE& device, int x, int& y, int& z);

    // The rule of the fits from now on (null: none; not owned: it stays alive while registered).
    static void register_rule(const FITCC_LAB_RULE* rule);
    static const FITCC_LAB_RULE* registered_rule();
};
