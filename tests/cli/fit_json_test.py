"""The JSON contract of `tabtransform-cli fit --json`, read with the standard json module.

Usage: fit_json_test.py PATH-TO-tabtransform-cli
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
KEYS = ["model", "points", "a", "b", "c", "d", "e", "f", "rotation", "scale", "rms", "sigma0",
        "residuals"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(folder, text, *args):
    path = os.path.join(folder, "points.txt")
    with open(path, "wb") as f:
        f.write(text)
    return subprocess.run([CLI, "fit", *args, path], capture_output=True)


def no_constant(name):
    raise ValueError(f"{name} is no JSON number")


def fit(folder, text, model):
    done = run(folder, text, "--json", "--model", model)
    check(done.returncode == 0, f"{model}: exit {done.returncode}, {done.stderr!r}")
    check(done.stderr == b"", f"{model}: nothing on stderr")
    out = done.stdout.decode("utf-8")  # strict: every name arrives as UTF-8 or escaped
    # Strict too: Python would take Infinity and NaN, which JSON has not.
    return out, json.JSONDecoder(parse_constant=no_constant).raw_decode(out)


def points_of(text):
    rows = []
    for line in text.decode("utf-8", "surrogateescape").splitlines():
        line = line.split("#")[0]
        fields = [f.strip() for f in line.split(";")] if ";" in line else line.split()
        if fields:
            rows.append([float(v.replace(",", ".")) for v in fields[-4:]])
    return rows


# Ten points, rigid 30 degrees and a large shift, one of them a metre off; names in UTF-8, in a
# single-byte code page, and with characters JSON must escape.
ANGLE = math.radians(30)
lines = []
names = []
for i in range(10):
    x, y = 1000 + 137 * i % 700, 2000 + 311 * i % 900
    X = math.cos(ANGLE) * x - math.sin(ANGLE) * y + 6500000
    Y = math.sin(ANGLE) * x + math.cos(ANGLE) * y + 7400000
    if i == 6:
        Y += 1.0
    name = [b"P1", "Пункт 2".encode(), b"\xcf\xf3\xed\xea\xf2-3", b'q"4\\'][i] if i < 4 else \
        b"S%d" % i
    names.append(name)
    lines.append(name + b"; " + b"; ".join(repr(v).encode() for v in (x, y, X, Y)))
TEXT = b"# common points\n" + b"\n".join(lines) + b"\n"

with tempfile.TemporaryDirectory() as folder:
    for model, unknowns in (("rigid", 3), ("similarity", 4), ("affine", 6)):
        out, (obj, end) = fit(folder, TEXT, model)
        check(out[end:] == "\n", f"{model}: one object, then one line end")
        check(list(obj) == KEYS, f"{model}: the keys in order, {list(obj)}")
        check(obj["model"] == model and obj["points"] == 10, f"{model}: model and points")
        check((obj["rotation"] is None) == (model == "affine"), f"{model}: rotation")
        check((obj["scale"] is None) == (model != "similarity"), f"{model}: scale")
        if obj["rotation"] is not None:
            check(abs(obj["rotation"] - 30) < 0.1, f"{model}: rotation near 30")
        res = obj["residuals"]
        check(len(res) == 10, f"{model}: ten residuals")
        check([list(r) for r in res] == [["name", "dx", "dy", "flagged"]] * 10,
              f"{model}: residual keys")
        expected_names = [b"P1".decode(), "Пункт 2", "\u00cf\u00f3\u00ed\u00ea\u00f2-3", 'q"4\\'] + \
            ["S%d" % i for i in range(4, 10)]
        check([r["name"] for r in res] == expected_names, f"{model}: names in file order")
        check("\\u00cf\\u00f3\\u00ed\\u00ea\\u00f2-3" in out, f"{model}: bytes as \\u00XX")
        # The residuals are the given reduced points minus the key's.
        total = 0.0
        for r, (x, y, X, Y) in zip(res, points_of(TEXT)):
            dx = X - (obj["a"] * x + obj["b"] * y + obj["c"])
            dy = Y - (obj["d"] * x + obj["e"] * y + obj["f"])
            check(abs(dx - r["dx"]) < 1e-8 and abs(dy - r["dy"]) < 1e-8,
                  f"{model}: residual of {r['name']}")
            total += r["dx"] ** 2 + r["dy"] ** 2
        check(math.isclose(obj["rms"], math.sqrt(total / 10), rel_tol=1e-12), f"{model}: rms")
        check(math.isclose(obj["sigma0"], math.sqrt(total / (20 - unknowns)), rel_tol=1e-12),
              f"{model}: sigma0")
        check([r["flagged"] for r in res] == [i == 6 for i in range(10)],
              f"{model}: the point a metre off is flagged")
        # Every number is written with 17 significant digits, trailing zeros dropped.
        tokens = re.findall(r'"(\w+)": (-?[0-9][0-9.e+-]*)', out)
        check(len(tokens) == 1 + 6 + (model != "affine") + (model == "similarity") + 2 + 20,
              f"{model}: every number found")
        for key, token in tokens:
            check("%.17g" % float(token) == token, f"{model}: {key} {token} in %.17g")

    # Two points for a similarity: nothing left over, so sigma0 is null.
    _, (obj, _) = fit(folder, b"A 0 0 10 20\nB 100 0 10 220\n", "similarity")
    check(obj["sigma0"] is None and obj["scale"] == 2 and obj["rotation"] == 90,
          "similarity of two points")
    check(obj["a"] == 0 and obj["b"] == -2 and obj["c"] == 10 and obj["f"] == 20,
          "similarity coefficients")

    # A points file that gives no key: exit 2, the reason on stderr, nothing on stdout. Among
    # them finite points whose key or statistics would be beyond a double, which JSON cannot
    # hold (a bare inf is no JSON).
    beyond = b"is beyond the range of a double"
    for text, model, reason in (
            (b"A 0 0 1 1\nB 1 1 2 2\nC 2 2 3 3\n", "affine", b"lie on one line"),
            (b"A 0 0 1 1\nB 1 x 2 2\n", "rigid", b"line 2: 'x' is not a number (Y)"),
            (b"A 0 0 1 1\n", "rigid", b"at least 2 common points, 1 given"),
            (b"A 3 4 5 6\nB 3 4 5 6\n", "similarity", b"all conditional points coincide"),
            (b"A 3 4 5 6\nB 3 4 15 16\n", "rigid", b"all conditional points coincide"),
            (b"A 0 0 0 0\nB 1e-300 0 1e300 0\n", "similarity",
             b"the scale of the fitted key " + beyond),
            (b"A 0 0 0 0\nB 1e-300 0 1e300 0\nC 0 1e-300 0 1e300\n", "affine",
             b"coefficient a of the fitted key " + beyond),
            (b"A -1.5e308 0 1.5e308 0\nB -1.5e308 1 1.5e308 1\n", "rigid",
             b"coefficient c of the fitted key " + beyond),
            (b"A 0 0 -1.7e308 0\nB 1 0 1.7e308 0\nC 2 0 1.7e308 0\n", "rigid",
             b'the residual of the point "A" ' + beyond),
            (b"A 0 0 -1.4e308 0\nB 1 0 1.4e308 0\n", "rigid", b"sigma0 of the fit " + beyond)):
        done = run(folder, text, "--json", "--model", model)
        check(done.returncode == 2 and done.stdout == b"" and reason in done.stderr,
              f"refused: {reason!r}: {done.returncode} {done.stderr!r}")

print("FAILED" if failures else "passed", len(failures))
sys.exit(1 if failures else 0)
