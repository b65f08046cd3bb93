#include "bcm_timing.h"
#include "bcm_timing_test.h"

#include "platform_file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{

using CORNER_KEY = std::tuple<int, int, int, int, int>;

CORNER_KEY key_of(const BCM_TEST_CORNER& c)
{
    return {c.device, c.speed, c.voltage, c.temperature, c.grade_revision};
}

struct SOURCE_ARC
{
    CORNER_KEY corner;
    BCM_TIMING_ARC arc;
    int setting;
};

struct FAMILY_DATA
{
    std::map<int, std::vector<std::string>> settings;
    std::map<int, std::vector<SOURCE_ARC>> arcs;
};

std::map<int, FAMILY_DATA>& source()
{
    static std::map<int, FAMILY_DATA> s;
    return s;
}

// Text fields in dumps: backslash, tab and line ends escaped so no text changes the layout.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}


}  // namespace

// What a netlist of one type at one corner holds.
struct BCM_TIMING_NETLIST::DATA
{
    std::vector<std::string> settings;
    std::vector<std::pair<BCM_TIMING_ARC, int>> arcs;  // arc, setting or -1
};

BCM_TIMING_NETLIST::BCM_TIMING_NETLIST(int id, TINFO_NETLIST_ENUM type, bool keep_debug,
                                       std::shared_ptr<const DATA> data)
    : m_id(id), m_type(type), m_keep_debug(keep_debug), m_data(std::move(data))
{
}

BCM_TIMING_NETLIST::~BCM_TIMING_NETLIST() = default;

void BCM_TIMING_NETLIST::get_arcs(std::vector<BCM_TIMING_ARC>& arcs) const
{
    arcs.clear();
    for (const auto& [arc, setting] : m_data->arcs)
        if (setting < 0 || std::find(m_applied.begin(), m_applied.end(), setting) != m_applied.end())
            arcs.push_back(arc);
}

bool BCM_TIMING_NETLIST::apply_setting(int setting_id)
{
    if (setting_id < 0 || setting_id >= static_cast<int>(m_data->settings.size()))
        return false;
    if (std::find(m_applied.begin(), m_applied.end(), setting_id) == m_applied.end())
        m_applied.push_back(setting_id);
    return true;
}

void BCM_TIMING_NETLIST::mark_physical_port(std::uint64_t port)
{
    if (!is_physical_port_marked(port))
        m_marked.push_back(port);
}

bool BCM_TIMING_NETLIST::is_physical_port_marked(std::uint64_t port) const
{
    return std::find(m_marked.begin(), m_marked.end(), port) != m_marked.end();
}

void BCM_TIMING_NETLIST::add_debug_info(const std::string& category, const std::string& text1,
                                        const std::string& text2, const std::string& text3)
{
    if (m_keep_debug)
        m_debug.push_back({category, text1, text2, text3});
}

bool BCM_TIMING_NETLIST::get_arc_settings(std::uint64_t source, std::uint64_t destination,
                                          std::vector<int>& setting_ids) const
{
    setting_ids.clear();
    bool found = false;
    for (const auto& [arc, setting] : m_data->arcs) {
        if (arc.m_source != source || arc.m_destination != destination)
            continue;
        found = true;
        if (setting >= 0 && std::find(setting_ids.begin(), setting_ids.end(), setting) == setting_ids.end())
            setting_ids.push_back(setting);
    }
    return found;
}

bool BCM_TIMING_NETLIST::get_path_delay(std::uint64_t source, std::uint64_t destination,
                                        TAPI_TIMING_EDGE_DELAYS& delays, int /*mode*/) const
{
    std::vector<BCM_TIMING_ARC> arcs;
    get_arcs(arcs);
    for (const BCM_TIMING_ARC& arc : arcs) {
        if (arc.m_source == source && arc.m_destination == destination) {
            delays = arc.m_delays;
            return true;
        }
    }
    return false;
}

std::string BCM_TIMING_NETLIST::to_text() const
{
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "netlist %d type %d\n", m_id, static_cast<int>(m_type));
    text += line;
    for (int setting : m_applied)
        text += "setting " + std::to_string(setting) + " " + escape(m_data->settings[static_cast<std::size_t>(setting)]) +
                "\n";
    for (std::uint64_t port : m_marked) {
        std::snprintf(line, sizeof line, "port %016llx\n", static_cast<unsigned long long>(port));
        text += line;
    }
    std::vector<BCM_TIMING_ARC> arcs;
    get_arcs(arcs);
    for (const BCM_TIMING_ARC& a : arcs) {
        std::snprintf(line, sizeof line, "arc %016llx %016llx %d", static_cast<unsigned long long>(a.m_source),
                      static_cast<unsigned long long>(a.m_destination), a.m_unateness);
        text += line;
        for (float d : a.m_delays.m_delays) {
            std::snprintf(line, sizeof line, " %.6e", static_cast<double>(d));
            text += line;
        }
        text += "\n";
    }
    for (const auto& record : m_debug) {
        text += "debug";
        for (const std::string& field : record)
            text += "\t" + escape(field);
        text += "\n";
    }
    text += "end\n";
    return text;
}

struct BCM_TIMING_NETLIST_MANAGER::IMPL
{
    DEV_FAMILY_ENUM family;
    bool db_loaded = false;
    std::map<int, std::shared_ptr<const BCM_TIMING_NETLIST::DATA>> loaded;
    std::vector<std::unique_ptr<BCM_TIMING_NETLIST>> netlists;
};

BCM_TIMING_NETLIST_MANAGER::BCM_TIMING_NETLIST_MANAGER(DEV_FAMILY_ENUM family) : m_impl(std::make_unique<IMPL>())
{
    m_impl->family = family;
}

BCM_TIMING_NETLIST_MANAGER::~BCM_TIMING_NETLIST_MANAGER() = default;

bool BCM_TIMING_NETLIST_MANAGER::load_timing_db(DEV_FAMILY_ENUM family)
{
    if (source().count(family) == 0)
        return false;
    m_impl->family = family;
    m_impl->db_loaded = true;
    m_impl->loaded.clear();
    return true;
}

bool BCM_TIMING_NETLIST_MANAGER::load_timing_corner(DEV_DEVICE_ENUM device, DEV_SPEED_ENUM speed,
                                                    DEV_VOLTAGE_ENUM voltage, int temperature,
                                                    DEV_GRADE_REVISION_ENUM grade_revision,
                                                    std::vector<TINFO_NETLIST_ENUM> types)
{
    if (!m_impl->db_loaded)
        return false;
    const FAMILY_DATA& data = source()[m_impl->family];
    const CORNER_KEY corner{device, speed, voltage, temperature, grade_revision};
    bool all = true;
    for (TINFO_NETLIST_ENUM type : types) {
        auto netlist = std::make_shared<BCM_TIMING_NETLIST::DATA>();
        const auto s = data.settings.find(type);
        if (s != data.settings.end())
            netlist->settings = s->second;
        const auto a = data.arcs.find(type);
        if (a != data.arcs.end())
            for (const SOURCE_ARC& arc : a->second)
                if (arc.corner == corner)
                    netlist->arcs.emplace_back(arc.arc, arc.setting);
        if (netlist->arcs.empty() && netlist->settings.empty()) {
            all = false;
            continue;
        }
        m_impl->loaded[type] = std::move(netlist);
    }
    return all;
}

BCM_TIMING_NETLIST* BCM_TIMING_NETLIST_MANAGER::generate_netlist(TINFO_NETLIST_ENUM type, bool keep_debug)
{
    const auto it = m_impl->loaded.find(type);
    if (it == m_impl->loaded.end())
        return nullptr;
    const int id = static_cast<int>(m_impl->netlists.size());
    m_impl->netlists.push_back(std::make_unique<BCM_TIMING_NETLIST>(id, type, keep_debug, it->second));
    return m_impl->netlists.back().get();
}

bool BCM_TIMING_NETLIST_MANAGER::dump_netlists(const std::string& path) const
{
    std::string text = "BCM_TIMING_NETLISTS " + std::to_string(m_impl->netlists.size()) + "\n";
    for (const auto& netlist : m_impl->netlists)
        text += netlist->to_text();
    return platform_replace_file(path, text) == PLATFORM_WRITE_OK;
}

void bcm_test_add_family(DEV_FAMILY_ENUM family)
{
    source()[family];
}

void bcm_test_set_settings(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const std::vector<std::string>& names)
{
    source()[family].settings[type] = names;
}

void bcm_test_add_arc(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const BCM_TEST_CORNER& corner,
                      const BCM_TIMING_ARC& arc, int setting)
{
    source()[family].arcs[type].push_back({key_of(corner), arc, setting});
}

void bcm_test_reset()
{
    source().clear();
}
