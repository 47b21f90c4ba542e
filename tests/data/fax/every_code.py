# Writes every_code.pbm: each run length that needs its own code, white and
# black: 1..63 and every make-up length 64..2560 (with terminating code 0);
# a row starting black gives white 0.
width = 5200
lengths = list(range(1, 64)) + [m for k in range(1, 41) for m in (64 * k,)]
rows, row = [], [1] * 5  # 1 = black
for n in lengths:
    if len(row) + 2 * n > width:
        rows.append(row + [0] * (width - len(row)))
        row = []
    row += [0] * n + [1] * n
rows.append(row + [0] * (width - len(row)))
with open("every_code.pbm", "wb") as f:
    f.write(b"P4\n%d %d\n" % (width, len(rows)))
    for r in rows:
        r = r + [0] * (-len(r) % 8)
        f.write(bytes(int("".join(map(str, r[i:i + 8])), 2) for i in range(0, len(r), 8)))
