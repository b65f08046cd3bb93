// flagged: LocalFileFormatTarget::LocalFileFormatTarget
#include <xercesc/framework/LocalFileFormatTarget.hpp>
// The caller owns the returned target and deletes it through the base type.
xercesc::XMLFormatTarget* fixture(const char* path) { return new xercesc::LocalFileFormatTarget(path); }
