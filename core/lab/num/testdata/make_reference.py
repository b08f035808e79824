#!/usr/bin/python3
"""Writes the reference answers the lab's numerics are checked against.

Run with Debian's python3 and its numpy and statsmodels (see
with_statsmodels.sh, which runs this script). The JSON files beside this
script are committed; rerun only when a case is added.
"""
import json
import math
import os

import numpy as np
import scipy.stats
import statsmodels.api as sm

HERE = os.path.dirname(os.path.abspath(__file__))


def clean(v):
    """Lists of floats with NaN and infinities as null."""
    if isinstance(v, np.ndarray):
        v = v.tolist()
    if isinstance(v, dict):
        return {k: clean(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [clean(x) for x in v]
    if isinstance(v, np.floating):
        v = float(v)
    if isinstance(v, float) and not math.isfinite(v):
        return None
    return v


def write(name, doc):
    doc["versions"] = {"numpy": np.__version__, "statsmodels": sm.__version__}
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(clean(doc), f,
                  indent=1, sort_keys=True)
        f.write("\n")


def ols_cases():
    rng = np.random.default_rng(20261217)
    n = 400
    t = np.arange(n)
    x1 = rng.normal(size=n)
    x2 = 0.6 * x1 + rng.normal(size=n)           # correlated with x1
    x3 = np.sin(t / 7.0) + 0.1 * rng.normal(size=n)
    e = np.zeros(n)
    for i in range(1, n):                        # autocorrelated errors
        e[i] = 0.5 * e[i - 1] + rng.normal()
    y = 0.3 + 1.5 * x1 - 0.7 * x2 + 0.2 * x3 + e
    X = np.column_stack([np.ones(n), x1, x2, x3])
    no_const = np.column_stack([x1, x3])
    cases = []
    for name, design, has_const in (("with_intercept", X, True), ("no_intercept", no_const, False)):
        model = sm.OLS(y, design)
        fits = {"classical": model.fit()}
        for lags in (0, 1, 12):
            fits["hac_%d" % lags] = model.fit(cov_type="HAC", cov_kwds={"maxlags": lags, "use_correction": False})
        for kind, fit in fits.items():
            cases.append({"name": name, "errors": kind, "intercept": has_const,
                          "coef": fit.params, "se": fit.bse, "t": fit.tvalues, "p": fit.pvalues,
                          "r2": float(fit.rsquared) if has_const else float(1 - fit.ssr / np.sum(y * y))})
    return {"rows": X.tolist(), "no_intercept_rows": no_const.tolist(), "y": y.tolist(), "cases": cases}


def inverse_cases():
    out = []
    for k in (3, 5):
        h = np.array([[1.0 / (i + j + 1) for j in range(k)] for i in range(k)])
        out.append({"name": "hilbert_%d" % k, "matrix": h, "inverse": np.linalg.inv(h)})
    v = np.vander(np.array([1.0, 1.5, 2.0, 2.5, 3.0]), increasing=True)
    out.append({"name": "vandermonde_5", "matrix": v, "inverse": np.linalg.inv(v)})
    s = np.array([[1e6, 2.0, 0.0], [2.0, 1e-3, 1.0], [0.0, 1.0, 4.0]])
    out.append({"name": "badly_scaled", "matrix": s, "inverse": np.linalg.inv(s)})
    p = np.array([[0.0, 1.0, 0.0], [0.0, 0.0, 1.0], [1.0, 0.0, 0.0]])
    out.append({"name": "needs_row_swaps", "matrix": p, "inverse": np.linalg.inv(p)})
    return {"cases": [{k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in c.items()} for c in out]}


def quantile_cases():
    rng = np.random.default_rng(7)
    values = rng.normal(size=101) * 10.0
    values[[3, 40, 77]] = np.nan
    values[55] = np.inf
    finite = values[np.isfinite(values)]
    qs = [0.0, 0.01, 0.05, 0.25, 0.333, 0.5, 0.75, 0.95, 0.999, 1.0]
    return {"values": values.tolist(),
            "cases": [{"q": q, "want": float(np.quantile(finite, q, method="linear"))} for q in qs]}


def t_p_cases():
    cases = []
    for df in (1, 2, 3, 7, 30, 396, 10000):
        for t in (0.0, 0.1, 0.6745, 1.0, 1.959964, 2.5, 4.0, 8.0, -3.3):
            cases.append({"t": t, "df": df, "want": float(2 * scipy.stats.t.sf(abs(t), df))})
    return {"cases": cases}


def rolling_reference(x, n, kind):
    out = np.full(len(x), np.nan)
    for i in range(len(x)):
        lo, hi = (i - n, i) if kind == "rank" else (i - n + 1, i + 1)
        if lo < 0:
            continue
        w = x[lo:hi]
        kept = w[np.isfinite(w)]
        c = len(kept)
        if 10 * c < 8 * n:
            continue
        if kind == "rank":
            out[i] = np.nan if np.isnan(x[i]) else 100.0 * np.sum(kept < x[i]) / c
            continue
        mean = np.sum(kept) / c
        sd = math.sqrt(np.sum((kept - mean) ** 2) / max(c - 1, 1))
        if kind == "sma":
            out[i] = mean
        elif kind == "std":
            out[i] = sd
        elif kind == "z":
            var = sd * sd
            out[i] = np.nan if (not var > 0 or np.isnan(x[i])) else (x[i] - mean) / sd
        elif kind == "rmax":
            out[i] = np.max(kept)
        elif kind == "rmin":
            out[i] = np.min(kept)
    return out


def rolling_cases():
    rng = np.random.default_rng(11)
    x = 4500.0 + np.cumsum(rng.normal(size=240))  # a price-like level: sums lose digits
    x[[5, 6, 30, 31, 32, 100]] = np.nan
    x[150] = np.inf
    x[[180, 181, 182]] = x[179]                  # ties
    cases = []
    for kind in ("sma", "std", "z", "rmax", "rmin", "rank"):
        for n in (1, 5, 10, 78, 150):
            cases.append({"kind": kind, "n": n, "want": rolling_reference(x, n, kind)})
    return {"x": x, "cases": cases}


if __name__ == "__main__":
    write("ols.json", ols_cases())
    write("inverse.json", inverse_cases())
    write("quantile.json", quantile_cases())
    write("t_p.json", t_p_cases())
    write("rolling.json", rolling_cases())
