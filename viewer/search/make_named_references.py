#!/usr/bin/env python3
"""Writes named_references.inc, the table of HTML's named character
references, from the WHATWG list that Python keeps (html.entities.html5).

Run from this folder: python3 make_named_references.py > named_references.inc
"""
import html.entities

HEADER = """\
// The named character references of HTML, as browsers know them: the name
// without its "&" and ";", the one or two code points it stands for, and
// whether a browser also takes the name without its ";" (the 106 names that
// older pages wrote that way). Sorted by name in byte order, for a binary
// search. Written by make_named_references.py; not edited by hand.
// clang-format off"""


def main():
    table = html.entities.html5
    legacy = {name for name in table if not name.endswith(";")}
    names = sorted(name[:-1] for name in table if name.endswith(";"))
    lines, line = [], "   "
    for name in names:
        points = [ord(c) for c in table[name + ";"]] + [0]
        entry = ' {"%s", 0x%X, 0x%X, %s},' % (
            name, points[0], points[1], "true" if name in legacy else "false")
        if len(line) + len(entry) > 99:
            lines.append(line)
            line = "   "
        line += entry
    lines.append(line)
    print(HEADER)
    print("\n".join(lines))
    print("// clang-format on")


if __name__ == "__main__":
    main()
