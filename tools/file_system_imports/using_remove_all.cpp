// flagged: std::filesystem::remove_all
#include <filesystem>
using std::filesystem::remove_all;
// Returns the number of entries removed, 0 when path does not exist.
unsigned long fixture(const std::filesystem::path& path) { return static_cast<unsigned long>(remove_all(path)); }
