// Numbers in the words of the timing model's scripting commands and of the callers' texts.
// The words are outside input: every form is bounded, nothing overflows.
#pragma once

// The C library's decimal reading: leading blanks, an optional sign, digits; 0 when no digits
// lead.  False, with *value untouched, when the number does not fit 32 bits.
bool tis_read_decimal_word(const char* text, int* value);
