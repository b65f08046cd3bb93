// The placement of a fit's design on its device grid (the default flow's placement step).
//
// Units.  Atoms that must stay together are placed as one unit, whole or not at all:
//   - a logic cell with the register it feeds (its data input, port 20): the cell at an even
//     sub-location, the register at the next one;
//   - a carry chain (cells linked from carry out, port 0, to carry in, port 2) with the register
//     of each cell beside it: each cell where the chain layout puts the one after the cell before
//     (the registered rule's FITCC_LAB_RULE::next_chain_position; without a rule, the framework's
//     own, FITCC_LAB_RULE::next_chain_site: Z + 2, after Z 30 Z 0 of the LAB below), a LAB without
//     that location refusing the chain there;
//   - a DDIO register group (FITCC_DESIGN::add_ddio_register_group): its registers in one
//     column (LAB), at any sub-locations there that can take them, whatever their element;
//   - every other atom on its own.
//
// Constraints.  A member's binding location is its user location (source 0x2000), except on a
// member of a unit of several atoms, where only a user location assigned through the design
// since the environment was installed binds (FITCC_DESIGN::user_location_binds): the builder's
// locations there, and those a fit carried to a chain's cells, do not.  Every location that
// does not bind (the builder's, other sources', a carried one) is a preference: it ranks the
// places of its unit (the user's source above others, a member at its location above one in
// its column), and never refuses one.  A unit's candidates are the places of its first atom
// (its anchor) at which every member has a location of the device that can take it (in its
// mode) inside its binding location, if any.
//
// LAB rule.  Besides the sites, a LAB must keep the family's LAB-wide limits: the placement asks
// the rule registered for the fit (fitcc_lab_rule.h) whenever it puts a unit in a LAB, with the
// counted atoms the LAB would then hold, and a place the rule refuses is not taken (the search
// goes on to the next).  The family's check after the fit asks the same rule object, so no
// placement this accepts fails it.  With no rule registered only the site rules apply.
//
// Propagation.  Before any search one propagation of the rule runs over the units' places (their
// candidates; a unit without a binding location, every place of the device that can take its
// first atom), the atoms forced into each LAB and the rule's classes (FITCC_LAB_RULE::classes), its
// steps repeated until nothing changes, each exact or a lower bound on what every layout needs,
// so that what it refuses no layout holds:
//   - each unit alone at its places: a place whose LAB refuses the unit alone is none (a unit
//     with a binding location keeps only the others); a unit without one that no LAB holds
//     alone is refused (298008, naming it and the rule's refusal, or that no LAB has its sites);
//   - the units bound to one LAB (every place they may take lies in it) together there, with
//     what each puts there whichever place it takes: a LAB that refuses them is refused (298003
//     naming the LAB's units and the limit when one of them has a binding location, else 298008);
//   - the classes counted against the LABs' slots, by the distinct sets of LABs the units may go
//     to: for each such set, the units whose LABs all lie in it bring no more classes of a limit
//     than those LABs allow together; the classes of units of one LAB take their slots there and
//     the others can be matched to distinct slots left (a bipartite matching); and they need no
//     more LABs than there are (their atoms over the sites of one LAB, and fitcc_least_labs: a
//     connected group of v classes over e LABs, each holding at most c of them, needs
//     e >= (v - 1) / (c - 1) besides the sites its atoms take).  Refused otherwise (298003
//     naming a unit, its binding location, the limit and the counts; 298008 for units without
//     a binding location, whose LABs are every one of the device that can take them);
//   - a candidate of a unit (neither a chain nor itself bound to a LAB: the search asks those
//     the same as it tries them) whose layout puts atoms in a LAB that, beside what it holds and
//     what the units bound there put in it, refuses them is dropped (a unit left with none keeps
//     its candidates, for the search to name it with the units that take its places).
// No count of LABs, sets or units cuts a step short (a step is skipped only where a count shows
// it cannot refuse: a split of the classes that already fits, every class with more LABs than
// there are classes); the work each spends counts in the placement's.
// Search.  Every unit is placed by one complete search.  The units with a binding location
// first: their candidates are found (a candidate where the unit alone breaks its LAB's limits is
// none), then split into independent parts (units whose candidates share no LAB; no place of
// one part takes a site of another or shares a LAB with it), each searched apart.  Before a
// part is searched, capacity by LAB drops the candidates that no layout can use: a unit must take
// in a LAB, whichever candidate it takes, the least its candidates put there of each element
// (every cell of a chain that each of its layouts puts there), and a candidate that puts more of
// an element in a LAB than the LAB has free beside what the other units must take there is
// dropped, until nothing changes.  Before the search of a part, a constructive pass (a heuristic
// whose failure proves nothing) places its units when it can: the fewest candidates first (then
// by the first of them; the units of one set of places that bring classes of the rule's limits,
// FITCC_LAB_RULE::classes, one class after the other, so that a class's units go together).  A
// unit that brings no class, and a chain, takes its first candidate (in the order of their rank)
// whose sites are free and whose LABs admit it; a unit that brings classes takes the LAB of its
// candidates that keeps the most room of its limits: the fewest classes new to the LAB, then a
// LAB already holding classes of those limits before one holding none (so that LABs fill as
// chains, each sharing a class with the next, rather than each opening slots of its own), then
// by rank, at its first free candidate there that the LAB admits.  A unit that finds none is
// repaired by an augmenting path (it takes a candidate held by one other unit of the pass, which
// moves on the same way, until one takes a free candidate; each candidate tried once a repair,
// the candidates of a class in one sweep, every move admitted by its LABs, up to 1,024 units
// deep), within a work of its own (at most a quarter of the search's bound, which the search of
// what the pass leaves keeps); a part it places whole is not searched, one it does not is
// searched from nothing.  Where no LAB-wide limit tells the units' places apart (pairs on no
// clock or control signal) the repairs are a complete matching of units to places while their
// work lasts; still a failure of the pass proves nothing.  Within a part: the units of fixed layouts first (those of one
// candidate, then the chains, then pairs and lone atoms), the one with the fewest candidates first, its candidates in the order of their
// rank (then those taking fewer sites that the other units' preferences name, then location
// index), then the DDIO groups, each taking a column among its candidates; a candidate whose
// sites are taken or whose LABs the rule refuses, beside what the units placed hold there and
// what the units the propagation found bound to them must put there (the propagation's last
// step, carried over the part as it is placed), is passed; a candidate after which a later unit
// has no candidate left by the same check (a fixed layout's sites taken or its LABs refusing it;
// a group's columns without room for its registers beside the groups there, or their LABs
// refusing it: what later units take only takes more) fails at once, the levels holding what
// that unit needed to blame (forward checking); a lone atom or pair passes a free logic element of a LAB interchangeable
// with one it took and found no layout below (same elements, taking the same atoms, both free,
// no chain still to be laid out and no later unit telling the two apart by its candidates or a
// group register's exact location); going back to the latest unit that
// took a place (or a LAB's limits) another unit needed when a unit finds none (units of the same
// shape and the same candidates, in whatever order their preferences rank them, whose atoms
// have the same signatures under the rule, which makes them
// interchangeable in every LAB, take their candidates in that order one after the other, groups
// no earlier one, so that no two orders of them are tried; a group the rule counts is one of its
// own).  A group in a
// column only reserves room (its registers count in the column's LAB): it fits while the
// registers of all groups in the column can be matched to distinct free sites of the column that
// can take them, inside their binding locations (a bipartite matching, exact whatever the sites).
// As every fixed layout is placed before any group, the free sites of a column are known when a
// group is tried there, so the search over columns with that check finds a layout whenever one
// exists; the groups' sites are then chosen by the matching (each register at its exact
// preference where the others still find sites).  On reaching each unit it checks capacity: no
// LAB may lack room for what the units not yet placed must take there, the units not yet placed
// must still be matched to distinct free sites (a unit of a fixed layout the key site of a
// candidate whose layout is free, each group register a site of a candidate column), and the
// groups not yet placed to columns with room for them (counted in the free sites there that can
// take a group's register, whatever their element), else it goes back at once, so that a set
// with more units than places is refused without trying the ways to fill them.
// Then the units without a binding location, on the sites left: those with a preference of the
// user's source, then those with one of another source, then the chains, then the rest, each
// taking its next candidate on free sites whose LABs admit it (its preferences' places best-
// ranked first, then those in their columns, then every location in index order that can take
// its first atom, whatever the location's element), going back to the unit before when one finds none.
// Preferences only order the candidates.  A unit without a binding location that finds no place
// there (or the unit this pass got deepest to, when the pass has spent its share of the work: a
// bound of its own, so that a set its LABs cannot hold is settled by the search above, which
// propagates, rather than by trying every order of equal sites) joins the units with one (its candidates every place of the device, ranked by its
// preferences) and the search runs again, so that their places make room for it whenever some
// layout does.  A unit whose first atom's type the device has no element for takes its preferred
// place when free and otherwise stays unplaced.  The result is checked whole before it is
// answered: every other atom placed, one atom a site, each on a site that can take it inside its
// binding location, every LAB admitted by the rule.
// The work is bounded, not the steps: the search counts what it spends (candidates checked, sites
// laid out, LABs asked, matching steps), deterministically, and gives up beyond a bound (298006,
// naming the units of the part it was searching) that no set of up to a thousand located units
// not crafted against it reaches.  What it finds depends on the set of constraints only (units
// are numbered by their atoms), never on the order they were given.  A location that leaves a
// unit every place of the device (a region open on every side or over the whole grid) binds
// nothing.
//
// Refusals (errors; a refused placement places nothing and the answer is false):
//   298001  a binding location with no location of the device inside;
//   298002  one none of whose locations can take the atom;
//   298004  one from which the rest of the unit has no place (a member without a location that
//           can take it: "... node <member>, which must stay with it ..., finds no free location
//           there ..."; a member's exact binding location the layout from another's exact one
//           does not hold: "... it must stay with node <other> ..., which is placed at location
//           ..."; else "... no layout of its logic element or carry chain holds it together with
//           node <other> at location ...");
//   298003  the search found no layout holding every binding location: the unit left without a
//           place, named by its member with a binding location and that location, and the
//           units whose candidates take its places, each with its own binding location (and, in
//           brackets, its other members' binding locations that constrain it; one unit alone at
//           an exact location inside the refused one is named without it);
//   298003  instead: the units whose candidates share the LAB of the unit left without a place,
//           when the LAB rule refuses them together there, filled at their first candidates,
//           or when no unit takes its places ("... no placement keeps the limits of its LAB
//           together with nodes ... (<the rule's refusal>)");
//   298004  also: a binding location at each of whose places the unit alone breaks its LAB's
//           limits ("... its LAB cannot hold it there together with the rest of its unit (<the
//           rule's refusal>)");
//   298006  the search of a part was abandoned when its work ran out, before it found a layout or
//           showed that none exists, naming the part's units with their binding locations; and a
//           unit without a binding location left when the promotions (64) or the work ran out;
//   298007  the placement ran out of memory (no exception leaves it);
//   298008  a unit left without a place (named by its first atom, or by the member left
//           unplaced) when no layout of the device holds it beside the others.
// After a successful search, warning 298005 names each member of a unit placed for a binding
// location whose location of another source the unit could not keep.
//
// Invariants: no location holds two atoms; every member of a unit is placed or none is; a
// placed member lies inside its binding location; every atom whose type the device has an element
// for is placed; every LAB keeps the registered rule's limits.  Threads: runs on the fit's thread and keeps
// no state between calls.
#pragma once

#include "fitcc_env.h"

// Refuses, before the family's flow runs, each user location of a form that no device has (a
// negative coordinate or a sub-location below -1: 298001, so that no placement takes it for
// the partial location it resembles), each exact one of an atom other than a pin (whose
// locations the family's I/O placements check) that the device lacks (298001) or whose site
// cannot hold the atom (298002), and each partial location or region with no location of the
// device inside (298001).  False when one was refused.
bool fitcc_user_locations_have_their_form(const FITCC_DESIGN& design, const FITCC_DEVICE& device);

// Places every atom of the design (see above): true, with each atom's location index set; false,
// with the errors posted and no atom placed.
bool fitcc_place_design(FITCC_DESIGN& design, const FITCC_DEVICE& device);
