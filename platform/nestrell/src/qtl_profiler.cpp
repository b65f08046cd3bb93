/*
 * Logs the opening and closing of profiling sections in one process-wide list for tests. A
 * section's constructor and destructor each pass an event to record(), which drops it unless
 * recording is on. One mutex guards both flag and list, so sections on several threads are logged
 * in the order they take the lock.
 */
#include "qtl.h"
#include "qtl_test.h"

#include <mutex>
#include <utility>

namespace
{

std::mutex s_mutex;
bool s_recording = false;
std::vector<QTL_TEST_PROFILE_EVENT> s_record;

void record(QTL_TEST_PROFILE_EVENT event)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_recording)
        s_record.push_back(std::move(event));
}

std::string text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

QTL_PROFILER::QTL_PROFILER(const char* label, const char* group, unsigned level, bool enabled) : m_label(text_of(label))
{
    record(QTL_TEST_PROFILE_EVENT{true, text_of(label), text_of(group), level, enabled});
}

QTL_PROFILER::~QTL_PROFILER() { record(QTL_TEST_PROFILE_EVENT{false, m_label, "", 0, false}); }

void qtl_test_start_profile_record()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_record.clear();
    s_recording = true;
}

void qtl_test_stop_profile_record()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_recording = false;
}

std::vector<QTL_TEST_PROFILE_EVENT> qtl_test_get_profile_record()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_record;
}
