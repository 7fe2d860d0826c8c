"""Make the example inputs ranks_classed.txt and weights.txt for the ZORVELLIX programs.
Seven simulated ranked studies over 13580 markers, a minority of them truly co-ranked.
Deterministic: a fixed seed, so every run writes the same bytes."""

import math
import os
import random

MARKERS = 13580
STUDIES = 7
CLASSES = 132
MISSING = -99

# Per study: number of samples, share of markers on its platform, rounding of
# the expression score (decimals; None keeps full precision, fewer decimals give
# more tied scores and so more averaged ranks).
SAMPLES = [24, 40, 16, 58, 12, 30, 20]
COVERAGE = [0.99, 0.93, 0.86, 0.79, 0.72, 0.66, 0.60]
DECIMALS = [None, 5, 5, 4, 5, 5, 4]

TRUE_SHARE = 0.05        # markers with a real, shared effect
ALL_MISSING = 4          # markers that no study ranked
DROPOUT = 0.02           # markers lost by a study for technical reasons


def fmt(value):
    """Whole numbers without a point, others with at most two decimals."""
    if value == int(value):
        return str(int(value))
    return ("%.2f" % value).rstrip("0").rstrip(".")


def rank_study(scores):
    """Rank (index, score) pairs, highest score first; ties get their mean rank."""
    order = sorted(scores, key=lambda pair: (-pair[1], pair[0]))
    ranks = {}
    pos = 0
    while pos < len(order):
        end = pos
        while end + 1 < len(order) and order[end + 1][1] == order[pos][1]:
            end += 1
        mean_rank = (pos + 1 + end + 1) / 2.0
        for k in range(pos, end + 1):
            ranks[order[k][0]] = mean_rank
        pos = end + 1
    return ranks


def main():
    rng = random.Random(20261214)
    here = os.path.dirname(os.path.abspath(__file__))

    # Marker properties: information content and a true effect for a minority.
    info = [rng.random() ** 1.6 for _ in range(MARKERS)]
    effect = [0.0] * MARKERS
    for i in rng.sample(range(MARKERS), int(MARKERS * TRUE_SHARE)):
        direction = 1.0 if rng.random() < 0.7 else -1.0
        effect[i] = direction * rng.uniform(1.0, 3.0)
    empty = set(rng.sample(range(MARKERS), ALL_MISSING))

    table = [[MISSING] * STUDIES for _ in range(MARKERS)]
    for s in range(STUDIES):
        strength = math.sqrt(SAMPLES[s] / 30.0)
        scores = []
        for i in range(MARKERS):
            if i in empty or rng.random() >= COVERAGE[s] * (1.0 - DROPOUT):
                continue
            x = rng.gauss(0.0, 1.0) + strength * effect[i]
            if DECIMALS[s] is not None:
                x = round(x, DECIMALS[s])
            scores.append((i, x))
        ranks = rank_study(scores)
        n = len(scores)
        # A few ranks reported from an interpolated re-analysis.
        for i in rng.sample(sorted(ranks), 3):
            r = ranks[i] + rng.choice((-0.25, 0.25, -0.75, 0.33))
            ranks[i] = min(max(r, 1.0), float(n))
        for i, r in ranks.items():
            table[i][s] = r

    lines = []
    sizes = [0] * (CLASSES + 1)
    for i in range(MARKERS):
        # Class: the number of studies that ranked the marker picks one of
        # seven bands of about 19 classes, its information content the class
        # inside the band. Markers that no study ranked go to class 1.
        k = sum(1 for r in table[i] if r != MISSING)
        if k == 0:
            cls = 1
        else:
            pos = (k - 1) + min(info[i], 0.999999)
            cls = 1 + int(pos * CLASSES / STUDIES)
        sizes[cls] += 1
        lines.append(" ".join(fmt(v) for v in table[i] + [cls]) + "\n")

    with open(os.path.join(here, "ranks_classed.txt"), "w", newline="\n") as out:
        out.writelines(lines)
    weights = [round(n / 30.0, 2) for n in SAMPLES]
    with open(os.path.join(here, "weights.txt"), "w", newline="\n") as out:
        out.write(" ".join(fmt(w) for w in weights) + "\n")

    print("%d markers, %d non-empty classes, weights %s"
          % (MARKERS, sum(1 for c in sizes[1:] if c), " ".join(fmt(w) for w in weights)))


if __name__ == "__main__":
    main()
