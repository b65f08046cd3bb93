// Internal to the byte-code reader and its check: the symbol lookup of
// PGMIO_JBI_JTAG::jbi_get_data that also answers how many words it handed out.
#pragma once

// As jbi_get_data without in_place; *count receives the number of words in *values.
int pgmio_jbi_get_words(const char* file, unsigned long length, const char* name, int* is_integer,
                        unsigned long* size, unsigned long** values, unsigned long* count);
