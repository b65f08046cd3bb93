#include "nlspc.h"
#include "nlspc_internal.h"
#include "nlspc_test.h"

#include "platform_file_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

// ---- Settings shared by every engine (steered by the test interface) -------------------

namespace
{

struct SETTINGS
{
    std::mutex mutex;
    std::map<int, NLSPC_TEST_SWITCH_ELECTRICALS> switches;
    NLSPC_TEST_SWITCH_ELECTRICALS default_switch;
    double min_factor[DAT_TIMING_MODEL_MAX] = {0.9, 0.9, 0.9, 0.9};
    double corner_factor[DAT_TIMING_MODEL_MAX] = {1.0, 1.0, 1.0, 1.0};
    std::string cache_file[DAT_TIMING_MODEL_MAX];
    int load_count[DAT_TIMING_MODEL_MAX] = {0, 0, 0, 0};
    // Raised by every change of the values above that a run reads (under the mutex).
    std::atomic<std::uint64_t> generation{1};
};

// A thread's copy of the settings a run reads, taken again when they changed: runs on many
// threads then look switches up without taking the settings' lock.
struct SETTINGS_VIEW
{
    std::uint64_t generation = 0;
    std::map<int, NLSPC_TEST_SWITCH_ELECTRICALS> switches;
    NLSPC_TEST_SWITCH_ELECTRICALS default_switch;
    double min_factor[DAT_TIMING_MODEL_MAX] = {};
    double corner_factor[DAT_TIMING_MODEL_MAX] = {};
    bool use_cache[DAT_TIMING_MODEL_MAX] = {};
    std::vector<NLSPC_TEST_SWITCH_ELECTRICALS> loads;  // scratch of one run
};

SETTINGS& settings()
{
    static SETTINGS s;
    return s;
}

SETTINGS_VIEW& settings_view()
{
    thread_local SETTINGS_VIEW view;
    SETTINGS& s = settings();
    if (view.generation != s.generation.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s.mutex);
        view.switches = s.switches;
        view.default_switch = s.default_switch;
        for (int m = 0; m < DAT_TIMING_MODEL_MAX; ++m) {
            view.min_factor[m] = s.min_factor[m];
            view.corner_factor[m] = s.corner_factor[m];
            view.use_cache[m] = !s.cache_file[m].empty();
        }
        view.generation = s.generation.load(std::memory_order_relaxed);
    }
    return view;
}

// The electricals of a switch type: its own, or the default switch's.
const NLSPC_TEST_SWITCH_ELECTRICALS& switch_electricals(const SETTINGS_VIEW& view, int type)
{
    const auto it = view.switches.find(type);
    return it != view.switches.end() ? it->second : view.default_switch;
}

// Marks a change of the settings; the caller holds their lock.
void settings_changed()
{
    settings().generation.fetch_add(1, std::memory_order_release);
}

// What every simulator did (nlspc_test_get_work); each run adds its own counts once.
struct WORK_COUNTS
{
    std::atomic<std::uint64_t> simulations{0}, runs{0}, nodes{0}, steps{0}, node_steps{0}, factorisations{0};
};

WORK_COUNTS& work_counts()
{
    static WORK_COUNTS counts;
    return counts;
}

// Engines by timing model; created and deleted by one thread outside simulation.
std::mutex s_engines_mutex;
NLSPC_ENGINE* s_engines[DAT_TIMING_MODEL_MAX] = {nullptr, nullptr, nullptr, nullptr};

// Largest wire cut: a wire of absurd length gets longer segments rather than unbounded nodes.
constexpr int MAX_WIRE_SEGMENTS = 20000;
constexpr double SEGMENT_UM = 20.0;
constexpr double MIN_RESISTANCE = 1e-6;

// A value of the maximum and the minimum run.
using LANES = double __attribute__((vector_size(16)));


}  // namespace

// ---- The simulator: scratch state of one thread's runs ---------------------------------

namespace
{
struct NLSPC_BOTH_RUNS;
}  // namespace

class NLSPC_SIMULATOR
{
public:
    // Runs both runs of the circuit; false when the window values are bad.
    bool run(NLSPC_CIRCUIT* circuit, double settle, double num_steps, double min_step_ps, double corner_factor,
             double min_factor,
             const NLSPC_TEST_SWITCH_ELECTRICALS& driver, const std::vector<NLSPC_TEST_SWITCH_ELECTRICALS>& loads);

private:
    // One node per distinct cut point along the wire.  Node 0 is the driver's output; every
    // other node's parent has a smaller index.
    void build(const NLSPC_CIRCUIT* c, const NLSPC_TEST_SWITCH_ELECTRICALS& driver,
               const std::vector<NLSPC_TEST_SWITCH_ELECTRICALS>& loads);
    // The maximum run (factor[0]) and the minimum run (factor[1]) side by side, on the same
    // steps: each node's values of both runs sit in one pair, so the two runs' sweeps and
    // factorisations overlap.  A run that settled or reached its end time stops taking part in
    // the step control.
    void both_runs(NLSPC_CIRCUIT* c, const double factor[2], double settle, double num_steps, double min_step);
    // The steps of both runs, over the state they share.
    void scale_circuit(NLSPC_BOTH_RUNS& r, const double factor[2]);
    void start_runs(NLSPC_BOTH_RUNS& r, double settle, double num_steps, double min_step);
    double input_at(const NLSPC_BOTH_RUNS& r, double time) const;
    void finish_run(NLSPC_BOTH_RUNS& r, int l);
    bool choose_step(NLSPC_BOTH_RUNS& r);
    void take_step(NLSPC_BOTH_RUNS& r);
    void factor_step(NLSPC_BOTH_RUNS& r);
    void solve_step(NLSPC_BOTH_RUNS& r);
    bool shorten_step(NLSPC_BOTH_RUNS& r, double min_step);
    void accept_step(NLSPC_BOTH_RUNS& r, double min_step);
    void record_points(NLSPC_BOTH_RUNS& r, int l);

    // Solves the matrix factored for the current step (m_d, m_f) for the right-hand side `rhs`,
    // which it overwrites, into `out` (as long as `rhs`, which holds at least one node).
    void solve(std::vector<LANES>& rhs, std::vector<LANES>& out) const;

    std::vector<double> m_points;      // cut positions, ascending
    std::vector<int> m_node_of_point;  // node index of each position
    std::vector<int> m_parent;
    std::vector<double> m_r;  // resistance to the parent (unscaled)
    std::vector<double> m_c;  // node capacitance (unscaled)
    std::vector<int> m_measure_node;
    double m_driver_r = 0.0;
    double m_c_total = 0.0;

    // Integration scratch, each value of both runs.
    std::vector<LANES> m_g, m_g2, m_gsum, m_d, m_f, m_ch, m_rhs, m_v, m_v_prev, m_v_prev2, m_v_new, m_cdown;
    std::vector<LANES> m_err, m_err_out;  // the error estimate, before and after its filter
    std::vector<double> m_keys;
    std::vector<double> m_in_t, m_in_v;
    std::vector<double> m_last_recorded, m_last_slope;  // of point k in run l at 2 * k + l
    std::vector<double> m_in_cross;
    std::vector<char> m_land;

    // Work of the current run() (added to work_counts() at its end).
    std::uint64_t m_steps = 0;
    std::uint64_t m_factorisations = 0;
};

void NLSPC_SIMULATOR::build(const NLSPC_CIRCUIT* c, const NLSPC_TEST_SWITCH_ELECTRICALS& driver,
                            const std::vector<NLSPC_TEST_SWITCH_ELECTRICALS>& loads)
{
    const double length = c->m_wire_length;
    auto clamp = [length](double p) { return std::min(std::max(p, 0.0), length); };

    // Cut points: the wire's ends, the driver, every load, then at most 20 um apart.
    std::vector<double>& keys = m_keys;
    keys.clear();
    keys.push_back(0.0);
    keys.push_back(length);
    keys.push_back(clamp(c->m_driver_position));
    for (const NLSPC_CIRCUIT::LOAD& load : c->m_loads)
        if (load.set)
            keys.push_back(clamp(load.position));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const double segment = nlspc_get_segment_um(length);
    m_points.clear();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        m_points.push_back(keys[k]);
        if (k + 1 < keys.size()) {
            const double span = keys[k + 1] - keys[k];
            const int pieces = std::max(1, static_cast<int>(std::ceil(span / segment - 1e-9)));
            for (int j = 1; j < pieces; ++j)
                m_points.push_back(keys[k] + span * j / pieces);
        }
    }
    const int n = static_cast<int>(m_points.size());
    const int root = static_cast<int>(std::lower_bound(m_points.begin(), m_points.end(), clamp(c->m_driver_position)) -
                                      m_points.begin());

    // Node order: the driver's point, the points towards 0, then the points towards the end.
    m_node_of_point.assign(static_cast<std::size_t>(n), 0);
    m_parent.assign(static_cast<std::size_t>(n), -1);
    m_r.assign(static_cast<std::size_t>(n), 0.0);
    m_c.assign(static_cast<std::size_t>(n), 0.0);
    int next = 0;
    m_node_of_point[static_cast<std::size_t>(root)] = next++;
    for (int p = root - 1; p >= 0; --p) {
        const int node = next++;
        m_node_of_point[static_cast<std::size_t>(p)] = node;
        m_parent[static_cast<std::size_t>(node)] = m_node_of_point[static_cast<std::size_t>(p + 1)];
    }
    for (int p = root + 1; p < n; ++p) {
        const int node = next++;
        m_node_of_point[static_cast<std::size_t>(p)] = node;
        m_parent[static_cast<std::size_t>(node)] = m_node_of_point[static_cast<std::size_t>(p - 1)];
    }
    // Wire segments as pi sections: the segment's R between its ends, half its C at each end.
    for (int p = 0; p + 1 < n; ++p) {
        const double span = m_points[static_cast<std::size_t>(p + 1)] - m_points[static_cast<std::size_t>(p)];
        const int a = m_node_of_point[static_cast<std::size_t>(p)];
        const int b = m_node_of_point[static_cast<std::size_t>(p + 1)];
        const int child = m_parent[static_cast<std::size_t>(a)] == b ? a : b;
        m_r[static_cast<std::size_t>(child)] = std::max(MIN_RESISTANCE, span * c->m_wire_resistance);
        const double half = 0.5 * span * c->m_wire_capacitance;
        m_c[static_cast<std::size_t>(a)] += half;
        m_c[static_cast<std::size_t>(b)] += half;
    }
    m_driver_r = std::max(MIN_RESISTANCE, driver.drive_resistance);
    m_c[0] += driver.output_capacitance;
    for (std::size_t i = 0; i < c->m_loads.size(); ++i) {
        const NLSPC_CIRCUIT::LOAD& load = c->m_loads[i];
        if (!load.set)
            continue;
        double cap = load.capacitance;
        if (cap < 0.0) {
            const NLSPC_TEST_SWITCH_ELECTRICALS& e = loads[i];
            const double per = load.mode == NLSPC_SWITCH_MODE_ON     ? e.input_capacitance_on
                               : load.mode == NLSPC_SWITCH_MODE_PARA ? e.input_capacitance_para
                                                                     : e.input_capacitance_off;
            cap = per * load.multiplicity;
        }
        const int p = static_cast<int>(std::lower_bound(m_points.begin(), m_points.end(), clamp(load.position)) -
                                       m_points.begin());
        m_c[static_cast<std::size_t>(m_node_of_point[static_cast<std::size_t>(p)])] += cap;
    }
    m_c_total = 0.0;
    for (double cap : m_c)
        m_c_total += cap;

    m_measure_node.clear();
    for (const NLSPC_CIRCUIT::MEASURE& m : c->m_points) {
        if (m.load_index < 0) {
            m_measure_node.push_back(0);
        } else {
            const double pos = clamp(c->m_loads[static_cast<std::size_t>(m.load_index)].position);
            const int p = static_cast<int>(std::lower_bound(m_points.begin(), m_points.end(), pos) - m_points.begin());
            m_measure_node.push_back(m_node_of_point[static_cast<std::size_t>(p)]);
        }
    }
}

namespace
{

// First time the input list reaches `level` in the direction of its swing; -1 when never.
double input_crossing(const std::vector<double>& t, const std::vector<double>& v, double level, bool rising)
{
    if ((rising && v[0] >= level) || (!rising && v[0] <= level))
        return t[0];
    for (std::size_t i = 1; i < t.size(); ++i) {
        if ((rising && v[i] >= level) || (!rising && v[i] <= level)) {
            const double dv = v[i] - v[i - 1];
            const double f = dv != 0.0 ? (level - v[i - 1]) / dv : 1.0;
            return t[i - 1] + f * (t[i] - t[i - 1]);
        }
    }
    return -1.0;
}

// Where in a step from v0 to v1 (0 at its start, 1 at its end) the voltage crosses `level`,
// which v0 has not reached and v1 has: on the cubic with the voltages and their slopes d0, d1
// (volts per step) at both ends.
double crossing_in_step(double v0, double v1, double d0, double d1, double level)
{
    auto q = [&](double s) {
        const double s2 = s * s, s3 = s2 * s;
        return (2.0 * s3 - 3.0 * s2 + 1.0) * v0 + (s3 - 2.0 * s2 + s) * d0 + (-2.0 * s3 + 3.0 * s2) * v1 +
               (s3 - s2) * d1;
    };
    const bool up = v1 > v0;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 50; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((q(mid) >= level) == up)
            hi = mid;
        else
            lo = mid;
    }
    return 0.5 * (lo + hi);
}

// Local error allowed per step, as a share of the input's range.
constexpr double STEP_TOLERANCE = 1e-4;
// Local error allowed per step, as a share of the circuit's time constant times the input's
// steepest slope: under a slow input a small error in volts is a large one in time.
constexpr double TIME_TOLERANCE = 1e-3;
// A point of the input where its slope changes by more than this share is a corner the steps
// land on.
constexpr double CORNER_BEND = 0.25;
// Largest change of a measuring point in one step, as a share of the range: keeps the output
// waveforms, which later runs take as their input, finely enough resolved.
constexpr double MAX_STEP_CHANGE = 1.0 / 16.0;
// The same for the exact steps of a two-node circuit, which no error bounds: as fine as the
// recorded output waveform.
constexpr double MAX_EXACT_STEP_CHANGE = 1.0 / 64.0;

// A circuit of two nodes (a driver and one load on a short wire) in one run: C v' = -G v + b u
// solved exactly over a step on which the input u is a straight line.  With A = C^-1 G and
// e = v - (u - s T) (s the input's slope, T the Elmore delays, to which a ramp's response
// settles), e' = -A e, so e(t + h) = exp(-A h) e(t) = (I + expm1(-l1 h) M1 - expm1(-l2 h) M2) e(t)
// with A's eigenvalues l1 > l2 > 0 and M1 = (A - l2 I) / (l1 - l2), M2 = (A - l1 I) / (l1 - l2).
struct TWO_NODES
{
    double gd = 0.0, g = 0.0, c0 = 0.0, c1 = 0.0;
    double l1 = 0.0, l2 = 0.0;
    double elmore[2] = {0.0, 0.0};
    double m1[2][2] = {}, m2[2][2] = {};

    // False when the circuit has no exact form here (a node without capacitance).
    bool set(double driver_g, double wire_g, double cap0, double cap1)
    {
        gd = driver_g;
        g = wire_g;
        c0 = cap0;
        c1 = cap1;
        if (!(c0 > 0.0) || !(c1 > 0.0) || !(gd > 0.0) || !(g > 0.0) || !std::isfinite(gd) || !std::isfinite(g))
            return false;
        const double a[2][2] = {{(gd + g) / c0, -g / c0}, {-g / c1, g / c1}};
        const double gap = std::sqrt((a[0][0] - a[1][1]) * (a[0][0] - a[1][1]) + 4.0 * a[0][1] * a[1][0]);
        l1 = 0.5 * (a[0][0] + a[1][1] + gap);
        l2 = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / l1;
        if (!(gap > 0.0) || !std::isfinite(l1) || !(l2 > 0.0))
            return false;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                m1[i][j] = (a[i][j] - (i == j ? l2 : 0.0)) / gap;
                m2[i][j] = (a[i][j] - (i == j ? l1 : 0.0)) / gap;
            }
        elmore[0] = (c0 + c1) / gd;
        elmore[1] = elmore[0] + c1 / g;
        return true;
    }

    // The values after a step of h from v under an input going from u0 to u1, and their slopes.
    void step(double h, double u0, double u1, const double v[2], double out[2], double slope[2]) const
    {
        const double s = (u1 - u0) / h;
        const double d0 = v[0] - (u0 - s * elmore[0]);
        const double d1 = v[1] - (u0 - s * elmore[1]);
        const double e1 = std::expm1(-l1 * h), e2 = std::expm1(-l2 * h);
        out[0] = u1 - s * elmore[0] + d0 + e1 * (m1[0][0] * d0 + m1[0][1] * d1) - e2 * (m2[0][0] * d0 + m2[0][1] * d1);
        out[1] = u1 - s * elmore[1] + d1 + e1 * (m1[1][0] * d0 + m1[1][1] * d1) - e2 * (m2[1][0] * d0 + m2[1][1] * d1);
        slope[0] = (gd * (u1 - out[0]) - g * (out[0] - out[1])) / c0;
        slope[1] = g * (out[0] - out[1]) / c1;
    }
};

}  // namespace

namespace
{

// The state that the steps of both runs share: the input's shape, the scaled circuit, the step
// control, and the step being taken.
struct NLSPC_BOTH_RUNS
{
    NLSPC_CIRCUIT* c = nullptr;
    std::size_t n = 0;
    std::size_t inputs = 0;
    std::size_t points = 0;
    double v_start = 0.0, v_end = 0.0, swing = 0.0, range = 0.0;
    bool rising = false;
    double t_begin = 0.0;
    LANES f = {0.0, 0.0};
    LANES gd = {0.0, 0.0};
    double tau[2] = {0.0, 0.0};
    double t_settled = 0.0;
    double t_end[2] = {0.0, 0.0};
    double record_step = 0.0;
    double settle_band = 0.0;
    double tolerance[2] = {0.0, 0.0};
    TWO_NODES two[2];
    bool exact = false;
    double max_change = 0.0;

    // Step control.
    double t = 0.0;
    std::size_t corner = 0;  // the input's first point after t
    std::size_t land = 0;
    double h = 0.0, h1 = 0.0, h2 = 0.0;  // the step and the last two steps
    double h_next = 0.0;                 // the next step, unless a corner comes first
    double fac_h = 0.0, fac_a0 = 0.0;
    std::size_t crossed[2] = {0, 0};
    bool done[2] = {false, false};
    double max_steps = 0.0;
    double steps = 0.0;

    // The step being taken.
    bool at_corner = false;
    double t_new = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double u_new = 0.0, u_old = 0.0;
    double error[2] = {0.0, 0.0}, change[2] = {0.0, 0.0};
    double exact_slope[2][2] = {};  // of node i in run l, per second
};

}  // namespace

void NLSPC_SIMULATOR::both_runs(NLSPC_CIRCUIT* c, const double factor[2], double settle, double num_steps,
                                double min_step)
{
    NLSPC_BOTH_RUNS r;
    r.c = c;
    scale_circuit(r, factor);
    start_runs(r, settle, num_steps, min_step);
    while (r.steps < r.max_steps) {
        for (int l = 0; l < 2; ++l)
            if (!r.done[l] && r.t >= r.t_end[l])
                finish_run(r, l);
        if (r.done[0] && r.done[1])
            break;
        if (!choose_step(r))
            break;
        take_step(r);
        r.steps += 1.0;
        if (shorten_step(r, min_step))
            continue;
        accept_step(r, min_step);
    }
    m_steps += 2 * static_cast<std::uint64_t>(r.steps);
    for (int l = 0; l < 2; ++l)
        if (!r.done[l])
            finish_run(r, l);
}

void NLSPC_SIMULATOR::scale_circuit(NLSPC_BOTH_RUNS& r, const double factor[2])
{
    // The input's levels, then the scaled conductances, the diagonal's conductance part and the
    // Elmore time constants, of both runs.
    const std::size_t n = r.n = m_c.size();
    r.inputs = m_in_t.size();
    r.v_start = m_in_v.front();
    r.v_end = m_in_v.back();
    r.swing = r.v_end - r.v_start;
    r.rising = r.swing > 0.0;
    r.t_begin = std::min(0.0, m_in_t.front());
    double v_low = r.v_start, v_high = r.v_start;
    for (double v : m_in_v) {
        v_low = std::min(v_low, v);
        v_high = std::max(v_high, v);
    }
    r.range = v_high - v_low;

    const LANES f = {factor[0], factor[1]};
    r.f = f;
    const LANES zero = {0.0, 0.0};
    m_g.assign(n, zero);
    m_gsum.assign(n, zero);
    m_cdown.assign(n, zero);
    m_ch.resize(n);
    const LANES gd = r.gd = 1.0 / (m_driver_r * f);
    m_gsum[0] = gd;
    m_g2.assign(n, zero);
    for (std::size_t i = 1; i < n; ++i) {
        m_g[i] = 1.0 / (m_r[i] * f);
        m_g2[i] = m_g[i] * m_g[i];
        m_gsum[i] += m_g[i];
        m_gsum[static_cast<std::size_t>(m_parent[i])] += m_g[i];
    }
    for (std::size_t i = n; i-- > 0;) {
        m_cdown[i] += m_c[i] * f;
        if (i > 0)
            m_cdown[static_cast<std::size_t>(m_parent[i])] += m_cdown[i];
    }
    double* tau = r.tau;
    {
        std::vector<LANES>& elmore = m_rhs;
        elmore.assign(n, zero);
        elmore[0] = m_driver_r * f * m_cdown[0];
        for (int l = 0; l < 2; ++l)
            tau[l] = elmore[0][l];
        for (std::size_t i = 1; i < n; ++i) {
            elmore[i] = elmore[static_cast<std::size_t>(m_parent[i])] + m_r[i] * f * m_cdown[i];
            for (int l = 0; l < 2; ++l)
                tau[l] = std::max(tau[l], elmore[i][l]);
        }
    }
    for (int l = 0; l < 2; ++l)
        tau[l] = std::max(tau[l], 1e-18);
}

void NLSPC_SIMULATOR::start_runs(NLSPC_BOTH_RUNS& r, double settle, double num_steps, double min_step)
{
    // The runs' ends, the circuit at rest, the measuring points cleared, the tolerances, the
    // corners the steps land on and the first step.
    const std::size_t n = r.n;
    const std::size_t inputs = r.inputs;
    // The input's last change ends the phase in which the steps land on its corners.
    r.t_settled = m_in_t.front();
    for (std::size_t i = 1; i < inputs; ++i)
        if (m_in_v[i] != m_in_v[i - 1])
            r.t_settled = m_in_t[i];
    r.t_end[0] = r.t_settled + settle * r.tau[0];
    r.t_end[1] = r.t_settled + settle * r.tau[1];

    // Every point starts at the input's first value (the circuit at rest).
    const LANES rest = {r.v_start, r.v_start};
    m_v.assign(n, rest);
    m_v_prev.assign(n, rest);
    m_v_prev2.assign(n, rest);
    m_v_new.resize(n);
    const std::size_t points = r.points = r.c->m_points.size();
    m_in_cross.assign(points, -1.0);
    m_last_recorded.assign(2 * points, r.v_start);
    m_last_slope.assign(2 * points, 0.0);
    for (std::size_t k = 0; k < points; ++k) {
        NLSPC_CIRCUIT::MEASURE& m = r.c->m_points[k];
        for (int l = 0; l < 2; ++l) {
            m.crossed[l] = false;
            m.delay[l] = 0.0;
            m.wave[l].clear();
            m.wave[l].push_back(r.t_begin);
            m.wave[l].push_back(r.v_start);
        }
        m_in_cross[k] = r.swing != 0.0 ? input_crossing(m_in_t, m_in_v, m.threshold, r.rising) : -1.0;
    }
    r.record_step = std::fabs(r.swing) / 64.0;
    r.settle_band = std::fabs(r.swing) * 1e-4;
    // The input's steepest slope: an error of e volts moves a crossing by about e / slope.
    double steepest = 0.0;
    for (std::size_t i = 1; i < inputs; ++i) {
        const double dt = m_in_t[i] - m_in_t[i - 1];
        const double dv = std::fabs(m_in_v[i] - m_in_v[i - 1]);
        steepest = dt > 0.0 ? std::max(steepest, dv / dt) : dv > 0.0 ? HUGE_VAL : steepest;
    }
    r.tolerance[0] = std::min(STEP_TOLERANCE * r.range, TIME_TOLERANCE * r.tau[0] * steepest);
    r.tolerance[1] = std::min(STEP_TOLERANCE * r.range, TIME_TOLERANCE * r.tau[1] * steepest);
    // A two-node circuit steps exactly; it then lands on every point of the input.
    r.exact = n == 2;
    for (int l = 0; l < 2 && r.exact; ++l)
        r.exact = r.two[l].set(r.gd[l], m_g[1][l], m_c[0] * r.f[l], m_c[1] * r.f[l]);
    r.max_change = (r.exact ? MAX_EXACT_STEP_CHANGE : MAX_STEP_CHANGE) * r.range;

    // Before the input's first point it holds its first value: the circuit stays at rest.
    r.t = std::max(r.t_begin, m_in_t.front());
    r.corner = 0;
    while (r.corner < inputs && m_in_t[r.corner] <= r.t)
        ++r.corner;
    if (r.range == 0.0 || r.t >= std::min(r.t_end[0], r.t_end[1])) {
        r.t = std::max(r.t, r.t_settled);
        r.corner = inputs;
    }

    // The corners the steps land on: where the input bends by more than CORNER_BEND of its
    // slope (the steps pass over the gentle bends of a sampled curve), the first and the last.
    m_land.assign(inputs, 1);
    for (std::size_t i = 1; i + 1 < inputs && !r.exact; ++i) {
        const double before = m_in_t[i] - m_in_t[i - 1], after = m_in_t[i + 1] - m_in_t[i];
        if (before <= 0.0 || after <= 0.0)
            continue;
        const double s0 = (m_in_v[i] - m_in_v[i - 1]) / before, s1 = (m_in_v[i + 1] - m_in_v[i]) / after;
        m_land[i] = std::fabs(s1 - s0) > CORNER_BEND * std::max(std::fabs(s0), std::fabs(s1)) ? 1 : 0;
    }
    r.land = r.corner;

    // The circuit was at rest before t: its history is flat, as if steps of h had been taken.
    r.h = std::max(min_step,
                   std::min(std::min(r.tau[0], r.tau[1]), std::min(r.t_end[0], r.t_end[1]) - r.t) / 64.0);
    r.h1 = r.h2 = r.h_next = r.h;
    // Ends the runs also where every step is at the smallest and the window lies far out.
    r.max_steps = 64.0 * std::max(num_steps, 1.0) + 4.0 * static_cast<double>(inputs);
}

double NLSPC_SIMULATOR::input_at(const NLSPC_BOTH_RUNS& r, double time) const
{
    // The segment that holds `time`, searched from the last corner passed.
    const std::size_t inputs = r.inputs;
    std::size_t i = r.corner;
    while (i < inputs && m_in_t[i] <= time)
        ++i;
    if (i == 0)
        return m_in_v[0];
    if (i == inputs)
        return m_in_v[inputs - 1];
    const double t0 = m_in_t[i - 1], t1 = m_in_t[i];
    const double fraction = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0;
    return m_in_v[i - 1] + fraction * (m_in_v[i] - m_in_v[i - 1]);
}

void NLSPC_SIMULATOR::finish_run(NLSPC_BOTH_RUNS& r, int l)
{
    // A run that ended keeps its last point; its lane goes on being solved but is read no more.
    for (std::size_t k = 0; k < r.points; ++k) {
        std::vector<double>& w = r.c->m_points[k].wave[l];
        const double v = m_v[static_cast<std::size_t>(m_measure_node[k])][l];
        if (w[w.size() - 2] < r.t) {
            w.push_back(r.t);
            w.push_back(v);
        }
    }
    r.done[l] = true;
}

bool NLSPC_SIMULATOR::choose_step(NLSPC_BOTH_RUNS& r)
{
    // The step: land on the input's next corner (a step that would stop just short of it reaches
    // it), end at the earlier run's end; false when time no longer advances.
    r.at_corner = false;
    r.h = r.h_next;
    while (r.land < r.inputs && (m_in_t[r.land] <= r.t || m_land[r.land] == 0))
        ++r.land;
    if (r.land < r.inputs && m_in_t[r.land] <= r.t_settled && r.t + 1.25 * r.h >= m_in_t[r.land]) {
        r.h = m_in_t[r.land] - r.t;
        r.at_corner = true;
    }
    const double t_stop = std::min(r.done[0] ? HUGE_VAL : r.t_end[0], r.done[1] ? HUGE_VAL : r.t_end[1]);
    r.h = std::min(r.h, t_stop - r.t + 1e-30);
    r.t_new = r.t + r.h;
    return r.t_new > r.t;
}

void NLSPC_SIMULATOR::take_step(NLSPC_BOTH_RUNS& r)
{
    // Second-order backward difference over the last two steps (or the exact step), its local
    // error, and how far the measuring points moved.
    const double h = r.h;
    const double w = h / r.h1;
    r.a0 = (1.0 + 2.0 * w) / (1.0 + w);
    r.a1 = 1.0 + w;
    r.a2 = w * w / (1.0 + w);
    r.u_new = input_at(r, r.t_new);
    r.error[0] = r.error[1] = 0.0;
    r.change[0] = r.change[1] = 0.0;
    r.exact_slope[0][0] = r.exact_slope[0][1] = r.exact_slope[1][0] = r.exact_slope[1][1] = 0.0;
    r.u_old = r.exact ? input_at(r, r.t) : 0.0;
    if (r.exact) {
        for (int l = 0; l < 2; ++l) {
            const double v[2] = {m_v[0][l], m_v[1][l]};
            double out[2], slope[2];
            r.two[l].step(h, r.u_old, r.u_new, v, out, slope);
            m_v_new[0][l] = out[0];
            m_v_new[1][l] = out[1];
            r.exact_slope[0][l] = slope[0];
            r.exact_slope[1][l] = slope[1];
        }
    } else {
        // The matrix depends on the step and its first coefficient only: factor it again when
        // either changed, else only the right-hand side is eliminated.
        if (h != r.fac_h || r.a0 != r.fac_a0)
            factor_step(r);
        solve_step(r);
    }
    for (std::size_t k = 0; k < r.points; ++k) {
        const std::size_t node = static_cast<std::size_t>(m_measure_node[k]);
        for (int l = 0; l < 2; ++l)
            r.change[l] = std::max(r.change[l], std::fabs(m_v_new[node][l] - m_v[node][l]));
    }
}

void NLSPC_SIMULATOR::factor_step(NLSPC_BOTH_RUNS& r)
{
    // Factors (a0 C / h + G) for the step.
    const std::size_t n = r.n;
    const LANES zero = {0.0, 0.0};
    r.fac_h = r.h;
    r.fac_a0 = r.a0;
    m_factorisations += 2;
    const double inv_h = 1.0 / r.h;
    m_d.resize(n);
    m_f.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        m_ch[i] = m_c[i] * r.f * inv_h;
        m_d[i] = r.a0 * m_ch[i] + m_gsum[i];
    }
    // Leaves to root; m_d becomes the inverse of each pivot, m_f the share a node passes to its
    // parent (and takes from it on the way back).  What a node takes off the pivot of the node
    // just before it stays in a register, as in the sweeps below.
    LANES take = zero;
    for (std::size_t i = n - 1; i >= 1; --i) {
        const LANES pivot = m_d[i] - take;
        const LANES inverse = 1.0 / pivot;
        m_d[i] = inverse;
        m_f[i] = m_g[i] * inverse;
        const std::size_t p = static_cast<std::size_t>(m_parent[i]);
        if (p == i - 1) {
            take = m_g2[i] / pivot;
        } else {
            m_d[p] -= m_g2[i] / pivot;
            take = zero;
        }
    }
    m_d[0] = 1.0 / (m_d[0] - take);
}

void NLSPC_SIMULATOR::solve_step(NLSPC_BOTH_RUNS& r)
{
    // The new values through the factored matrix, and the step's local error.
    const std::size_t n = r.n;
    const LANES zero = {0.0, 0.0};
    const double h = r.h, h1 = r.h1, h2 = r.h2;
    const double a0 = r.a0, a1 = r.a1, a2 = r.a2;
    m_rhs.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_rhs[i] = m_ch[i] * (a1 * m_v[i] - a2 * m_v_prev[i]);
    m_rhs[0] += r.gd * r.u_new;
    solve(m_rhs, m_v_new);

    // Local error: the difference to the quadratic through the last three points, of which the
    // method's own error is about 2/11.
    const double l0 = (h + h1) * (h + h1 + h2) / (h1 * (h1 + h2));
    const double l1 = -h * (h + h1 + h2) / (h1 * h2);
    const double l2 = h * (h + h1) / ((h1 + h2) * h2);
    LANES largest = zero;
    for (std::size_t i = 0; i < n; ++i) {
        const LANES d = m_v_new[i] - (l0 * m_v[i] + l1 * m_v_prev[i] + l2 * m_v_prev2[i]);
        const LANES size = d < zero ? -d : d;
        largest = size > largest ? size : largest;
    }
    for (int l = 0; l < 2; ++l)
        r.error[l] = largest[l] * (2.0 / 11.0);

    // Where that rejects the step, it is taken again through the step's own matrix,
    // (a0 C / h + G)^-1 a0 C / h: the estimate of a node that settles within the step (after a
    // bend of the input passed over, the driver's node settles on its new slope in far less than
    // a step) shrinks to what the method leaves of it, while a slow node's stays as it is.  The
    // filter never raises the largest estimate.
    bool rejects = false;
    for (int l = 0; l < 2; ++l)
        rejects = rejects || (!r.done[l] && r.error[l] > r.tolerance[l]);
    if (!rejects)
        return;
    m_err.resize(n);
    m_err_out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_err[i] = a0 * m_ch[i] * (m_v_new[i] - (l0 * m_v[i] + l1 * m_v_prev[i] + l2 * m_v_prev2[i]));
    solve(m_err, m_err_out);
    LANES filtered = zero;
    for (std::size_t i = 0; i < n; ++i) {
        const LANES size = m_err_out[i] < zero ? -m_err_out[i] : m_err_out[i];
        filtered = size > filtered ? size : filtered;
    }
    for (int l = 0; l < 2; ++l)
        r.error[l] = filtered[l] * (2.0 / 11.0);
}

bool NLSPC_SIMULATOR::shorten_step(NLSPC_BOTH_RUNS& r, double min_step)
{
    // A step too long for a run still going is taken again, shorter (a corner is no longer
    // reached); true when it is.
    if (!(r.h > min_step))
        return false;
    double shrink = 1.0;
    for (int l = 0; l < 2; ++l)
        if (!r.done[l] && (r.error[l] > r.tolerance[l] || r.change[l] > r.max_change)) {
            const double by = r.error[l] > r.tolerance[l] ? 0.8 * std::cbrt(r.tolerance[l] / r.error[l]) : 0.5;
            shrink = std::min(shrink, std::max(0.2, std::min(0.5, by)));
        }
    if (!(shrink < 1.0))
        return false;
    r.h_next = std::max(min_step, r.h * shrink);
    return true;
}

void NLSPC_SIMULATOR::accept_step(NLSPC_BOTH_RUNS& r, double min_step)
{
    // The step taken: the crossings and recorded points of each run still going, the values
    // moved on, the next step, and the runs that settled.
    bool grow = true;
    for (int l = 0; l < 2; ++l) {
        if (r.done[l])
            continue;
        grow = grow && r.error[l] * 16.0 <= r.tolerance[l] &&
               (r.change[l] == 0.0 || r.change[l] * 2.0 <= r.max_change);
        record_points(r, l);
    }
    m_v_prev2.swap(m_v_prev);
    m_v_prev.swap(m_v);
    m_v.swap(m_v_new);
    r.h2 = r.h1;
    r.h1 = r.h;
    r.t = r.t_new;
    while (r.corner < r.inputs && m_in_t[r.corner] <= r.t)
        ++r.corner;

    // The next step: twice as long where the errors allow it, else as long as the last one that
    // was not cut short by a corner (an unchanged step keeps the factored matrix).
    if (grow)
        r.h_next = 2.0 * r.h;
    else if (!r.at_corner)
        r.h_next = r.h;
    r.h_next = std::max(min_step, r.h_next);

    // A run whose points all crossed and whose nodes settled after the input did ends.
    for (int l = 0; l < 2; ++l) {
        if (r.done[l] || r.crossed[l] != r.points || r.t < r.t_settled || r.swing == 0.0)
            continue;
        bool quiet = true;
        for (std::size_t i = 0; i < r.n && quiet; ++i)
            quiet = std::fabs(m_v[i][l] - r.v_end) <= r.settle_band;
        if (quiet)
            finish_run(r, l);
    }
}

void NLSPC_SIMULATOR::record_points(NLSPC_BOTH_RUNS& r, int l)
{
    // Run l's measuring points over the step: where each crosses its threshold, its slope, and
    // the points of its output waveform.
    const double h = r.h, t = r.t;
    for (std::size_t k = 0; k < r.points; ++k) {
        NLSPC_CIRCUIT::MEASURE& m = r.c->m_points[k];
        const std::size_t node = static_cast<std::size_t>(m_measure_node[k]);
        const double v0 = m_v[node][l], v1 = m_v_new[node][l];
        const double slope = r.exact ? r.exact_slope[node][l] * h : r.a0 * v1 - r.a1 * v0 + r.a2 * m_v_prev[node][l];
        if (!m.crossed[l] && r.swing != 0.0 &&
            ((r.rising && v1 >= m.threshold) || (!r.rising && v1 <= m.threshold))) {
            double tc = 0.0;
            if (r.exact) {
                // On the exact solution: a bend of the input at the step's start leaves a fast
                // transient that no cubic over the whole step follows.
                const double start[2] = {m_v[0][l], m_v[1][l]};
                double lo = 0.0, hi = h;
                for (int i = 0; i < 60; ++i) {
                    const double mid = 0.5 * (lo + hi);
                    double at[2], unused[2];
                    r.two[l].step(mid, r.u_old, r.u_old + (r.u_new - r.u_old) * (mid / h), start, at, unused);
                    ((at[node] >= m.threshold) == r.rising ? hi : lo) = mid;
                }
                tc = t + 0.5 * (lo + hi);
            } else {
                tc = t + crossing_in_step(v0, v1, m_last_slope[2 * k + l] * h, slope, m.threshold) * h;
            }
            m.crossed[l] = true;
            m.delay[l] = tc - (m_in_cross[k] >= 0.0 ? m_in_cross[k] : r.t_begin);
            ++r.crossed[l];
        }
        m_last_slope[2 * k + l] = slope / h;
        if (std::fabs(v1 - m_last_recorded[2 * k + l]) >= r.record_step) {
            m.wave[l].push_back(r.t_new);
            m.wave[l].push_back(v1);
            m_last_recorded[2 * k + l] = v1;
        }
    }
}

void NLSPC_SIMULATOR::solve(std::vector<LANES>& rhs, std::vector<LANES>& out) const
{
    const std::size_t n = rhs.size();
    const LANES zero = {0.0, 0.0};
    LANES* __restrict__ r = rhs.data();
    LANES* __restrict__ v = out.data();
    const LANES* __restrict__ d = m_d.data();
    const LANES* __restrict__ f = m_f.data();
    const int* __restrict__ parent = m_parent.data();
    // Leaves to root, then root to leaves.  A node whose parent is the node just before it (the
    // usual case along a wire) passes its share in a register, which keeps the dependency chain
    // short.
    LANES carry = zero;
    for (std::size_t i = n - 1; i >= 1; --i) {
        const LANES x = r[i] + carry;
        r[i] = x;
        const std::size_t p = static_cast<std::size_t>(parent[i]);
        if (p == i - 1) {
            carry = f[i] * x;
        } else {
            r[p] += f[i] * x;
            carry = zero;
        }
    }
    r[0] += carry;
    LANES previous = v[0] = r[0] * d[0];
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t p = static_cast<std::size_t>(parent[i]);
        const LANES vp = p == i - 1 ? previous : v[p];
        previous = v[i] = r[i] * d[i] + f[i] * vp;
    }
}

bool NLSPC_SIMULATOR::run(NLSPC_CIRCUIT* c, double settle, double num_steps, double min_step_ps, double corner_factor,
                          double min_factor,
                          const NLSPC_TEST_SWITCH_ELECTRICALS& driver,
                          const std::vector<NLSPC_TEST_SWITCH_ELECTRICALS>& loads)
{
    if (!(settle > 0.0) || !(num_steps >= 1.0) || !(min_step_ps >= 0.0) || !std::isfinite(settle) ||
        !std::isfinite(num_steps) || !std::isfinite(min_step_ps) || num_steps > 1e6)
        return false;
    m_in_t.clear();
    m_in_v.clear();
    for (const NLSPC_WAVE_POINT_WRAPPER* p = c->m_input_wave->get_first(); p != nullptr; p = p->get_next()) {
        m_in_t.push_back(p->get_time());
        m_in_v.push_back(p->get_voltage());
    }
    build(c, driver, loads);
    m_steps = 0;
    m_factorisations = 0;
    const double factors[2] = {corner_factor, corner_factor * min_factor};
    both_runs(c, factors, settle, num_steps, min_step_ps * 1e-12);
    c->m_result_value = m_c_total * c->m_vdd * c->m_vdd;
    WORK_COUNTS& work = work_counts();
    const std::uint64_t n = m_c.size();
    work.simulations.fetch_add(1, std::memory_order_relaxed);
    work.runs.fetch_add(2, std::memory_order_relaxed);
    work.nodes.fetch_add(2 * n, std::memory_order_relaxed);
    work.steps.fetch_add(m_steps, std::memory_order_relaxed);
    work.node_steps.fetch_add(m_steps * n, std::memory_order_relaxed);
    work.factorisations.fetch_add(m_factorisations, std::memory_order_relaxed);
    return true;
}

// ---- The engine -------------------------------------------------------------------------

namespace
{

struct CACHED_RESULT
{
    double result_value = 0.0;
    struct POINT
    {
        bool crossed[2];
        double delay[2];
        std::vector<double> wave[2];
    };
    std::vector<POINT> points;
};

struct THREAD_STATE
{
    std::unique_ptr<NLSPC_SIMULATOR> simulator;
    std::unique_ptr<NLSPC_CIRCUIT> circuit;
    bool has_stats = false;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

// The key of a circuit in the cache: everything a run depends on, written exactly.
std::string cache_key(const NLSPC_CIRCUIT* c, double settle, double num_steps, double min_step, double corner_factor,
                      bool postfit)
{
    std::string key;
    char buf[64];
    auto add = [&](double v) {
        std::snprintf(buf, sizeof buf, "%.17g ", v);
        key += buf;
    };
    add(postfit ? 1 : 0);
    add(settle);
    add(num_steps);
    add(min_step);
    if (corner_factor != 1.0)
        add(corner_factor);
    add(c->get_driver_type());
    add(c->m_driver_position);
    add(c->m_wire_length);
    add(c->m_wire_resistance);
    add(c->m_wire_capacitance);
    add(c->m_vdd);
    key += "L ";
    for (const NLSPC_CIRCUIT::LOAD& l : c->get_loads()) {
        if (!l.set) {
            key += "- ";
            continue;
        }
        add(l.switch_type);
        add(l.mode);
        add(l.position);
        add(l.multiplicity);
        add(l.capacitance);
    }
    key += "M ";
    for (const NLSPC_CIRCUIT::MEASURE& m : c->get_measures()) {
        add(m.load_index);
        add(m.threshold);
    }
    key += "I ";
    for (const NLSPC_WAVE_POINT_WRAPPER* p = c->m_input_wave->get_first(); p != nullptr; p = p->get_next()) {
        add(p->get_time());
        add(p->get_voltage());
    }
    return key;
}

}  // namespace

struct NLSPC_ENGINE::IMPL
{
    mutable std::mutex mutex;  // guards threads, cache and the flags below
    bool concurrent = false;
    std::unordered_map<std::thread::id, THREAD_STATE> threads;
    std::mutex shared_sim_mutex;  // guards the shared simulator
    NLSPC_SIMULATOR shared_simulator;
    NLSPC_CIRCUIT shared_circuit;
    std::uint64_t shared_hits = 0;
    std::uint64_t shared_misses = 0;
    std::vector<std::string> switch_names;
    std::map<std::string, CACHED_RESULT> cache;
};

struct NLSPC_ENGINE_ACCESS
{
    static NLSPC_ENGINE* make(dat_timing_models model) { return new NLSPC_ENGINE(model); }
    static void destroy(NLSPC_ENGINE* engine) { delete engine; }
    static NLSPC_ENGINE::IMPL* impl(NLSPC_ENGINE* engine) { return engine->m_impl; }
};

NLSPC_ENGINE::NLSPC_ENGINE(dat_timing_models model) : m_model(model), m_impl(new IMPL())
{
    m_impl->shared_circuit.set_engine(this);
}

NLSPC_ENGINE::~NLSPC_ENGINE()
{
    delete m_impl;
}

NLSPC_ENGINE* NLSPC_ENGINE::get_nlspc_engine(dat_timing_models model)
{
    NLSPC_ASSERT(model >= 0 && model < DAT_TIMING_MODEL_MAX);
    std::lock_guard<std::mutex> lock(s_engines_mutex);
    NLSPC_ENGINE*& engine = s_engines[model];
    if (engine == nullptr)
        engine = NLSPC_ENGINE_ACCESS::make(model);
    return engine;
}

void NLSPC_ENGINE::delete_nlspc_engine(bool all)
{
    for (int model = 0; model < DAT_TIMING_MODEL_MAX; ++model)
        delete_nlspc_engine(static_cast<dat_timing_models>(model), all);
}

void NLSPC_ENGINE::delete_nlspc_engine(dat_timing_models model, bool all)
{
    NLSPC_ASSERT(model >= 0 && model < DAT_TIMING_MODEL_MAX);
    NLSPC_ENGINE* deleted = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_engines_mutex);
        NLSPC_ENGINE*& engine = s_engines[model];
        if (engine == nullptr)
            return;
        if (!all) {
            std::lock_guard<std::mutex> inner(engine->m_impl->mutex);
            engine->m_impl->threads.clear();
            return;
        }
        deleted = engine;
        engine = nullptr;
    }
    // Freed outside the table's lock: other models' engines are got meanwhile.
    NLSPC_ENGINE_ACCESS::destroy(deleted);
}

void NLSPC_ENGINE::start_postfit_mode()
{
    m_postfit = true;
}

void NLSPC_ENGINE::end_postfit_mode()
{
    m_postfit = false;
}

bool NLSPC_ENGINE::alloc_and_load_data(int num_switches, int num_lists, const int* switch_ids,
                                       const std::vector<std::vector<std::string>>& string_lists,
                                       dat_timing_models model)
{
    if (num_switches < 0 || num_lists < 0 || (num_switches > 0 && switch_ids == nullptr) ||
        string_lists.size() < static_cast<std::size_t>(num_lists) || model != m_model)
        return false;
    std::vector<std::string> names(static_cast<std::size_t>(num_switches));
    if (num_lists > 0) {
        const std::vector<std::string>& first = string_lists[0];
        for (int i = 0; i < num_switches; ++i) {
            const int id = switch_ids[i];
            if (id >= 0 && static_cast<std::size_t>(id) < first.size())
                names[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(id)];
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->switch_names.swap(names);
    }
    m_loaded = true;
    std::lock_guard<std::mutex> lock(settings().mutex);
    ++settings().load_count[m_model];
    return true;
}

bool NLSPC_ENGINE::write_interp_cache_data_to_disk()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(settings().mutex);
        path = settings().cache_file[m_model];
    }
    if (path.empty())
        return true;
    std::string text = "NLSPC_INTERP_CACHE 1\n";
    char buf[64];
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const auto& [key, result] : m_impl->cache) {
        text += "C " + key + "\n";
        std::snprintf(buf, sizeof buf, "E %.17g\n", result.result_value);
        text += buf;
        for (const CACHED_RESULT::POINT& p : result.points) {
            std::snprintf(buf, sizeof buf, "P %d %.17g %d %.17g\n", p.crossed[0] ? 1 : 0, p.delay[0],
                          p.crossed[1] ? 1 : 0, p.delay[1]);
            text += buf;
        }
    }
    return platform_replace_file(path, text) == PLATFORM_WRITE_OK;
}

void NLSPC_ENGINE::allow_concurrent_simulations()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->concurrent = true;
}

void NLSPC_ENGINE::disallow_concurrent_simulations()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->concurrent = false;
}

bool NLSPC_ENGINE::are_concurrent_simulations_allowed() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->concurrent;
}

void NLSPC_ENGINE::add_simulator_for_this_thread()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    THREAD_STATE& state = m_impl->threads[std::this_thread::get_id()];
    if (!state.simulator)
        state.simulator = std::make_unique<NLSPC_SIMULATOR>();
}

void NLSPC_ENGINE::add_netlist_for_this_thread()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    THREAD_STATE& state = m_impl->threads[std::this_thread::get_id()];
    if (!state.circuit) {
        state.circuit = std::make_unique<NLSPC_CIRCUIT>();
        state.circuit->set_engine(this);
    }
}

void NLSPC_ENGINE::add_interp_cache_stats_for_this_thread()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->threads[std::this_thread::get_id()].has_stats = true;
}

NLSPC_CIRCUIT* NLSPC_ENGINE::get_my_circuit()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto it = m_impl->threads.find(std::this_thread::get_id());
    if (it != m_impl->threads.end() && it->second.circuit)
        return it->second.circuit.get();
    return &m_impl->shared_circuit;
}

bool NLSPC_ENGINE::simulate(double settle_time_constants, double num_steps, double min_step_ps,
                            NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit, bool trace)
{
    if (circuit == nullptr)
        circuit = get_my_circuit();
    circuit->m_simulated = false;
    if (!circuit->is_circuit_fully_initialised())
        return false;
    circuit->m_free_list = free_list;
    const NLSPC_WAVE_POINT_WRAPPER* first = circuit->m_input_wave->get_first();
    const NLSPC_WAVE_POINT_WRAPPER* last = circuit->m_input_wave->get_last();
    circuit->m_edge_code = circuit->m_input_wave->get_edge_code();
    if (circuit->m_edge_code == NLSPC_EDGE_NONE && last->get_voltage() != first->get_voltage())
        circuit->m_edge_code = last->get_voltage() > first->get_voltage() ? NLSPC_EDGE_RISING : NLSPC_EDGE_FALLING;

    // Electricals and settings of this run.
    SETTINGS_VIEW& view = settings_view();
    const NLSPC_TEST_SWITCH_ELECTRICALS driver = switch_electricals(view, circuit->m_driver_type);
    std::vector<NLSPC_TEST_SWITCH_ELECTRICALS>& loads = view.loads;
    loads.assign(circuit->m_loads.size(), NLSPC_TEST_SWITCH_ELECTRICALS());
    for (std::size_t i = 0; i < loads.size(); ++i)
        if (circuit->m_loads[i].set && circuit->m_loads[i].capacitance < 0.0)
            loads[i] = switch_electricals(view, circuit->m_loads[i].switch_type);
    const double min_factor = view.min_factor[m_model];
    const double corner_factor = view.corner_factor[m_model];
    const bool use_cache = view.use_cache[m_model];

    // The calling thread's own simulator and statistics, when it registered them.
    NLSPC_SIMULATOR* own = nullptr;
    std::uint64_t* hits = nullptr;
    std::uint64_t* misses = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        const auto it = m_impl->threads.find(std::this_thread::get_id());
        if (it != m_impl->threads.end()) {
            own = it->second.simulator.get();
            if (it->second.has_stats) {
                hits = &it->second.hits;
                misses = &it->second.misses;
            }
        }
        if (hits == nullptr) {
            hits = &m_impl->shared_hits;
            misses = &m_impl->shared_misses;
        }
    }

    std::string key;
    if (use_cache) {
        key = cache_key(circuit, settle_time_constants, num_steps, min_step_ps, corner_factor, m_postfit);
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        const auto it = m_impl->cache.find(key);
        if (it != m_impl->cache.end()) {
            ++*hits;
            circuit->m_result_value = it->second.result_value;
            for (std::size_t k = 0; k < circuit->m_points.size(); ++k) {
                NLSPC_CIRCUIT::MEASURE& m = circuit->m_points[k];
                const CACHED_RESULT::POINT& p = it->second.points[k];
                for (int run = 0; run < 2; ++run) {
                    m.crossed[run] = p.crossed[run];
                    m.delay[run] = p.delay[run];
                    m.wave[run] = p.wave[run];
                }
            }
            circuit->m_simulated = true;
            return true;
        }
        ++*misses;
    }

    bool ok;
    if (own != nullptr) {
        ok = own->run(circuit, settle_time_constants, num_steps, min_step_ps, corner_factor, min_factor, driver,
                      loads);
    } else {
        std::lock_guard<std::mutex> lock(m_impl->shared_sim_mutex);
        ok = m_impl->shared_simulator.run(circuit, settle_time_constants, num_steps, min_step_ps, corner_factor,
                                          min_factor, driver, loads);
    }
    if (!ok)
        return false;
    circuit->m_simulated = true;
    if (trace) {
        for (std::size_t k = 0; k < circuit->m_points.size(); ++k)
            std::fprintf(stderr, "nlspc: %s gid %u point %zu max %.6g s min %.6g s\n", get_switch_name(circuit).c_str(),
                         circuit->m_driver_gid, k, circuit->m_points[k].delay[0], circuit->m_points[k].delay[1]);
    }
    if (use_cache) {
        CACHED_RESULT result;
        result.result_value = circuit->m_result_value;
        for (const NLSPC_CIRCUIT::MEASURE& m : circuit->m_points) {
            CACHED_RESULT::POINT p;
            for (int run = 0; run < 2; ++run) {
                p.crossed[run] = m.crossed[run];
                p.delay[run] = m.delay[run];
                p.wave[run] = m.wave[run];
            }
            result.points.push_back(std::move(p));
        }
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->cache.emplace(std::move(key), std::move(result));
    }
    return true;
}

std::string NLSPC_ENGINE::get_switch_name(const NLSPC_CIRCUIT* circuit) const
{
    const int type = circuit != nullptr ? circuit->get_driver_type() : -1;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (type >= 0 && static_cast<std::size_t>(type) < m_impl->switch_names.size() &&
            !m_impl->switch_names[static_cast<std::size_t>(type)].empty())
            return m_impl->switch_names[static_cast<std::size_t>(type)];
    }
    return "SWITCH_" + std::to_string(type);
}

bool nlspc_set_corner_factor(dat_timing_models model, double factor)
{
    if (model < 0 || model >= DAT_TIMING_MODEL_MAX || !(factor > 0.0) || !std::isfinite(factor))
        return false;
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().corner_factor[model] = factor;
    settings_changed();
    return true;
}

// The getters read the thread's copy of the settings, as a run does: no lock on the way.
NLSPC_SWITCH_ELECTRICALS nlspc_get_switch_electricals(int switch_type)
{
    return switch_electricals(settings_view(), switch_type);
}

double nlspc_get_corner_factor(dat_timing_models model)
{
    if (model < 0 || model >= DAT_TIMING_MODEL_MAX)
        return 1.0;
    return settings_view().corner_factor[model];
}

double nlspc_get_segment_um(double wire_length_um)
{
    return std::max(SEGMENT_UM, wire_length_um / MAX_WIRE_SEGMENTS);
}

double nlspc_get_min_run_factor(dat_timing_models model)
{
    if (model < 0 || model >= DAT_TIMING_MODEL_MAX)
        return 1.0;
    return settings_view().min_factor[model];
}

// ---- Test interface ---------------------------------------------------------------------

void nlspc_test_set_switch_electricals(int switch_type, const NLSPC_TEST_SWITCH_ELECTRICALS& values)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().switches[switch_type] = values;
    settings_changed();
}

void nlspc_test_set_default_switch_electricals(const NLSPC_TEST_SWITCH_ELECTRICALS& values)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().default_switch = values;
    settings_changed();
}

void nlspc_test_set_min_run_factor(dat_timing_models model, double factor)
{
    NLSPC_ASSERT(model >= 0 && model < DAT_TIMING_MODEL_MAX);
    NLSPC_ASSERT(factor > 0.0 && std::isfinite(factor));
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().min_factor[model] = factor;
    settings_changed();
}

void nlspc_test_set_interp_cache_file(dat_timing_models model, const std::string& path)
{
    NLSPC_ASSERT(model >= 0 && model < DAT_TIMING_MODEL_MAX);
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().cache_file[model] = path;
    settings_changed();
}

int nlspc_test_get_load_count(dat_timing_models model)
{
    NLSPC_ASSERT(model >= 0 && model < DAT_TIMING_MODEL_MAX);
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().load_count[model];
}

void nlspc_test_get_interp_cache_stats(NLSPC_ENGINE* engine, std::uint64_t* hits, std::uint64_t* misses)
{
    NLSPC_ENGINE::IMPL* impl = NLSPC_ENGINE_ACCESS::impl(engine);
    std::lock_guard<std::mutex> lock(impl->mutex);
    const auto it = impl->threads.find(std::this_thread::get_id());
    if (it != impl->threads.end() && it->second.has_stats) {
        *hits = it->second.hits;
        *misses = it->second.misses;
    } else {
        *hits = impl->shared_hits;
        *misses = impl->shared_misses;
    }
}

NLSPC_TEST_WORK nlspc_test_get_work()
{
    const WORK_COUNTS& work = work_counts();
    NLSPC_TEST_WORK out;
    out.simulations = work.simulations.load();
    out.runs = work.runs.load();
    out.nodes = work.nodes.load();
    out.steps = work.steps.load();
    out.node_steps = work.node_steps.load();
    out.factorisations = work.factorisations.load();
    return out;
}

void nlspc_test_reset()
{
    WORK_COUNTS& work = work_counts();
    for (std::atomic<std::uint64_t>* count : {&work.simulations, &work.runs, &work.nodes, &work.steps,
                                              &work.node_steps, &work.factorisations})
        count->store(0);
    NLSPC_ENGINE::delete_nlspc_engine(true);
    std::lock_guard<std::mutex> lock(settings().mutex);
    SETTINGS& s = settings();
    s.switches.clear();
    s.default_switch = NLSPC_TEST_SWITCH_ELECTRICALS();
    for (int m = 0; m < DAT_TIMING_MODEL_MAX; ++m) {
        s.min_factor[m] = 0.9;
        s.corner_factor[m] = 1.0;
        s.cache_file[m].clear();
        s.load_count[m] = 0;
    }
    settings_changed();
}
