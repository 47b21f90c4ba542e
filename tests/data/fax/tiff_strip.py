# Writes strip INDEX (default 0) of the first image of a little-endian TIFF
# file to standard output, for fax2tiff's raw input and the fuzzer's seeds.
import struct
import sys

data = open(sys.argv[1], "rb").read()
index = int(sys.argv[2]) if len(sys.argv) > 2 else 0
assert data[:2] == b"II", "little-endian files only"
(directory,) = struct.unpack_from("<I", data, 4)
(entries,) = struct.unpack_from("<H", data, directory)
strips = {}
for i in range(entries):
    entry = directory + 2 + 12 * i
    tag, kind, count, field = struct.unpack_from("<HHII", data, entry)
    if tag in (273, 279):
        unit = "H" if kind == 3 else "I"
        where = entry + 8 if count * struct.calcsize(unit) <= 4 else field
        strips[tag] = struct.unpack_from("<" + unit * count, data, where)
offset, length = strips[273][index], strips[279][index]
sys.stdout.buffer.write(data[offset:offset + length])
