#!/usr/bin/env python3
"""CIE XYZ (D50, 0..100) of raw 8-bit RGB samples read from standard input,
one pixel a line, for LittleCMS's calculator (transicc -i'*XYZ').

The samples are taken as coded with the H.273 primaries and transfer given
as arguments: the transfer's formula makes them linear, the primaries' RGB
to XYZ matrix (D65 white) and a Bradford adaptation to D50 make them XYZ.
"""
import sys

D65 = (0.3127, 0.3290)
PRIMARIES = {
    "1": [(0.640, 0.330), (0.300, 0.600), (0.150, 0.060)],
    "5": [(0.640, 0.330), (0.290, 0.600), (0.150, 0.060)],
    "6": [(0.630, 0.340), (0.310, 0.595), (0.155, 0.070)],
    "9": [(0.708, 0.292), (0.170, 0.797), (0.131, 0.046)],
    "12": [(0.680, 0.320), (0.265, 0.690), (0.150, 0.060)],
    "22": [(0.630, 0.340), (0.295, 0.605), (0.155, 0.077)],
}


def two_part(gamma, offset, slope, knee):
    return lambda v: v / slope if v < knee else ((v + offset) / (1 + offset)) ** gamma


TRANSFERS = {
    "1": two_part(1 / 0.45, 0.099, 4.5, 0.081),
    "4": lambda v: v ** 2.2,
    "5": lambda v: v ** 2.8,
    "6": two_part(1 / 0.45, 0.099, 4.5, 0.081),
    "7": two_part(1 / 0.45, 0.1115, 4.0, 0.0913),
    "8": lambda v: v,
    "13": two_part(2.4, 0.055, 12.92, 0.04045),
}


def xyz(x, y):
    return [x / y, 1.0, (1 - x - y) / y]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]


def rgb_to_d50_xyz(primaries):
    columns = [xyz(*p) for p in primaries]
    p = [[columns[j][i] for j in range(3)] for i in range(3)]
    white = xyz(*D65)
    s = apply(inverse(p), white)
    rgb_to_xyz = [[p[i][j] * s[j] for j in range(3)] for i in range(3)]
    bradford = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    source, target = apply(bradford, white), apply(bradford, [0.9642, 1.0, 0.8249])
    scale = [[target[i] / source[i] if i == j else 0 for j in range(3)] for i in range(3)]
    return mul(mul(mul(inverse(bradford), scale), bradford), rgb_to_xyz)


def main():
    matrix = rgb_to_d50_xyz(PRIMARIES[sys.argv[1]])
    curve = TRANSFERS[sys.argv[2]]
    data = sys.stdin.buffer.read()
    for at in range(0, len(data) - 2, 3):
        linear = [curve(v / 255) for v in data[at:at + 3]]
        print(" ".join("%.6f" % (100 * c) for c in apply(matrix, linear)))


main()
