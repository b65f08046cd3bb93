// Interface of the objects that translate one enumeration to and from its
// strings: each value has a debug string and, for some enumerations, a user
// string; every such string (ignoring case) leads back to its value.
#pragma once

// Same definition as in qtl.h, so that this header stands on its own.
#ifndef NESTRELL_EXPORT
#define NESTRELL_EXPORT __attribute__((visibility("default")))
#endif

class NESTRELL_EXPORT QTL_ENUM_TRANSLATOR
{
public:
    virtual ~QTL_ENUM_TRANSLATOR() {}

    // Whether the text names a value of the enumeration. The text is non-null.
    virtual bool exists_by_string(const char* text) const = 0;

    // The value that the text names, or -1 when it names none. The text is non-null.
    virtual int get_value_by_string(const char* text) const = 0;

    // The debug string of a value; an illegal value is a fatal internal error.
    virtual const char* get_debug_string(int value) const = 0;

    // The user string of a value, or null when the value has none.
    virtual const char* get_user_string(int value) const = 0;
};
