/*
 * Checks the RC delays of the timing service against ngspice. A circuit comes from a simulated
 * stage or from the text of an interpolation cache; e2e_spice_deck writes it as a deck, and
 * e2e_run_ngspice runs the deck and reads the delays back. e2e_check_rc_stages_with_ngspice
 * records the stages while a model is annotated, simulates those behind a sample of routing
 * elements, sums the delays per element and compares the sums with the store. One order holds
 * throughout: point j of a stage is measure j of its circuit, result dj of the listing and entry j
 * of the delays.
 */
#include "ombrel_e2e_spice.h"

#include "cdb_re_netlist.h"
#include "design_gen.h"
#include "ombrel_e2e_digest.h"
#include "ombrel_e2e_run.h"
#include "test_outside_tools.h"
#include "tis_delay_map.h"
#include "tis_manager.h"
#include "tis_rc_stage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace
{
// Cuts closer than this are one point, as the simulator keeps them (positions in um).
constexpr double SIMULATOR_SEGMENT_UM = 20.0;
// Floor in ohm for the driver and the wire sections, so that a resistance of zero is not written
// into the deck as 0.
constexpr double MIN_RESISTANCE = 1e-6;

// strtod must use up the whole word, so "12x", a lone "-" and the letter marks of a key line fail,
// as do infinity and NaN. The word is consumed even then.
bool number(std::istringstream& in, double* value)
{
    std::string word;
    if (!(in >> word))
        return false;
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(*value);
}

bool word_is(std::istringstream& in, const char* expected)
{
    std::string word;
    return in >> word && word == expected;
}

// One "C" line: false when it is not of the form.
bool read_key(const std::string& line, E2E_RC_CIRCUIT* c)
{
    // The line holds C, ten numbers, L, the loads, M, the measures, I, and then pairs of time and
    // voltage up to its end. The first four of the ten numbers must be there but are not kept.
    std::istringstream in(line);
    double v[10];
    if (!word_is(in, "C"))
        return false;
    for (double& x : v)
        if (!number(in, &x))
            return false;
    c->driver_type = static_cast<int>(v[4]);
    c->driver_position = v[5];
    c->wire_length = v[6];
    c->wire_resistance = v[7];
    c->wire_capacitance = v[8];
    c->vdd = v[9];
    if (!word_is(in, "L"))
        return false;
    std::string word;
    // A load is five numbers or a lone "-". The dash still takes a slot, with `set` left unset,
    // because measures refer to loads by position: in "- 3 1 40 2 -1" index 0 is the empty slot
    // and index 1 is the load at 40 um.
    for (;;)
    {
        const std::streampos at = in.tellg();
        if (!(in >> word))
            return false;
        if (word == "M")
            break;
        E2E_RC_CIRCUIT::LOAD load;
        if (word != "-")
        {
            in.seekg(at);
            double l[5];
            for (double& x : l)
                if (!number(in, &x))
                    return false;
            load.set = true;
            load.switch_type = static_cast<int>(l[0]);
            load.mode = static_cast<int>(l[1]);
            load.position = l[2];
            load.multiplicity = static_cast<int>(l[3]);
            load.capacitance = l[4];
        }
        c->loads.push_back(load);
    }
    for (;;)
    {
        const std::streampos at = in.tellg();
        if (!(in >> word))
            return false;
        if (word == "I")
            break;
        in.seekg(at);
        E2E_RC_CIRCUIT::MEASURE m;
        double index = 0.0;
        if (!number(in, &index) || !number(in, &m.threshold))
            return false;
        m.load_index = static_cast<int>(index);
        // Index -1 is the driver's own node, as e2e_spice_deck takes it. An index past the loads
        // or of an empty slot is refused, since it has no position to measure at.
        if (m.load_index >= static_cast<int>(c->loads.size()) || m.load_index < -1 ||
            (m.load_index >= 0 && !c->loads[static_cast<std::size_t>(m.load_index)].set))
            return false;
        c->measures.push_back(m);
    }
    double t = 0.0, v2 = 0.0;
    while (number(in, &t))
    {
        if (!number(in, &v2))
            return false;
        c->input_time.push_back(t);
        c->input_voltage.push_back(v2);
    }
    // e2e_spice_deck takes the first and last input points without a test, so a circuit with no
    // input must not get through.
    return !c->input_time.empty() && !c->measures.empty() && c->wire_length >= 0.0;
}

std::string format(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}
}  // namespace

// Points are copied in the stage's order, so an index into the stage's points also fits the
// circuit's measures. e2e_check_rc_stages_with_ngspice relies on that.
E2E_RC_CIRCUIT e2e_rc_circuit_of(const TIS_RC_STAGE& stage)
{
    E2E_RC_CIRCUIT c;
    c.driver_type = stage.driver_switch;
    c.driver_position = stage.driver_position_um;
    c.wire_length = stage.wire_length_um;
    c.wire_resistance = stage.wire_resistance_ohm_per_um;
    c.wire_capacitance = stage.wire_capacitance_f_per_um;
    c.vdd = stage.vdd_v;
    c.corner_factor = stage.corner_factor;
    c.driver_resistance = stage.driver_resistance_ohm;
    c.driver_capacitance = stage.driver_capacitance_f;
    for (const TIS_RC_STAGE::LOAD& from : stage.loads)
    {
        E2E_RC_CIRCUIT::LOAD load;
        load.set = true;
        load.switch_type = from.switch_type;
        load.mode = from.mode;
        load.position = from.position_um;
        load.multiplicity = from.multiplicity;
        load.capacitance = from.capacitance_f;
        c.loads.push_back(load);
    }
    for (const TIS_RC_STAGE::POINT& from : stage.points)
    {
        E2E_RC_CIRCUIT::MEASURE m;
        m.load_index = from.load_index;
        m.threshold = from.threshold_v;
        for (int run = 0; run < 2; ++run)
        {
            m.crossed[run] = from.crossed[run];
            m.delay[run] = from.delay_s[run];
        }
        c.measures.push_back(m);
    }
    for (const auto& [time, voltage] : stage.input)
    {
        c.input_time.push_back(time);
        c.input_voltage.push_back(voltage);
    }
    return c;
}

// After the heading line a circuit takes a key line, a line starting with "E " and one "P" line
// per measure, so four lines for two measures. Circuits are appended one by one: on false, those
// before the bad line are already in the list.
bool e2e_read_interp_cache(const std::string& text, std::vector<E2E_RC_CIRCUIT>* circuits)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "NLSPC_INTERP_CACHE 1")
        return false;
    while (std::getline(in, line))
    {
        E2E_RC_CIRCUIT circuit;
        if (!read_key(line, &circuit) || !std::getline(in, line) || line.rfind("E ", 0) != 0)
            return false;
        for (E2E_RC_CIRCUIT::MEASURE& m : circuit.measures)
        {
            int crossed[2] = {0, 0};
            if (!std::getline(in, line) ||
                std::sscanf(line.c_str(), "P %d %lg %d %lg", &crossed[0], &m.delay[0], &crossed[1], &m.delay[1]) != 4)
                return false;
            m.crossed[0] = crossed[0] != 0;
            m.crossed[1] = crossed[1] != 0;
        }
        circuits->push_back(std::move(circuit));
    }
    return true;
}

std::string e2e_spice_deck(const E2E_RC_CIRCUIT& c, int run, double min_factor,
                           const E2E_SWITCH_ELECTRICALS& electricals, double section_um)
{
    // f multiplies each resistance and each capacitance of the deck, so a time constant changes
    // with its square.
    const double f = c.corner_factor * (run == 0 ? 1.0 : min_factor);
    const double length = c.wire_length;
    auto clamp = [length](double p) { return std::min(std::max(p, 0.0), length); };

    // Cut points: the wire's ends, the driver, the loads; between them sections of at most
    // section_um (the simulator's own cut is 20 um, or longer on wires of over 20,000 cuts).
    std::vector<double> keys = {0.0, length, clamp(c.driver_position)};
    for (const E2E_RC_CIRCUIT::LOAD& load : c.loads)
        if (load.set)
            keys.push_back(clamp(load.position));
    // Equal positions become one node; otherwise a section of no length would be written between
    // them. A wire of length 0 ends up with a single node and no wire resistor.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const double section = std::min(section_um, std::max(SIMULATOR_SEGMENT_UM, length / 20000.0));
    std::vector<double> points;
    for (std::size_t k = 0; k < keys.size(); ++k)
    {
        points.push_back(keys[k]);
        if (k + 1 < keys.size())
        {
            const double span = keys[k + 1] - keys[k];
            // A span of 50 um with sections of 20 gives 2.5, hence 3 pieces with cuts 16.7 and
            // 33.3 um into the span. The 1e-9 absorbs rounding: a span of 40.000000001 um stays at
            // 2 pieces instead of getting a third.
            const int pieces = std::max(1, static_cast<int>(std::ceil(span / section - 1e-9)));
            for (int j = 1; j < pieces; ++j)
                points.push_back(keys[k] + span * j / pieces);
        }
    }
    // The keys were clamped in the same way and copied into points unchanged, so lower_bound lands
    // on the very node of a driver or load and not on a neighbour.
    auto node_at = [&](double position) {
        return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), clamp(position)) -
                                        points.begin());
    };
    std::vector<double> cap(points.size(), 0.0);
    std::ostringstream deck;
    deck << "* circuit of driver switch " << c.driver_type << ", run " << (run == 0 ? "max" : "min") << "\n";
    // The input, shifted so that it starts at 0, times made strictly increasing.
    const double shift = std::min(0.0, c.input_time.front());
    deck << "Vin in 0 PWL(";
    double last = -1.0;
    for (std::size_t i = 0; i < c.input_time.size(); ++i)
    {
        double t = c.input_time[i] - shift;
        if (t <= last)
            t = last + 1e-18;
        last = t;
        deck << (i == 0 ? "" : " ") << format(t) << " " << format(c.input_voltage[i]);
    }
    deck << ")\n";
    NLSPC_SWITCH_ELECTRICALS driver = electricals(c.driver_type);
    // A value of 0 or more in the circuit wins over the switch table; a negative one leaves the
    // table's in place.
    if (c.driver_resistance >= 0.0)
        driver.drive_resistance = c.driver_resistance;
    if (c.driver_capacitance >= 0.0)
        driver.output_capacitance = c.driver_capacitance;
    const std::size_t root = node_at(c.driver_position);
    deck << "Rdrv in n" << root << " " << format(std::max(MIN_RESISTANCE, driver.drive_resistance) * f) << "\n";
    cap[root] += driver.output_capacitance;
    // Each section is a pi: its resistor between two nodes and half its capacitance at either end,
    // so an inner node collects a half from both sides.
    for (std::size_t p = 0; p + 1 < points.size(); ++p)
    {
        const double span = points[p + 1] - points[p];
        deck << "Rw" << p << " n" << p << " n" << p + 1 << " "
             << format(std::max(MIN_RESISTANCE, span * c.wire_resistance) * f) << "\n";
        cap[p] += 0.5 * span * c.wire_capacitance;
        cap[p + 1] += 0.5 * span * c.wire_capacitance;
    }
    for (const E2E_RC_CIRCUIT::LOAD& load : c.loads)
    {
        if (!load.set)
            continue;
        double value = load.capacitance;
        // A negative capacitance asks for the table's value, which is multiplied by the number of
        // switches. One given by the circuit is used as it stands, without the multiplicity.
        if (value < 0.0)
        {
            const NLSPC_SWITCH_ELECTRICALS e = electricals(load.switch_type);
            value = (load.mode == NLSPC_SWITCH_MODE_ON     ? e.input_capacitance_on
                     : load.mode == NLSPC_SWITCH_MODE_PARA ? e.input_capacitance_para
                                                           : e.input_capacitance_off) *
                    load.multiplicity;
        }
        cap[node_at(load.position)] += value;
    }
    // A bound of the largest Elmore time constant (all resistance times all capacitance) sets
    // the window and the step.
    double total_cap = 0.0;
    for (double value : cap)
        total_cap += value;
    // With 600 ohm of driver, 400 ohm of wire and 100 fF in total this is 100 ps; a factor f of
    // 1.1 makes it 121 ps below. The floor there keeps the window and the step above zero for a
    // circuit without capacitance.
    double tau = (driver.drive_resistance + length * c.wire_resistance) * total_cap;
    for (std::size_t p = 0; p < points.size(); ++p)
        if (cap[p] > 0.0)
            deck << "C" << p << " n" << p << " 0 " << format(cap[p] * f) << "\n";
    tau = std::max(tau * f * f, 1e-16);
    double t_settled = 0.0, ramp = 0.0;
    // Only segments in which the voltage changes count, so a flat tail of the input does not
    // lengthen the window. `ramp` ends up as the longest such segment.
    for (std::size_t i = 1; i < c.input_time.size(); ++i)
        if (c.input_voltage[i] != c.input_voltage[i - 1])
        {
            t_settled = c.input_time[i] - shift;
            ramp = std::max(ramp, c.input_time[i] - c.input_time[i - 1]);
        }
    const double stop = t_settled + 12.0 * tau;
    // Splits the shorter of ramp and tau into 400 steps, unless the window would then need more
    // than 200,000. With a ramp of 10 ps that ends at 10 ps and a tau of 100 ps, the window is
    // 1210 ps and the step 25 fs, which makes 48,400 steps.
    const double step = std::max(stop / 200000.0, (ramp > 0.0 ? std::min(ramp, tau) : tau) / 400.0);
    const bool rising = c.input_voltage.back() > c.input_voltage.front();
    deck << ".tran " << format(step) << " " << format(stop) << " 0 " << format(step) << "\n";
    // The delay runs from the input's crossing of the threshold to the node's crossing of the same
    // threshold on the same edge, as an RC network does not invert.
    for (std::size_t j = 0; j < c.measures.size(); ++j)
    {
        const E2E_RC_CIRCUIT::MEASURE& m = c.measures[j];
        const std::size_t node =
            m.load_index < 0 ? root : node_at(c.loads[static_cast<std::size_t>(m.load_index)].position);
        const char* edge = rising ? "RISE=1" : "FALL=1";
        deck << ".meas tran d" << j << " TRIG v(in) VAL=" << format(m.threshold) << " " << edge << " TARG v(n" << node
             << ") VAL=" << format(m.threshold) << " " << edge << "\n";
    }
    deck << ".end\n";
    return deck.str();
}

// True means that the child ended by itself, whatever its exit code; a run that went wrong inside
// ngspice shows only in the listing. A child killed by a signal gives false.
bool e2e_spawn_ngspice(const std::string& ngspice, const std::string& deck_path, const std::string& listing)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open: descriptor 1 is the listing by then, so the standard error goes there
    // too. The other way round it would go to the parent's standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string batch = "-b";
    char* argv[] = {const_cast<char*>(ngspice.c_str()), batch.data(), const_cast<char*>(deck_path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ngspice.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

bool e2e_run_ngspice(const std::string& ngspice, const std::string& deck_path, const std::string& listing,
                     const E2E_RC_CIRCUIT& circuit, std::vector<double>* delays)
{
    if (!e2e_spawn_ngspice(ngspice, deck_path, listing))
        return false;
    std::ifstream in(listing);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // -1 stays for a measure without a result in the listing, and the caller takes a negative
    // delay as missing.
    delays->assign(circuit.measures.size(), -1.0);
    for (std::size_t j = 0; j < circuit.measures.size(); ++j)
    {
        const std::string name = "\nd" + std::to_string(j);
        // The line break in `name` ties the match to the start of a line. For j = 1 the search
        // also stops at "d10 =", where the next character is 0 and not a space or =, so it goes on
        // to the next match.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        {
            std::size_t p = at + name.size();
            while (p < text.size() && text[p] == ' ')
                ++p;
            if (p >= text.size() || text[p] != '=')
                continue;
            (*delays)[j] = std::strtod(text.c_str() + p + 1, nullptr);
            break;
        }
    }
    return true;
}

std::string e2e_find_ngspice()
{
    return outside_tool_path(OUTSIDE_TOOL::NGSPICE);
}

namespace
{
// Every stage of the model's annotation, as the timing service hands them over.
class STAGE_RECORDER : public TIS_RC_STAGE_OBSERVER
{
public:
    explicit STAGE_RECORDER(dat_timing_models model) : m_model(model) {}
    // The check annotates with `serial` false, so reports may come from several workers at once,
    // hence the lock.
    void stage_simulated(const TIS_RC_STAGE& stage) override
    {
        if (stage.model != m_model)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        stages.push_back(stage);
    }
    void element_annotated(const TIS_RC_ELEMENT& element) override
    {
        if (element.model != m_model)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        reported[element.gid] = element;
    }
    std::vector<TIS_RC_STAGE> stages;
    // Each element's last report: what the store kept.
    std::map<unsigned, TIS_RC_ELEMENT> reported;

private:
    dat_timing_models m_model;
    std::mutex m_mutex;
};

// The input pin of a routing element, whose delays the store keeps.
const CDB_RE_OBJECT* element_input(const DESIGN_GEN_DESIGN& design, unsigned gid)
{
    const CDB_RE_NODE* node = design.get_re_netlist()->get_re_node(gid);
    return node != nullptr ? node->get_single_iterm() : nullptr;
}
}  // namespace

bool e2e_check_rc_stages_with_ngspice(DESIGN_GEN_DESIGN& design, dat_timing_models model, const std::string& ngspice,
                                      const std::string& folder, int sample, E2E_RC_AGREEMENT* agreement,
                                      std::string* error)
{
    STAGE_RECORDER recorder(model);
    // The recorder is a local object, so it is unregistered before any return can destroy it.
    tis_register_rc_stage_observer(&recorder);
    const bool annotated = ombrel_e2e_annotate(design, model, false, error);
    tis_register_rc_stage_observer(nullptr);
    if (!annotated)
        return false;
    const std::vector<TIS_RC_STAGE>& stages = recorder.stages;
    TIS_MANAGER* store = ombrel_e2e_store(model);
    if (store == nullptr)
    {
        *error = "no store of the model";
        return false;
    }
    // The points that book their delay to each routing element: (stage, point).
    std::map<unsigned, std::vector<std::pair<std::size_t, std::size_t>>> booked;
    // Turns the stages' lists round, from point to elements into element to points. An element
    // booked by points of two stages gets two entries, whose delays are added up below.
    for (std::size_t s = 0; s < stages.size(); ++s)
        for (std::size_t p = 0; p < stages[s].points.size(); ++p)
            for (unsigned gid : stages[s].points[p].elements)
                booked[gid].emplace_back(s, p);
    // The elements of the routed nets that stages time, in net order.
    std::vector<unsigned> elements;
    // Takes the elements that can be compared at all. The test on `reported` also makes sure that
    // the lookup by gid in the sampling loop finds an entry and does not create an empty one.
    for (std::int64_t n = 0; n < design.get_net_count(); ++n)
        for (const DESIGN_GEN_RC_ELEMENT& element : design.get_net(n).elements)
            if (element.parent >= 0 && booked.count(element.gid) != 0 && recorder.reported.count(element.gid) != 0 &&
                element_input(design, element.gid) != nullptr)
                elements.push_back(element.gid);
    if (elements.empty())
    {
        *error = "no routing element of the design's nets was timed by a simulated stage";
        return false;
    }
    // Every electrical comes from the stage itself: a value taken from anywhere else would make
    // the deck fail.
    const E2E_SWITCH_ELECTRICALS no_switch_table = [](int) {
        // A NaN from here reaches tau through the driver's resistance or the total capacitance,
        // and from there the times of the .tran line, so it cannot pass as a plausible value.
        const double none = std::nan("");
        NLSPC_SWITCH_ELECTRICALS e;
        e.drive_resistance = e.output_capacitance = none;
        e.input_capacitance_off = e.input_capacitance_on = e.input_capacitance_para = none;
        return e;
    };
    // ngspice's maximum-run delays of each stage run, by stage.
    std::map<std::size_t, std::vector<double>> measured;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(sample), elements.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        // Spreads the sample evenly over the list: 10 elements and a count of 4 give the indexes
        // 0, 2, 5 and 7.
        const unsigned gid = elements[k * elements.size() / count];
        const TIS_RC_ELEMENT& annotated = recorder.reported[gid];
        double sum[2] = {annotated.table_delay_s[0], annotated.table_delay_s[1]};  // fall, rise
        bool complete = true;
        for (const auto& [s, p] : booked[gid])
        {
            const TIS_RC_STAGE& stage = stages[s];
            // Several sampled elements can share a stage, so its deck is run once and the delays
            // are kept under the stage's index.
            auto it = measured.find(s);
            if (it == measured.end())
            {
                const E2E_RC_CIRCUIT circuit = e2e_rc_circuit_of(stage);
                const std::string deck = folder + "/stage" + std::to_string(s);
                if (!ombrel_e2e_write_file(deck + ".cir", e2e_spice_deck(circuit, 0, stage.min_run_factor,
                                                                          no_switch_table, stage.segment_um)))
                {
                    *error = "cannot write " + deck + ".cir";
                    return false;
                }
                std::vector<double> delays;
                if (!e2e_run_ngspice(ngspice, deck + ".cir", deck + ".log", circuit, &delays))
                {
                    *error = "ngspice did not run on " + deck + ".cir";
                    return false;
                }
                ++agreement->decks;
                it = measured.emplace(s, std::move(delays)).first;
            }
            const double delay = it->second[p];
            // The service's own maximum run did not cross the threshold here, so there is no delay
            // to add. This is tested first, so that a result missing from ngspice as well is not
            // noted as a failure.
            if (!stage.points[p].crossed[0])
                continue;
            // The service saw a crossing and ngspice gave none. The element is noted and left out
            // of the comparison, because its sum would be too small.
            if (delay < 0.0)
            {
                agreement->failures += "stage" + std::to_string(s) + " point " + std::to_string(p) +
                                       ": no delay from ngspice\n";
                complete = false;
                continue;
            }
            sum[stage.points[p].rise ? 1 : 0] += delay;
        }
        if (!complete)
            continue;
        float rise = 0.0f, fall = 0.0f, min_rise = 0.0f, min_fall = 0.0f;
        store->get_re_delay_value(element_input(design, gid), TIS_BASE_DELAY, &rise, &fall, &min_rise, &min_fall);
        const double library[2] = {static_cast<double>(fall), static_cast<double>(rise)};
        for (int edge = 0; edge < 2; ++edge)
        {
            // The scale applies to the whole sum, the table's part included. A library delay of
            // 102 ps against 100 ps from ngspice gives 0.02 and is listed; 100.5 ps gives 0.005
            // and passes. The 1e-18 keeps the division defined when ngspice's sum is 0.
            const double spice = annotated.delay_scale * sum[edge];
            const double difference = std::fabs(library[edge] - spice) / std::max(std::fabs(spice), 1e-18);
            agreement->worst = std::max(agreement->worst, difference);
            if (difference > 0.01)
            {
                char line[200];
                std::snprintf(line, sizeof line, "element %u %s: library %.6g s, ngspice %.6g s\n", gid,
                              edge == 1 ? "rise" : "fall", library[edge], spice);
                agreement->failures += line;
            }
        }
        ++agreement->elements;
    }
    // True says that the comparison was carried out, not that the delays agreed; the caller has to
    // look at the failures and the worst difference.
    return true;
}
