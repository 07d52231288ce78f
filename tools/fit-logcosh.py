#!/usr/bin/env python3
"""Minimax coefficients of the two polynomials the vector distortion kernels build logCosh from.

    exp:  e^-q for |q| <= ln2 / 4, relative error, degree 7 (the kernels square it for e^-2q)
    log:  2 atanh (s) / s = 2 + z R(z), z = s^2 in [0, 1/9], absolute error of s (2 + z R(z)), R degree 5

Both fits are Remez exchanges in 60-digit arithmetic (mpmath); the coefficients are then rounded
to doubles and the rounded polynomials checked again on a dense grid. An odd degree for exp
makes its error equal at both ends of the range, so e^-2a = 2^m (e^-q)^2 has no step where m
changes. Usage: python3 tools/fit-logcosh.py [exp-degree] [log-degree]
"""
import sys

import mpmath as mp

mp.mp.dps = 60


def remez(f, weight, lo, hi, degree, fixed=None, iterations=40, grid=6000):
    """Coefficients c[0..degree] of the polynomial minimising max |weight(x) (p(x) - f(x))|.

    fixed maps an index to a coefficient held at that value (left out of the exchange)."""
    fixed = fixed or {}
    free = [i for i in range(degree + 1) if i not in fixed]
    n = len(free)
    # Chebyshev extrema as the first reference, kept off a zero of the weight.
    points = [lo + (hi - lo) * (1 - mp.cos(mp.pi * (j + 0.5) / (n + 1))) / 2 for j in range(n + 1)]
    xs = [lo + (hi - lo) * mp.mpf(j) / grid for j in range(grid + 1)]
    level = mp.mpf(0)
    for _ in range(iterations):
        rows, rhs = [], []
        for j, x in enumerate(points):
            w = weight(x)
            known = sum(c * x**i for i, c in fixed.items())
            rows.append([w * x**i for i in free] + [(-1) ** j])
            rhs.append(w * (f(x) - known))
        solution = mp.lu_solve(mp.matrix(rows), mp.matrix(rhs))
        coefficients = dict(fixed)
        for k, i in enumerate(free):
            coefficients[i] = solution[k]
        c = [coefficients[i] for i in range(degree + 1)]
        level = abs(solution[n])

        def error(x):
            return weight(x) * (mp.polyval(c[::-1], x) - f(x))

        values = [error(x) for x in xs]
        # One extremum per run of equal sign, then the n + 1 largest that alternate.
        extrema = []
        start = 0
        for j in range(1, len(xs) + 1):
            if j == len(xs) or mp.sign(values[j]) != mp.sign(values[start]):
                best = max(range(start, j), key=lambda k: abs(values[k]))
                extrema.append(best)
                start = j
        while len(extrema) > n + 1:
            if abs(values[extrema[0]]) < abs(values[extrema[-1]]):
                extrema.pop(0)
            else:
                extrema.pop()
        if len(extrema) < n + 1:
            break
        points = [xs[k] for k in extrema]
        worst = max(abs(v) for v in values)
        if worst - level < level * mp.mpf("1e-6"):
            break
    return c, level


def rounded_error(c, f, weight, lo, hi, samples=20000):
    doubles = [float(x) for x in c]
    worst = mp.mpf(0)
    for j in range(samples + 1):
        x = lo + (hi - lo) * mp.mpf(j) / samples
        worst = max(worst, abs(weight(x) * (mp.polyval([mp.mpf(v) for v in doubles[::-1]], x) - f(x))))
    return doubles, worst


def main():
    exp_degree = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    log_degree = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    h = mp.log(2) / 4 * (1 + mp.mpf("1e-12"))

    exp_f = lambda q: mp.exp(-q)
    c, level = remez(exp_f, lambda q: 1 / exp_f(q), -h, h, exp_degree)
    doubles, worst = rounded_error(c, exp_f, lambda q: 1 / exp_f(q), -h, h)
    ends = [float((mp.polyval([mp.mpf(v) for v in doubles[::-1]], q) - exp_f(q)) / exp_f(q)) for q in (-h, h)]
    print(f"// e^-q, degree {exp_degree}: minimax {mp.nstr(level, 3)}, rounded {mp.nstr(worst, 3)} relative, "
          f"ends {ends[0]:.3g} {ends[1]:.3g}")
    print("constexpr double expCoefficients[] = { " + ",\n".join(repr(v) for v in doubles) + " };")

    def atanh_ratio(z):
        if z == 0:
            return mp.mpf(2)
        s = mp.sqrt(z)
        return 2 * mp.atanh(s) / s

    # R(z) = (atanh_ratio (z) - 2) / z, weighted so that the error is that of s (2 + z R(z)).
    def r_f(z):
        if z == 0:
            return mp.mpf(2) / 3
        return (atanh_ratio(z) - 2) / z

    c, level = remez(r_f, lambda z: z * mp.sqrt(z), mp.mpf(0), mp.mpf(1) / 9, log_degree)
    doubles, worst = rounded_error(c, r_f, lambda z: z * mp.sqrt(z), mp.mpf(0), mp.mpf(1) / 9)
    print(f"// 2 atanh (s) / s = 2 + z R(z), R degree {log_degree}: minimax {mp.nstr(level, 3)}, "
          f"rounded {mp.nstr(worst, 3)} absolute in the log")
    print("constexpr double logCoefficients[] = { 2.0,\n" + ",\n".join(repr(v) for v in doubles) + " };")


if __name__ == "__main__":
    main()
