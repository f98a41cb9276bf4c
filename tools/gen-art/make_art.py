#!/usr/bin/env python3
"""Writes every picture of the game under resources/ and the contact sheet docs/contact-sheet.png.

    /usr/bin/python3 tools/gen-art/make_art.py            # every picture, then the contact sheet
    /usr/bin/python3 tools/gen-art/make_art.py --sheet    # only the contact sheet
    /usr/bin/python3 tools/gen-art/make_art.py --list     # the picture paths, one a line

Needs Pillow and NumPy (Debian: python3-pil, python3-numpy). The same command writes the same
bytes: seeds come from the pictures' names and the PNG files carry no time stamp."""
import argparse
import glob
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

import art_kit as K  # noqa: E402
from art_core import (INK, YELLOW, Pic, fit, rgba, rng_for, save_png, smooth_noise,  # noqa: E402
                      trim)
from art_table import DRAW  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
RES = os.path.join(ROOT, "resources")

# The tier bosses by name (the rules' table, with the two paths of tiers 11 and 14).
BOSSES = {"Particule Alpha", "ADN", "Tardigrade", "Corvette du Capitaine", "Tank du Capitaine",
          "Porte-Avions", "Titan Mecanique", "Luna", "Terra", "Jupiter", "Le Soleil",
          "Trou Noir", "Galaxy", "Aberration Cosmique", "Univers", "Multivers",
          "Everything and Nothing Deus"}
BOSS_TIERS = {2, 6, 8, 11, 14, 16, 18, 19, 20, 22, 24, 26, 28, 33, 34}

CREATURE = 256
STORYTELLER = "mob elite/Storyteller.png"
# Pictures the game names in code (resource paths under resources/, without ".png").
FAR = ["BackGround/mer_v3", "BackGround/terre_v3", "BackGround/espace_v3",
       "BackGround/bg space post sun"]
NEAR_FOG = "BackGround/fog_near"
FIRST_FAR = "BackGround/micro_v3"
BADGES = {"matrix": "icon/Iconmatrice", "noyau": "icon/Iconnoyau", "coeur": "icon/Iconcoeur",
          "element": "icon/Iconelement"}
STATS = {"atk": "icon/Atk1", "hp": "icon/Hp1", "def": "icon/Def1", "luck": "icon/lck1"}
CATEGORIES = {"noyau": "icon/shop_shard_fury", "coeur": "icon/shop_shard_aegis",
              "element": "icon/shop_multishot_element", "matrix": "icon/shop_matrix_guardian"}
TABS = {"entity": "icon/tab_entity", "bestiary": "icon/tab_bestiary",
        "quests": "icon/tab_quests", "multi": "icon/tab_multi", "options": "icon/tab_options",
        "chat": "icon/chat"}
HUB_TITLE = "hub/title"
HUB_BG = "hub/background"
TENTACLE = "Sprites/Tentacule"
BOSS_ORB = "mob/CosmicAttack Enemy"

PURE_ZERO = ["percent_atk", "percent_hp", "percent_def", "percent_luck", "crit_chance", "xp_bonus",
             "crit_damage", "move_speed", "attack_speed", "extra_projectiles",
             "damage_percent_bonus", "lifesteal", "resilience", "projectile_speed_bonus",
             "projectile_size_bonus", "aura_size_bonus"]
SINS = ("avarice", "colere", "envie", "gourmandise", "luxure", "orgueil", "paresse")


def out_path(res_path):
    """A content path ("resources/sprites/mobs/x.png") or a kit name ("icon/Atk1")."""
    if res_path.startswith("resources/"):
        return os.path.join(ROOT, res_path)
    return os.path.join(RES, res_path + ".png")


def write(img, res_path, quantize=True):
    path = out_path(res_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    save_png(img, path, quantize)


def load_json(pattern):
    out = []
    for f in sorted(glob.glob(os.path.join(RES, pattern), recursive=True)):
        with open(f, encoding="utf-8") as fh:
            out.append((f, json.load(fh)))
    return out


# --- creatures -------------------------------------------------------------------------------
def creature_picture(stem, mob, size=CREATURE):
    draw = DRAW.get(stem)
    if draw is None:
        raise SystemExit("make_art: no drawing for creature " + stem)
    boss = mob["mob_name"] in BOSSES and mob.get("tier") in BOSS_TIERS
    elite = bool(mob.get("is_elite"))
    p = Pic(size)
    # drawn smaller than the canvas so that glows are never cut at its edge; fit() scales back
    p.push(14, 14, 0.72)
    draw(p, rng_for(stem), boss=boss)
    p.pop()
    img = p.result()
    if mob.get("flip_only") and not mob.get("flip_inverted"):
        # flipping creatures turn toward the player when their unmirrored picture faces left
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    if mob.get("sprite_texture") == "resources/" + STORYTELLER:
        # also the dialogue portrait: no elite trim, the glow of the boss it becomes
        img = halo(fit(img, 0.06))
    elif mob.get("hard_mode_only"):
        img = trim(fit(img, 0.08), color=(230, 60, 60), width=max(2, size // 96))
    elif elite:
        img = trim(fit(img, 0.07))
        d = ImageDraw.Draw(img)
        s = size / 100.0
        K_star(d, 88 * s, 12 * s, 9 * s)
    elif boss:
        img = halo(fit(img, 0.09))
    else:
        img = fit(img, 0.11)
    return img, boss, elite


def halo(img):
    """A boss's yellow glow that follows its outline."""
    from PIL import ImageFilter
    a = img.getchannel("A").filter(ImageFilter.MaxFilter(9))
    a = a.filter(ImageFilter.GaussianBlur(img.width * 0.035)).point(lambda v: int(v * 0.85))
    out = Image.new("RGBA", img.size, rgba(YELLOW, 0))
    out.putalpha(a)
    out.alpha_composite(img)
    return out


def K_star(d, cx, cy, r):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        a = -math.pi / 2 + math.pi * i / 5
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d.polygon(pts, fill=rgba(YELLOW), outline=rgba(INK))


# --- item and matrix icons --------------------------------------------------------------------
def tier_tint(tier, span):
    f = min(1.0, max(0.0, tier / span))
    return tuple(1 + (YELLOW[i] / 255 - 1) * f for i in range(3))


def tinted(img, tint, alpha=1.0):
    arr = np.asarray(img.convert("RGBA"), np.float64).copy()
    for i in range(3):
        arr[..., i] *= tint[i]
    arr[..., 3] *= alpha
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), "RGBA")


def flat_body(img, body, outline):
    """The hell outline look baked into an icon: the body in one colour, a rim in another."""
    from PIL import ImageFilter
    a = img.getchannel("A").point(lambda v: 255 if v > 127 else 0)
    rim = a.filter(ImageFilter.MaxFilter(7))
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(Image.new("RGBA", img.size, rgba(outline)), (0, 0), rim)
    out.paste(Image.new("RGBA", img.size, rgba(body)), (0, 0), a)
    return out


def compose_icon(shape, picture, inner, tint, outline, size=128):
    base = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    sh = SHAPES[shape]
    bw = int(round(size * 1.04))
    big = sh.resize((bw, bw), Image.LANCZOS)
    o = (bw - size) // 2
    layer = tinted(big.crop((o, o, o + size, o + size)), [c / 255 for c in outline[:3]],
                   outline[3] / 255)
    base.alpha_composite(layer)
    base.alpha_composite(tinted(sh.resize((size, size), Image.LANCZOS), (1, 1, 1), 0.15))
    if picture is not None:
        s = int(size * inner)
        pic = picture.resize((s, s), Image.LANCZOS)
        base.alpha_composite(tinted(pic, tint), ((size - s) // 2, (size - s) // 2))
    return base


DEFAULT_OUTLINE = (0, 0, 0, 230)
ETERNAL_OUTLINE = (254, 209, 50, 178)
HELL_X_OUTLINE = (254, 208, 50, 255)


def item_icon(d, pictures):
    slot = d.get("slot_type", "element")
    shape = slot if slot in ("noyau", "coeur", "element") else "element"
    iid = d["item_id"]
    hell = iid in ("noyau_end_deus_hell", "noyau_end_deus_hell_x") or "_elite_" in iid or \
        any(iid.endswith("_" + s) for s in SINS)
    flats = [("atk", d.get("flat_atk", 0)), ("hp", d.get("flat_hp", 0)),
             ("def", d.get("flat_def", 0)), ("luck", d.get("flat_luck", 0))]
    pure = sum(1 for _, v in flats if v > 0) == 1 and all(d.get(k, 0) == 0 for k in PURE_ZERO)
    stat = None
    if d.get("shop_item") and pure:
        stat = STAT_PICS[[k for k, v in flats if v > 0][0]]
    elif not d.get("mob_texture"):
        stat = CAT_PICS[shape]
    eternal = bool(d.get("is_eternal"))
    if stat is not None:
        tint = (1, 1, 1) if eternal else tier_tint(d.get("tier", 0), 35)
        pic, inner = stat, 0.425
    else:
        pic, inner = pictures[d["mob_texture"]], 0.85
        c = d.get("icon_tint", "ffffff").lstrip("#")
        tint = tuple(int(c[i:i + 2], 16) / 255 for i in (0, 2, 4))
        if iid == "noyau_end_deus_hell":
            pic = flat_body(pic, YELLOW, (0, 0, 0))
        elif iid == "noyau_end_deus_hell_x":
            pic = flat_body(pic, (13, 13, 13), YELLOW)
    if iid == "noyau_end_deus_hell_x":
        outline = HELL_X_OUTLINE
    elif stat is not None or hell:
        outline = ETERNAL_OUTLINE if (hell or eternal) else DEFAULT_OUTLINE
    else:
        outline = DEFAULT_OUTLINE
    return compose_icon(shape, pic, inner, tint, outline)


def matrix_icon(d, pictures):
    mob = d.get("mob_texture")
    eternal = bool(d.get("is_eternal"))
    if mob:
        pic, inner, tint = pictures[mob], 0.85, (1, 1, 1)
        outline = DEFAULT_OUTLINE
    else:
        pic, inner = CAT_PICS["matrix"], 0.425
        tint = (1, 1, 1) if eternal else tier_tint(d.get("tier", 0), 25)
        outline = ETERNAL_OUTLINE if eternal else DEFAULT_OUTLINE
    if d.get("matrix_id") == "matrix_eternel_cycle":
        outline = (255, 255, 255, 255)
    return compose_icon("matrix", pic, inner, tint, outline)


# --- backgrounds -----------------------------------------------------------------------------
def colorize(n, stops):
    """n in 0..1 -> colour along (t, (r, g, b)) stops."""
    out = np.zeros(n.shape + (3,), np.float64)
    ts = [s[0] for s in stops]
    for c in range(3):
        out[..., c] = np.interp(n, ts, [s[1][c] for s in stops])
    return out


def add_points(arr, rng, count, colors, rmax=2.2, alpha=1.0):
    h, w = arr.shape[:2]
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for _ in range(count):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        r = rng.uniform(0.6, rmax)
        c = colors[rng.randint(len(colors))]
        a = int(255 * alpha * rng.uniform(0.35, 1.0))
        d.ellipse([x - r, y - r, x + r, y + r], fill=(c[0], c[1], c[2], a))
    img.alpha_composite(layer)
    return np.asarray(img.convert("RGB"), np.float64)


def far_picture(name, w=1080, h=1920):
    rng = rng_for(name)
    n = smooth_noise(w, h, rng)
    m = smooth_noise(w, h, rng, ((3, 1.0), (6, 0.6), (12, 0.3)))
    if name.endswith("mer_v3"):
        arr = colorize(n * 0.7 + m * 0.3, [(0, (4, 14, 30)), (0.5, (8, 34, 62)), (1, (20, 70, 96))])
        caust = smooth_noise(w, h, rng, ((24, 1.0), (48, 0.5)))
        arr += (np.abs(caust - 0.5) < 0.03)[..., None] * np.array([20, 50, 60]) * (n[..., None])
        arr = add_points(arr, rng, 260, [(120, 200, 230), (180, 230, 250)], 3.0, 0.35)
    elif name.endswith("terre_v3"):
        arr = colorize(n, [(0, (14, 14, 8)), (0.45, (34, 36, 18)), (0.7, (52, 44, 24)),
                           (1, (70, 60, 34))])
        lines = smooth_noise(w, h, rng, ((6, 1.0), (12, 0.5)))
        contour = (np.abs(((lines * 14) % 1.0) - 0.5) < 0.05)
        arr = arr * (1 - 0.25 * contour[..., None])
        arr = add_points(arr, rng, 180, [(90, 110, 50), (120, 100, 60)], 2.5, 0.4)
    elif name.endswith("espace_v3"):
        neb = np.clip((m - 0.45) * 2.2, 0, 1)
        arr = colorize(n * 0.4, [(0, (4, 4, 12)), (0.4, (10, 8, 26))])
        arr += neb[..., None] * np.array([46, 20, 70]) * n[..., None]
        arr = add_points(arr, rng, 1800, [(255, 255, 255), (200, 220, 255), (255, 230, 170)],
                         1.8, 0.9)
    elif name.endswith("micro_v3"):
        arr = colorize(n, [(0, (10, 6, 20)), (0.5, (22, 12, 38)), (1, (40, 22, 56))])
        cells = smooth_noise(w, h, rng, ((10, 1.0), (20, 0.4)))
        ring = (np.abs(cells - 0.62) < 0.012)
        arr += ring[..., None] * np.array([40, 30, 60])
        arr = add_points(arr, rng, 400, [(120, 90, 160), (90, 160, 160)], 3.5, 0.3)
    else:  # space after the sun: a deep void warmed by a far ember light
        neb = np.clip((m - 0.5) * 2.5, 0, 1)
        arr = colorize(n * 0.5, [(0, (6, 3, 4)), (0.5, (18, 8, 8))])
        arr += neb[..., None] * np.array([80, 44, 10]) * n[..., None]
        arr = add_points(arr, rng, 1400, [(255, 230, 170), (254, 209, 50), (255, 255, 255)],
                         1.8, 0.9)
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def fog_tile(size=1024):
    """Pale wisps over transparency, mirrored 3 x 3 by the game: its edges are as calm as its
    middle so that the mirror lines do not show."""
    rng = rng_for(NEAR_FOG)
    n = smooth_noise(size, size, rng, ((4, 1.0), (8, 0.55), (16, 0.3), (32, 0.15)))
    a = np.clip((n - 0.42) * 1.6, 0, 1) ** 1.5 * 70
    arr = np.zeros((size, size, 4), np.float64)
    arr[..., 0], arr[..., 1], arr[..., 2] = 235, 225, 200
    arr[..., 3] = a
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), "RGBA")


def hub_background(w=1080, h=1920):
    rng = rng_for(HUB_BG)
    n = smooth_noise(w, h, rng)
    yy = np.linspace(0, 1, h)[:, None] * np.ones((1, w))
    arr = colorize(n * 0.5 + yy * 0.5, [(0, (8, 8, 14)), (0.6, (16, 14, 22)), (1, (30, 24, 14))])
    arr = add_points(arr, rng, 900, [(255, 255, 255), (254, 209, 50)], 1.6, 0.6)
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(glow)
    cx, cy = w // 2, int(h * 0.42)
    for i, r in enumerate(range(520, 0, -26)):
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(254, 209, 50, 3 + i))
    from PIL import ImageFilter
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(40)))
    # the faint orbits of the entity that the hub shows in its middle
    rings = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(rings)
    for r in (200, 300, 420):
        d.ellipse([cx - r, cy - r * 0.42, cx + r, cy + r * 0.42], outline=(254, 209, 50, 40),
                  width=3)
    img.alpha_composite(rings.filter(ImageFilter.GaussianBlur(1.5)))
    return img.convert("RGB")


def font(size, bold=True):
    for f in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" if bold else
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        if os.path.exists(f):
            return ImageFont.truetype(f, size)
    return ImageFont.load_default()


def hub_title(w=1024, h=320):
    img = Image.new("RGBA", (w * 2, h * 2), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    f = font(400)
    text = "VELK!"
    box = d.textbbox((0, 0), text, font=f, stroke_width=28)
    x = (w * 2 - (box[2] - box[0])) // 2 - box[0]
    y = (h * 2 - (box[3] - box[1])) // 2 - box[1]
    d.text((x + 18, y + 22), text, font=f, fill=(0, 0, 0, 150), stroke_width=28,
           stroke_fill=(0, 0, 0, 150))
    d.text((x, y), text, font=f, fill=rgba(YELLOW), stroke_width=28, stroke_fill=rgba(INK))
    return img.resize((w, h), Image.LANCZOS)


# --- the whole set ---------------------------------------------------------------------------
SHAPES, STAT_PICS, CAT_PICS = {}, {}, {}


def build_all():
    written = []  # (section, label, res_path, image, marks)
    for k, path in BADGES.items():
        SHAPES[k] = K.badge(k)
        written.append(("Badges, stat and category pictures", path, path, SHAPES[k], ""))
    for k, path in STATS.items():
        STAT_PICS[k] = K.stat_picture(k)
        written.append(("Badges, stat and category pictures", path, path, STAT_PICS[k], ""))
    for k, path in CATEGORIES.items():
        CAT_PICS[k] = K.category_picture(k)
        written.append(("Badges, stat and category pictures", path, path, CAT_PICS[k], ""))

    mobs = load_json("mobs/*.json")
    pictures = {}
    by_stem = {}
    for f, d in mobs:
        stem = os.path.basename(f)[:-5]
        by_stem[stem] = d
        size = 320 if d.get("sprite_texture") == "resources/" + STORYTELLER else CREATURE
        img, boss, elite = creature_picture(stem, d, size)
        marks = ("BOSS " if boss else "") + ("ELITE " if elite else "") + \
            ("HELL " if d.get("hard_mode_only") else "")
        pictures[d["sprite_texture"]] = img
        written.append(("creatures", "T%s %s" % (d.get("tier"), d["mob_name"]),
                        d["sprite_texture"], img, marks.strip()))
    # pictures that items name but no creature uses as its sprite
    items = load_json("equipment/**/*.json")
    mats = load_json("matrices/*.json")
    for _, d in items + mats:
        mt = d.get("mob_texture")
        if mt and mt not in pictures:
            stem = os.path.basename(mt)[:-4]
            if stem not in by_stem:
                raise SystemExit("make_art: no creature for " + mt)
            img, _, _ = creature_picture(stem, by_stem[stem])
            pictures[mt] = img
            written.append(("creatures", "T%s %s (item picture)" % (by_stem[stem].get("tier"),
                                                                 by_stem[stem]["mob_name"]),
                            mt, img, ""))
    for _, d in items:
        if not d.get("icon"):
            continue
        if "matrix_id" in d:
            img = matrix_icon(d, pictures)
        else:
            img = item_icon(d, pictures)
        label = d.get("item_id") or d.get("matrix_id")
        written.append(("items", label, d["icon"], img, ""))
    for _, d in mats:
        if d.get("icon"):
            written.append(("matrices", d["matrix_id"], d["icon"], matrix_icon(d, pictures), ""))

    for name in K.ATTACKS:
        path = "icon/atk/" + name
        written.append(("attack icons", name, path, K.attack_icon(name), ""))
    written.append(("kit", TENTACLE, TENTACLE, K.tentacle_picture(), ""))
    written.append(("kit", BOSS_ORB, BOSS_ORB, K.boss_orb(), ""))
    for k, path in TABS.items():
        written.append(("kit", path, path, K.tab_icon(k), ""))
    written.append(("kit", HUB_TITLE, HUB_TITLE, hub_title(), ""))
    written.append(("backgrounds", NEAR_FOG, NEAR_FOG, fog_tile(), ""))
    for name in FAR + [FIRST_FAR]:
        written.append(("backgrounds", name, name, far_picture(name), ""))
    written.append(("backgrounds", HUB_BG, HUB_BG, hub_background(), ""))
    return written


def write_all(written):
    for section, _, path, img, _ in written:
        opaque = img.mode == "RGB"
        write(img, path, quantize=not opaque and section != "backgrounds")


# --- contact sheet ---------------------------------------------------------------------------
def sort_key(entry):
    label = entry[1]
    try:
        tier = int(label.split()[0][1:])
    except ValueError:
        tier = 999
    return (tier, label)


def contact_sheet(written, path):
    cell, cols, pad = 132, 14, 8
    f_label, f_mark, f_head = font(11, False), font(12), font(22)
    order = ["creatures", "items", "matrices", "attack icons",
             "Badges, stat and category pictures", "kit", "backgrounds"]
    sections = []
    for sec in order:
        entries = [e for e in written if e[0] == sec]
        if sec == "creatures":
            entries.sort(key=sort_key)
        sections.append((sec, entries))
    width = cols * cell + 2 * pad
    height = 60
    for sec, entries in sections:
        c = cols if sec != "backgrounds" else 7
        rows = (len(entries) + c - 1) // c
        height += 40 + rows * (cell + 30 if sec != "backgrounds" else 330)
    sheet = Image.new("RGB", (width, height), (18, 18, 24))
    d = ImageDraw.Draw(sheet)
    d.text((pad, 14), "VELK! pictures - every file under resources/ that the game names",
           font=f_head, fill=YELLOW)
    y = 60
    for sec, entries in sections:
        d.text((pad, y + 8), "%s (%d)" % (sec, len(entries)), font=f_head, fill=YELLOW)
        y += 40
        c = cols if sec != "backgrounds" else 7
        cw = cell if sec != "backgrounds" else (width - 2 * pad) // 7
        ch = cell + 30 if sec != "backgrounds" else 330
        for i, (_, label, rpath, img, marks) in enumerate(entries):
            x0 = pad + (i % c) * cw
            y0 = y + (i // c) * ch
            box = (cw - 10, ch - 34)
            d.rectangle([x0 + 2, y0 + 2, x0 + cw - 4, y0 + ch - 4],
                        fill=(30, 30, 40), outline=(60, 60, 74) if not marks else YELLOW)
            th = img.convert("RGBA").copy()
            th.thumbnail(box, Image.LANCZOS)
            bg = Image.new("RGBA", th.size, (30, 30, 40, 255))
            bg.alpha_composite(th)
            sheet.paste(bg.convert("RGB"), (x0 + (cw - th.width) // 2, y0 + 6))
            short = os.path.basename(rpath)[:-4] if rpath.endswith(".png") else rpath
            text = label if sec == "creatures" else short
            d.text((x0 + 6, y0 + ch - 28), text[:24], font=f_label, fill=(230, 230, 230))
            if sec == "creatures":
                d.text((x0 + 6, y0 + ch - 15), os.path.basename(rpath)[:24], font=f_label,
                       fill=(140, 140, 150))
            if marks:
                d.text((x0 + 8, y0 + 6), marks, font=f_mark, fill=YELLOW, stroke_width=2,
                       stroke_fill=INK)
        y += ((len(entries) + c - 1) // c) * ch
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sheet.save(path, format="PNG", optimize=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheet", action="store_true", help="only write the contact sheet")
    ap.add_argument("--list", action="store_true", help="print the picture paths")
    args = ap.parse_args()
    written = build_all()
    if args.list:
        for _, _, path, _, _ in written:
            print(os.path.relpath(out_path(path), ROOT))
        return
    if not args.sheet:
        write_all(written)
    contact_sheet(written, os.path.join(ROOT, "docs", "contact-sheet.png"))
    print("make_art: %d pictures, contact sheet in docs/contact-sheet.png" % len(written))


if __name__ == "__main__":
    main()
