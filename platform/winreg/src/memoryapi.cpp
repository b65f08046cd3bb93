// Private page-file mappings: locked, left out of core dumps and children, wiped on release.
#include "memoryapi.h"
#include "winreg_test.h"
#include "suite_file_read.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// Inclusive upper bound on the size asked for: 1048576 bytes pass, 1048577 are refused before any
// memory is mapped.
constexpr std::size_t MAX_MAPPING_BYTES = 1024 * 1024;

// The address of this object is the HANDLE given to the caller. The open handle and the count of
// views each keep it alive, so handle and views may be given up in either order; the last one to
// go frees it.
struct MAPPING
{
    unsigned char* base;
    std::size_t size;       // bytes asked for
    // The length that is locked, wiped and unmapped, so it must stay the length given to mmap.
    std::size_t reserved;   // whole pages
    unsigned views = 0;
    bool handle_open = true;
};

// Guards both containers and the fields of every MAPPING in them; s_last_error is per thread and
// needs no lock.
std::mutex s_mutex;
// A handle is looked up here by its pointer value before it is dereferenced, so a handle no longer
// in the set is answered with an error.
std::set<MAPPING*> s_mappings;
// An entry exists from creation on, before any view is mapped, so a hit here must still be checked
// against views.
std::map<const unsigned char*, MAPPING*> s_views;  // base address -> mapping (one entry per mapping)
thread_local DWORD s_last_error = ERROR_SUCCESS;

// The pages are locked through the system call itself: sanitizer runtimes replace mlock and
// munlock with calls that do nothing, which would leave key pages swappable in such builds.
int lock_pages(void* p, std::size_t n)
{
    return static_cast<int>(::syscall(SYS_mlock, p, n));
}

int unlock_pages(void* p, std::size_t n)
{
    return static_cast<int>(::syscall(SYS_munlock, p, n));
}

// The caller holds s_mutex and must not touch m afterwards, as it may be deleted.
void release_if_unused(MAPPING* m)
{
    if (m->handle_open || m->views != 0)
        return;
    // The wipe comes before the unlock, so that the contents can't reach swap in between. Unlike a
    // plain memset, explicit_bzero is not optimised away just because the memory is dropped next.
    explicit_bzero(m->base, m->reserved);
    unlock_pages(m->base, m->reserved);
    munmap(m->base, m->reserved);
    s_views.erase(m->base);
    s_mappings.erase(m);
    delete m;
}

// Finds the live view holding an address anywhere in its pages; the caller holds s_mutex. With
// bases 0x1000 and 0x5000 of 0x1000 bytes each, 0x1800 steps back from 0x5000 to 0x1000 and
// matches, while 0x2000 is past the end and gives null.
MAPPING* mapping_of_address(const void* address)
{
    const auto* p = static_cast<const unsigned char*>(address);
    auto it = s_views.upper_bound(p);
    if (it == s_views.begin())
        return nullptr;
    --it;
    MAPPING* m = it->second;
    return (p >= m->base && p < m->base + m->reserved && m->views > 0) ? m : nullptr;
}

}  // namespace

DWORD GetLastError()
{
    return s_last_error;
}

void SetLastError(DWORD code)
{
    s_last_error = code;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE || name != nullptr) {
        s_last_error = ERROR_NOT_SUPPORTED;
        return nullptr;
    }
    if ((protect & ~static_cast<DWORD>(SEC_COMMIT)) != PAGE_READWRITE) {
        s_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // DWORD is an unsigned long, which may have 64 bits, so each half is cut to 32 bits before
    // they are joined.
    const std::uint64_t size = (static_cast<std::uint64_t>(size_high & 0xFFFFFFFFul) << 32) | (size_low & 0xFFFFFFFFul);
    if (size == 0 || size > MAX_MAPPING_BYTES) {
        s_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, 8192
    // bytes.
    const std::size_t reserved = (static_cast<std::size_t>(size) + page - 1) / page * page;
    void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        s_last_error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // All three protections must hold or the mapping is given up; locking can fail on the
    // process's limit for locked memory.
    if (madvise(p, reserved, MADV_DONTDUMP) != 0 || madvise(p, reserved, MADV_DONTFORK) != 0 ||
        lock_pages(p, reserved) != 0) {
        munmap(p, reserved);
        s_last_error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s_mutex);
    auto* m = new MAPPING{static_cast<unsigned char*>(p), static_cast<std::size_t>(size), reserved};
    s_mappings.insert(m);
    s_views[m->base] = m;
    return m;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    auto* m = static_cast<MAPPING*>(mapping);
    if (mapping == nullptr || s_mappings.count(m) == 0 || !m->handle_open) {
        s_last_error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Only views from offset 0 are given; bytes is checked but does not shorten the view.
    if ((access & (FILE_MAP_WRITE | FILE_MAP_READ)) == 0 || offset_high != 0 || offset_low != 0 || bytes > m->size) {
        s_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // Every view of a mapping has the same address, so two calls here need two calls of
    // UnmapViewOfFile.
    ++m->views;
    return m->base;
}

BOOL UnmapViewOfFile(LPCVOID view)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    // Needs the exact base address, whereas FlushViewOfFile takes any address inside the view.
    const auto it = s_views.find(static_cast<const unsigned char*>(view));
    if (view == nullptr || it == s_views.end() || it->second->views == 0) {
        s_last_error = ERROR_INVALID_ADDRESS;
        return FALSE;
    }
    MAPPING* m = it->second;
    --m->views;
    release_if_unused(m);
    return TRUE;
}

// No file stands behind the pages, so nothing is written; only the range is checked.
BOOL FlushViewOfFile(LPCVOID address, SIZE_T bytes)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    MAPPING* m = mapping_of_address(address);
    if (m == nullptr || static_cast<const unsigned char*>(address) + bytes > m->base + m->reserved) {
        s_last_error = ERROR_INVALID_ADDRESS;
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    auto* m = static_cast<MAPPING*>(handle);
    if (handle == nullptr || s_mappings.count(m) == 0 || !m->handle_open) {
        s_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    // Views still mapped stay usable; a second close, or a new view through this handle, now
    // fails.
    m->handle_open = false;
    release_if_unused(m);
    return TRUE;
}

std::size_t winreg_test_live_mappings()
{
    std::lock_guard<std::mutex> guard(s_mutex);
    return s_mappings.size();
}

bool winreg_test_view_is_protected(LPCVOID view)
{
    unsigned long start = 0;
    {
        std::lock_guard<std::mutex> guard(s_mutex);
        MAPPING* m = mapping_of_address(view);
        if (m == nullptr)
            return false;
        start = reinterpret_cast<unsigned long>(m->base);
    }
    // The kernel's own account of the region: "lo" locked, "dd" not dumped.
    FILE* f = suite_file_fopen_read("/proc/self/smaps");
    if (f == nullptr)
        return false;
    char line[512];
    bool in_region = false, result = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, ':') != nullptr &&
            line[std::strcspn(line, " ")] == ' ' && std::strncmp(line, "VmFlags", 7) != 0) {
            // A range test, not equality, because the kernel may merge neighbouring mappings into
            // one region that starts lower.
            in_region = lo <= start && start < hi;
            continue;
        }
        if (in_region && std::strncmp(line, "VmFlags:", 8) == 0) {
            const std::string flags = std::string(" ") + (line + 8);
            result = flags.find(" lo") != std::string::npos && flags.find(" dd") != std::string::npos;
            break;
        }
    }
    std::fclose(f);
    return result;
}
