"""Attack icons, badge shapes, stat and category pictures, hub pictures, the tentacle and the
boss orb: pictures drawn on transparent ground in the theme's yellow with a dark outline."""
import math

from art_core import INK, WHITE, YELLOW, Pic, mix, shade

PI = math.pi
LIGHT = (250, 236, 170)
VIOLET = (150, 110, 240)
HOT = (255, 150, 50)


def me(p, x=50, y=50, r=7):
    """The player's figure, a small light disc, so that an icon shows where the attack goes."""
    p.circle(x, y, r, WHITE)


def sector(p, cx, cy, rad, a, half, fill=YELLOW, a_alpha=255):
    pts = [(cx, cy)] + [(cx + rad * math.cos(a - half + 2 * half * i / 16),
                         cy + rad * math.sin(a - half + 2 * half * i / 16)) for i in range(17)]
    p.poly(pts, fill)


def bolt(p, pts, col=YELLOW, w=5):
    p.line(pts, col, w)


def zig(x0, y0, x1, y1, n=5, amp=6):
    pts = []
    for i in range(n + 1):
        t = i / n
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        if 0 < i < n:
            nx, ny = -(y1 - y0), (x1 - x0)
            d = math.hypot(nx, ny) or 1
            s = amp * (1 if i % 2 else -1)
            x, y = x + nx / d * s, y + ny / d * s
        pts.append((x, y))
    return pts


def hexagon(cx, cy, r, rot=0.0):
    return [(cx + r * math.cos(rot + i * PI / 3), cy + r * math.sin(rot + i * PI / 3)) for i in range(6)]


def tentacle_shape(p, x0, y0, x1, y1, bend=14, w0=9, w1=2, col=YELLOW):
    n = 24
    for i in range(n):
        t0, t1 = i / n, (i + 1) / n
        def at(t):
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            nx, ny = -(y1 - y0), (x1 - x0)
            d = math.hypot(nx, ny) or 1
            s = bend * math.sin(t * PI * 1.3)
            return x + nx / d * s, y + ny / d * s
        p.line([at(t0), at(t1)], col, w0 + (w1 - w0) * t0, sw=1.6)


def bar(p, a, length=42, w=7, cx=50, cy=50):
    dx, dy = math.cos(a) * length, math.sin(a) * length
    p.line([(cx - dx, cy - dy), (cx + dx, cy + dy)], YELLOW, w)


def attack_icon(name):
    p = Pic(128)
    f = ATTACKS[name]
    f(p)
    return p.result()


def _projectile(p):
    for i, y in enumerate((58, 66, 74)):
        p.line([(14, y - 8), (34, y - 18)], LIGHT, 2, sw=0.8)
    p.ellipse(62, 40, 20, 10, YELLOW, rot=-0.5)
    p.highlight(62, 40, 14)
    me(p, 22, 78, 9)


def _aura(p):
    p.circle(50, 50, 42, mix(YELLOW, (30, 26, 20), 0.55))
    p.ring(50, 50, 42, 42, YELLOW, 4)
    p.ring(50, 50, 30, 30, YELLOW, 2, sw=0.8)
    me(p, r=10)


def _clone(p):
    for i in range(0, 10):
        t = i / 9
        p.circle(28 + 44 * t, 72 - 44 * t, 2.2, YELLOW, sw=0.6)
    p.rect(60, 14, 86, 40, YELLOW, r=3)
    p.rect(64, 18, 82, 36, LIGHT, sw=0, r=2)
    me(p, 26, 74, 10)


def _rebond(p):
    p.rect(84, 8, 94, 92, (120, 120, 140), sw=2)
    p.line([(10, 80), (84, 44), (30, 12)], LIGHT, 3, sw=1)
    p.poly([(30, 12), (42, 12), (36, 22)], LIGHT, sw=1)
    p.circle(60, 56, 12, YELLOW)
    p.highlight(60, 56, 12)


def _orbit(p):
    p.ring(50, 50, 34, 34, LIGHT, 2, sw=0.8)
    for i in range(3):
        a = -PI / 2 + i * 2 * PI / 3
        p.circle(50 + 34 * math.cos(a), 50 + 34 * math.sin(a), 10, YELLOW)
    me(p, r=10)


def _cone(p):
    sector(p, 24, 50, 70, 0, 0.5)
    p.arc(24, 50, 50, 50, -0.45, 0.45, LIGHT, 2, sw=0.6)
    me(p, 24, 50, 10)


def _tentacle(p):
    tentacle_shape(p, 30, 80, 84, 18, bend=16, w0=12)
    tentacle_shape(p, 30, 80, 80, 62, bend=-8, w0=9)
    me(p, 26, 80, 10)


def _tail(p):
    sector(p, 66, 50, 58, PI, 0.65)
    p.line([(72, 50), (94, 50)], LIGHT, 3, sw=1)
    p.poly([(94, 42), (100, 50), (94, 58)], LIGHT, sw=1)
    me(p, 66, 50, 10)


def _wings(p):
    sector(p, 50, 56, 48, -PI / 2 - 0.05, 0.5)
    sector(p, 50, 56, 48, PI / 2 + 0.05, 0.5)
    p.line([(50, 56), (90, 56)], LIGHT, 3, sw=1)
    p.poly([(88, 48), (96, 56), (88, 64)], LIGHT, sw=1)
    me(p, 50, 56, 10)


def _rapidfire(p):
    for i in range(5):
        x = 30 + i * 14
        p.ellipse(x, 64 - i * 10, 7, 4, YELLOW, rot=-0.6)
    me(p, 16, 80, 9)


def _pulse(p):
    for rr, w in ((42, 3), (30, 4), (18, 5)):
        p.ring(50, 50, rr, rr, YELLOW, w)
    me(p, r=8)


def _anneau(p):
    p.ring(50, 50, 36, 36, YELLOW, 12)
    p.ring(50, 50, 36, 36, LIGHT, 3, sw=0)
    me(p, r=9)


def _bastion(p):
    for a in (0, PI / 2, PI, 3 * PI / 2):
        sector(p, 50, 50, 46, a, 0.42)
    p.circle(50, 50, 16, (120, 110, 90))
    me(p, r=9)


def _vif(p):
    p.line([(8, 86), (60, 40)], LIGHT, 2, sw=0.6)
    p.line([(20, 88), (64, 50)], LIGHT, 1.5, sw=0.5)
    p.poly([(92, 10), (56, 34), (60, 40), (66, 46)], YELLOW)


def ship(p, x, y, a, s=12, col=YELLOW):
    pts = [(x + s * math.cos(a), y + s * math.sin(a)),
           (x + s * 0.8 * math.cos(a + 2.5), y + s * 0.8 * math.sin(a + 2.5)),
           (x + s * 0.3 * math.cos(a + PI), y + s * 0.3 * math.sin(a + PI)),
           (x + s * 0.8 * math.cos(a - 2.5), y + s * 0.8 * math.sin(a - 2.5))]
    p.poly(pts, col)


def _nef(p):
    ship(p, 70, 28, -0.6, 16)
    ship(p, 78, 64, 0.2, 14)
    ship(p, 44, 80, 0.8, 12)
    me(p, 28, 50, 9)


def _ray(p):
    for k in range(4):
        sector(p, 50, 50, 46, 0.4 + k * PI / 2, 0.38)
    me(p, r=9)


def _nef_arme(p):
    ship(p, 46, 56, -0.5, 30)
    for i in range(3):
        p.ellipse(72 + i * 8, 26 - i * 6, 4, 2.4, LIGHT, rot=-0.5, sw=0.8)


def trefoil(p, col=YELLOW, r0=12, r1=40):
    for k in range(3):
        a = -PI / 2 + k * 2 * PI / 3
        pts = [(50 + r0 * math.cos(a - 0.5 + t / 10), 50 + r0 * math.sin(a - 0.5 + t / 10))
               for t in range(11)]
        pts += [(50 + r1 * math.cos(a + 0.5 - t / 10), 50 + r1 * math.sin(a + 0.5 - t / 10))
                for t in range(11)]
        p.poly(pts, col)
    p.circle(50, 50, 7, col)


def _radiation(p):
    p.circle(50, 50, 44, (40, 36, 24))
    trefoil(p)


def _barrage(p):
    for j in range(3):
        for i in range(4):
            p.ellipse(22 + i * 19, 22 + j * 24 + (i % 2) * 6, 7, 4, YELLOW)


def _repulsion(p):
    for k in range(6):
        a = k * PI / 3
        x0, y0 = 50 + 18 * math.cos(a), 50 + 18 * math.sin(a)
        x1, y1 = 50 + 40 * math.cos(a), 50 + 40 * math.sin(a)
        p.line([(x0, y0), (x1, y1)], YELLOW, 4)
        p.poly([(x1 + 6 * math.cos(a), y1 + 6 * math.sin(a)),
                (x1 + 6 * math.cos(a + 2.2), y1 + 6 * math.sin(a + 2.2)),
                (x1 + 6 * math.cos(a - 2.2), y1 + 6 * math.sin(a - 2.2))], YELLOW)
    me(p, r=10)


def _impact(p):
    p.star(50, 50, 46, 20, 8, HOT)
    p.star(50, 50, 30, 14, 8, YELLOW, rot=0)
    p.circle(50, 50, 9, LIGHT)


def _nova(p):
    p.ring(50, 50, 34, 34, LIGHT, 1.5, sw=0.5)
    for k in range(8):
        a = k * PI / 4
        p.circle(50 + 36 * math.cos(a), 50 + 36 * math.sin(a), 8, VIOLET)
        p.circle(50 + 36 * math.cos(a), 50 + 36 * math.sin(a), 3.5, YELLOW, sw=0)
    me(p, r=10)


def cosmic_cloud(p, core=YELLOW, rim=VIOLET, dark=False):
    p.glow(50, 50, 46, rim, 170)
    p.glow(50, 50, 30, core, 200)
    for k in range(3):
        pts = []
        for i in range(50):
            t = i / 49
            a = k * 2 * PI / 3 + t * 4.0
            rr = 6 + 36 * t
            pts.append((50 + rr * math.cos(a), 50 + rr * math.sin(a)))
        p.line(pts, rim if not dark else (120, 30, 90), 6 * (1.0), sw=1.2)
    p.circle(50, 50, 14, core)
    p.highlight(50, 50, 14)


def _astral(p):
    for i, (x, y, a) in enumerate(((34, 36, 0.3), (66, 62, -0.4))):
        p.push(x, y, 1, a)
        p.rect(-16, -16, 16, 16, VIOLET, r=2)
        p.rect(-9, -9, 9, 9, YELLOW, sw=1, r=1)
        p.pop()
    p.star(76, 24, 8, 3, 4, LIGHT, sw=1)


def _eclat(p):
    for k in range(6):
        a = k * PI / 3 + 0.3
        p.poly([(50 + 30 * math.cos(a - 0.12), 50 + 30 * math.sin(a - 0.12)),
                (50 + 46 * math.cos(a), 50 + 46 * math.sin(a)),
                (50 + 30 * math.cos(a + 0.12), 50 + 30 * math.sin(a + 0.12))], LIGHT)
    for i in range(3):
        a = i * 2 * PI / 3
        p.circle(50 + 22 * math.cos(a), 50 + 22 * math.sin(a), 8, YELLOW)
    me(p, r=8)


def _citadelle(p):
    p.circle(50, 54, 44, mix(YELLOW, (30, 26, 20), 0.6))
    p.rect(30, 40, 70, 84, YELLOW)
    for x in (30, 44, 58):
        p.rect(x, 30, x + 12, 42, YELLOW)
    p.rect(44, 62, 56, 84, (60, 50, 30), sw=1.2)


def _vortex(p):
    for k in range(3):
        pts = []
        for i in range(60):
            t = i / 59
            a = k * 2 * PI / 3 + t * 5
            rr = 42 * (1 - t) + 4
            pts.append((50 + rr * math.cos(a), 50 + rr * math.sin(a)))
        p.line(pts, YELLOW if k == 0 else LIGHT, 5 - k)


def _stase(p):
    p.ring(50, 50, 38, 38, (140, 220, 255), 8)
    for k in range(6):
        a = k * PI / 3
        p.line([(50, 50), (50 + 24 * math.cos(a), 50 + 24 * math.sin(a))], LIGHT, 3)
        for s in (-1, 1):
            bx, by = 50 + 14 * math.cos(a), 50 + 14 * math.sin(a)
            p.line([(bx, by), (bx + 7 * math.cos(a + s * 0.8), by + 7 * math.sin(a + s * 0.8))],
                   LIGHT, 2, sw=0.8)
    p.circle(50, 50, 6, YELLOW)


def _sentinelle(p):
    p.rect(36, 60, 64, 90, (120, 116, 100), r=3)
    p.circle(50, 50, 22, YELLOW)
    p.ellipse(50, 50, 14, 8, WHITE, sw=1.2)
    p.circle(50, 50, 5, INK, sw=0)
    for a in (-0.6, 0, 0.6):
        p.line([(50 + 26 * math.cos(a - PI / 2), 50 + 26 * math.sin(a - PI / 2)),
                (50 + 40 * math.cos(a - PI / 2), 50 + 40 * math.sin(a - PI / 2))], LIGHT, 2.5)


def _gravitation(p):
    for rr in (42, 32, 22):
        p.ring(50, 50, rr, rr * 0.9, mix(VIOLET, YELLOW, rr / 60), 2.5, sw=0.8)
    for k in range(4):
        a = k * PI / 2 + PI / 4
        x0, y0 = 50 + 44 * math.cos(a), 50 + 44 * math.sin(a)
        x1, y1 = 50 + 26 * math.cos(a), 50 + 26 * math.sin(a)
        p.line([(x0, y0), (x1, y1)], YELLOW, 3)
        p.poly([(x1 - 6 * math.cos(a), y1 - 6 * math.sin(a)),
                (x1 + 5 * math.cos(a + 1.9), y1 + 5 * math.sin(a + 1.9)),
                (x1 + 5 * math.cos(a - 1.9), y1 + 5 * math.sin(a - 1.9))], YELLOW)
    p.circle(50, 50, 12, (10, 8, 16), oc=YELLOW)


def _cosmic(p):
    cosmic_cloud(p)


def _eclair(p):
    p.poly([(58, 4), (24, 54), (46, 54), (36, 96), (78, 38), (54, 38), (70, 4)], YELLOW)


def _barre(p):
    bar(p, -0.6)
    me(p, r=9)


def _croix(p):
    bar(p, -0.6)
    bar(p, -0.6 + PI / 2)
    me(p, r=9)


def _cardinal(p):
    for k in range(4):
        bar(p, k * PI / 4, w=5)
    me(p, r=9)


def _paratonnerre(p):
    p.rect(46, 30, 54, 92, (170, 170, 180))
    p.poly([(50, 6), (44, 30), (56, 30)], (200, 200, 210))
    for s in (-1, 1):
        p.line(zig(50, 10, 50 + 40 * s, 40, 4, 4), YELLOW, 3)


def cloud(p, cx, cy, s, col=(150, 150, 170)):
    for dx, dy, r in ((-16, 4, 12), (0, -6, 16), (16, 2, 12), (0, 8, 12)):
        p.circle(cx + dx * s, cy + dy * s, r * s, col, sw=0)
    p.poly([(cx - 28 * s, cy + 16 * s), (cx + 28 * s, cy + 16 * s), (cx + 28 * s, cy + 10 * s),
            (cx - 28 * s, cy + 10 * s)], col, sw=0)


def _tempete(p):
    p.poly([(30, 50), (20, 90), (42, 66)], YELLOW)
    p.poly([(64, 50), (56, 94), (80, 64)], YELLOW)
    for dx, dy, r in ((-18, 4, 14), (0, -8, 18), (18, 2, 14)):
        p.circle(50 + dx, 34 + dy, r, (150, 150, 170))
    p.rect(28, 36, 72, 50, (150, 150, 170), sw=0)
    p.line([(30, 50), (70, 50)], INK, 2.5, sw=0)


def _stars(p):
    for x, y, s in ((70, 26, 14), (36, 50, 10), (64, 74, 8)):
        p.line([(x - s * 2.4, y - s * 2.4), (x, y)], LIGHT, s * 0.3, sw=0.8)
        p.star(x, y, s, s * 0.45, 5, YELLOW)


def _alcoves(p):
    for dy in (-16, 16):
        p.poly(hexagon(34, 50 + dy, 15, PI / 6), YELLOW)
        p.poly(hexagon(34, 50 + dy, 8, PI / 6), (60, 50, 30), sw=1)
    p.line([(60, 50), (88, 50)], LIGHT, 3, sw=1)
    p.poly([(86, 42), (94, 50), (86, 58)], LIGHT, sw=1)
    me(p, 60, 50, 9)


def _laser(p):
    p.line([(18, 80), (86, 20)], HOT, 14)
    p.line([(18, 80), (86, 20)], YELLOW, 8, sw=0)
    p.line([(18, 80), (86, 20)], WHITE, 3, sw=0)
    p.star(86, 20, 12, 5, 6, WHITE)
    me(p, 18, 80, 9)


def _knock(p):
    p.star(66, 40, 18, 9, 7, HOT)
    p.rect(18, 54, 50, 74, YELLOW, r=6)
    for y in (56, 62, 68):
        p.line([(40, y), (50, y)], INK, 1.2, sw=0)
    for i in range(3):
        p.line([(6, 58 + i * 6), (16, 58 + i * 6)], LIGHT, 2, sw=0.6)


def _barriere(p):
    p.circle(50, 50, 42, mix((140, 220, 255), (20, 30, 40), 0.55))
    for cx, cy in ((50, 50), (50, 26), (50, 74), (29, 38), (71, 38), (29, 62), (71, 62)):
        p.poly(hexagon(cx, cy, 12), None, sw=1.5, oc=(160, 230, 255))
    p.ring(50, 50, 42, 42, (160, 230, 255), 4)
    me(p, r=9)


def _shooting_star(p):
    p.line([(10, 90), (64, 36)], HOT, 10)
    p.line([(20, 86), (64, 36)], YELLOW, 5, sw=0)
    p.star(68, 32, 24, 10, 5, YELLOW)


def _rafale(p):
    for k in range(5):
        a = -0.7 + k * 0.35
        p.ellipse(30 + 46 * math.cos(a), 56 + 46 * math.sin(a), 7, 4, YELLOW, rot=a)
        p.line([(30 + 20 * math.cos(a), 56 + 20 * math.sin(a)),
                (30 + 34 * math.cos(a), 56 + 34 * math.sin(a))], LIGHT, 1.5, sw=0.5)
    me(p, 26, 56, 9)


def _constellation(p):
    pts = [(16, 70), (34, 40), (54, 56), (70, 24), (86, 46)]
    p.line(pts, LIGHT, 2, sw=0.8)
    for x, y in pts:
        p.star(x, y, 9, 3.5, 4, YELLOW)


def _helios(p):
    for k in range(6):
        a = k * PI / 3 - PI / 2
        p.line([(50, 50), (50 + 40 * math.cos(a), 50 + 40 * math.sin(a))], YELLOW, 7)
        p.circle(50 + 42 * math.cos(a), 50 + 42 * math.sin(a), 5, LIGHT)
    p.circle(50, 50, 14, YELLOW)
    me(p, r=8)


def _fractal(p):
    def tri(x, y, s, depth):
        if depth == 0:
            p.poly([(x, y - s * 0.58), (x + s / 2, y + s * 0.29), (x - s / 2, y + s * 0.29)],
                   YELLOW, sw=1.4)
            return
        for dx, dy in ((0, -s * 0.29), (s / 4, s * 0.145), (-s / 4, s * 0.145)):
            tri(x + dx, y + dy, s / 2, depth - 1)
    tri(50, 56, 88, 3)


def _irradiation(p):
    p.glow(50, 50, 46, (140, 255, 120), 180)
    p.circle(50, 50, 44, (30, 50, 24))
    trefoil(p, col=(170, 255, 120))
    p.ring(50, 50, 44, 44, YELLOW, 3)


def _maelstrom(p):
    _vortex(p)
    for x, y, a in ((24, 26, 0.4), (78, 70, -0.3), (74, 22, 0.9)):
        p.push(x, y, 1, a)
        p.rect(-7, -7, 7, 7, VIOLET, r=1)
        p.pop()


ATTACKS = {
    "atkProjectile": _projectile, "atkAura": _aura, "atkRebond": _clone, "atkNewRebond": _rebond,
    "atkOrbite": _orbit, "atkSouffle": _cone, "atkTentacule": None, "atkQueue": _tail,
    "atkAiles": _wings, "atkRapidFire": _rapidfire, "atkPulse": _pulse, "atkAnneau": _anneau,
    "atkBastion": _bastion, "vif": _vif, "nef": _nef, "ray": _ray, "nef armé": _nef_arme,
    "Radiation": _radiation, "Barrage": _barrage, "Repulsion": _repulsion, "impact": _impact,
    "nova": _nova, "astral": _astral, "éclat": _eclat, "citadelle": _citadelle,
    "vortex": _vortex, "stase": _stase, "sentinelle": _sentinelle, "Gravitation": _gravitation,
    "Cosmic": _cosmic, "eclair": _eclair, "barre": _barre, "croix": _croix,
    "cardinal": _cardinal, "Paratonerre": _paratonnerre, "Tempete": _tempete, "stars": _stars,
    "alcoves": _alcoves, "laser": _laser, "knock": _knock, "barriere": _barriere,
    "shooting star": _shooting_star, "rafale": _rafale, "constelation": _constellation,
    "helios": _helios, "fractal": _fractal, "Iradiation": _irradiation, "maelstrom": _maelstrom,
}


def tentacle_picture(w=64, h=256, col=YELLOW):
    """A tentacle standing upright: its root at the bottom, its tip at the top (the game turns it
    so that its height runs along the reach)."""
    p = Pic(w, h, sw=3.0)
    H = 100 * h / w
    n = 40
    pts = [(50 + 14 * math.sin(i / n * PI * 1.6), H - 6 - (H - 12) * i / n) for i in range(n + 1)]
    for i in range(n):
        p.line([pts[i], pts[i + 1]], col, 40 - 32 * i / n, sw=3.0)
    for i in range(4, n - 6, 5):
        x, y = pts[i]
        p.circle(x, y, 6 - 4 * i / n, shade(col, 0.75), sw=1.2)
    return p.result()


def _atk_tentacle(p):
    tentacle_shape(p, 30, 84, 70, 14, bend=14, w0=16, w1=3)
    for t in (0.2, 0.4, 0.6):
        x, y = 30 + 40 * t + 14 * math.sin(t * PI * 1.3) * 70 / 80.6, 84 - 70 * t + 14 * math.sin(
            t * PI * 1.3) * 40 / 80.6
        p.circle(x, y, 3.5, shade(YELLOW, 0.75), sw=1)


ATTACKS["atkTentacule"] = _atk_tentacle


def boss_orb():
    p = Pic(128)
    cosmic_cloud(p, core=(255, 110, 90), rim=(150, 40, 120), dark=True)
    return p.result()


# --- badge shapes, stat and category pictures ------------------------------------------------
def badge(kind, size=256):
    """White shapes: the icon tints them with the outline colour and a faint white."""
    p = Pic(size, sw=0)
    W = (255, 255, 255)
    if kind == "matrix":
        p.poly(hexagon(50, 50, 48, PI / 6), W, sw=0)
    elif kind == "noyau":
        p.poly([(50, 2), (90, 28), (90, 72), (50, 98), (10, 72), (10, 28)], W, sw=0)
        p.poly([(50, 2), (98, 50), (50, 98), (2, 50)], W, sw=0)
    elif kind == "coeur":
        pts = []
        for i in range(120):
            t = 2 * PI * i / 120
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((50 + x * 2.95, 47 + y * 2.95))
        p.poly(pts, W, sw=0)
    else:
        p.rect(4, 4, 96, 96, W, sw=0, r=18)
    return p.result()


def stat_picture(kind):
    p = Pic(128, sw=3.2)
    L = (250, 250, 250)
    G = (200, 200, 205)
    if kind == "atk":
        p.push(50, 50, 1, -PI / 4)
        p.poly([(0, -44), (8, -30), (8, 18), (-8, 18), (-8, -30)], L)
        p.line([(0, -30), (0, 14)], G, 2, sw=0)
        p.rect(-20, 18, 20, 26, G, r=3)
        p.rect(-5, 26, 5, 42, (170, 170, 180), r=2)
        p.circle(0, 46, 6, G)
        p.pop()
    elif kind == "hp":
        pts = []
        for i in range(80):
            t = 2 * PI * i / 80
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((50 + x * 2.6, 50 + y * 2.6))
        p.poly(pts, L)
        p.rect(44, 30, 56, 62, G, sw=0)
        p.rect(34, 40, 66, 52, G, sw=0)
    elif kind == "def":
        p.poly([(50, 6), (88, 18), (84, 56), (50, 94), (16, 56), (12, 18)], L)
        p.poly([(50, 18), (76, 26), (73, 54), (50, 80)], G, sw=0)
    else:
        for k in range(4):
            a = k * PI / 2 + PI / 4
            p.push(50 + 18 * math.cos(a), 46 + 18 * math.sin(a), 1, a + PI / 2)
            pts = []
            for i in range(60):
                t = 2 * PI * i / 60
                x = 16 * math.sin(t) ** 3
                y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
                pts.append((x * 1.15, y * 1.15 - 2))
            p.poly(pts, L)
            p.pop()
        p.line([(50, 50), (58, 92)], G, 5)
        p.circle(50, 46, 5, G)
    return p.result()


def category_picture(kind):
    p = Pic(128, sw=3.2)
    L = (250, 250, 250)
    G = (196, 196, 204)
    if kind == "noyau":  # a shard of fury: a crystal with a flame
        p.poly([(50, 4), (74, 36), (60, 94), (40, 94), (26, 36)], L)
        p.poly([(50, 4), (60, 36), (50, 94), (40, 36)], G, sw=1.5)
        p.poly([(50, 46), (58, 60), (54, 74), (46, 74), (42, 60)], (150, 150, 160), sw=1.2)
    elif kind == "coeur":  # an aegis: a heart inside a shield
        p.poly([(50, 4), (90, 16), (86, 56), (50, 96), (14, 56), (10, 16)], L)
        pts = []
        for i in range(60):
            t = 2 * PI * i / 60
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((50 + x * 1.5, 46 + y * 1.5))
        p.poly(pts, G, sw=2)
    elif kind == "element":  # several shots at once
        for i, a in enumerate((-0.55, 0, 0.55)):
            x, y = 50 + 40 * math.sin(a), 70 - 40 * math.cos(a)
            p.line([(50, 74), (50 + 22 * math.sin(a), 74 - 22 * math.cos(a))], G, 5, sw=1.6)
            p.push(x, y, 1, a)
            p.poly([(0, -20), (10, -2), (7, 10), (-7, 10), (-10, -2)], L)
            p.pop()
        p.circle(50, 80, 13, L)
    else:  # a matrix: a chip
        p.rect(22, 22, 78, 78, L, r=6)
        for i in range(4):
            o = 30 + i * 13.3
            for (x0, y0, x1, y1) in ((o, 8, o, 22), (o, 78, o, 92), (8, o, 22, o), (78, o, 92, o)):
                p.line([(x0, y0), (x1, y1)], G, 3, sw=1.2)
        p.rect(36, 36, 64, 64, G, sw=2, r=3)
        p.poly(hexagon(50, 50, 8, PI / 6), L, sw=1.5)
    return p.result()


# --- hub pictures ----------------------------------------------------------------------------
def gear(p, cx=50, cy=50, r1=42, r2=32, teeth=8, col=YELLOW):
    pts = []
    for i in range(teeth * 4):
        a = 2 * PI * i / (teeth * 4)
        rr = r1 if (i % 4) in (1, 2) else r2
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    p.poly(pts, col)
    p.circle(cx, cy, r2 * 0.42, (30, 28, 36))


def tab_icon(kind):
    p = Pic(128, sw=3.4)
    if kind == "entity":  # the player's own figure
        p.glow(50, 50, 40, YELLOW, 120)
        p.circle(50, 50, 30, YELLOW)
        p.circle(40, 44, 5, INK, sw=0)
        p.circle(60, 44, 5, INK, sw=0)
        p.highlight(50, 50, 30)
    elif kind == "bestiary":  # a book with a creature's eye
        p.poly([(8, 20), (50, 28), (92, 20), (92, 84), (50, 92), (8, 84)], (240, 236, 220))
        p.line([(50, 28), (50, 92)], INK, 2, sw=0)
        p.ellipse(29, 54, 13, 9, YELLOW, sw=2)
        p.circle(29, 54, 4, INK, sw=0)
        for y in (44, 54, 64):
            p.line([(60, y), (82, y - 2)], (150, 146, 140), 2.5, sw=0)
    elif kind == "quests":  # a scroll
        p.rect(18, 18, 82, 82, (240, 230, 200), r=4)
        p.rect(10, 12, 90, 24, (200, 180, 140), r=6)
        p.rect(10, 76, 90, 88, (200, 180, 140), r=6)
        for y in (38, 50, 62):
            p.line([(28, y), (72, y)], (150, 130, 100), 3, sw=0)
    elif kind == "multi":  # a trophy
        p.poly([(24, 10), (76, 10), (72, 44), (60, 58), (40, 58), (28, 44)], YELLOW)
        for s in (-1, 1):
            p.arc(50 + 30 * s, 26, 12, 12, -PI / 2 if s > 0 else PI / 2,
                  PI / 2 if s > 0 else 3 * PI / 2, YELLOW, 4)
        p.rect(44, 58, 56, 76, YELLOW)
        p.rect(28, 76, 72, 90, shade(YELLOW, 0.8), r=3)
        p.star(50, 30, 10, 4, 5, (255, 250, 220), sw=1.5)
    elif kind == "options":  # the options gear
        gear(p)
    else:  # chat: a speech bubble
        p.rect(8, 14, 92, 72, YELLOW, r=16)
        p.poly([(24, 66), (20, 92), (46, 70)], YELLOW)
        for x in (30, 50, 70):
            p.circle(x, 43, 6, INK, sw=0)
    return p.result()
