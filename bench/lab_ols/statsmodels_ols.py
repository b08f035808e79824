#!/usr/bin/python3
"""The same OLS fits as lab_ols_bench.cpp, with statsmodels.

Run after the C++ benchmark has written its design and answers:
  core/lab/num/testdata/with_statsmodels.sh bench/lab_ols/statsmodels_ols.py [out folder]
Loading is not timed. The answers are checked against the C++ ones first
(1e-9 relative; p values 1e-10 absolute: on 40,000 rows a t that agrees to
1e-12 relative already moves p by about that much); then each fit is timed,
best of 7.
"""
import json
import os
import sys
import timeit

import numpy as np
import statsmodels
import statsmodels.api as sm

out = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("KOVA_LAB_OLS_OUT", "lab_ols_out")
data = np.loadtxt(os.path.join(out, "design.csv"), delimiter=",", skiprows=1)
y, X = data[:, 0], data[:, 1:]
with open(os.path.join(out, "cpp_answers.json")) as f:
    cpp = json.load(f)

fits = {
    "classical": lambda: sm.OLS(y, X).fit(),
    "hac_12": lambda: sm.OLS(y, X).fit(cov_type="HAC", cov_kwds={"maxlags": 12, "use_correction": False}),
}
worst = 0.0
for name, fit in fits.items():
    r = fit()
    for key, got in (("coef", r.params), ("se", r.bse)):
        want = np.array(cpp[name][key])
        rel = np.max(np.abs(got - want) / np.maximum(np.abs(want), 1e-300))
        worst = max(worst, rel)
        assert rel <= 1e-9, (name, key, rel)
    assert np.max(np.abs(r.pvalues - np.array(cpp[name]["p"]))) <= 1e-10, (name, "p")
    assert abs(r.rsquared - cpp[name]["r2"]) <= 1e-9 * abs(r.rsquared), (name, "r2")

print("numpy %s, statsmodels %s; %d rows x %d terms; answers agree (worst relative difference %.1e)"
      % (np.__version__, statsmodels.__version__, X.shape[0], X.shape[1], worst))
for name, fit in fits.items():
    best = min(timeit.repeat(fit, number=1, repeat=7))
    print("%-10s %8.2f ms" % (name, best * 1000))
