#!/usr/bin/python3
"""Writes kernel_fixtures.jsonl: expected columns of the window, rank,
quantile and fit kernels, worked out independently with numpy and pandas.

Run with Debian's python3 (python3-numpy, python3-pandas):
    /usr/bin/python3 core/playground/expr/testdata/gen_kernel_fixtures.py

numpy and pandas are bent to the language's rules: infinities are missing
values, the warm-up rows of a window are missing, ema's first value appears
once max(1, min(n, len)) finite values were seen, rank is (average rank - 1) /
(k - 1), `%` is fmod and `==` has a relative tolerance of 1e-12.
"""

import json
import math
import os

import numpy as np
import pandas as pd

RNG = np.random.default_rng(20261217)
HERE = os.path.dirname(os.path.abspath(__file__))


def num(v):
    v = float(v)
    return v if math.isfinite(v) else None


def col(a):
    return [num(v) for v in a]


def series(length, kind):
    if kind == "walk":
        x = 100 + np.cumsum(RNG.normal(0, 1, length))
    elif kind == "ties":
        x = np.round(RNG.normal(0, 2, length), 0)
    elif kind == "big":
        x = 1e9 + RNG.normal(0, 1e3, length)
    else:
        x = RNG.normal(0, 1, length)
    x = x.astype(float)
    holes = RNG.choice(length, size=max(1, length // 12), replace=False)
    x[holes] = np.nan
    x[holes[:1]] = np.inf
    if length > 40:
        x[20:30] = x[19] if math.isfinite(x[19]) else 5.0  # a constant run
        x[35] = 0.0
    return x


def clean(x):
    y = np.array(x, dtype=float)
    y[~np.isfinite(y)] = np.nan
    return y


def windows(x, n, fn):
    out = np.full(len(x), np.nan)
    for j in range(n - 1, len(x)):
        w = x[j - n + 1 : j + 1]
        w = w[np.isfinite(w)]
        out[j] = fn(w, j)
    return out


def std_of(w):
    # Shifted by a value of the window (an exact subtraction at these
    # magnitudes), so a constant window gives exactly 0 and levels near 1e9
    # keep the digits of their spread.
    return float(np.std(w - w[0], ddof=1)) if len(w) >= 2 else np.nan


def window_expect(name, x, n, y=None):
    c = clean(x)
    if name in ("lag", "diff", "pct_change", "log_return"):
        out = np.full(len(c), np.nan)
        for j in range(n, len(c)):
            a, b = c[j], c[j - n]
            if name == "lag":
                out[j] = b
            elif name == "diff":
                out[j] = a - b
            elif name == "pct_change":
                out[j] = a / b - 1 if b != 0 else np.nan
            else:
                out[j] = math.log(a / b) if a > 0 and b > 0 else np.nan
        return out
    if name in ("rolling_mean", "sma"):
        return windows(c, n, lambda w, j: float(np.mean(w)) if len(w) else np.nan)
    if name == "rolling_sum":
        return windows(c, n, lambda w, j: float(np.sum(w)) if len(w) else np.nan)
    if name == "rolling_std":
        return windows(c, n, lambda w, j: std_of(w))
    if name == "rolling_min":
        return windows(c, n, lambda w, j: float(np.min(w)) if len(w) else np.nan)
    if name == "rolling_max":
        return windows(c, n, lambda w, j: float(np.max(w)) if len(w) else np.nan)
    if name == "zscore":
        def z(w, j):
            sd = std_of(w)
            if not sd > 0:
                return np.nan
            return (c[j] - w[0] - float(np.mean(w - w[0]))) / sd
        return windows(c, n, z)
    if name == "ema":
        thr = max(1, min(n, len(c)))
        return pd.Series(c).ewm(span=n, adjust=False, ignore_na=True, min_periods=thr).mean().to_numpy()
    if name == "percentile_rank":
        return windows(c, n, lambda w, j: float(np.sum(w <= c[j])) / len(w) if math.isfinite(c[j]) and len(w) else np.nan)
    if name == "rank":
        r = pd.Series(c).rank(method="average").to_numpy()
        k = int(np.sum(np.isfinite(c)))
        return (r - 1) / (k - 1) if k > 1 else np.where(np.isfinite(c), 0.5, np.nan)
    if name == "cumsum":
        return np.cumsum(np.nan_to_num(c, nan=0.0))
    if name in ("cummax", "cummin"):
        s = pd.Series(c)
        return (s.cummax() if name == "cummax" else s.cummin()).ffill().to_numpy()
    if name == "rolling_corr":
        d = clean(y)
        m = min(len(c), len(d))
        out = np.full(m, np.nan)
        for j in range(n - 1, m):
            a, b = c[j - n + 1 : j + 1], d[j - n + 1 : j + 1]
            keep = np.isfinite(a) & np.isfinite(b)
            a, b = a[keep], b[keep]
            if len(a) < 3:
                continue
            a, b = a - a[0], b - b[0]
            vx, vy = np.sum((a - a.mean()) ** 2), np.sum((b - b.mean()) ** 2)
            if not (vx > 1e-300 and vy > 1e-300):
                continue
            out[j] = max(-1.0, min(1.0, float(np.sum((a - a.mean()) * (b - b.mean())) / math.sqrt(vx * vy))))
        return out
    raise ValueError(name)


def zscore_whole(x):
    c = clean(x)
    f = c[np.isfinite(c)]
    sd = std_of(f)
    if not sd > 0:
        return np.full(len(c), np.nan)
    return (c - f[0] - (f - f[0]).mean()) / sd


def main():
    lines = []
    names = ["lag", "diff", "pct_change", "log_return", "rolling_mean", "sma", "rolling_sum", "rolling_std",
             "rolling_min", "rolling_max", "zscore", "ema", "percentile_rank", "rank", "cumsum", "cummax", "cummin"]
    for name in names:
        for kind, length, n in (("walk", 120, 1), ("walk", 120, 5), ("noise", 90, 20), ("ties", 60, 3),
                                ("big", 80, 7), ("noise", 12, 30)):
            if name == "log_return" and kind == "noise":
                kind = "walk"
            x = series(length, kind)
            want = window_expect(name, x, n)
            lines.append({"fn": name, "n": n, "x": col(x), "want": col(want)})
    for length, n in ((100, 10), (60, 3)):
        x = series(length, "walk")
        lines.append({"fn": "zscore", "n": n, "args": 1, "x": col(x), "want": col(zscore_whole(x))})
        y = 0.5 * np.nan_to_num(clean(x), nan=0.0) + RNG.normal(0, 1, length)
        y[RNG.choice(length, size=4, replace=False)] = np.nan
        lines.append({"fn": "rolling_corr", "n": n, "x": col(x), "y": col(y), "want": col(window_expect("rolling_corr", x, n, y))})
    for q in (0.0, 0.1, 0.5, 0.9, 1.0):
        for kind, length, n in (("walk", 100, 10), ("ties", 50, 4)):
            x = series(length, kind)
            c = clean(x)
            want = windows(c, n, lambda w, j: float(np.quantile(w, q)) if len(w) else np.nan)
            lines.append({"fn": "rolling_quantile", "n": n, "q": q, "x": col(x), "want": col(want)})
    for deg in (1, 2, 3, 4):
        xs = np.sort(RNG.uniform(-50, 150, 80))
        coef = RNG.normal(0, 1, deg + 1)
        u = (xs - 50) / 100
        ys = np.polyval(coef, u) * 10 + RNG.normal(0, 0.1, 80)
        ys[[3, 17]] = np.nan
        xs2 = xs.copy()
        xs2[40] = np.inf
        keep = np.isfinite(ys) & np.isfinite(xs2)
        p = np.polyfit(xs2[keep], ys[keep], deg)
        want = np.where(np.isfinite(xs2), np.polyval(p, xs2), np.nan)
        lines.append({"fn": "polyfit", "n": deg, "x": col(ys), "y": col(xs2), "want": col(want)})
    # Operators over columns, row by row.
    a = np.round(RNG.normal(0, 10, 60), 1)
    b = np.round(RNG.normal(0, 3, 60), 1)
    b[[1, 7]] = 0.0
    a[5] = np.nan
    b[9] = np.nan
    b[11] = a[11] * (1 + 1e-13)
    b[12] = a[12] + 1e-9
    fmod = np.where((b != 0) & np.isfinite(a) & np.isfinite(b), np.fmod(a, np.where(b == 0, 1, b)), np.nan)
    lines.append({"fn": "op", "expr": "a % b", "x": col(a), "y": col(b), "want": col(fmod)})
    tol = np.abs(a - b) <= 1e-12 * np.maximum(np.maximum(np.abs(a), np.abs(b)), 1.0)
    eq = np.where(np.isfinite(a) & np.isfinite(b), tol.astype(float), 0.0)
    lines.append({"fn": "op", "expr": "a == b", "x": col(a), "y": col(b), "want": col(eq)})
    lines.append({"fn": "op", "expr": "a != b", "x": col(a), "y": col(b), "want": col(1.0 - eq)})
    with open(os.path.join(HERE, "kernel_fixtures.jsonl"), "w") as f:
        f.write("# Written by gen_kernel_fixtures.py (numpy " + np.__version__ + ", pandas " + pd.__version__ + ")\n")
        for line in lines:
            f.write(json.dumps(line, separators=(", ", ": "), allow_nan=False) + "\n")


if __name__ == "__main__":
    main()
