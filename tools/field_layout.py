#!/usr/bin/env python3
"""Estimates how many enemy arrows reach the archer's body for a field layout.

Enemy archers aim at a random point on the line y = 0 (x from -7 to 2.5, or one
of -3, -2, -1 half of the time) with a random apex height of 0.5 to 5 units, and
launch with the game's ballistic formula, which counts the target's vertical
offset twice: arrows come down short of their target. This draws a few hundred
shots per spawn point, flies them under gravity 18 and counts those whose path
crosses the archer's body box.
"""
import math
import random
import sys

G = -18.0


def launch(bx, by, tx, ty, h):
    dx, dy = tx - bx, ty - by
    drop = (ty - 0.5) - by
    t_up = math.sqrt(-2 * h / G)
    t_down = math.sqrt(max(0.0, 2 * (drop - h) / G))
    T = t_up + t_down
    v_up = math.sqrt(-2 * G * h)
    return dx / T, dy / T + v_up


def draw(rng):
    r = rng.randrange(0, 4)  # 0..3: half the shots go anywhere, half at -3, -2 or -1
    x = rng.uniform(-7, 2.5) if r > 1 else float(rng.randrange(-3, 0))
    return x, rng.uniform(0.5, 5)


def hits(bx, by, body, rng, shots):
    x0, x1, y0, y1 = body
    n = 0
    for _ in range(shots):
        tx, h = draw(rng)
        vx, vy = launch(bx, by, tx, 0.0, h)
        t, dt = 0.0, 1 / 240
        x, y = bx, by
        while y > y0 - 3 and x > x0 - 6:
            t += dt
            x, y = bx + vx * t, by + vy * t + 0.5 * G * t * t
            if x0 <= x <= x1 and y0 <= y <= y1:
                n += 1
                break
    return n


def main():
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 7)
    # The archer stands at positionplayer with feet on the ground; its body box.
    player_x, ground_y = -3.6, -2.2
    body = (player_x - 0.35, player_x + 0.45, ground_y, ground_y + 2.1)
    # Spawn points: (x, hand height) for the floating ground pieces.
    spawns = [(6.5, -0.6), (9.0, 0.4), (11.5, 1.6), (14.0, 0.2), (8.0, 2.6), (12.8, 3.4)]
    total = hit = 0
    for bx, by in spawns:
        n = hits(bx, by, body, rng, 400)
        print(f"spawn ({bx:5.1f}, {by:4.1f}): {n / 4:5.1f}% of 400 shots reach the archer")
        hit += n
        total += 400
    print(f"all spawns: {100 * hit / total:.1f}% of {total} shots")


if __name__ == "__main__":
    main()
