/*
 * Tests the circuit simulator against closed formulas, separate numerical integrations and
 * ngspice, and also its waveform lists, set-up checks, threads, engine loading and result cache. A
 * typical test registers the driver's resistance, builds an input wave, describes the circuit with
 * fill, runs the engine and reads a delay back with delay_of. Delays run from the input's
 * threshold crossing to that of the measured node. Switch values and model factors are set outside
 * the circuit and outlive it, so the fixture resets them around each test and a test must set its
 * own before it simulates.
 */
#include "nlspc.h"
#include "nlspc_test.h"

#include "msg_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn below, so that ngspice runs with the environment of the test process.
extern char** environ;

namespace
{

constexpr dat_timing_models MODEL = DAT_TIMING_MODEL_SLOW;
// Driver and load are different switches, so values set for one leave the other alone. The loading
// test also needs DRIVER and DRIVER + 1 to lie within its 480 switches, and it spells out the
// number 8 in an expected name.
constexpr int DRIVER = 7;
constexpr int LOAD = 9;

class NlspcTest : public ::testing::Test
{
protected:
    // Resetting on both sides means a test neither inherits settings from an earlier one nor
    // leaves its own behind, even when an assertion ends it early.
    void SetUp() override { nlspc_test_reset(); }
    void TearDown() override { nlspc_test_reset(); }
};

void set_points(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* free, const std::vector<std::pair<double, double>>& pts)
{
    // The old points go back first, so a list reused from row to row holds just the new points.
    // Points pushed below belong to the list, which deletes them unless they are handed to a free
    // list again.
    list->free_list(free);
    for (const auto& [t, v] : pts) {
        NLSPC_WAVE_POINT_WRAPPER* p = free->new_wrapper();
        p->set(t, v);
        list->push_back_wrapper(p);
    }
}

std::vector<std::pair<double, double>> points_of(const NLSPC_WAVE_POINT_LIST& list)
{
    std::vector<std::pair<double, double>> out;
    for (const NLSPC_WAVE_POINT_WRAPPER* p = list.get_first(); p != nullptr; p = p->get_next())
        out.emplace_back(p->get_time(), p->get_voltage());
    return out;
}

// A driver with the given drive resistance and no output capacitance.
void use_driver(double r, double cout = 0.0)
{
    // Fields not assigned here keep the defaults of the struct. The values apply to the switch,
    // not to one circuit, so they hold for later circuits driven by DRIVER until the next call or
    // reset.
    NLSPC_TEST_SWITCH_ELECTRICALS e;
    e.drive_resistance = r;
    e.output_capacitance = cout;
    nlspc_test_set_switch_electricals(DRIVER, e);
}

struct LOAD_SPEC
{
    double position;
    double capacitance;  // F
};

// Fills `c` with a driver at `driver_pos` on a wire and loads measured in order; returns the
// engine.  The input is `input`, supply 1 V, thresholds 0.5 V.
NLSPC_ENGINE* fill(NLSPC_CIRCUIT* c, NLSPC_WAVE_POINT_LIST* input, double length, double r_per_um, double c_per_um,
                   double driver_pos, const std::vector<LOAD_SPEC>& loads)
{
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(MODEL);
    c->set_engine(engine);
    // Circuits are filled again and again, some after being spoiled on purpose, so each filling
    // starts from a reset. Callers that want another supply, threshold or set of points must
    // change it after this function returns.
    c->reset_circuit();
    c->set_driver_type(DRIVER, false);
    c->m_driver_position = driver_pos;
    c->m_vthresh = 0.5;
    c->m_wire_length = length;
    c->m_wire_resistance = r_per_um;
    c->m_wire_capacitance = c_per_um;
    c->set_num_loads(static_cast<int>(loads.size()));
    // Each load is one switch in the ON mode with its capacitance given outright, so the
    // electrical values registered for LOAD play no part. A test that wants those must set the
    // load again with a capacitance of -1.
    for (std::size_t i = 0; i < loads.size(); ++i)
        c->set_iload_info(static_cast<int>(i), LOAD, NLSPC_SWITCH_MODE_ON, loads[i].position, 1, false,
                          loads[i].capacitance);
    // Point i measures load i and has no list for its wave, so it yields a delay alone. With no
    // loads there are no points either, and the caller must add its own.
    c->set_num_measuring_points(static_cast<int>(loads.size()));
    for (std::size_t i = 0; i < loads.size(); ++i)
        c->set_imeasure_info(static_cast<int>(i), static_cast<int>(i), 0.5, nullptr);
    // The circuit keeps the pointer, so the input list must stay alive and unchanged until the
    // simulation is over.
    c->m_input_wave = input;
    c->m_vdd = 1.0;
    return engine;
}

// Reads the delay of one measuring point, from the maximum run or, with `max` false, from the
// minimum run. A point that was never crossed fails the test here, but the caller still goes on
// with the value.
double delay_of(NLSPC_CIRCUIT* c, int point, bool max)
{
    double t = -1.0;
    EXPECT_TRUE(c->get_imeasure_ottime_and_wave_list(point, &t, nullptr, max));
    return t;
}

// ---- Waveforms ----------------------------------------------------------------------------

TEST_F(NlspcTest, WaveListRecyclesPointsAndCopies)
{
    NLSPC_WAVE_POINT_LIST free;
    NLSPC_WAVE_POINT_LIST a;
    set_points(&a, &free, {{0.0, 0.0}, {1e-12, 0.5}, {2e-12, 1.0}});
    a.set_edge_code(NLSPC_EDGE_RISING);
    EXPECT_EQ(a.get_num_points(), 3);

    NLSPC_WAVE_POINT_LIST b;
    // One point for b makes four allocated so far. The copy gives that one back, takes it again
    // for the first of a's three points and allocates two more, which makes the six counted
    // further down.
    set_points(&b, &free, {{5.0, 5.0}});
    b.copy(&a, &free);
    EXPECT_EQ(points_of(b), points_of(a));
    EXPECT_EQ(b.get_edge_code(), NLSPC_EDGE_RISING);
    // Without the check for its own address, copy would empty the list before reading from it.
    b.copy(&b, &free);  // onto itself: unchanged
    EXPECT_EQ(points_of(b), points_of(a));

    // b's old point went to the free list and was reused by the copy; freeing a and b puts
    // all six points there, and taking them out again allocates nothing new.
    a.free_list(&free);
    b.free_list(&free);
    EXPECT_TRUE(a.is_empty());
    EXPECT_EQ(free.get_num_points(), 6);
    std::vector<NLSPC_WAVE_POINT_WRAPPER*> taken;
    for (int i = 0; i < 6; ++i)
        taken.push_back(free.new_wrapper());
    EXPECT_TRUE(free.is_empty());
    // Points taken off a list belong to nobody, so they are pushed onto a, whose destructor then
    // deletes them.
    for (NLSPC_WAVE_POINT_WRAPPER* p : taken)
        a.push_back_wrapper(p);
    EXPECT_EQ(a.get_num_points(), 6);
}

TEST_F(NlspcTest, SlopesOfRampsAndDegenerateWaves)
{
    NLSPC_WAVE_POINT_LIST free;
    NLSPC_WAVE_POINT_LIST w;
    struct ROW
    {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double slope_10_90;
    };
    // In the two-piece ramp the 10 % level of 0.1 V falls at 2 ps on the first piece and the 90 %
    // level of 0.9 V at 90 ps on the second, so 8 ps and 80 ps add up. The falling ramp takes 200
    // ps for its swing, of which 0.8 is 160 ps. The last three rows have no swing to measure and
    // must give exactly the zero that stands for no slope.
    const ROW rows[] = {
        {"rising ramp", {{0.0, 0.0}, {100e-12, 1.0}, {3e-9, 1.0}}, 80e-12},
        {"falling ramp, later start", {{0.0, 1.2}, {50e-12, 1.2}, {250e-12, 0.0}}, 160e-12},
        {"two-piece ramp", {{0.0, 0.0}, {10e-12, 0.5}, {110e-12, 1.0}}, 8e-12 + 80e-12},
        {"flat", {{0.0, 1.0}, {1e-9, 1.0}}, 0.0},
        {"one point", {{0.0, 1.0}}, 0.0},
        {"empty", {}, 0.0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        set_points(&w, &free, row.points);
        // The tolerance is a millionth of a picosecond, enough for rounding in the interpolation
        // and nothing more.
        EXPECT_NEAR(w.get_slope_in_s_10_to_90(), row.slope_10_90, 1e-18);
        EXPECT_NEAR(w.get_slope_in_s(), row.slope_10_90 / 0.8, 1e-18);
    }
}

// ---- Circuit set-up -----------------------------------------------------------------------

TEST_F(NlspcTest, OnlyFullyInitialisedCircuitsAreSimulated)
{
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {10e-12, 1.0}});
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{50.0, 1e-15}});
    // The unspoiled circuit has to pass first; otherwise a refusal in the rows below would not
    // show that the spoiled value caused it.
    ASSERT_TRUE(c.is_circuit_fully_initialised());

    struct ROW
    {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*spoil)(NLSPC_CIRCUIT*);
    };
    // The last two rows spoil the circuit by resizing. Setting the number of loads again, even to
    // the same number, is expected to leave the load unset while point 0 still refers to it.
    // Asking for two points adds a second one that nobody describes.
    const ROW rows[] = {
        {"no supply", [](NLSPC_CIRCUIT* x) { x->m_vdd = 0.0; }},
        {"no input", [](NLSPC_CIRCUIT* x) { x->m_input_wave = nullptr; }},
        {"negative length", [](NLSPC_CIRCUIT* x) { x->m_wire_length = -1.0; }},
        {"NaN resistance", [](NLSPC_CIRCUIT* x) { x->m_wire_resistance = std::nan(""); }},
        {"point on an unset load", [](NLSPC_CIRCUIT* x) { x->set_num_loads(1); }},
        {"point left unset", [](NLSPC_CIRCUIT* x) { x->set_num_measuring_points(2); }},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{50.0, 1e-15}});
        row.spoil(&c);
        EXPECT_FALSE(c.is_circuit_fully_initialised());
        EXPECT_FALSE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        // Starting from 1.0 shows that a failed read writes zero itself and does not leave the
        // caller's variable as it was.
        double t = 1.0;
        EXPECT_FALSE(c.get_imeasure_ottime_and_wave_list(0, &t, nullptr, true));
        EXPECT_EQ(t, 0.0);
    }
    // Time going backwards in the input.
    set_points(&input, &free, {{10e-12, 0.0}, {5e-12, 1.0}});
    fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{50.0, 1e-15}});
    EXPECT_FALSE(c.is_circuit_fully_initialised());
}

TEST_F(NlspcTest, CallerFaultsAreInternalErrors)
{
    NLSPC_CIRCUIT c;
    c.set_num_loads(2);
    // The expected strings are the source text of the checked conditions, because NLSPC_ASSERT
    // turns its argument into the message without expanding macro names. Rewording a condition in
    // the simulator therefore means changing its string here. Index 2 is the first one past the
    // two loads.
    EXPECT_FATAL_INTERNAL_ERROR(c.set_iload_info(2, LOAD, 1, 0.0, 1, false, -1.0), "index >= 0 && index < static_cast<int>(m_loads.size())", "NLSPC");
    EXPECT_FATAL_INTERNAL_ERROR(c.set_iload_info(0, LOAD, 4, 0.0, 1, false, -1.0), "mode >= NLSPC_SWITCH_MODE_OFF && mode <= NLSPC_SWITCH_MODE_PARA", "NLSPC");
    EXPECT_FATAL_INTERNAL_ERROR(c.set_imeasure_info(-1, 0, 0.5, nullptr), "index >= 0 && index < MAX_MEASURING_POINTS", "NLSPC");
    // A new circuit has no measuring points, so even index 0 is out of range.
    EXPECT_FATAL_INTERNAL_ERROR(c.get_imeasure_ottime_and_wave_list(0, nullptr, nullptr, true), "index >= 0 && index < static_cast<int>(m_points.size())", "NLSPC");
    EXPECT_FATAL_INTERNAL_ERROR(NLSPC_ENGINE::get_nlspc_engine(DAT_INVALID_MODEL), "model >= 0 && model < DAT_TIMING_MODEL_MAX", "NLSPC");
}

// ---- Closed forms ---------------------------------------------------------------------------

TEST_F(NlspcTest, LumpedRcUnderAStepCrossesHalfwayAfterRcLn2)
{
    use_driver(1000.0);
    NLSPC_WAVE_POINT_LIST free, input;
    // Two points at time zero make an ideal step. The first gives the voltage at which the circuit
    // rests, so the load starts at 0 V, and the last holds the input at 1 V.
    set_points(&input, &free, {{0.0, 0.0}, {0.0, 1.0}, {3e-9, 1.0}});
    NLSPC_CIRCUIT c;
    // A wire of no length: the load's 1 pF is the only capacitance.
    NLSPC_ENGINE* engine = fill(&c, &input, 0.0, 0.0, 0.0, 0.0, {{0.0, 1e-12}});
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    const double rc = 1000.0 * 1e-12;
    // 1 kohm and 1 pF give 1 ns, so the expected delay is about 0.693 ns and the tolerance about
    // 3.5 ps. The input crosses at time zero, so the delay is the crossing time itself.
    EXPECT_NEAR(delay_of(&c, 0, true), rc * std::log(2.0), 0.005 * rc * std::log(2.0));
    EXPECT_NEAR(c.m_result_value, 1e-12, 1e-18);  // C V^2 with 1 V
}

// The exact voltage of a lumped RC (time constant tau, at rest at the input's first value)
// under a piecewise-linear input, at time t.
double lumped_rc_voltage(const std::vector<std::pair<double, double>>& input, double tau, double t)
{
    double v = input.front().second;
    // Each pass carries the voltage across one input segment, and the segment that contains t is
    // cut off at t. A segment of no length has zero span and slope and leaves v alone, which is
    // right for a step: a capacitor's voltage does not jump.
    for (std::size_t i = 1; i < input.size() && input[i - 1].first < t; ++i) {
        const double t0 = input[i - 1].first, span = std::min(t, input[i].first) - t0;
        const double u0 = input[i - 1].second;
        const double slope = input[i].first > t0 ? (input[i].second - u0) / (input[i].first - t0) : 0.0;
        // Exact solution of dv/dt = (u - v) / tau for a straight input. Once the exponential has
        // died out, the output trails the input by slope * tau: for 1 V in 100 ps and tau of 10
        // ps, v ends the ramp at about 0.9 V, which is 10 ps late.
        v = u0 + slope * span - slope * tau + (v - u0 + slope * tau) * std::exp(-span / tau);
    }
    // After its last point the input stays constant, so what is left of the difference just
    // decays.
    if (t > input.back().first)
        v = input.back().second + (v - input.back().second) * std::exp(-(t - input.back().first) / tau);
    return v;
}

// First time a rising function of time reaches `level` (by bisection between 0 and `end`).
template <class F> double rising_crossing(F f, double level, double end)
{
    double lo = 0.0, hi = end;
    // Keeps f(hi) at or above the level and f(lo) below it while halving the gap; 200 halvings
    // take it down to the resolution of a double. If the level is not reached by `end`, hi never
    // moves and `end` comes back, so callers must pass a time after the crossing.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) >= level ? hi : lo) = mid;
    }
    return hi;
}

// An input shape of the rows below, named for the trace.
struct INPUT_ROW
{
    const char* name;
    std::vector<std::pair<double, double>> input;
};

// A slow exponential rise over 20 ns sampled at 41 points, ending exactly at 1 V.
std::vector<std::pair<double, double>> sampled_slow_curve()
{
    std::vector<std::pair<double, double>> curve;
    for (int i = 0; i <= 40; ++i) {
        const double t = 20e-9 * i / 40.0;
        curve.emplace_back(t, 1.0 - std::exp(-3.0 * t / 20e-9));
    }
    // At 20 ns the formula gives 1 - exp(-3), about 0.95 V. Raising the last point to the full
    // supply makes the final segment steeper, but that is far from the 0.5 V crossing at about 4.6
    // ns.
    curve.back().second = 1.0;
    return curve;
}

TEST_F(NlspcTest, LumpedRcUnderRampsAndBentInputsMatchesTheExactDelay)
{
    // tau = 1 kohm * 10 fF = 10 ps (a hundred of the smallest steps), under inputs from a
    // step-like ramp to one 2000 times longer.
    const double tau = 10e-12;
    // The bent ramps change slope close to the 0.5 V threshold. With the bend at 0.52 V the input
    // crosses at about 961.5 ps and the output some 10 ps later, still before the bend at 1000 ps.
    // A time step that jumped over the bend would mix the steep part into the delay.
    const std::vector<INPUT_ROW> rows = {
        {"fast ramp", {{0.0, 0.0}, {2e-12, 1.0}}},
        {"ramp of ten tau", {{0.0, 0.0}, {100e-12, 1.0}}},
        {"slow ramp", {{0.0, 0.0}, {20e-9, 1.0}}},
        {"ramp that bends before the threshold", {{0.0, 0.0}, {200e-12, 0.45}, {1200e-12, 1.0}}},
        {"ramp that bends just after the threshold", {{0.0, 0.0}, {1000e-12, 0.52}, {1020e-12, 1.0}}},
        {"sampled slow curve", sampled_slow_curve()},
    };
    use_driver(1000.0);
    for (const INPUT_ROW& row : rows) {
        SCOPED_TRACE(row.name);
        NLSPC_WAVE_POINT_LIST free, input;
        set_points(&input, &free, row.input);
        NLSPC_CIRCUIT c;
        NLSPC_ENGINE* engine = fill(&c, &input, 0.0, 0.0, 0.0, 0.0, {{0.0, 10e-15}});
        ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        // Forty time constants after the last input point the remaining difference is about
        // exp(-40), so the crossing lies well inside the search range.
        const double end = row.input.back().first + 40.0 * tau;
        // The second term uses the same formula with a time constant of almost nothing, which
        // makes the output equal to the input and so gives the input's own crossing. The
        // difference is the delay as the engine reports it.
        const double exact = rising_crossing([&](double t) { return lumped_rc_voltage(row.input, tau, t); }, 0.5, end) -
                             rising_crossing([&](double t) { return lumped_rc_voltage(row.input, 1e-30, t); }, 0.5, end);
        // For the slow ramp the delay is about 10 ps on a crossing near 10 ns, so 0.1 % of the
        // delay asks for crossing times that agree to about one part in a million.
        EXPECT_NEAR(delay_of(&c, 0, true), exact, 0.001 * exact);
    }
}

// A wire driven from its start with one load at its end, simulated under `points`: measuring
// point 0 at the load, point 1 at the driver's output, both at 0.5 V.
void simulate_wire(NLSPC_CIRCUIT* c, NLSPC_WAVE_POINT_LIST* input, NLSPC_WAVE_POINT_LIST* free,
                   const std::vector<std::pair<double, double>>& points, double length, double r_per_um,
                   double c_per_um, double load)
{
    set_points(input, free, points);
    NLSPC_ENGINE* engine = fill(c, input, length, r_per_um, c_per_um, 0.0, {{length, load}});
    // fill has asked for one point per load, which is one here; a second is added for the driver's
    // output, chosen by load index -1. Both points are set again because the number has just been
    // changed.
    c->set_num_measuring_points(2);
    c->set_imeasure_info(0, 0, 0.5, nullptr);
    c->set_imeasure_info(1, -1, 0.5, nullptr);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, free, c, false));
}

// The value of a piecewise-linear input at t (its first value before it, its last after it).
double piecewise_linear(const std::vector<std::pair<double, double>>& input, double t)
{
    if (t <= input.front().first)
        return input.front().second;
    // Takes the first segment that ends at or after t, so a time exactly on a point gets that
    // point's own voltage.
    for (std::size_t i = 1; i < input.size(); ++i)
        if (t <= input[i].first) {
            const double t0 = input[i - 1].first, t1 = input[i].first;
            return t1 > t0 ? input[i - 1].second + (t - t0) / (t1 - t0) * (input[i].second - input[i - 1].second)
                           : input[i].second;
        }
    return input.back().second;
}

// Driver, a short wire and one load: two nodes.  Their voltages under a piecewise-linear input,
// integrated independently by classical Runge-Kutta on steps far below both time constants;
// the delay from the input's crossing of 0.5 V to node `node`'s (0: the driver's output).
double two_node_delay(const std::vector<std::pair<double, double>>& input, double rd, double c0, double rw, double c1,
                      int node)
{
    auto u = [&](double t) { return piecewise_linear(input, t); };
    // Current balance at both nodes: the first gains what flows in through the driver and loses
    // what flows on through the wire, and the second gains that wire current. Dividing by the
    // node's capacitance gives volts per second.
    auto slope = [&](double t, double v0, double v1, double* d0, double* d1) {
        *d0 = ((u(t) - v0) / rd - (v0 - v1) / rw) / c0;
        *d1 = (v0 - v1) / rw / c1;
    };
    // The step is a hundredth of the smaller product of resistance and capacitance. With 1 kohm on
    // 2.8 fF and 400 ohm on 10.8 fF these are 2.8 ps and 4.32 ps, so the step is 28 fs.
    const double fastest = std::min(rd * c0, rw * c1) / 100.0;
    const double end = input.back().first + 40.0 * (rd + rw) * (c0 + c1);
    double t = 0.0, v0 = input.front().second, v1 = v0, input_cross = -1.0;
    while (t < end) {
        const double h = fastest;
        double k[4][2];
        slope(t, v0, v1, &k[0][0], &k[0][1]);
        slope(t + h / 2, v0 + h / 2 * k[0][0], v1 + h / 2 * k[0][1], &k[1][0], &k[1][1]);
        slope(t + h / 2, v0 + h / 2 * k[1][0], v1 + h / 2 * k[1][1], &k[2][0], &k[2][1]);
        slope(t + h, v0 + h * k[2][0], v1 + h * k[2][1], &k[3][0], &k[3][1]);
        const double n0 = v0 + h / 6 * (k[0][0] + 2 * k[1][0] + 2 * k[2][0] + k[3][0]);
        const double n1 = v1 + h / 6 * (k[0][1] + 2 * k[1][1] + 2 * k[2][1] + k[3][1]);
        // Noted once, in the first step that brings the input to the threshold. Under a rising
        // input both nodes lag behind it, so this is known before the return below uses it.
        if (input_cross < 0.0 && u(t + h) >= 0.5)
            input_cross = rising_crossing([&](double x) { return u(x); }, 0.5, t + h);
        const double before = node == 0 ? v0 : v1, after = node == 0 ? n0 : n1;
        // The crossing is placed by a straight line within one step, which is accurate enough
        // because the step is so short.
        if (after >= 0.5)
            return t + (0.5 - before) / (after - before) * h - input_cross;
        t += h;
        v0 = n0;
        v1 = n1;
    }
    // A node that never crosses yields NaN, and EXPECT_NEAR fails on it, so a missing crossing
    // cannot pass as agreement.
    return std::nan("");
}

TEST_F(NlspcTest, TwoNodeNetUnderRampsAndBentInputsMatchesAFineIntegration)
{
    // 1 kohm and 2 fF at the driver, 8 um of wire (400 ohm, 1.6 fF), 10 fF at the load: time
    // constants of a few picoseconds, under inputs up to 2000 times longer.
    const double rd = 1000.0, cout = 2e-15, r_per_um = 50.0, c_per_um = 0.2e-15, length = 8.0, load = 10e-15;
    const std::vector<INPUT_ROW> rows = {
        {"fast ramp", {{0.0, 0.0}, {2e-12, 1.0}}},
        {"ramp of a few tau", {{0.0, 0.0}, {60e-12, 1.0}}},
        {"slow ramp", {{0.0, 0.0}, {20e-9, 1.0}}},
        {"ramp that bends before the threshold", {{0.0, 0.0}, {200e-12, 0.45}, {1200e-12, 1.0}}},
        {"ramp that bends just after the threshold", {{0.0, 0.0}, {1000e-12, 0.52}, {1020e-12, 1.0}}},
        {"slow ramp that steepens just below the threshold", {{0.0, 0.0}, {1000e-12, 0.49}, {1500e-12, 1.0}}},
        {"sampled slow curve", sampled_slow_curve()},
    };
    use_driver(rd, cout);
    for (const INPUT_ROW& row : rows) {
        SCOPED_TRACE(row.name);
        NLSPC_WAVE_POINT_LIST free, input;
        NLSPC_CIRCUIT c;
        simulate_wire(&c, &input, &free, row.input, length, r_per_um, c_per_um, load);
        // The reference treats the wire as one pi section with half its capacitance at each end,
        // 0.8 fF here. That makes 2.8 fF at the driver and 10.8 fF at the load.
        const double half_wire = 0.5 * length * c_per_um;
        // The minimum run scales every R and C by 0.9.
        for (const auto& [max, factor] : {std::pair{true, 1.0}, std::pair{false, 0.9}})
            for (int node : {1, 0}) {
                SCOPED_TRACE(std::string(max ? "maximum run" : "minimum run") + ", node " + std::to_string(node));
                // Each resistance and each capacitance is scaled by the factor, so time constants
                // shrink by its square, 0.81 in the minimum run.
                const double reference = two_node_delay(row.input, rd * factor, (cout + half_wire) * factor,
                                                        length * r_per_um * factor, (half_wire + load) * factor, node);
                // The numbering differs on the two sides: node 1 of the reference is the load,
                // which simulate_wire measures as point 0, and node 0 is the driver's output,
                // measured as point 1.
                EXPECT_NEAR(delay_of(&c, node == 1 ? 0 : 1, max), reference, 0.001 * reference);
            }
    }
}

// A driver and a wire of `segments` equal pi sections (the wire's nodes 0 .. segments) with a
// load at its end, under a piecewise-linear input, integrated independently by classical
// Runge-Kutta on steps far below the fastest time constant; the delay from the input's crossing
// of 0.5 V to the crossing at the wire's end (or, with `driver`, at the driver's output).
double wire_delay(const std::vector<std::pair<double, double>>& input, double rd, double cout, int segments,
                  double rseg, double cseg, double load, bool driver)
{
    auto u = [&](double t) { return piecewise_linear(input, t); };
    const std::size_t n = static_cast<std::size_t>(segments) + 1;
    // An inner node collects half a section's capacitance from either side, which is one whole
    // section; the end nodes get one half plus what is attached there. With 4 fF sections the ends
    // hold 4 fF and 22 fF, and the total is 62 fF: 40 of wire, 2 of driver and 20 of load.
    std::vector<double> cap(n, cseg);
    cap.front() = 0.5 * cseg + cout;
    cap.back() = 0.5 * cseg + load;
    auto slope = [&](double t, const std::vector<double>& v, std::vector<double>& d) {
        for (std::size_t i = 0; i < n; ++i) {
            // Current arrives from the left, through the driver for node 0, and leaves to the
            // right. The last node has no right neighbour, so nothing is subtracted there.
            double current = i == 0 ? (u(t) - v[0]) / rd : (v[i - 1] - v[i]) / rseg;
            if (i + 1 < n)
                current -= (v[i] - v[i + 1]) / rseg;
            d[i] = current / cap[i];
        }
    };
    // With 100 ohm and 4 fF per section the step is 10 fs. An explicit method such as this one
    // blows up when its step grows past a few of the fastest time constants, so the step follows
    // the single section, however slow the input is.
    const double h = 0.05 * rseg * 0.5 * cseg;
    const double end = input.back().first + 40.0 * (rd + segments * rseg) * (cout + segments * cseg + load);
    const std::size_t node = driver ? 0 : n - 1;
    std::vector<double> v(n, input.front().second), k1(n), k2(n), k3(n), k4(n), x(n);
    // Searches the whole input for its crossing, which needs an input that rises and has reached
    // 0.5 V by its last point.
    const double input_cross = rising_crossing([&](double t) { return u(t); }, 0.5, input.back().first);
    for (double t = 0.0; t < end; t += h) {
        // Each stage computes the slopes of the whole chain before a voltage changes, because a
        // node's slope depends on its neighbours. The trial voltages go to x, and v is updated
        // after the fourth stage.
        slope(t, v, k1);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = v[i] + h / 2 * k1[i];
        slope(t + h / 2, x, k2);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = v[i] + h / 2 * k2[i];
        slope(t + h / 2, x, k3);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = v[i] + h * k3[i];
        slope(t + h, x, k4);
        const double before = v[node];
        for (std::size_t i = 0; i < n; ++i)
            v[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        if (v[node] >= 0.5)
            return t + (0.5 - before) / (v[node] - before) * h - input_cross;
    }
    return std::nan("");
}

TEST_F(NlspcTest, WireUnderSampledAndBentSlowInputsMatchesAFineIntegration)
{
    // 1 kohm and 2 fF at the driver, 200 um of wire in ten sections (100 ohm, 4 fF each), 20 fF
    // at the end: time constants from a fraction of a picosecond to about 70 ps, under slow
    // inputs whose many bends the steps pass over.
    const double rd = 1000.0, cout = 2e-15, r_per_um = 5.0, c_per_um = 0.2e-15, length = 200.0, load = 20e-15;
    const std::vector<INPUT_ROW> rows = {
        {"sampled slow curve", sampled_slow_curve()},
        {"slow ramp with gentle bends", {{0.0, 0.0}, {1e-9, 0.2}, {2.2e-9, 0.45}, {3.3e-9, 0.7}, {4.5e-9, 1.0}}},
    };
    use_driver(rd, cout);
    for (const INPUT_ROW& row : rows) {
        SCOPED_TRACE(row.name);
        NLSPC_WAVE_POINT_LIST free, input;
        NLSPC_CIRCUIT c;
        simulate_wire(&c, &input, &free, row.input, length, r_per_um, c_per_um, load);
        for (const bool driver : {false, true}) {
            SCOPED_TRACE(driver ? "driver's output" : "wire's end");
            // Ten sections of 20 um make up the 200 um wire. That is also the piece length
            // nlspc_get_segment_um gives for a 1000 um wire, so the comparison is about stepping
            // through time and not about how finely the wire is cut.
            const double reference = wire_delay(row.input, rd, cout, 10, 20.0 * r_per_um, 20.0 * c_per_um, load, driver);
            EXPECT_NEAR(delay_of(&c, driver ? 1 : 0, true), reference, 0.001 * reference);
        }
    }
}

TEST_F(NlspcTest, UnderASlowSampledFallTheDriverOutputLagsByItsElmoreDelay)
{
    // The start of a sampled slow fall (an upstream net's output), 1.1 V supply, threshold
    // 0.55 V; the fall crosses it 12 ps into a segment.  Driver 1 kohm and 1 fF, 8 um of wire
    // (3.2 ohm, 1.6 fF), no load: under so slow an input the driver's output follows it late by
    // its Elmore delay, 1 kohm * 2.6 fF (times 0.81 in the minimum run).
    const std::vector<std::pair<double, double>> fall = {
        {0e-9, 1.1},           {0.227926e-9, 1.08156}, {0.300072e-9, 1.06367}, {0.354182e-9, 1.0453},
        {0.399274e-9, 1.02786}, {0.453383e-9, 1.00544}, {0.507493e-9, 0.982116}, {0.561603e-9, 0.958444},
        {0.633749e-9, 0.926969}, {0.705896e-9, 0.896037}, {0.778042e-9, 0.865891}, {0.850188e-9, 0.836617},
        {0.922335e-9, 0.808253}, {0.994481e-9, 0.780807}, {1.06663e-9, 0.75426},  {1.13877e-9, 0.728583},
        {1.21092e-9, 0.703772},  {1.28307e-9, 0.67982},  {1.35521e-9, 0.656704}, {1.42736e-9, 0.634382},
        {1.49951e-9, 0.612816},  {1.57165e-9, 0.591975}, {1.6438e-9, 0.571833},  {1.71594e-9, 0.552451},
        {1.78809e-9, 0.533689},  {1.86024e-9, 0.515542}, {1.93238e-9, 0.497978}, {2.0406e-9, 0.472813},
        {19.0e-9, 0.0}};
    use_driver(1000.0, 1e-15);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, fall);
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, 8.0, 0.4, 0.2e-15, 0.0, {});
    // Without loads fill sets up no points, so the driver's output becomes the only one, with its
    // own threshold of 0.55 V. The supply is changed afterwards because fill sets it to 1 V.
    c.set_num_measuring_points(1);
    c.set_imeasure_info(0, -1, 0.55, nullptr);
    c.m_vdd = 1.1;
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    const double elmore = 1000.0 * 2.6e-15;
    // Around the crossing the input falls by about 0.26 V per ns, so over the whole 2.6 ps delay
    // it moves just 0.7 mV. The 0.5 % tolerance is 13 fs, or some 3 microvolts, so even a tiny
    // voltage error in the engine would show.
    EXPECT_NEAR(delay_of(&c, 0, true), elmore, 0.005 * elmore);
    EXPECT_NEAR(delay_of(&c, 0, false), 0.81 * elmore, 0.005 * 0.81 * elmore);
}

TEST_F(NlspcTest, DistributedLineCrossesAfterAbout038Rc)
{
    // A milliohm is nothing beside the wire's 8 kohm, so the delay measured is that of the wire
    // alone.
    use_driver(1e-3);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {0.0, 1.0}});
    NLSPC_CIRCUIT c;
    const double length = 4000.0, r = 2.0, cap = 0.2e-15;  // 8 kohm, 0.8 pF: RC 6.4 ns
    NLSPC_ENGINE* engine = fill(&c, &input, length, r, cap, 0.0, {{length, 0.0}});
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    const double rc = length * r * length * cap;
    // Half the swing reaches the open end of a uniform RC line after about 0.38 RC, here roughly
    // 2.4 ns. The same R and C lumped into one stage would need 0.69 RC, so the test also shows
    // that the wire really is divided up.
    EXPECT_NEAR(delay_of(&c, 0, true) / rc, 0.38, 0.38 * 0.02);
}

TEST_F(NlspcTest, MinimumRunScalesEveryRAndC)
{
    use_driver(500.0, 2e-15);
    nlspc_test_set_min_run_factor(MODEL, 0.8);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {0.0, 1.0}});
    NLSPC_CIRCUIT c;
    // The driver sits at 100 um with a load at either end of the wire, so the scaling is checked
    // on a short and a long branch that share one driver.
    NLSPC_ENGINE* engine = fill(&c, &input, 300.0, 1.0, 0.2e-15, 100.0, {{0.0, 3e-15}, {300.0, 4e-15}});
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    // Under a step, scaling every R and C by f scales time by f^2.
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        const double max = delay_of(&c, point, true);
        const double min = delay_of(&c, point, false);
        // A positive delay is needed before the ratio below means anything.
        EXPECT_GT(max, 0.0);
        EXPECT_NEAR(min / max, 0.64, 0.64 * 0.01);
    }
}

TEST_F(NlspcTest, CornerFactorScalesBothRunsOfItsModelOnly)
{
    use_driver(500.0, 2e-15);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {0.0, 1.0}});
    // Each call uses a new circuit but the same input, driver and model, so a change between two
    // calls comes from the factor set in between.
    auto delays = [&](double* max, double* min) {
        NLSPC_CIRCUIT c;
        NLSPC_ENGINE* engine = fill(&c, &input, 300.0, 1.0, 0.2e-15, 100.0, {{300.0, 4e-15}});
        ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        *max = delay_of(&c, 0, true);
        *min = delay_of(&c, 0, false);
    };
    double max = 0, min = 0, scaled_max = 0, scaled_min = 0;
    // A fatal failure inside the lambda ends just the lambda. This wrapper ends the test as well,
    // so the ratios are not formed from values that were never filled in.
    ASSERT_NO_FATAL_FAILURE(delays(&max, &min));
    EXPECT_TRUE(nlspc_set_corner_factor(DAT_TIMING_MODEL_FAST, 3.0));  // another model's: no effect here
    EXPECT_TRUE(nlspc_set_corner_factor(MODEL, 1.5));
    ASSERT_NO_FATAL_FAILURE(delays(&scaled_max, &scaled_min));
    // Under a step, scaling every R and C by f scales time by f^2, in both runs.
    EXPECT_NEAR(scaled_max / max, 2.25, 2.25 * 0.01);
    EXPECT_NEAR(scaled_min / min, 2.25, 2.25 * 0.01);
    // A factor has to be a finite number above zero. Refused values are reported by the return
    // value and do not raise an internal error.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(nlspc_set_corner_factor(MODEL, bad)) << bad;
    EXPECT_FALSE(nlspc_set_corner_factor(DAT_INVALID_MODEL, 1.0));
    EXPECT_FALSE(nlspc_set_corner_factor(DAT_TIMING_MODEL_MAX, 1.0));
}

TEST_F(NlspcTest, CallerReadsBackWhatARunTakes)
{
    NLSPC_TEST_SWITCH_ELECTRICALS e;
    e.drive_resistance = 321.0;
    e.input_capacitance_para = 7e-15;
    nlspc_test_set_switch_electricals(LOAD, e);
    // Exact comparison is fine here: the numbers are stored and read back without arithmetic.
    EXPECT_EQ(nlspc_get_switch_electricals(LOAD).drive_resistance, 321.0);
    EXPECT_EQ(nlspc_get_switch_electricals(LOAD).input_capacitance_para, 7e-15);
    // The neighbouring switch was never set, so it must still show the defaults.
    EXPECT_EQ(nlspc_get_switch_electricals(LOAD + 1).drive_resistance, NLSPC_SWITCH_ELECTRICALS().drive_resistance);
    ASSERT_TRUE(nlspc_set_corner_factor(MODEL, 1.5));
    nlspc_test_set_min_run_factor(MODEL, 0.8);
    EXPECT_EQ(nlspc_get_corner_factor(MODEL), 1.5);
    EXPECT_EQ(nlspc_get_min_run_factor(MODEL), 0.8);
    EXPECT_EQ(nlspc_get_corner_factor(DAT_TIMING_MODEL_FAST), 1.0);
    // Asking for the factors of a model outside the range gives the neutral 1.0. That is milder
    // than setting a corner factor, which is refused, or fetching an engine, which is an internal
    // error.
    for (dat_timing_models outside : {DAT_INVALID_MODEL, DAT_TIMING_MODEL_MAX})
    {
        EXPECT_EQ(nlspc_get_corner_factor(outside), 1.0);
        EXPECT_EQ(nlspc_get_min_run_factor(outside), 1.0);
    }
    // A 1000 um wire in 20 um pieces needs 50 of them, far below the limit. One of 1e6 um would
    // need 50,000, so the pieces grow to 1e6 / 20,000 = 50 um.
    EXPECT_EQ(nlspc_get_segment_um(1000.0), 20.0);
    EXPECT_EQ(nlspc_get_segment_um(1e6), 50.0);  // no more than 20,000 pieces
}

TEST_F(NlspcTest, LoadCapacitanceFollowsSwitchModeAndMultiplicity)
{
    use_driver(1000.0);
    NLSPC_TEST_SWITCH_ELECTRICALS e;
    e.input_capacitance_off = 1e-13;
    e.input_capacitance_on = 4e-13;
    e.input_capacitance_para = 2e-13;
    nlspc_test_set_switch_electricals(LOAD, e);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {0.0, 1.0}});
    struct ROW
    {
        int mode;
        int multiplicity;
        double capacitance;  // given, or -1
        double expected_c;
    };
    // With -1 the capacitance comes from the switch, by mode, times the multiplicity: three PARA
    // loads of 2e-13 F make 6e-13 F. In the last row the given 5e-13 F is used as it stands and is
    // not doubled for the multiplicity of 2.
    const ROW rows[] = {
        {NLSPC_SWITCH_MODE_OFF, 1, -1.0, 1e-13},
        {NLSPC_SWITCH_MODE_ON, 1, -1.0, 4e-13},
        {NLSPC_SWITCH_MODE_PARA, 3, -1.0, 6e-13},
        {NLSPC_SWITCH_MODE_ON, 2, 5e-13, 5e-13},  // a given capacitance replaces the switch's
    };
    for (const ROW& row : rows) {
        // Puts both numbers into one for the trace: the tens show the mode and the units the
        // multiplicity.
        SCOPED_TRACE(row.mode * 10 + row.multiplicity);
        NLSPC_CIRCUIT c;
        NLSPC_ENGINE* engine = fill(&c, &input, 0.0, 0.0, 0.0, 0.0, {{0.0, 0.0}});
        // Replaces the load that fill described with a given capacitance of zero, so that the mode
        // and the multiplicity count.
        c.set_iload_info(0, LOAD, row.mode, 0.0, row.multiplicity, false, row.capacitance);
        ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        // The wire has no length, the driver no output capacitance and the supply is 1 V, so the C
        // V^2 result has the same number as the load's capacitance. The delay below checks the
        // same capacitance a second way.
        EXPECT_NEAR(c.m_result_value, row.expected_c, 1e-20);
        EXPECT_NEAR(delay_of(&c, 0, true), 1000.0 * row.expected_c * std::log(2.0), 0.005 * 1000.0 * row.expected_c);
    }
}

// ---- Output waves and the driver's own point --------------------------------------------------

TEST_F(NlspcTest, OutputWaveFollowsTheNodeAndKeepsTheEdge)
{
    use_driver(1000.0);
    NLSPC_WAVE_POINT_LIST free, input, out_far, out_driver;
    // The input begins at 1 V, so the circuit rests at the supply before the fall and the output
    // wave has to begin there too.
    set_points(&input, &free, {{0.0, 1.0}, {50e-12, 0.0}, {3e-9, 0.0}});
    input.set_edge_code(NLSPC_EDGE_FALLING);
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, 200.0, 1.0, 0.2e-15, 0.0, {{200.0, 20e-15}});
    c.set_imeasure_info(0, 0, 0.5, &out_far);
    // Index 1 lies beyond the single point that fill asked for. The setter checks against
    // MAX_MEASURING_POINTS, not the current number, and the reads below depend on this point being
    // counted.
    c.set_imeasure_info(1, -1, 0.5, &out_driver);  // the driver's own output
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));

    double t_far = 0.0, t_driver = 0.0;
    // The wave comes back as the very list that was handed in, not as a new one. A caller who
    // wants just the time passes null, as the next read does.
    NLSPC_WAVE_POINT_LIST* given = nullptr;
    ASSERT_TRUE(c.get_imeasure_ottime_and_wave_list(0, &t_far, &given, true));
    ASSERT_TRUE(c.get_imeasure_ottime_and_wave_list(1, &t_driver, nullptr, true));
    EXPECT_EQ(given, &out_far);
    EXPECT_GT(t_far, t_driver);
    EXPECT_GT(t_driver, 0.0);

    const auto pts = points_of(out_far);
    // Stops the test before front and back are used on an empty wave, and asks for enough points
    // to show the shape of the curve.
    ASSERT_GE(pts.size(), 10u);
    EXPECT_EQ(out_far.get_edge_code(), NLSPC_EDGE_FALLING);
    EXPECT_DOUBLE_EQ(pts.front().second, 1.0);
    EXPECT_NEAR(pts.back().second, 0.0, 1e-3);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        // Strictly growing times keep a zero-length segment out of the wave.
        EXPECT_GT(pts[i].first, pts[i - 1].first);
        EXPECT_LE(pts[i].second, pts[i - 1].second);  // an RC line answers a falling edge monotonically
    }
    // The wave passes the threshold where the delay says (input crossed 0.5 V at 25 ps).
    double t_half = -1.0;
    // Finds the crossing in the wave itself by interpolation. Times in the wave are on the input's
    // time axis, whereas the reported delay counts from the input's crossing, hence the 25 ps
    // added in the comparison.
    for (std::size_t i = 1; i < pts.size() && t_half < 0.0; ++i)
        if (pts[i].second <= 0.5)
            t_half = pts[i - 1].first + (0.5 - pts[i - 1].second) / (pts[i].second - pts[i - 1].second) *
                                            (pts[i].first - pts[i - 1].first);
    EXPECT_NEAR(t_half, 25e-12 + t_far, 0.02 * t_far);
    // The output wave, itself a slower ramp, has a 10-90 % time longer than the input's.
    EXPECT_GT(out_far.get_slope_in_s_10_to_90(), input.get_slope_in_s_10_to_90());

    // The minimum run's wave is faster.
    double t_min = 0.0;
    ASSERT_TRUE(c.get_imeasure_ottime_and_wave_list(0, &t_min, nullptr, false));
    EXPECT_LT(t_min, t_far);
    EXPECT_LT(out_far.get_slope_in_s_10_to_90(), points_of(out_far).back().first);
}

// ---- Independent check against ngspice --------------------------------------------------------

// Runs `program` with `args`, its output into `out`; the exit status, or -1.
int run_program(const std::string& program, const std::vector<std::string>& args, const std::string& out)
{
    // posix_spawn wants a null-terminated array of non-const pointers although it does not write
    // through them, hence the casts. The pointers refer to the caller's strings, which stay alive
    // throughout the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to a fresh file that is read later, and error output is dropped.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The program must be given as a path, because posix_spawn, unlike posix_spawnp, does not
    // search PATH. It returns its error number directly, so rc is tested and errno is not.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and is reported as -1, the same as a failed
    // start, so callers need compare with 0 alone.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The value of measurement `name` in ngspice's output, or NaN.
double measured(const std::string& output, const std::string& name)
{
    std::size_t at = 0;
    // The name may also turn up where no value follows, for instance in an echoed netlist line.
    // Just a match followed by optional spaces and an equals sign counts; otherwise the search
    // goes on behind it. From "d0  =  1.23e-11" strtod reads the number and ignores the rest of
    // the line.
    while ((at = output.find(name, at)) != std::string::npos) {
        std::size_t p = at + name.size();
        while (p < output.size() && output[p] == ' ')
            ++p;
        if (p < output.size() && output[p] == '=')
            return std::strtod(output.c_str() + p + 1, nullptr);
        at = p;
    }
    return std::nan("");
}

TEST_F(NlspcTest, TwoBranchTreeAgreesWithNgspice)
{
    const std::string ngspice = outside_tool_path(OUTSIDE_TOOL::NGSPICE);
    // Without the tool there is nothing to compare with, so the test ends before it simulates; the
    // text names what then goes unchecked.
    if (!outside_tool_installed(OUTSIDE_TOOL::NGSPICE, "the circuit is not simulated by an outside simulator"))
        return;

    // The driver sits inside the wire; one load on each side, and one at the driver's point.
    const double length = 200.0, r = 0.5, cw = 0.2e-15, rd = 500.0, cout = 1e-15;
    const double driver_pos = 80.0;
    const std::vector<LOAD_SPEC> loads = {{20.0, 5e-15}, {190.0, 8e-15}, {80.0, 2e-15}};
    use_driver(rd, cout);
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {20e-12, 1.0}, {3e-9, 1.0}});
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, length, r, cw, driver_pos, loads);
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));

    // The same tree written independently: cut points at the ends, the driver and the loads,
    // then at most 20 um apart; pi sections.
    std::vector<double> keys = {0.0, length, driver_pos};
    for (const LOAD_SPEC& l : loads)
        keys.push_back(l.position);
    std::sort(keys.begin(), keys.end());
    // The third load sits at the driver's position, so 80 um appears twice. Left in, it would make
    // a piece of no length, and with it a resistor of zero ohms.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<double> pts;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        pts.push_back(keys[k]);
        if (k + 1 < keys.size()) {
            // The stretch from 80 to 190 um is 5.5 times 20 um and gets 6 pieces of about 18.3 um.
            // Subtracting 1e-9 keeps an exact multiple that rounding has pushed slightly up from
            // gaining another piece. In all, the wire has 11 pieces and 12 nodes.
            const int pieces = static_cast<int>(std::ceil((keys[k + 1] - keys[k]) / 20.0 - 1e-9));
            for (int j = 1; j < pieces; ++j)
                pts.push_back(keys[k] + (keys[k + 1] - keys[k]) * j / pieces);
        }
    }
    // Driver and loads are cut points themselves and were copied unchanged, so lower_bound finds
    // their exact position and its index is the node's number.
    auto node = [&](double pos) {
        return "n" + std::to_string(std::lower_bound(pts.begin(), pts.end(), pos) - pts.begin());
    };
    std::vector<double> caps(pts.size(), 0.0);
    // ngspice takes the first line of a netlist as its title, so a line must stand before the
    // first element. The source repeats the input wave given to the engine.
    std::string net = "* routing tree\nVin in 0 PWL(0 0 20p 1 3n 1)\n";
    net += "Rd in " + node(driver_pos) + " " + std::to_string(rd) + "\n";
    caps[static_cast<std::size_t>(std::lower_bound(pts.begin(), pts.end(), driver_pos) - pts.begin())] += cout;
    char line[200];
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double span = pts[i + 1] - pts[i];
        std::snprintf(line, sizeof line, "Rw%zu n%zu n%zu %.12g\n", i, i, i + 1, span * r);
        net += line;
        // Half of each piece's capacitance goes to either end. The driver and load capacitances
        // are added to the same sums, so each node gets one capacitor in the netlist.
        caps[i] += 0.5 * span * cw;
        caps[i + 1] += 0.5 * span * cw;
    }
    for (const LOAD_SPEC& l : loads)
        caps[static_cast<std::size_t>(std::lower_bound(pts.begin(), pts.end(), l.position) - pts.begin())] +=
            l.capacitance;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Printed with %.12g because std::to_string has six fixed decimals and would turn a
        // capacitance of some femtofarads into 0.000000.
        std::snprintf(line, sizeof line, "C%zu n%zu 0 %.12g\n", i, i, caps[i]);
        net += line;
    }
    // The driver's 500 ohm and the total of 56 fF make 28 ps, so 600 ps is more than long enough
    // for each crossing.
    net += ".tran 0.01p 600p\n";
    // ngspice measures what the engine reports: the time from the input's rise through 0.5 V to
    // the node's rise through 0.5 V.
    for (std::size_t k = 0; k < loads.size(); ++k)
        net += ".meas tran d" + std::to_string(k) + " TRIG v(in) VAL=0.5 RISE=1 TARG v(" + node(loads[k].position) +
               ") VAL=0.5 RISE=1\n";
    net += ".end\n";

    TEST_FOLDER folder;
    ASSERT_TRUE(test_write_file(folder.file("tree.cir"), net));
    // With -b ngspice runs as a batch job and exits by itself, and its measurements are read from
    // the captured output.
    ASSERT_EQ(run_program(ngspice, {"-b", folder.file("tree.cir")}, folder.file("out.txt")), 0);
    const std::string out = test_read_file(folder.file("out.txt"));
    for (std::size_t k = 0; k < loads.size(); ++k) {
        SCOPED_TRACE(k);
        const double reference = measured(out, "d" + std::to_string(k));
        // NaN means the measurement was not in the output. The whole output is then shown, since
        // it holds the simulator's own messages.
        ASSERT_TRUE(std::isfinite(reference)) << out;
        EXPECT_NEAR(delay_of(&c, static_cast<int>(k), true), reference, 0.01 * reference);
    }
    // The far branch is the slower one.
    EXPECT_GT(delay_of(&c, 1, true), delay_of(&c, 0, true));
}

TEST_F(NlspcTest, SmallNetUnderABendingSlowInputAgreesWithNgspice)
{
    const std::string ngspice = outside_tool_path(OUTSIDE_TOOL::NGSPICE);
    if (!outside_tool_installed(OUTSIDE_TOOL::NGSPICE, "the circuit is not simulated by an outside simulator"))
        return;

    const double rd = 1000.0, load = 2.6e-15;
    use_driver(rd);
    // A net of a few femtofarads (tau 2.6 ps) under an input that bends just before it
    // crosses the threshold: the output's lag after the bend is what is measured.
    const std::vector<std::pair<double, double>> wave = {{0.0, 0.0},          {247.84e-12, 0.438355},
                                                         {263.70e-12, 0.493134}, {279.57e-12, 0.545687},
                                                         {300.51e-12, 0.610514}, {1163.3e-12, 1.0}};
    std::string pwl;
    char point[64];
    for (const auto& [t, v] : wave) {
        std::snprintf(point, sizeof point, " %.12g %.12g", t, v);
        pwl += point;
    }
    NLSPC_WAVE_POINT_LIST free, input;
    // The input crosses 0.5 V about 2.1 ps after its point at 263.70 ps. That is less than one
    // time constant, so the output has not yet settled to the new slope when it is measured.
    set_points(&input, &free, wave);
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, 0.0, 0.0, 0.0, 0.0, {{0.0, load}});
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));

    char elements[128];
    std::snprintf(elements, sizeof elements, "Rd in n0 %.12g\nC0 n0 0 %.12g\n", rd, load);
    // The delay is about 2.6 ps and the comparison allows 1 % of it, 26 fs. The tight tolerances
    // and the largest step of 5 fs keep the reference's own error below that.
    const std::string net = "* small net\nVin in 0 PWL(" + pwl + ")\n" + elements +
                            ".options reltol=1e-6 abstol=1e-15 method=gear\n.tran 0.005p 1n 0 0.005p\n"
                            ".meas tran d0 TRIG v(in) VAL=0.5 RISE=1 TARG v(n0) VAL=0.5 RISE=1\n.end\n";
    TEST_FOLDER folder;
    ASSERT_TRUE(test_write_file(folder.file("net.cir"), net));
    ASSERT_EQ(run_program(ngspice, {"-b", folder.file("net.cir")}, folder.file("out.txt")), 0);
    const std::string out = test_read_file(folder.file("out.txt"));
    const double reference = measured(out, "d0");
    ASSERT_TRUE(std::isfinite(reference)) << out;
    EXPECT_NEAR(delay_of(&c, 0, true), reference, 0.01 * reference);
}

// ---- Threads, loading and the cache -----------------------------------------------------------

TEST_F(NlspcTest, ThreadsSimulateOnTheirOwnCircuits)
{
    use_driver(700.0, 1e-15);
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(MODEL);
    // The serial answers first.
    std::vector<double> serial;
    // The two cases differ in ramp time, 10 and 40 ps, and in load, 5 and 6 fF, so a thread that
    // picked up the other's circuit would give a visibly different delay.
    for (int k = 0; k < 2; ++k) {
        NLSPC_WAVE_POINT_LIST free, input;
        set_points(&input, &free, {{0.0, 0.0}, {(10.0 + 30.0 * k) * 1e-12, 1.0}});
        NLSPC_CIRCUIT c;
        fill(&c, &input, 400.0, 1.0, 0.2e-15, 0.0, {{400.0, (5.0 + k) * 1e-15}});
        ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        serial.push_back(delay_of(&c, 0, true));
    }

    // Concurrent running is switched on before the threads start and off again after both have
    // been joined.
    engine->allow_concurrent_simulations();
    // Each worker writes to its own row, so the array needs no lock. The rows are read after the
    // joins.
    double results[2][50];
    NLSPC_CIRCUIT* circuits[2] = {nullptr, nullptr};
    auto worker = [&](int k) {
        // The worker registers its own simulator, netlist and cache statistics before it asks for
        // its circuit; get_my_circuit depends on which thread calls it.
        engine->add_simulator_for_this_thread();
        engine->add_netlist_for_this_thread();
        engine->add_interp_cache_stats_for_this_thread();
        NLSPC_CIRCUIT* c = engine->get_my_circuit();
        circuits[k] = c;
        NLSPC_WAVE_POINT_LIST free, input, out;
        set_points(&input, &free, {{0.0, 0.0}, {(10.0 + 30.0 * k) * 1e-12, 1.0}});
        for (int i = 0; i < 50; ++i) {
            fill(c, &input, 400.0, 1.0, 0.2e-15, 0.0, {{400.0, (5.0 + k) * 1e-15}});
            c->set_imeasure_info(0, 0, 0.5, &out);
            // A null circuit makes the engine use the calling thread's own, which is the one
            // filled above. The comma expression reads the delay into the result and then yields
            // it; a failed run stores -1, which cannot equal a serial answer.
            results[k][i] = engine->simulate(20.0, 200.0, 0.1, &free, nullptr, false)
                                ? (c->get_imeasure_ottime_and_wave_list(0, &results[k][i], nullptr, true), results[k][i])
                                : -1.0;
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    engine->disallow_concurrent_simulations();
    EXPECT_NE(circuits[0], circuits[1]);
    EXPECT_NE(circuits[0], engine->get_my_circuit());  // this thread has none: the engine's own
    // Exact equality is intended: the same circuit goes through the same arithmetic, so a
    // difference in the last bit would already mean that the threads disturb each other.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(results[k][i], serial[static_cast<std::size_t>(k)]) << k << " " << i;
}

TEST_F(NlspcTest, LoadingNamesSwitchesAndCounts)
{
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(MODEL);
    std::vector<int> ids(480);
    for (int i = 0; i < 480; ++i)
        ids[static_cast<std::size_t>(i)] = i;
    // Six lists with one name per switch, all empty except the driver's, so both the named and the
    // unnamed case can be looked up.
    std::vector<std::vector<std::string>> lists(6, std::vector<std::string>(480));
    lists[0][DRIVER] = "H4_DRIVER";
    EXPECT_FALSE(engine->alloc_and_load_data(480, 7, ids.data(), lists, MODEL));  // more lists than given
    // Both refused calls must leave the engine unloaded and the count at zero, as the next two
    // checks confirm.
    EXPECT_FALSE(engine->alloc_and_load_data(480, 6, nullptr, lists, MODEL));
    EXPECT_FALSE(engine->is_loaded());
    EXPECT_EQ(nlspc_test_get_load_count(MODEL), 0);
    // The mode is started before loading, to show that loading does not switch it off.
    engine->start_postfit_mode();
    ASSERT_TRUE(engine->alloc_and_load_data(480, 6, ids.data(), lists, MODEL));
    EXPECT_TRUE(engine->is_postfit_mode());
    EXPECT_EQ(nlspc_test_get_load_count(MODEL), 1);

    NLSPC_CIRCUIT c;
    c.set_driver_type(DRIVER, false);
    // The name is looked up by the circuit's driver type. A switch with an empty name gets one
    // made from its number, as the next lookup shows for switch 8.
    EXPECT_EQ(engine->get_switch_name(&c), "H4_DRIVER");
    c.set_driver_type(DRIVER + 1, false);
    EXPECT_EQ(engine->get_switch_name(&c), "SWITCH_8");

    // Deleting another model's engine leaves this one as it is; deleting this model's engine (or
    // every engine) brings it back new and unloaded.
    const dat_timing_models other = DAT_TIMING_MODEL_FAST;
    NLSPC_ENGINE* other_engine = NLSPC_ENGINE::get_nlspc_engine(other);
    ASSERT_TRUE(other_engine->alloc_and_load_data(480, 6, ids.data(), lists, other));
    NLSPC_ENGINE::delete_nlspc_engine(other, true);
    // The engine is asked for again by its model each time, because a pointer obtained earlier
    // must not be used once its engine has been deleted.
    EXPECT_TRUE(NLSPC_ENGINE::get_nlspc_engine(MODEL)->is_loaded());
    EXPECT_FALSE(NLSPC_ENGINE::get_nlspc_engine(other)->is_loaded());
    ASSERT_TRUE(NLSPC_ENGINE::get_nlspc_engine(other)->alloc_and_load_data(480, 6, ids.data(), lists, other));
    NLSPC_ENGINE::delete_nlspc_engine(MODEL, true);
    EXPECT_FALSE(NLSPC_ENGINE::get_nlspc_engine(MODEL)->is_loaded());
    EXPECT_TRUE(NLSPC_ENGINE::get_nlspc_engine(other)->is_loaded());
    NLSPC_ENGINE::delete_nlspc_engine(true);
    EXPECT_FALSE(NLSPC_ENGINE::get_nlspc_engine(other)->is_loaded());
}

TEST_F(NlspcTest, InterpolationCacheAnswersRepeatsAndIsWrittenOnlyWhenNamed)
{
    use_driver(1000.0);
    TEST_FOLDER folder;
    const std::string path = folder.file("interp.cache");
    NLSPC_WAVE_POINT_LIST free, input;
    set_points(&input, &free, {{0.0, 0.0}, {10e-12, 1.0}});

    // No file named: no cache, nothing written.
    {
        // The inner block ends this circuit, which refers to the engine, before the reset that
        // follows it.
        NLSPC_CIRCUIT c;
        NLSPC_ENGINE* engine = fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{100.0, 1e-15}});
        ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
        // With no file named, writing still succeeds, since there is nothing to be done.
        ASSERT_TRUE(engine->write_interp_cache_data_to_disk());
        // Starting at 9 shows that the call really writes both counters.
        std::uint64_t hits = 9, misses = 9;
        nlspc_test_get_interp_cache_stats(engine, &hits, &misses);
        EXPECT_EQ(hits + misses, 0u);
        EXPECT_TRUE(folder.names().empty());
    }
    nlspc_test_reset();
    // The reset also dropped the driver's values, so they are set again, and the cache file is
    // named before the first run that should use it.
    use_driver(1000.0);
    nlspc_test_set_interp_cache_file(MODEL, path);
    NLSPC_CIRCUIT c;
    NLSPC_WAVE_POINT_LIST out;
    NLSPC_ENGINE* engine = fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{100.0, 1e-15}});
    c.set_imeasure_info(0, 0, 0.5, &out);
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    const double first = delay_of(&c, 0, true);
    const auto first_wave = points_of(out);
    // Filling the circuit again with equal values must lead to a hit. The answer has to match
    // exactly, wave included, because it is stored and not worked out anew.
    fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{100.0, 1e-15}});
    c.set_imeasure_info(0, 0, 0.5, &out);
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    EXPECT_EQ(delay_of(&c, 0, true), first);
    EXPECT_EQ(points_of(out), first_wave);
    // Only the load differs, 2 fF in place of 1 fF, so a hit here would mean that the cache
    // ignores the load. The longer delay shows that a new answer was computed.
    fill(&c, &input, 100.0, 1.0, 0.1e-15, 0.0, {{100.0, 2e-15}});  // another circuit
    ASSERT_TRUE(engine->simulate(20.0, 200.0, 0.1, &free, &c, false));
    EXPECT_GT(delay_of(&c, 0, true), first);
    std::uint64_t hits = 0, misses = 0;
    nlspc_test_get_interp_cache_stats(engine, &hits, &misses);
    // Three runs in all: the first and the changed circuit miss, the repeat hits.
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(misses, 2u);

    ASSERT_TRUE(engine->write_interp_cache_data_to_disk());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"interp.cache"});
    const std::string text = test_read_file(path);
    // Searching backwards from position 0 can match at the very start alone, so this tests that
    // the file begins with the header.
    EXPECT_EQ(text.rfind("NLSPC_INTERP_CACHE 1\n", 0), 0u);
    std::size_t entries = 0;
    // An entry is a line that starts with "C "; the leading newline in the pattern keeps the same
    // letters inside a line from being counted. There is one entry for each miss.
    for (std::size_t at = text.find("\nC "); at != std::string::npos; at = text.find("\nC ", at + 1))
        ++entries;
    EXPECT_EQ(entries, 2u);

    // A folder that does not exist: the write fails and leaves nothing behind.
    nlspc_test_set_interp_cache_file(MODEL, folder.file("missing/interp.cache"));
    EXPECT_FALSE(engine->write_interp_cache_data_to_disk());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"interp.cache"});
}

}  // namespace

TEST_F(NlspcTest, WindowFarOutInTimeEndsWithoutACrossing)
{
    // At 1e5 s one step of the settling phase is below the resolution of the time itself; a
    // threshold above the supply is never crossed, so only the window can end the run.
    use_driver(1000.0);
    NLSPC_WAVE_POINT_LIST free, input;
    // Near 1e5 s neighbouring doubles are about 14.6 ps apart, while this circuit's time constant
    // is some 21 ps. Adding a much smaller step leaves the time unchanged, so a loop that waited
    // for time to advance would never end.
    set_points(&input, &free, {{1e5, 0.0}, {1e5, 1.0}});
    NLSPC_CIRCUIT c;
    NLSPC_ENGINE* engine = fill(&c, &input, 100.0, 1.0, 0.2e-15, 0.0, {{100.0, 1e-15}});
    c.set_imeasure_info(0, 0, 2.0, nullptr);
    ASSERT_TRUE(engine->simulate(1.0, 200.0, 0.0, &free, &c, false));
    // The run itself succeeds; the missing crossing shows up just in this read, which returns
    // false and sets the time to zero.
    double t = -1.0;
    EXPECT_FALSE(c.get_imeasure_ottime_and_wave_list(0, &t, nullptr, true));
    EXPECT_EQ(t, 0.0);
}
