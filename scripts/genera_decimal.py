#!/usr/bin/env python3
"""Writes siblings/fundix/decimal_tabla.h, the powers of ten of the double
formatter (siblings/fundix/decimal.cpp), and proves the bound its rounding
relies on.

    genera_decimal.py [OUTPUT]      (default: the path above, from the checkout)

The table: for every exponent j in [-292, 324] (j = -k for every k the
formatter meets), g(j) = floor(10^j / 2^r) + 1 with r = floor(log2 10^j) - 127,
so that 2^127 < g <= 2^128 - 1 and g * 2^r over-estimates 10^j by less than
2^r.  Stored as its high and low 64-bit halves.

The proof.  The formatter needs, for x = C * 2^q * 10^-k (C < 2^55 an
integer: four times the significand, or that plus or minus 2 or minus 1),
floor(x) and whether x is whole.  It multiplies C * 2^(h+3) (h = q + r + 128,
so this stands for 8x and stays under 2^62) by g and keeps Y, the top 128
bits of the 192-bit product: Y / 2^64 is within 2^-64 below and 2^-66 +
2^-64 above 8x (g's error, then the dropped low word; R's edges are Y plus
or minus the top 128 bits of 2^(h+4) * g, or 2^(h+3) * g below at the
bottom of a binade, the sum plus 1 for the carry it may lose).  Then floor(x) is Y >> 67, and x is whole exactly when the
67 bits below are 0 or 1, provided no x that is not whole lies within
2^-66 of an integer: such an x puts at least 2 there, and stays at least 2
below the next integer.  For each (q, k) the script finds the least
distance of C * alpha (alpha = 2^q / 10^k) from the integers over
1 <= C < 2^55, through the continued fraction of alpha (the
best-approximation property of its convergents), checks it against 2^-66,
and checks 1 <= h <= 4.

The continued-fraction search is itself checked against brute force on
small ranges first.
"""

import math
import os
import random
import sys
from fractions import Fraction

KMIN, KMAX = -324, 292  # the decimal exponents k of the formatter
N = (1 << 55) - 1  # largest multiplier C


def floor_log10(x):
    """floor(log10(x)) of a positive Fraction."""
    k = len(str(x.numerator)) - len(str(x.denominator)) - 1
    while Fraction(10) ** (k + 1) <= x:
        k += 1
    while Fraction(10) ** k > x:
        k -= 1
    return k


def floor_log2(x):
    """floor(log2(x)) of a positive Fraction."""
    k = x.numerator.bit_length() - x.denominator.bit_length() - 1
    while Fraction(2) ** (k + 1) <= x:
        k += 1
    while Fraction(2) ** k > x:
        k -= 1
    return k


def entry(j):
    """(g, r) of 10^j."""
    p = Fraction(10) ** j
    r = floor_log2(p) - 127
    g = (p / Fraction(2) ** r).__floor__() + 1
    assert (1 << 127) < g < (1 << 128)
    return g, r


def distance(f):
    """Distance of a Fraction from the nearest integer."""
    return min(f - f.__floor__(), f.__ceil__() - f)


def least_distance(alpha, n):
    """The least non-zero distance of C * alpha from the integers, over
    1 <= C <= n (alpha a Fraction); None when none is non-zero."""
    a, b = alpha.numerator % alpha.denominator, alpha.denominator
    if b <= n:
        # C * alpha has denominator b: a non-zero distance is at least 1/b,
        # and some C < b (C * a = +-1 mod b) reaches it.
        return Fraction(1, b) if b > 1 else None
    # No C * alpha is an integer.  The best-approximation property of the
    # convergents P/Q of a/b: ||C * alpha|| >= ||Q * alpha|| for every
    # 0 < C < Q', the next denominator, so the last Q <= n gives the least.
    best = None
    p0, q0, p1, q1 = 0, 1, 1, 0
    x, y = a, b
    while y != 0:
        t = x // y
        x, y = y, x - t * y
        p0, q0, p1, q1 = p1, q1, t * p1 + p0, t * q1 + q0
        if q1 > n:
            break
        best = distance(q1 * alpha)
    return best


def brute_force(alpha, n):
    best = None
    for c in range(1, n + 1):
        d = distance(c * alpha)
        if d != 0 and (best is None or d < best):
            best = d
    return best


def check_search():
    rnd = random.Random(1)
    for _ in range(400):
        b = rnd.randrange(2, 5000)
        alpha = Fraction(rnd.randrange(1, 10 * b), b)
        n = rnd.randrange(1, 300)
        assert least_distance(alpha, n) == brute_force(alpha, n), (alpha, n)


def prove():
    check_search()
    pairs = set()
    for q in range(-1074, 972):
        pairs.add((q, floor_log10(Fraction(2) ** q)))
        if q >= -1073:
            pairs.add((q, floor_log10(Fraction(3, 4) * Fraction(2) ** q)))
    ks = {k for _, k in pairs}
    assert min(ks) == KMIN and max(ks) == KMAX, (min(ks), max(ks))
    worst = None
    for q, k in sorted(pairs):
        _, r = entry(-k)
        h = q + r + 128
        assert 1 <= h <= 4, (q, k, h)
        d = least_distance(Fraction(2) ** q / Fraction(10) ** k, N)
        if d is not None:
            assert d >= Fraction(1, 1 << 66), (q, k, float(d))
            if worst is None or d < worst[0]:
                worst = (d, q, k)
    d, q, k = worst
    print("bound holds for %d (q, k) pairs; least distance 2^%.2f (q=%d, k=%d)"
          % (len(pairs), math.log2(d), q, k), file=sys.stderr)


def write(path):
    lines = [
        "// decimal_tabla.h - generated by scripts/genera_decimal.py; do not edit.",
        "// The 128-bit over-estimates of the powers of ten of the double formatter",
        "// (decimal.cpp): entry j - kPrimeraPotencia is floor(10^j / 2^r) + 1 with",
        "// r = floor(log2 10^j) - 127, as its high and low 64-bit halves.",
        "#ifndef FUNDIX_DECIMAL_TABLA_H",
        "#define FUNDIX_DECIMAL_TABLA_H",
        "",
        "#include <cstdint>",
        "",
        "namespace fundix::decimal {",
        "",
        "inline constexpr int kPrimeraPotencia = %d;" % -KMAX,
        "inline constexpr int kUltimaPotencia = %d;" % -KMIN,
        "",
        "inline constexpr uint64_t kPotencias[][2] = {",
    ]
    for j in range(-KMAX, -KMIN + 1):
        g, _ = entry(j)
        lines.append("    {0x%016xull, 0x%016xull},  // 10^%d" % (g >> 64, g & ((1 << 64) - 1), j))
    lines += ["};", "", "}  // namespace fundix::decimal", "", "#endif", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "siblings", "fundix", "decimal_tabla.h")
    prove()
    write(out)


if __name__ == "__main__":
    main()
