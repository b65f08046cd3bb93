// flagged: remove
extern "C" int remove(const char* path) noexcept;
// The unqualified call binds to the C-linkage declaration above, without <cstdio>.
int fixture(const char* path) { return remove(path); }
