"""Writes a little-endian TIFF file of one directory around given strips,
for layouts that no tool at hand writes. Used by make_variant_fixtures.sh."""
import struct

SHORT, LONG = 3, 4


def write_tiff(path, entries, strips):
    """Entries: (tag, type, values); StripOffsets (273) and StripByteCounts
    (279) are added here."""
    entries = sorted(entries + [(273, LONG, [0] * len(strips)), (279, LONG, [len(s) for s in strips])])
    values_at = 8 + 2 + 12 * len(entries) + 4

    def packed(kind, numbers):
        return b"".join(struct.pack("<H" if kind == SHORT else "<I", n) for n in numbers)

    outside = sum(len(packed(k, v)) for _, k, v in entries if len(packed(k, v)) > 4)
    offsets, at = [], values_at + outside
    for strip in strips:
        offsets.append(at)
        at += len(strip)
    body, values = b"", b""
    for tag, kind, numbers in entries:
        numbers = offsets if tag == 273 else numbers
        data = packed(kind, numbers)
        if len(data) <= 4:
            body += struct.pack("<HHI", tag, kind, len(numbers)) + data.ljust(4, b"\0")
        else:
            body += struct.pack("<HHII", tag, kind, len(numbers), values_at + len(values))
            values += data
    head = b"II*\0" + struct.pack("<IH", 8, len(entries)) + body + struct.pack("<I", 0)
    with open(path, "wb") as out:
        out.write(head + values + b"".join(strips))
