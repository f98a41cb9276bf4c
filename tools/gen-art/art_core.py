"""Drawing kit shared by the picture generator: a supersampled canvas in 0..100 units with an
affine transform stack, flat shapes with a dark stroke, glows and the finishing steps (elite trim,
downsampling). Every random choice comes from a generator seeded by the picture's name."""
import math
import zlib

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SS = 4  # supersampling factor: shapes are drawn 4x larger, then reduced with a good filter
YELLOW = (254, 209, 50)
INK = (16, 14, 24)  # the dark outline of every shape
WHITE = (245, 245, 240)


def seed_of(name):
    return zlib.crc32(name.encode("utf-8")) & 0x7FFFFFFF


def rng_for(name):
    return np.random.RandomState(seed_of(name))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(c, f):
    """f < 1 darkens, f > 1 lightens toward white."""
    if f <= 1:
        return tuple(int(v * f) for v in c[:3])
    return mix(c, (255, 255, 255), min(1.0, f - 1))


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


class Pic:
    """A square (or w x h) picture; coordinates in units, 100 units across the width."""

    def __init__(self, w=256, h=None, sw=2.6):
        h = h or w
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.k = self.W / 100.0
        self.img = Image.new("RGBA", (self.W, self.H), (0, 0, 0, 0))
        self.glow_layer = Image.new("RGBA", (self.W, self.H), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)
        self.g = ImageDraw.Draw(self.glow_layer)
        self.m = [np.array([[1.0, 0, 0], [0, 1.0, 0]])]
        self.sw = sw

    # --- transform stack -------------------------------------------------------------------
    def push(self, dx=0.0, dy=0.0, s=1.0, rot=0.0, sx=None, sy=None):
        sx = s if sx is None else sx
        sy = s if sy is None else sy
        c, si = math.cos(rot), math.sin(rot)
        local = np.array([[c * sx, -si * sy, dx], [si * sx, c * sy, dy], [0, 0, 1]])
        top = np.vstack([self.m[-1], [0, 0, 1]])
        self.m.append((top @ local)[:2])

    def pop(self):
        self.m.pop()

    def scale(self):
        m = self.m[-1]
        return math.sqrt(abs(m[0, 0] * m[1, 1] - m[0, 1] * m[1, 0]))

    def P(self, x, y):
        m = self.m[-1]
        return ((m[0, 0] * x + m[0, 1] * y + m[0, 2]) * self.k,
                (m[1, 0] * x + m[1, 1] * y + m[1, 2]) * self.k)

    def px(self, units):
        return max(1, int(round(units * self.k * self.scale())))

    # --- shapes ----------------------------------------------------------------------------
    def poly(self, pts, fill, sw=None, oc=INK, a=255):
        sw = self.sw if sw is None else sw
        pp = [self.P(x, y) for x, y in pts]
        if fill is not None and a < 255:
            # a see-through shape is blended over what lies below, not written into it
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            ImageDraw.Draw(layer).polygon(pp, fill=rgba(fill, a))
            self.img.alpha_composite(layer)
        elif fill is not None:
            self.d.polygon(pp, fill=rgba(fill, a))
        if sw and sw > 0:
            self.d.line(pp + [pp[0], pp[1]], fill=rgba(oc), width=self.px(sw), joint="curve")

    def ellipse_pts(self, cx, cy, rx, ry, rot=0.0, n=72, a0=0.0, a1=2 * math.pi):
        c, s = math.cos(rot), math.sin(rot)
        pts = []
        for i in range(n + 1 if a1 - a0 < 2 * math.pi - 1e-6 else n):
            t = a0 + (a1 - a0) * i / n
            x, y = rx * math.cos(t), ry * math.sin(t)
            pts.append((cx + x * c - y * s, cy + x * s + y * c))
        return pts

    def ellipse(self, cx, cy, rx, ry, fill, rot=0.0, sw=None, oc=INK, a=255):
        self.poly(self.ellipse_pts(cx, cy, rx, ry, rot), fill, sw, oc, a)

    def circle(self, cx, cy, r, fill, sw=None, oc=INK, a=255):
        self.ellipse(cx, cy, r, r, fill, 0, sw, oc, a)

    def line(self, pts, color, w, sw=None, oc=INK, closed=False, caps=True):
        """A stroke of width w units with a dark border of sw on each side."""
        sw = self.sw * 0.8 if sw is None else sw
        pts = list(pts) + ([pts[0]] if closed else [])
        pp = [self.P(x, y) for x, y in pts]
        for width, col in ((w + 2 * sw, oc), (w, color)):
            if col is None or width <= 0:
                continue
            self.d.line(pp, fill=rgba(col), width=self.px(width), joint="curve")
            if caps and not closed:
                r = self.px(width) / 2
                for (x, y) in (pp[0], pp[-1]):
                    self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(col))

    def ring(self, cx, cy, rx, ry, color, w, rot=0.0, sw=None, oc=INK):
        self.line(self.ellipse_pts(cx, cy, rx, ry, rot), color, w, sw, oc, closed=True, caps=False)

    def arc(self, cx, cy, rx, ry, a0, a1, color, w, rot=0.0, sw=None):
        self.line(self.ellipse_pts(cx, cy, rx, ry, rot, 48, a0, a1), color, w, sw)

    def star(self, cx, cy, r1, r2, n, fill, rot=-math.pi / 2, sw=None, oc=INK):
        pts = []
        for i in range(2 * n):
            r = r1 if i % 2 == 0 else r2
            t = rot + math.pi * i / n
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        self.poly(pts, fill, sw, oc)

    def rect(self, x0, y0, x1, y1, fill, sw=None, oc=INK, r=0.0):
        if r <= 0:
            self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, sw, oc)
            return
        pts = []
        for cx, cy, a in ((x1 - r, y0 + r, -math.pi / 2), (x1 - r, y1 - r, 0),
                          (x0 + r, y1 - r, math.pi / 2), (x0 + r, y0 + r, math.pi)):
            for i in range(7):
                t = a + (math.pi / 2) * i / 6
                pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        self.poly(pts, fill, sw, oc)

    def highlight(self, cx, cy, r, a=110):
        """A soft light spot on a round shape."""
        self.ellipse(cx - r * 0.35, cy - r * 0.4, r * 0.32, r * 0.2, (255, 255, 255), rot=-0.6,
                     sw=0, a=a)

    def glow(self, cx, cy, r, color=YELLOW, a=150):
        x, y = self.P(cx, cy)
        rr = r * self.k * self.scale()
        self.g.ellipse([x - rr, y - rr, x + rr, y + rr], fill=rgba(color, a))

    # --- finishing -------------------------------------------------------------------------
    def result(self, glow_blur=0.06):
        out = self.img
        if self.glow_layer.getbbox():
            g = self.glow_layer.filter(ImageFilter.GaussianBlur(self.W * glow_blur))
            g.alpha_composite(out)
            out = g
        return out.resize((self.w, self.h), Image.LANCZOS)


def trim(img, color=YELLOW, width=None):
    """The elite trim: a yellow band with a dark edge all around the silhouette."""
    w = width or max(3, img.width // 64)
    a = img.getchannel("A").point(lambda v: 255 if v > 60 else 0)
    band = a.filter(ImageFilter.MaxFilter(2 * w + 1))
    edge = band.filter(ImageFilter.MaxFilter(2 * (w // 2) + 1 if w > 2 else 3))
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(Image.new("RGBA", img.size, rgba(INK)), (0, 0), edge)
    out.paste(Image.new("RGBA", img.size, rgba(color)), (0, 0), band)
    out.alpha_composite(img)
    return out.filter(ImageFilter.SMOOTH) if False else out


def fit(img, margin=0.04, solid=100):
    """Scale a picture's solid part (glows left out) so that it fills the square with a margin,
    into which its glow may spill."""
    box = img.getchannel("A").point(lambda v: 255 if v > solid else 0).getbbox()
    if not box:
        return img
    w, h = img.size
    crop = img.crop(box)
    cw, ch = crop.size
    s = min(w * (1 - 2 * margin) / cw, h * (1 - 2 * margin) / ch)
    crop = crop.resize((max(1, int(cw * s)), max(1, int(ch * s))), Image.LANCZOS)
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(crop, ((w - crop.width) // 2, (h - crop.height) // 2))
    return out


def smooth_noise(w, h, rng, octaves=((4, 1.0), (8, 0.5), (16, 0.25), (32, 0.12))):
    """Fractal value noise in 0..1, made of upsampled random grids."""
    acc = np.zeros((h, w), np.float64)
    total = 0.0
    for cells, amp in octaves:
        gw = max(2, cells)
        gh = max(2, int(round(cells * h / w)))
        grid = (rng.rand(gh, gw) * 255).astype(np.uint8)
        up = Image.fromarray(grid, "L").resize((w, h), Image.BICUBIC)
        acc += np.asarray(up, np.float64) / 255.0 * amp
        total += amp
    acc /= total
    lo, hi = acc.min(), acc.max()
    return (acc - lo) / max(1e-9, hi - lo)


def quantized(img):
    """The picture on a palette of 256 colours with alpha. The palette may merge the empty
    background with the faint tail of a glow; then the picture would show its whole square
    faintly, so it is made again on 255 colours with one more, fully transparent, for every
    pixel that was empty."""
    q = img.quantize(colors=256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    if img.mode != "RGBA":
        return q
    empty = np.asarray(img.getchannel("A")) == 0
    if not empty.any():
        return q
    alpha = np.frombuffer(q.palette.tobytes(), np.uint8).reshape(-1, 4)[:, 3]
    if not alpha[np.asarray(q)[empty]].any():
        return q
    q = img.quantize(colors=255, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    pal = np.zeros((256, 4), np.uint8)
    used = np.frombuffer(q.palette.tobytes(), np.uint8).reshape(-1, 4)
    pal[:len(used)] = used
    index = np.asarray(q).copy()
    index[empty] = 255
    out = Image.fromarray(index, "P")
    out.putpalette(pal.tobytes(), rawmode="RGBA")
    return out


def save_png(img, path, quantize=False):
    """PNG without metadata; optionally reduced to a palette (with alpha) to keep files small."""
    if quantize:
        img = quantized(img)
    img.save(path, format="PNG", optimize=True)
