#!/usr/bin/env python3
"""Checks the embedded resource table and writes the unit that embeds it.

The build runs it (see CMakeLists.txt); by hand:

    python3 tools/resources/embed.py resources/resources.txt resources build/ResourceTable.cpp

resources/resources.txt is the table: one resource file per line, as a path below resources/,
and "count .<extension> <n>" lines that give how many resources of each kind the table holds.
The run fails (and so fails the build) when
  - a listed file is missing, or a file below resources/ is not listed (README.md and the
    default state templates in templates/ are not resources of the table),
  - a name is listed twice, two files share a name, or a name is not made of letters, digits,
    "_" and "." (the record's identifier is made from it),
  - the count of a kind differs from its "count" line, or a kind has no "count" line.

The written unit holds one mutable block per resource, its bytes scrambled under a one-byte
key of its own (see BinaryObject), and one BinaryObject record per resource that restores
its block while the image loads:
  - waves/<stem>.wave       -> FactoryWaveResources::<stem>   (wave/FactoryWaveResources.h)
  - art/<file>              -> Resources::<file with "." as "_"> (resources/ArtResources.h)
  - any other <file>        -> Resources::<file with "." as "_"> (resources/Resources.h)
The output is deterministic: the key of a resource is derived from its name.
"""

import os
import re
import sys
import zlib

# Embedded apart from the table (by juce_add_binary_data, see CMakeLists.txt): the default state templates and the
# fonts, which their reader finds by file name.
EXCLUDED_FOLDERS = ("templates", "fonts")
EXCLUDED_NAMES = ("README.md", "resources.txt")


def key_at(key, position):
    shift = position & 7
    return ((key << shift) | (key >> ((8 - shift) & 7))) & 0xFF


def key_of(name):
    return 1 + zlib.crc32(name.encode("ascii")) % 255


def record_name(path):
    folder, name = os.path.split(path)
    if folder == "waves" and name.endswith(".wave"):
        return "FactoryWaveResources::" + name[: -len(".wave")]
    return "Resources::" + name.replace(".", "_")


def read_table(table_path):
    paths, counts = [], {}
    with open(table_path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "count":
                if len(words) != 3 or not words[1].startswith("."):
                    fail("%s:%d: expected 'count .<extension> <n>'" % (table_path, number))
                counts[words[1]] = int(words[2])
            else:
                paths.append(line)
    return paths, counts


def fail(message):
    sys.stderr.write("embed.py: " + message + "\n")
    sys.exit(1)


def check(paths, counts, root):
    problems = []
    present = set()
    for folder, folders, files in os.walk(root):
        relative_folder = os.path.relpath(folder, root)
        if relative_folder.split(os.sep)[0] in EXCLUDED_FOLDERS:
            continue
        for name in files:
            if name in EXCLUDED_NAMES or name.startswith("."):
                continue
            present.add(os.path.normpath(os.path.join(relative_folder, name)).replace(os.sep, "/"))
    listed = [os.path.normpath(p).replace(os.sep, "/") for p in paths]
    for path in sorted(set(p for p in listed if listed.count(p) > 1)):
        problems.append("listed twice: " + path)
    for path in sorted(set(listed) - present):
        problems.append("listed but missing: " + path)
    for path in sorted(present - set(listed)):
        problems.append("present but not listed: " + path)
    names = [os.path.basename(p) for p in listed]
    for name in names:
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+", name):
            problems.append("not a resource name (letters, digits, '_' and '.'): " + name)
    for name in sorted(set(n for n in names if names.count(n) > 1)):
        problems.append("name used twice: " + name)
    found = {}
    for name in names:
        extension = os.path.splitext(name)[1]
        found[extension] = found.get(extension, 0) + 1
    for extension in sorted(set(found) | set(counts)):
        if found.get(extension, 0) != counts.get(extension, -1):
            problems.append("kind %s: table holds %d, expected %s" % (
                extension, found.get(extension, 0), counts.get(extension, "no count line")))
    if problems:
        fail("the resource table does not match resources/:\n  " + "\n  ".join(problems))
    return listed


def literal_byte(byte):
    """One byte inside a C++ string literal: printable characters as themselves, every other byte (and the quote,
    the backslash and "?") as a three-digit octal escape, which never runs into the next character."""
    if 0x20 <= byte < 0x7F and chr(byte) not in "\\\"?":
        return chr(byte)
    return "\\%03o" % byte


def write_unit(listed, root, output):
    out = ["// Generated by tools/resources/embed.py from resources/resources.txt; do not edit.",
           "// clang-format off", "",
           "// Each block is one literal, longer than the 65,536 characters the standard asks every compiler to take;",
           "// GCC and clang take any length.",
           "#if defined(__clang__)", '    #pragma clang diagnostic ignored "-Woverlength-strings"', "#endif", "",
           '#include "resources/ArtResources.h"', '#include "resources/Resources.h"',
           '#include "wave/FactoryWaveResources.h"', "",
           "namespace", "{", "namespace KestrelonResourceBlocks", "{"]
    records = []
    for index, path in enumerate(listed):
        name = os.path.basename(path)
        with open(os.path.join(root, path), "rb") as source:
            data = source.read()
        key = key_of(name)
        stored = [key] + [byte ^ key_at(key, i + 1) for i, byte in enumerate(data)]
        # A string literal (the compiler reads it many times faster than a list of numbers); its closing zero
        # is one byte more than the record's size.
        out.append("unsigned char block%d[] =" % index)
        for start in range(0, len(stored), 64):
            out.append('    "' + "".join(literal_byte(b) for b in stored[start:start + 64]) + '"')
        out[-1] += ";"
        records.append('const BinaryObject %s { "%s", KestrelonResourceBlocks::block%d, %d };'
                       % (record_name(path), name, index, len(data)))
    out += ["} // namespace KestrelonResourceBlocks", "} // namespace", ""]
    out += records
    out.append("")
    with open(output, "w", encoding="utf-8") as unit:
        unit.write("\n".join(out))


def main():
    if len(sys.argv) not in (3, 4):
        fail("usage: embed.py <table> <resource folder> [<output unit>]")
    table, root = sys.argv[1], sys.argv[2]
    paths, counts = read_table(table)
    listed = check(paths, counts, root)
    if len(sys.argv) == 4:
        write_unit(listed, root, sys.argv[3])


if __name__ == "__main__":
    main()
