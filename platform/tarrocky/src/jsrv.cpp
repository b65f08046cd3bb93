// JTAG server client, kept in the process.
#include "jsrv.h"
#include "tarrocky_test.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The object behind a JSRV_HARDWARE handle. A chain can be read once `scanned` is set, and adding
// its cable again resets the flag.
struct JSRV_CHAIN_IMPL
{
    std::vector<TARROCKY_CHAIN_DEVICE> devices;
    bool scanned = false;
};

namespace {

struct DEFINITION
{
    std::uint32_t idcode;
    std::uint32_t mask;
    std::uint8_t ir_length;
    // An owned copy of the caller's name; its c_str() is what the read calls hand out.
    std::string name;
};

struct INJECTED
{
    int error;
    unsigned times;
};

// Guards the tables below. injected() and valid_chain() expect the caller to hold it and must not
// lock it themselves, since a std::mutex is not recursive.
std::mutex s_mutex;
std::deque<DEFINITION> s_definitions;
// Owns the chains. A handle is the bare pointer, so it lasts until tarrocky_test_reset clears the
// map.
std::map<std::string, std::unique_ptr<JSRV_CHAIN_IMPL>> s_cables;
std::map<TARROCKY_CALL, INJECTED> s_failures;
std::deque<TARROCKY_DEFINED_ANSWER> s_defined_answers;

// An injected failure for this call, or 0.
int injected(TARROCKY_CALL call)
{
    auto it = s_failures.find(call);
    if (it == s_failures.end())
        return 0;
    const int error = it->second.error;
    // With times = 2 two calls fail and the third runs normally. A stored 0 would wrap around
    // here, which is why tarrocky_test_fail erases the entry instead of storing 0.
    if (--it->second.times == 0)
        s_failures.erase(it);
    return error;
}

bool clash(std::uint32_t a, std::uint32_t a_mask, std::uint32_t b, std::uint32_t b_mask)
{
    // The XOR leaves the bits that differ, and those that either mask ignores are dropped.
    // 0x12345678 and 0x22345678 differ in 0x30000000, so they clash if one mask is 0xF0000000 and
    // are distinct if both masks are 0.
    return ((a ^ b) & ~(a_mask | b_mask)) == 0;
}

bool valid_chain(JSRV_HARDWARE hardware)
{
    // Compares addresses without reading through `hardware`, so a null or unknown handle can be
    // refused.
    for (const auto& [name, chain] : s_cables)
        if (chain.get() == hardware)
            return true;
    return false;
}

}  // namespace

int jsrv_get_defined_devices(unsigned* count, JSRV_DEVICE* devices)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Comes before the argument checks, so an injected failure wins even over a null `count` and
    // leaves a scripted answer in the queue.
    if (const int e = injected(TARROCKY_GET_DEFINED_DEVICES))
        return e;
    if (count == nullptr)
        return JSRV_ERROR_INVALID_ARGUMENT;
    if (!s_defined_answers.empty()) {
        // A copy, because pop_front destroys the queued element.
        const TARROCKY_DEFINED_ANSWER answer = s_defined_answers.front();
        s_defined_answers.pop_front();
        // *count is still the caller's capacity here and must be read before it is overwritten:
        // with capacity 1 and three records, one is copied.
        if (devices != nullptr)
            for (unsigned i = 0; i < *count && i < answer.records.size(); ++i)
                devices[i] = answer.records[i];
        *count = answer.count;
        return answer.error;
    }
    const unsigned n = static_cast<unsigned>(s_definitions.size());
    // An empty table is a success even without an array, so a size query with null `devices` does
    // not always answer JSRV_ERROR_BUFFER_TOO_SMALL.
    if (n == 0) {
        *count = 0;
        return JSRV_SUCCESS;
    }
    if (devices == nullptr || *count < n) {
        *count = n;
        return JSRV_ERROR_BUFFER_TOO_SMALL;
    }
    for (unsigned i = 0; i < n; ++i) {
        const DEFINITION& d = s_definitions[i];
        devices[i] = JSRV_DEVICE{d.idcode, d.mask, d.ir_length, {}, d.name.c_str()};
    }
    *count = n;
    return JSRV_SUCCESS;
}

int jsrv_define_device(const JSRV_DEVICE* device)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (const int e = injected(TARROCKY_DEFINE_DEVICE))
        return e;
    if (device == nullptr || device->name == nullptr || device->ir_length == 0)
        return JSRV_ERROR_INVALID_ARGUMENT;
    // Reads at most 256 characters, enough to tell an allowed name of 255 from one that is too
    // long.
    const std::size_t length = strnlen(device->name, JSRV_MAX_NAME_LENGTH + 1);
    if (length == 0 || length > JSRV_MAX_NAME_LENGTH)
        return JSRV_ERROR_INVALID_ARGUMENT;
    // Clashes are looked for before the size limit, so a duplicate is reported as such even when
    // the table is full.
    for (const DEFINITION& d : s_definitions)
        if (clash(d.idcode, d.mask, device->idcode, device->mask))
            return JSRV_ERROR_ALREADY_DEFINED;
    if (s_definitions.size() >= JSRV_MAX_DEFINED_DEVICES)
        return JSRV_ERROR_TABLE_FULL;
    s_definitions.push_back(DEFINITION{device->idcode, device->mask, device->ir_length, std::string(device->name, length)});
    return JSRV_SUCCESS;
}

int jsrv_undefine_device(std::uint32_t idcode, std::uint32_t mask)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (const int e = injected(TARROCKY_UNDEFINE_DEVICE))
        return e;
    for (auto it = s_definitions.begin(); it != s_definitions.end(); ++it) {
        // Compares exactly instead of using clash(), so a definition that merely overlaps under
        // its mask stays.
        if (it->idcode == idcode && it->mask == mask) {
            s_definitions.erase(it);
            return JSRV_SUCCESS;
        }
    }
    return JSRV_ERROR_NOT_FOUND;
}

int jsrv_find_hardware(const char* cable_name, JSRV_HARDWARE* hardware, unsigned /*timeout_ms*/)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (const int e = injected(TARROCKY_FIND_HARDWARE))
        return e;
    if (cable_name == nullptr || hardware == nullptr)
        return JSRV_ERROR_INVALID_ARGUMENT;
    const auto it = s_cables.find(cable_name);
    if (it == s_cables.end())
        return JSRV_ERROR_NOT_FOUND;
    *hardware = it->second.get();
    return JSRV_SUCCESS;
}

int jsrv_read_device_chain(JSRV_HARDWARE hardware, unsigned* count, JSRV_DEVICE* devices, bool with_names)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (const int e = injected(TARROCKY_READ_DEVICE_CHAIN))
        return e;
    if (count == nullptr || !valid_chain(hardware))
        return JSRV_ERROR_INVALID_ARGUMENT;
    if (!hardware->scanned)
        return JSRV_ERROR_CHAIN_NOT_SCANNED;
    const unsigned n = static_cast<unsigned>(hardware->devices.size());
    // An empty chain needs no array and succeeds with a count of 0.
    if (n > 0 && (devices == nullptr || *count < n)) {
        *count = n;
        return JSRV_ERROR_BUFFER_TOO_SMALL;
    }
    for (unsigned i = 0; i < n; ++i) {
        const TARROCKY_CHAIN_DEVICE& c = hardware->devices[i];
        JSRV_DEVICE d{c.idcode, 0, c.ir_length, {}, nullptr};
        // The chain's own IDCODE gets mask 0, so the definition's mask alone decides. Definitions
        // that clash are refused, so no more than one can match. The IR length stays that of the
        // chain.
        if (with_names)
            for (const DEFINITION& def : s_definitions)
                if (clash(def.idcode, def.mask, c.idcode, 0)) {
                    d.name = def.name.c_str();
                    d.mask = def.mask;
                    break;
                }
        devices[i] = d;
    }
    *count = n;
    return JSRV_SUCCESS;
}

int jsrv_scan_device_chain(JSRV_HARDWARE hardware)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (const int e = injected(TARROCKY_SCAN_DEVICE_CHAIN))
        return e;
    if (!valid_chain(hardware))
        return JSRV_ERROR_INVALID_ARGUMENT;
    hardware->scanned = true;
    return JSRV_SUCCESS;
}

void tarrocky_test_reset()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_definitions.clear();
    s_cables.clear();
    s_failures.clear();
    s_defined_answers.clear();
}

void tarrocky_test_add_cable(const std::string& name, const std::vector<TARROCKY_CHAIN_DEVICE>& chain)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // An existing chain object is refilled in place, so a handle found earlier stays valid but
    // needs a new scan.
    auto& slot = s_cables[name];
    if (!slot)
        slot = std::make_unique<JSRV_CHAIN_IMPL>();
    slot->devices = chain;
    slot->scanned = false;
}

void tarrocky_test_script_defined_devices(const std::vector<TARROCKY_DEFINED_ANSWER>& answers)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_defined_answers.assign(answers.begin(), answers.end());
}

void tarrocky_test_fail(TARROCKY_CALL call, int error, unsigned times)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Zero cancels a pending failure of this call.
    if (times == 0)
        s_failures.erase(call);
    else
        s_failures[call] = INJECTED{error, times};
}
