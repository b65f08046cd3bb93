#!/usr/bin/env python3
"""Writes the port-name tables of the atom netlist (src/db_port_type_strings_auto.cpp).

Every input port 0 .. 14177 and output port 0 .. 15140 has a name: the name of its own where
the netlist gives one (NAMED_* below), else the enumeration and its number, e.g.
"DB_INPUT_PORT_TYPE(31)".  The output is deterministic.  With --check the committed file is
compared with what this script writes now; a difference fails (exit status 1).
"""
import argparse
import pathlib
import sys

INPUT_COUNT = 14178
OUTPUT_COUNT = 15141

# Ports whose names the netlist's users spell out.
NAMED_INPUTS = {
    7: "DB_CLK",
    8: "DB_CLOCK_ENABLE",
    14177: "DB_NO_INPUT_PORT_USAGE",
}
NAMED_OUTPUTS = {}

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "db_port_type_strings_auto.cpp"


def table(ctype, count, named, enum_name):
    lines = [f"const char* const {ctype}[{count}] = {{"]
    for i in range(count):
        lines.append(f'    "{named.get(i, f"{enum_name}({i})")}",')
    lines.append("};")
    return "\n".join(lines)


def render():
    return "\n".join([
        "// Written by platform/ardwynne/tools/port_names.py; do not edit.",
        '#include "cdb_port_types.h"',
        "",
        table("DB_INPUT_PORT_TYPE_STRING", INPUT_COUNT, NAMED_INPUTS, "DB_INPUT_PORT_TYPE"),
        "",
        table("DB_OUTPUT_PORT_TYPE_STRING", OUTPUT_COUNT, NAMED_OUTPUTS, "DB_OUTPUT_PORT_TYPE"),
        "",
    ])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="fail when the committed file differs")
    args = parser.parse_args()
    text = render()
    if args.check:
        current = OUT.read_text() if OUT.exists() else ""
        if current != text:
            print(f"{OUT} is not what port_names.py writes now; run it", file=sys.stderr)
            return 1
        return 0
    OUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
