/*
 * Keeps an atomic mode flag and a map of texts guarded by a mutex, both for the whole process. The
 * setter for C strings hands over to the one for std::string, which takes the lock. The flag has
 * no influence on the map.
 */
#include "tst.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::atomic<bool> g_regtest_mode{false};

struct VALUE_STORE
{
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::string> values;
};

VALUE_STORE& store()
{
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static VALUE_STORE* s = new VALUE_STORE;
    return *s;
}

}  // namespace

bool tst_is_regtest_mode() { return g_regtest_mode.load(); }

void tst_set_regtest_mode(bool on) { g_regtest_mode.store(on); }

bool tst_get_value(const char* section, const char* key, std::string& value)
{
    if (section == nullptr || key == nullptr)
        return false;
    VALUE_STORE& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find({section, key});
    if (it == s.values.end())
        return false;
    value = it->second;
    return true;
}

void tst_set_value(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr)
        return;
    // A null value is stored as an empty text, which a later lookup finds as present.
    tst_set_value(std::string(section), std::string(key), std::string(value != nullptr ? value : ""));
}

void tst_set_value(const std::string& section, const std::string& key, const std::string& value)
{
    VALUE_STORE& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.values[{section, key}] = value;
}
