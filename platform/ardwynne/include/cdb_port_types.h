// Port types of atom terms.  Input ports are numbered 0 .. DB_MAX_INPUT_PORT_TYPE (the last
// one, DB_MAX_INPUT_PORT_TYPE itself, stands for "no usage"); output ports 0 ..
// DB_MAX_OUTPUT_PORT_TYPE - 1.  Every number has a name in the two string tables; a port
// without a name of its own is named by its number ("DB_INPUT_PORT_TYPE(31)").
#pragma once

#define ARDWYNNE_EXPORT __attribute__((visibility("default")))

enum DB_INPUT_PORT_TYPE : int
{
    DB_MAX_INPUT_PORT_TYPE = 14177
};

enum DB_OUTPUT_PORT_TYPE : int
{
    DB_MAX_OUTPUT_PORT_TYPE = 15141
};

// Buried ports: points inside an atom between its inputs and outputs.
enum DB_BURIED_PORT_TYPE : int
{
    DB_MAX_BURIED_PORT_TYPE = 1024
};

constexpr int DB_INPUT_PORT_TYPE_COUNT = DB_MAX_INPUT_PORT_TYPE + 1;
constexpr int DB_OUTPUT_PORT_TYPE_COUNT = DB_MAX_OUTPUT_PORT_TYPE;

ARDWYNNE_EXPORT extern const char* const DB_INPUT_PORT_TYPE_STRING[DB_INPUT_PORT_TYPE_COUNT];
ARDWYNNE_EXPORT extern const char* const DB_OUTPUT_PORT_TYPE_STRING[DB_OUTPUT_PORT_TYPE_COUNT];
