#!/usr/bin/env python3
"""The soak's rule for a growing scene, on object counts as its runs see them."""
import importlib.machinery
import importlib.util
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
loader = importlib.machinery.SourceFileLoader("soak", os.path.join(ROOT, "scripts", "soak"))
spec = importlib.util.spec_from_loader("soak", loader)
soak = importlib.util.module_from_spec(spec)
loader.exec_module(soak)

MINUTE = soak.FRAMES_PER_MINUTE
WARMUP = 3 * MINUTE


def samples(values, start=600):
    """Counts every 10 s of game time from `start`."""
    return [(start + 600 * i, c) for i, c in enumerate(values)]


class ObjectGrowth(unittest.TestCase):
    def test_cases(self):
        warm = [300, 380, 410, 400, 390, 420, 400, 410, 405, 395, 400, 410, 400, 405, 410, 400, 395]
        cases = [
            ("steady", warm + [400] * 30, False),
            # 159 arrows of a volley in flight: one dump of 1,236, then back to ~400.
            ("a volley's peak", warm + [400] * 10 + [1236] + [408] * 19, False),
            ("two peaks", warm + [400] * 5 + [1100, 400, 400, 1200] + [405] * 20, False),
            ("a leak", warm + [400 + 20 * i for i in range(30)], True),
            ("a late jump that stays", warm + [400] * 15 + [1000] * 15, True),
        ]
        for what, values, grows in cases:
            with self.subTest(what):
                problem = soak.object_growth(samples(values), WARMUP)
                self.assertEqual(problem is not None, grows, problem)

    def test_nothing_after_the_warm_up_is_no_problem(self):
        self.assertIsNone(soak.object_growth(samples([300, 400]), WARMUP))


if __name__ == "__main__":
    sys.exit(unittest.main())
