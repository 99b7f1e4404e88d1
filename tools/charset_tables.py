#!/usr/bin/env python3
"""Generates engine/src/charset_tables.inc, the engine's character tables.

Usage: tools/charset_tables.py CODETABLES_XML ORIGIN [OUTPUT]

CODETABLES_XML is the Library of Congress file of the MARC-8 code tables
(codetables.xml); ORIGIN is the line that names where it came from, written
into the header. Without OUTPUT the tables go to standard output.

Made from the file: every MARC-8 graphic set it holds (single-byte sets by
the byte with its eighth bit cleared, so a set reads the same from G0 and
G1; the C1 controls of the extended Latin set; the three-byte East Asian set
as a sorted list). Made from Python's own codecs: the single-byte Windows and
ISO 8859 code pages, byte to character, for reading XML declared in them and
for writing code page 1252.

Only the standard library is used, and the output depends on nothing but the
input file and the codecs, so a run on the same file gives the same bytes.
"""

import codecs
import sys
import unicodedata
import xml.etree.ElementTree as ET

# Flags above the 21 bits of a Unicode scalar value.
COMBINING = 1 << 24
NO_CHARACTER = 1 << 25  # known code with nothing of its own in Unicode
# A character that normalization form C could change standing alone or
# join to the character before it (a singleton such as a compatibility
# ideograph, a Hangul vowel or final, a vowel sign that composes): text that
# holds one is normalized whole.
NOT_STABLE = 1 << 26


def composes_backward():
    """The characters that are not combining marks but compose with the
    character before them: the second halves of primary composites that are
    starters, and the Hangul vowels and finals."""
    seconds = set(range(0x1161, 0x1176)) | set(range(0x11A8, 0x11C3))
    for p in range(0x110000):
        d = unicodedata.decomposition(chr(p))
        if not d or d.startswith("<"):
            continue
        parts = d.split()
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(p)) == chr(p):
            s = int(parts[1], 16)
            if unicodedata.combining(chr(s)) == 0:
                seconds.add(s)
    return seconds


BACKWARD = composes_backward()


def stability(ucs):
    c = chr(ucs)
    return NOT_STABLE if unicodedata.normalize("NFC", c) != c or ucs in BACKWARD else 0

# The single-byte code pages: the name the engine knows each by, and the
# Python codec it is taken from. ISO 8859-1 is absent: XML parsers read it
# themselves.
CODE_PAGES = [("windows-%d" % n, "cp%d" % n) for n in range(1250, 1259)] + [
    ("iso-8859-%d" % n, "iso8859_%d" % n) for n in range(2, 17) if n != 12
]


def hex_value(text):
    return int(text.strip(), 16)


def read_sets(path):
    """The graphic sets of the file by their final character: a list of
    (final, name, {code: (ucs, flags)})."""
    root = ET.parse(path).getroot()
    sets = []
    for cs in root.iter("characterSet"):
        final = hex_value(cs.get("ISOcode"))
        codes = {}
        for code in cs.iter("code"):
            marc = hex_value(code.findtext("marc"))
            ucs_text = (code.findtext("ucs") or "").strip()
            combining = (code.findtext("isCombining") or "").strip() == "true"
            flags = COMBINING if combining else 0
            if ucs_text:
                ucs = int(ucs_text, 16)
                if not combining:
                    flags |= stability(ucs)
            else:
                ucs, flags = 0, flags | NO_CHARACTER
            if marc in codes:
                sys.exit("%s: code %X twice in set %02X" % (path, marc, final))
            codes[marc] = (ucs, flags)
        sets.append((final, cs.get("name"), codes))
    return sets


def single_byte_rows(sets):
    """94 graphic positions (0x21 to 0x7E) per single-byte set, and the C1
    controls (0x80 to 0x9F) that a set defines."""
    rows, c1 = [], [0] * 32
    for final, name, codes in sets:
        if any(code > 0xFF for code in codes):
            continue
        row = [0] * 94
        for code, (ucs, flags) in sorted(codes.items()):
            if 0x80 <= code <= 0x9F:
                c1[code - 0x80] = ucs | flags
            elif 0x21 <= (code & 0x7F) <= 0x7E:
                row[(code & 0x7F) - 0x21] = ucs | flags
        rows.append((final, name, row))
    return rows, c1


def three_byte_codes(sets):
    out = []
    for final, name, codes in sets:
        if all(code <= 0xFF for code in codes):
            continue
        for code, (ucs, flags) in sorted(codes.items()):
            out.append((final, code, ucs | flags))
    return out


def code_page(codec):
    values = []
    for byte in range(256):
        try:
            text = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            values.append(-1)
            continue
        values.append(ord(text) if len(text) == 1 else -1)
    return values


def lines_of(values, per_line, fmt):
    items = [fmt(v) for v in values]
    return ["    " + ", ".join(items[i : i + per_line]) + "," for i in range(0, len(items), per_line)]


def generate(path, origin):
    sets = read_sets(path)
    rows, c1 = single_byte_rows(sets)
    triples = three_byte_codes(sets)
    if len({final for final, _, _ in triples}) > 1:
        sys.exit("%s: more than one three-byte set" % path)
    hex32 = lambda v: "0x%08X" % v
    out = [
        "// Generated by tools/charset_tables.py; do not edit. Regenerate with",
        "// tools/charset-tables.sh, which fetches the source file and compares.",
        "// MARC-8 tables from: " + origin,
        "// Code pages from: Python's codecs " + ", ".join(c for _, c in CODE_PAGES) + ".",
        "// Included once, by charset.cpp, inside namespace zeb::charset::tables.",
        "",
        "// Each value: the Unicode character, ored with kCombining for a mark",
        "// that precedes its base, or kNoCharacter for a code that has no",
        "// character of its own, and with kNotStable for a character that",
        "// normalization form C could change alone or join to the one before it",
        "// (after Python's unicodedata %s); 0 where the set has no code." % unicodedata.unidata_version,
        "inline constexpr uint32_t kCombining = 0x%08X;" % COMBINING,
        "inline constexpr uint32_t kNoCharacter = 0x%08X;" % NO_CHARACTER,
        "inline constexpr uint32_t kNotStable = 0x%08X;" % NOT_STABLE,
        "",
        "// Single-byte graphic sets: positions 0x21 to 0x7E (0xA1 to 0xFE in G1).",
        "struct SingleByteSet {",
        "  uint8_t final;  // the final character of the escape that designates it",
        "  const char* name;",
        "  uint32_t codes[94];",
        "};",
        "inline constexpr SingleByteSet kSingleByteSets[] = {",
    ]
    for final, name, row in rows:
        out.append("  {0x%02X, \"%s\", {" % (final, name))
        out += ["  " + line for line in lines_of(row, 6, hex32)]
        out.append("  }},")
    out += [
        "};",
        "",
        "// The C1 controls 0x80 to 0x9F that a set defines, whatever is designated.",
        "inline constexpr uint32_t kC1Controls[32] = {",
    ]
    out += lines_of(c1, 6, hex32)
    out += [
        "};",
        "",
        "// The three-byte set (final 0x%02X), by code, ascending." % triples[0][0],
        "inline constexpr uint8_t kThreeByteFinal = 0x%02X;" % triples[0][0],
        "struct ThreeByteCode {",
        "  uint32_t code;",
        "  uint32_t value;",
        "};",
        "inline constexpr ThreeByteCode kThreeByteCodes[] = {",
    ]
    out += lines_of(triples, 4, lambda t: "{0x%06X, 0x%05X}" % (t[1], t[2]))
    out += [
        "};",
        "",
        "// Single-byte code pages: the character of each byte, -1 where none.",
        "struct CodePage {",
        "  const char* name;",
        "  int32_t map[256];",
        "};",
        "inline constexpr CodePage kCodePages[] = {",
    ]
    for name, codec in CODE_PAGES:
        codecs.lookup(codec)
        out.append("  {\"%s\", {" % name)
        out += ["  " + line for line in lines_of(code_page(codec), 8, lambda v: "%d" % v)]
        out.append("  }},")
    out += ["};", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2])
    text = generate(argv[1], argv[2])
    if len(argv) == 4:
        with open(argv[3], "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
