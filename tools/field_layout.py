#!/usr/bin/env python3
"""Checks the enemy spawn layout of the game scene and estimates its threat.

Reads the spawn points, the ground, the walls and the HUD buttons from
assets/scenes/scene1.json and the enemy archer's geometry from its templates,
then:

1. Draws: simulates a few thousand aims per spawn point as the enemy archer
   makes them (the random target and apex height, the bow arm turning at its
   recovery rate from where the last shot left it, the arrow drawn back) and
   measures how close the nocked arrow's contact box comes, at any frame of
   any draw, to what would stick it before it flies: another archer's ground
   piece where it floats, the column below it through which it drops when its
   archer dies (it falls through the ground), the ground and the walls. It
   also gives the bound that
   holds for every angle: the contact box never leaves a disc of radius R
   around the bow arm's pivot.
2. HUD: every archer, its ground piece and the column it falls through must
   stay clear of the HUD buttons on a 16:9 screen (wider screens push the
   buttons further right).
3. Threat: flies 400 shots per spawn point with the game's ballistic formula
   under gravity 18 and counts those whose path crosses the archer's body box.

Prints the figures and exits with status 1 if a clearance is below MARGIN.
Usage: python3 tools/field_layout.py [seed]
"""
import json
import math
import os
import random
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
G = -18.0
MARGIN = 0.08  # world units every clearance must keep
TILT = math.radians(10)  # a falling ground piece turns by up to 10 degrees


def load(*path):
    with open(os.path.join(ROOT, *path), encoding="utf-8") as f:
        return json.load(f)


def find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        hit = find(child, name)
        if hit:
            return hit
    return None


def component(node, kind):
    return next(c for c in node.get("components", []) if c["type"] == kind)


def rect_distance(px, py, rect):
    x0, y0, x1, y1 = rect
    dx = max(x0 - px, 0.0, px - x1)
    dy = max(y0 - py, 0.0, py - y1)
    return math.hypot(dx, dy)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class Layout:
    def __init__(self):
        scene = load("assets", "scenes", "scene1.json")
        objects = {o["name"]: o for o in scene["objects"]}
        field = objects["Field"]
        ground = find(field, "Ground")
        box = component(ground, "BoxCollider2D")
        self.ground_top = ground["position"][1] + box.get("offset", [0, 0])[1] + box["size"][1] / 2
        self.walls = []
        for name in ("WallLeft", "WallRight"):
            wall = find(field, name)
            size = component(wall, "BoxCollider2D")["size"]
            x, y = wall["position"][:2]
            self.walls.append((x - size[0] / 2, y - size[1] / 2, x + size[0] / 2, y + size[1] / 2))
        spawner = objects["Spawner"]
        self.spawns = [(c["name"], c["position"][0], c["position"][1]) for c in spawner["children"]]
        self.player_x = objects["positionplayer"]["position"][0]
        cam = objects["Main Camera"]
        self.camera = (cam["position"][0], cam["position"][1], component(cam, "Camera")["size"])
        self.buttons = self.hud_buttons(objects["HUD"])

        archer = load("assets", "templates", "EnemyArcher.json")
        groud = find(archer, "Groud")
        gbox = component(groud, "BoxCollider2D")
        scale = groud.get("scale", [1, 1])
        self.piece_w = gbox["size"][0] * scale[0]
        self.piece_h = gbox["size"][1] * scale[1]
        self.piece_top = (gbox.get("offset", [0, 0])[1] + gbox["size"][1] / 2) * scale[1]
        arm = find(archer, "BowArm")
        self.pivot = arm["position"][:2]
        nocked = find(arm, "EnemyArrow")
        shooter = component(archer, "EnamyShoot")
        self.recovery = shooter["recoveryRate"]
        arrow = load("assets", "templates", "EnemyArrow.json")
        tip = find(arrow, "Tip")
        tbox = component(tip, "BoxCollider2D")
        # The nocked arrow points along the arm's -x: the contact box's centre
        # lies this far ahead of the pivot at rest, its long side along the arm.
        self.root_ahead = -nocked["position"][0]
        self.tip_ahead = self.root_ahead + tip["position"][2]
        self.tip_y = nocked["position"][1]
        self.tip_half = (tbox["size"][0] / 2, tbox["size"][1] / 2)
        self.reach = math.hypot(self.tip_ahead + self.tip_half[0], abs(self.tip_y) + self.tip_half[1])
        self.body_half = 0.65  # the shield to the bow, either side of the feet
        self.body_top = 2.75  # the item marker over the head

    def hud_buttons(self, hud):
        # Reference pixels of a 1920 x 1080 screen to world units through the camera.
        cx, cy, size = self.camera
        per_unit = 1080 / (2 * size)
        out = []
        for path in (("btnPause",), ("setSound",), ("Poses", "btnJump"), ("Poses", "btnSit")):
            node = hud
            for name in path:
                node = find(node, name)
            rt = component(node, "RectTransform")
            ax, ay = rt["anchorMin"]
            px = ax * 1920 + rt["anchoredPosition"][0]
            py = ay * 1080 + rt["anchoredPosition"][1]
            w, h = rt["sizeDelta"]
            x0, x1 = (px - w / 2 - 960) / per_unit + cx, (px + w / 2 - 960) / per_unit + cx
            y0, y1 = (py - h / 2 - 540) / per_unit + cy, (py + h / 2 - 540) / per_unit + cy
            out.append(("/".join(path), (x0, y0, x1, y1)))
        return out

    def piece(self, x, y):
        top = y + self.piece_top
        return (x - self.piece_w / 2, top - self.piece_h, x + self.piece_w / 2, top)

    def column(self, x, top):
        """The way a dead archer's piece drops, turned a little, through the ground."""
        half = self.piece_w / 2 * math.cos(TILT) + self.piece_h / 2 * math.sin(TILT)
        return (x - half, -1e3, x + half, top)

    def obstacles(self, index):
        """What a nocked arrow of the archer on spawn point `index` must not touch."""
        out = [("ground", (-1e3, -1e3, 1e3, self.ground_top))]
        out += [("wall", w) for w in self.walls]
        for j, (name, ox, oy) in enumerate(self.spawns):
            if j == index:
                continue
            out.append((name + " piece", self.piece(ox, oy)))
            out.append((name + " falling", self.column(ox, oy + self.piece_top)))
        return out

    def disc_clearance(self, index):
        _, x, y = self.spawns[index]
        px, py = x + self.pivot[0], y + self.pivot[1]
        return min((rect_distance(px, py, r) - self.reach, name) for name, r in self.obstacles(index))

    def tip_corners(self, px, py, angle, drawn):
        a = math.radians(angle)
        ux, uy = math.cos(a), math.sin(a)  # the arm's +x
        vx, vy = -uy, ux
        cx, cy = -(self.tip_ahead - drawn), self.tip_y
        hx, hy = self.tip_half
        return [(px + (cx + sx * hx) * ux + (cy + sy * hy) * vx, py + (cx + sx * hx) * uy + (cy + sy * hy) * vy)
                for sx in (-1, 1) for sy in (-1, 1)]

    def sweep(self, index, rng, aims):
        """Closest approach of the contact box to an obstacle over `aims` draws."""
        _, x, y = self.spawns[index]
        px, py = x + self.pivot[0], y + self.pivot[1]
        rects = self.obstacles(index)
        angle, best, dt = 0.0, (1e9, ""), 1 / 60
        for _ in range(aims):
            # Where the arrow's root is at the aim, from the arm's present angle.
            a = math.radians(angle)
            ux, uy = math.cos(a), math.sin(a)
            bx = px - self.root_ahead * ux - self.tip_y * uy
            by = py - self.root_ahead * uy + self.tip_y * ux
            tx, h = draw(rng)
            vx, vy, T = launch(bx, by, tx, 0.0, h)
            t = 0.1 * T
            lx, ly = bx + vx * t, by + vy * t + G * t * t / 2
            aim = math.degrees(math.atan2(ly - py, lx - px)) - 180
            size = abs(h) + abs(tx)
            drawn = 0.0
            for _ in range(60):
                step = self.recovery * dt
                angle = aim if abs(aim - angle) <= step else angle + (step if aim > angle else -step)
                drawn += size / 50 * dt
                for cx, cy in self.tip_corners(px, py, angle, drawn):
                    for name, r in rects:
                        d = rect_distance(cx, cy, r)
                        if d < best[0]:
                            best = (d, name)
        return best


def launch(bx, by, tx, ty, h):
    dx, dy = tx - bx, ty - by
    drop = (ty - 0.5) - by
    t_up = math.sqrt(-2 * h / G)
    t_down = math.sqrt(max(0.0, 2 * (drop - h) / G))
    T = t_up + t_down
    v_up = math.sqrt(-2 * G * h)
    return dx / T, dy / T + v_up, T


def draw(rng):
    r = rng.randrange(0, 4)  # 0..3: half the shots go anywhere, half at -3, -2 or -1
    x = rng.uniform(-7, 2.5) if r > 1 else float(rng.randrange(-3, 0))
    return x, rng.uniform(0.5, 5)


def hits(bx, by, body, rng, shots):
    x0, x1, y0, y1 = body
    n = 0
    for _ in range(shots):
        tx, h = draw(rng)
        vx, vy, _ = launch(bx, by, tx, 0.0, h)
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
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    rng = random.Random(seed)
    lay = Layout()
    ok = True
    print(f"ground piece {lay.piece_w:.2f} x {lay.piece_h:.2f}; the nocked arrow's contact box stays within "
          f"{lay.reach:.3f} of the bow arm's pivot")
    print("\nnocked arrows (clearance to the nearest obstacle; the bound for every angle, then the closest of 1000 draws):")
    for i, (name, x, y) in enumerate(lay.spawns):
        bound, what = lay.disc_clearance(i)
        seen, near = lay.sweep(i, rng, 1000)
        ok &= bound >= MARGIN
        print(f"  {name} ({x:5.2f}, {y:5.2f}): bound {bound:5.3f} ({what}), drawn {seen:5.3f} ({near})")

    print("\nHUD buttons on a 16:9 screen (clearance of the archers, their pieces and columns):")
    for bname, b in lay.buttons:
        worst = 1e9
        for name, x, y in lay.spawns:
            shapes = [
                (x - lay.body_half, y, x + lay.body_half, y + lay.body_top),
                lay.piece(x, y),
                lay.column(x, y),
            ]
            for s in shapes:
                if overlap(s, b):
                    worst = -1
                else:
                    worst = min(worst, max(b[0] - s[2], s[0] - b[2], b[1] - s[3], s[1] - b[3]))
        ok &= worst >= MARGIN
        print(f"  {bname:14s} x {b[0]:5.2f}..{b[2]:5.2f}, y {b[1]:5.2f}..{b[3]:5.2f}: {worst:5.2f}")

    print("\nshare of arcs reaching the archer:")
    body = (lay.player_x - 0.35, lay.player_x + 0.45, lay.ground_top, lay.ground_top + 2.1)
    total = hit = 0
    for name, x, y in lay.spawns:
        hand = y + lay.pivot[1]
        n = hits(x, hand, body, rng, 400)
        print(f"  {name} hand ({x:5.2f}, {hand:4.1f}): {n / 4:5.1f}% of 400 shots")
        hit += n
        total += 400
    print(f"  all: {100 * hit / total:.1f}% of {total} shots")
    if not ok:
        print(f"\na clearance is below {MARGIN}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
