"""An independent model of a run, used to check what the real program shows and saves.

It recomputes the maximum-likelihood search, the method-1 interval tables, the number
patterns, the history lines and the report layout from first principles, so the end-to-end
test never trusts the program's own code for its expectations.
"""

import math
from decimal import Decimal, ROUND_HALF_UP

SPREAD = 7.0

# Method-1 guide tables (lower, upper) for steps 1..25.
LRE1 = [-407.94, -21.97, 150.48, 179.88, 170.77, 153.16, 129.34, 124.95, 112.54, 102.70,
        95.35, 90.44, 86.02, 80.80, 76.42, 73.72, 71.13, 68.11, 65.88, 63.82, 62.06, 60.26,
        58.88, 57.42, 56.18]
HRE1 = [486.35, 66.45, 195.56, 157.39, 184.91, 140.50, 125.45, 110.95, 105.81, 97.70,
        92.07, 86.84, 80.86, 77.80, 74.50, 71.11, 68.43, 66.26, 63.98, 61.92, 60.18, 58.31,
        56.80, 55.41, 53.99]


def cumm_gauss(x, mean, sigma):
    if sigma < 1e-10:
        return 0.0 if mean > x else 1.0
    z = (x - mean) / (math.sqrt(2.0) * sigma)
    if abs(z) > 50:
        return 1.0 if z > 0 else 0.0
    az = abs(z)
    t = 1 / (1 + 0.5 * az)
    poly = -0.82215223 + t * 0.17087277
    for c in (1.48851587, -1.13520398, 0.27886807, -0.18628806, 0.09678418, 0.37409196,
              1.00002368):
        poly = c + t * poly
    a = t * math.exp(-az * az - 1.26551223 + t * poly)
    erfc = a if z >= 0 else 2 - a
    return 0.5 * (2 - erfc)


def fixlog(p):
    return -12000.0 if p < 1e-100 else math.log(p)


def score(trials, x, spread):
    sigma = x * spread / 100
    total = 0.0
    for output, response in trials:
        p = cumm_gauss(x, output, sigma)
        total = total + (fixlog(1 - p) if response == 1 else fixlog(p))
    return -total


def estimate(trials, spread=SPREAD):
    best, low, high = 1e38, 0, 0
    for i in range(1, 101):
        v = score(trials, float(i), spread)
        if abs(v - best) < 1e-7:
            high = i
        elif best > v:
            best, low, high = v, i, i
    if low != high:
        return (low + high) / 2.0
    a = float(low - 1)
    best, where = score(trials, a, spread), a
    for i in range(1, 201):
        x = 0.01 * i + a
        f = score(trials, x, spread)
        if best > f:
            best, where = f, x
    return where


def round_half_away(value):
    return float(Decimal(value).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def pattern(value, min_int_digits, decimals):
    exact = Decimal(value)
    step = Decimal(1).scaleb(-decimals)
    rounded = abs(exact).quantize(step, rounding=ROUND_HALF_UP)
    text = f"{rounded:.{decimals}f}"
    whole, _, frac = text.partition(".")
    whole = whole.lstrip("0").rjust(min_int_digits, "0")
    sign = "-" if exact < 0 and rounded != 0 else ""
    return sign + whole + ("." + frac if decimals else "")


def history_line(step, shown, response, lower, upper):
    return (pattern(step, 2, 0) + "  " + pattern(shown, 3, 2) + "  " +
            pattern(response, 1, 1) + "   " + pattern(lower, 3, 2) + "  " +
            pattern(upper, 3, 2) + "\r")


class MethodOneRun:
    """A method-1 run: seeds 0 and 100, then one trial per answer at the output shown."""

    def __init__(self):
        self.trials = [(0.0, 0), (100.0, 1)]
        self.shown = estimate(self.trials)
        self.lines = []

    def next_output_text(self):
        return pattern(round_half_away(self.shown), 1, 0)

    def answer(self, response):
        step = len(self.lines) + 1
        self.trials.append((round_half_away(self.shown), response))
        shown_before = self.shown
        self.shown = estimate(self.trials)
        lower = (1 - LRE1[step - 1] * 0.0007) * self.shown
        upper = (1 + HRE1[step - 1] * 0.0007) * self.shown
        self.lines.append(history_line(step, shown_before, response, lower, upper))


SEPARATOR = "_" * 48
METHOD_ONE_LINE = "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION"


def report_lines_after_time(run):
    """The report from the strategy line on, as the lines a text editor shows."""
    lines = ["", "Maximum-Liklihood Strategy:", METHOD_ONE_LINE, "", "HISTORY:", ""]
    lines += [line.rstrip("\r") for line in reversed(run.lines)]
    return lines


if __name__ == "__main__":
    run = MethodOneRun()
    assert run.shown == 37.0, run.shown
    shown = []
    for _ in range(6):
        run.answer(0)
        shown.append(round(run.shown, 2))
    assert shown == [67.0, 83.09, 91.11, 95.64, 99.25, 101.0], shown
    assert history_line(5, 45, 1, 38.2, 51.07) == "05  045.00  1.0   038.20  051.07\r"
    assert run.lines[0] == "01  037.00  0.0   086.13  089.81\r", run.lines[0]
    print("oracle self-check passed")
