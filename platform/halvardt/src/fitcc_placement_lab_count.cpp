// The least LABs that hold the atoms of a limit's classes (fitcc_placer.h: fitcc_least_labs), the
// count behind the placement's refusal of a set whose LABs are too few for its classes
// (fitcc_placement.h: Propagation).
#include "fitcc_placer.h"

namespace fitcc_placement {

namespace {

constexpr long FITCC_NO_GROUP = LONG_MAX / 4;

// The LABs a connected group of `classes` classes of `atoms` atoms needs at least.
long group_labs(long classes, long atoms, int classes_per_lab, long sites_per_lab)
{
    if (classes == 0)
        return 0;
    long by_classes = 1;
    if (classes_per_lab <= 1)
        by_classes = classes == 1 ? 1 : FITCC_NO_GROUP;
    else
        by_classes = (classes - 1 + classes_per_lab - 2) / (classes_per_lab - 1);
    return std::max({by_classes, (atoms + sites_per_lab - 1) / sites_per_lab, 1L});
}

// Every split of up to a dozen classes: the least sum over the subsets of the classes.
long least_over_subsets(const std::vector<long>& sizes, int classes_per_lab, long sites_per_lab, std::size_t& work)
{
    const std::size_t n = sizes.size();
    const std::size_t all = (std::size_t{1} << n) - 1;
    std::vector<long> atoms(all + 1, 0);
    std::vector<long> alone(all + 1, 0);
    std::vector<long> best(all + 1, FITCC_NO_GROUP);
    best[0] = 0;
    for (std::size_t set = 1; set <= all; ++set) {
        const std::size_t low = set & (~set + 1);
        const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(low));
        atoms[set] = atoms[set ^ low] + sizes[bit];
        alone[set] = group_labs(__builtin_popcountll(set), atoms[set], classes_per_lab, sites_per_lab);
    }
    for (std::size_t set = 1; set <= all; ++set) {
        // The group holding the set's lowest class, with the rest split as best.
        const std::size_t low = set & (~set + 1);
        const std::size_t rest = set ^ low;
        for (std::size_t sub = rest;; sub = (sub - 1) & rest) {
            ++work;
            const std::size_t group = sub | low;
            best[set] = std::min(best[set], alone[group] + best[set ^ group]);
            if (sub == 0)
                break;
        }
    }
    return best[all];
}

// Over the counts of classes of each of a few sizes: by the counts left, the least sum, a group
// taking some of each.
long least_over_counts(const std::vector<long>& value, const std::vector<long>& count, int classes_per_lab,
                       long sites_per_lab, std::size_t& work)
{
    const std::size_t kinds = value.size();
    if (kinds == 0 || count.size() != kinds)
        return 0;
    std::vector<std::size_t> stride(kinds, 1);
    std::size_t states = 1;
    for (std::size_t k = 0; k < kinds; ++k) {
        stride[k] = states;
        states *= static_cast<std::size_t>(count[k] + 1);
    }
    std::vector<long> best(states, FITCC_NO_GROUP);
    best[0] = 0;
    // By kind: the classes the state has left, and those the group takes.
    std::vector<std::pair<long, long>> digits(kinds, {0, 0});
    for (std::size_t state = 1; state < states; ++state) {
        for (std::size_t k = 0, rest = state; k < kinds; ++k) {
            digits[k] = {static_cast<long>(rest % static_cast<std::size_t>(count[k] + 1)), 0};
            rest /= static_cast<std::size_t>(count[k] + 1);
        }
        // Every group (take <= have, not empty), counting up in mixed radix.
        for (;;) {
            std::size_t k = 0;
            while (k < kinds && digits[k].second == digits[k].first) {
                digits[k].second = 0;
                ++k;
            }
            if (k == kinds)
                break;
            ++digits[k].second;
            ++work;
            long classes = 0;
            long atoms = 0;
            std::size_t offset = 0;
            for (std::size_t j = 0; j < kinds; ++j) {
                classes += digits[j].second;
                atoms += digits[j].second * value[j];
                offset += static_cast<std::size_t>(digits[j].second) * stride[j];
            }
            best[state] = std::min(best[state], group_labs(classes, atoms, classes_per_lab, sites_per_lab) + best[state - offset]);
        }
    }
    return best[states - 1];
}

// Over `count` classes of `size` atoms each, too many for the programme: every group of g of them
// needs group_labs(g) LABs, at least g times the least ratio group_labs(g) / g over every g, so
// a split of them all needs at least `count` times that ratio (a lower bound, in time linear in
// the classes).
long least_by_ratio(long size, long count, int classes_per_lab, long sites_per_lab, std::size_t& work)
{
    long best = LONG_MAX;
    for (long g = 1; g <= count; ++g) {
        ++work;
        const long labs = group_labs(g, g * size, classes_per_lab, sites_per_lab);
        if (labs >= FITCC_NO_GROUP)
            continue;
        // ceil(count * labs / g), without overflow for the counts a design has.
        const long bound = (count / g) * labs + ((count % g) * labs + g - 1) / g;
        best = std::min(best, bound);
    }
    return best == LONG_MAX ? group_labs(1, size, classes_per_lab, sites_per_lab) * count : best;
}

}  // namespace

long fitcc_labs_of_a_split(const std::vector<long>& sizes, int classes_per_lab, long sites_per_lab)
{
    if (sites_per_lab <= 0)
        return 0;
    // Each class a group of its own, or all of them one group: whichever needs fewer.
    long apart = 0;
    long classes = 0;
    long atoms = 0;
    for (const long size : sizes) {
        if (size == 0)
            continue;
        apart += group_labs(1, size, classes_per_lab, sites_per_lab);
        ++classes;
        atoms += size;
    }
    return std::min(apart, group_labs(classes, atoms, classes_per_lab, sites_per_lab));
}

long fitcc_least_labs(std::vector<long> sizes, int classes_per_lab, long sites_per_lab, std::size_t& work)
{
    sizes.erase(std::remove(sizes.begin(), sizes.end(), 0L), sizes.end());
    if (sizes.empty() || sites_per_lab <= 0)
        return 0;
    std::sort(sizes.begin(), sizes.end());
    constexpr std::size_t MOST_SUBSET_CLASSES = 12;
    if (sizes.size() <= MOST_SUBSET_CLASSES)
        return least_over_subsets(sizes, classes_per_lab, sites_per_lab, work);
    // The classes by their sizes, exact while the states are few; else in `kinds` runs of sizes,
    // each rounded down to its run's least: as many runs as keep the states few.
    constexpr std::size_t MOST_STATES = 4096;
    std::vector<long> value;
    std::vector<long> count;
    std::size_t exact_states = 1;
    for (const long size : sizes) {
        if (!value.empty() && value.back() == size) {
            ++count.back();
            continue;
        }
        if (!count.empty())
            exact_states = std::min(exact_states * static_cast<std::size_t>(count.back() + 1), MOST_STATES + 1);
        value.push_back(size);
        count.push_back(1);
    }
    exact_states = std::min(exact_states * static_cast<std::size_t>(count.back() + 1), MOST_STATES + 1);
    for (std::size_t kinds = std::min<std::size_t>(sizes.size(), 8); kinds >= 1 && exact_states > MOST_STATES; --kinds) {
        value.clear();
        count.clear();
        std::size_t states = 1;
        for (std::size_t k = 0; k < kinds; ++k) {
            const std::size_t from = sizes.size() * k / kinds;
            const std::size_t to = sizes.size() * (k + 1) / kinds;
            if (to == from)
                continue;
            if (!value.empty() && value.back() == sizes[from]) {
                count.back() += static_cast<long>(to - from);
            } else {
                value.push_back(sizes[from]);
                count.push_back(static_cast<long>(to - from));
            }
        }
        for (const long c : count)
            states *= static_cast<std::size_t>(c + 1);
        if (states <= MOST_STATES || kinds == 1)
            break;
    }
    if (value.size() == 1 && static_cast<std::size_t>(count.front()) >= MOST_STATES)
        return least_by_ratio(value.front(), count.front(), classes_per_lab, sites_per_lab, work);
    return least_over_counts(value, count, classes_per_lab, sites_per_lab, work);
}

}  // namespace fitcc_placement
