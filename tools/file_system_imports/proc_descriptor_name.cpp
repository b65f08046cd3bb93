// flagged: /proc/self/fd
#include <string>
// Builds a name that resolves only while the folder descriptor stays open.
std::string fixture(int folder, const std::string& name) { return "/proc/self/fd/" + std::to_string(folder) + "/" + name; }
