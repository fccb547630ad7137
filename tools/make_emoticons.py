#!/usr/bin/env python3
"""Makes the emoticon tables, the emoticon pictures, the three built-in sticker packages and the small card
images of the layouts. Everything is drawn here from simple shapes, so the pictures are our own.

Run from the repository root:  python3 tools/make_emoticons.py
Only the Python standard library is used (PNG and zip are written by hand / by zipfile)."""

import colorsys
import json
import math
import os
import struct
import zipfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")

# 84 names of our own choosing plus "ok": the keyboard shows them in this order (id 1 first).
NAMES = (
    "微笑 大笑 开心 害羞 亲亲 爱你 拥抱 眨眼 调皮 得意 酷 发呆 思考 疑问 惊讶 吃惊 难过 流泪 大哭 委屈 "
    "生气 发怒 无语 汗 尴尬 困 睡觉 晕 生病 口罩 再见 鼓掌 点赞 加油 握手 胜利 拜托 抱抱 飞吻 爱心 "
    "心碎 玫瑰 花 礼物 蛋糕 咖啡 啤酒 西瓜 米饭 面条 太阳 月亮 星星 下雨 雪花 彩虹 闪电 猪 猫 狗 "
    "兔子 熊猫 小鸡 鱼 蝴蝶 树叶 音乐 电话 信封 钱 时钟 房子 汽车 飞机 气球 烟花 戒指 红包 奖杯 足球 "
    "篮球 游戏 书 晚安"
).split() + ["ok"]
assert len(NAMES) == 85 and len(set(NAMES)) == 85

PACKAGES = {
    "bunny": ("小兔", (1.0, 0.72, 0.8)),
    "panda": ("熊猫", (0.35, 0.35, 0.38)),
    "heart": ("爱心", (0.95, 0.3, 0.4)),
}
STICKERS = ["你好", "想你", "晚安", "抱抱", "开心", "哭哭", "生气", "害羞", "加油", "谢谢", "再见", "爱你"]


def png(width, height, pixel):
    """PNG bytes of an RGBA picture; pixel(x, y) gives (r, g, b, a) in 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def rgb(c, a=255):
    return (int(c[0] * 255), int(c[1] * 255), int(c[2] * 255), a)


def face(size, hue, mood):
    """A round face: a tinted disc with two eyes and a mouth whose curve depends on the mood."""
    return png(size, size, face_pixel(size, hue, mood))


# Each sticker's face says its name: the mouth's curve (0 a frown, 0.5 flat, 1 a smile, "open" a laugh), the eyes
# (open, "closed" asleep, "happy" arches, "heart"), brows, blushing cheeks and tears.
EXPRESSIONS = {
    "你好": dict(mouth=1.0, eyes="open"),
    "想你": dict(mouth=0.75, eyes="heart", blush=True),
    "晚安": dict(mouth=0.65, eyes="closed"),
    "抱抱": dict(mouth=0.9, eyes="happy", blush=True),
    "开心": dict(mouth="open", eyes="happy"),
    "哭哭": dict(mouth=0.0, eyes="closed", tears=True),
    "生气": dict(mouth=0.05, eyes="open", brows="angry"),
    "害羞": dict(mouth=0.7, eyes="closed", blush=True, shy=True),
    "加油": dict(mouth="open", eyes="open", brows="firm"),
    "谢谢": dict(mouth=0.9, eyes="happy", blush=True),
    "再见": dict(mouth=0.85, eyes="open"),
    "爱你": dict(mouth="open", eyes="heart", blush=True),
}
assert set(EXPRESSIONS) == set(STICKERS)


def sticker(size, hue, name):
    """A sticker picture, drawn for a key at scale 2: the face fills the top five sixths and the band under it
    stays clear, since the key's caption line starts five points above the picture's bottom edge."""
    diameter = size * 5 // 6
    left = (size - diameter) // 2
    inner = expression_pixel(diameter, hue, EXPRESSIONS[name])

    def pixel(x, y):
        if left <= x < left + diameter and y < diameter:
            return inner(x - left, y)
        return (0, 0, 0, 0)
    return png(size, size, pixel)


def delete_key(width, height, color):
    """The keyboard's delete key: a grey label pointing left with a white cross in it."""
    tip = 2.0
    body_left, right, top, bottom = height * 0.45, width - 2.0, 4.0, height - 4.0
    mid = height / 2
    cross_x = (body_left + right) / 2
    half = (bottom - top) * 0.22

    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        if not (top <= cy <= bottom and cx <= right):
            return (0, 0, 0, 0)
        # The pointed left end.
        if cx < body_left and cx < tip + (body_left - tip) * abs(cy - mid) / (mid - top):
            return (0, 0, 0, 0)
        if cx < tip:
            return (0, 0, 0, 0)
        ux, uy = cx - cross_x, cy - mid
        if max(abs(ux), abs(uy)) <= half and min(abs(ux - uy), abs(ux + uy)) <= 1.6:
            return (255, 255, 255, 255)
        return rgb(color)
    return png(width, height, pixel)


def face_pixel(size, hue, mood):
    """The pixels of face(): a function of (x, y)."""
    base = colorsys.hsv_to_rgb(hue, 0.55, 1.0)
    dark = (0.2, 0.15, 0.1)
    r = size / 2 - 1

    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        d = math.hypot(dx, dy)
        if d > r:
            return (0, 0, 0, 0)
        for ex in (-size * 0.17, size * 0.17):
            if math.hypot(dx - ex, dy + size * 0.1) < size * 0.07:
                return rgb(dark)
        curve = (mood - 0.5) * size * 0.25
        mouth_y = size * 0.18 + curve * (1 - (dx / (size * 0.25)) ** 2) if abs(dx) < size * 0.25 else None
        if mouth_y is not None and abs(dy - mouth_y) < size * 0.04:
            return rgb(dark)
        return rgb(base)

    return pixel


def expression_pixel(size, hue, expression):
    """The pixels of a sticker's face (see EXPRESSIONS): a function of (x, y)."""
    base = colorsys.hsv_to_rgb(hue, 0.55, 1.0)
    dark = (0.2, 0.15, 0.1)
    cheek = (1.0, 0.45, 0.55)
    tear = (0.35, 0.65, 1.0)
    r = size / 2 - 1
    eye_y = -size * (0.04 if expression.get("shy") else 0.1)
    eye_r = size * 0.07
    line = size * 0.035
    mouth = expression["mouth"]

    def arc(u, v, half, rise):
        # A stroke along v = rise * (1 - (u / half)^2) for |u| < half.
        return abs(u) < half and abs(v - rise * (1 - (u / half) ** 2)) < line

    def in_heart(u, v, scale):
        x, y = u / scale, -v / scale + 0.25
        return (x * x + y * y - 1) ** 3 - x * x * y ** 3 < 0

    def eye(u, v):
        kind = expression["eyes"]
        if kind == "open":
            return math.hypot(u, v) < eye_r
        if kind == "closed":
            return arc(u, v + eye_r * 0.3, eye_r * 1.3, eye_r * 0.6)
        if kind == "happy":
            return arc(u, v, eye_r * 1.3, -eye_r * 0.7)
        return in_heart(u, v, eye_r * 0.95)

    def brow(u, v, side):
        kind = expression.get("brows")
        if not kind or abs(u) > eye_r * 1.4:
            return False
        # Angry brows fall towards the nose; firm ones lie flat.
        slope = 0.55 * side if kind == "angry" else 0.0
        return abs(v - (-eye_r * 2.1 + slope * u)) < line * 0.9

    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        if math.hypot(dx, dy) > r:
            return (0, 0, 0, 0)
        for side in (-1, 1):
            ex = side * size * 0.17
            u, v = dx - ex, dy - eye_y
            # Seen from the nose, so u grows towards the middle on both sides.
            if eye(u, v) or brow(-side * u, v, 1):
                return rgb(dark)
            if expression.get("tears") and abs(u) < size * 0.035 and eye_r * 0.6 < v < eye_r * 3.2:
                return rgb(tear)
            if expression.get("blush") and math.hypot((dx - side * size * 0.29) / 1.5, dy - size * 0.09) < size * 0.05:
                return rgb(cheek)
        w = size * 0.22
        if mouth == "open":
            top = size * 0.12
            if dy >= top and math.hypot(dx, dy - top) < w:
                return rgb((0.95, 0.4, 0.45)) if math.hypot(dx, dy - top - w) < w * 0.6 else rgb(dark)
        elif arc(dx, dy - size * 0.2, w, (mouth - 0.5) * size * 0.25):
            return rgb(dark)
        return rgb(base)

    return pixel


def badge(width, height, color):
    """A rounded bar (the planter badges), twice as wide as high."""
    def pixel(x, y):
        rr = height / 2
        cx = min(max(x + 0.5, rr), width - rr)
        return rgb(color) if math.hypot(x + 0.5 - cx, y + 0.5 - rr) <= rr else (0, 0, 0, 0)
    return png(width, height, pixel)


def box(width, height, color, alpha=255):
    return png(width, height, lambda x, y: rgb(color, alpha))


def chevron(width, height, color):
    """A ">" arrow two pixels thick, on a clear ground."""
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        tip_x = width - 2.0
        edge = 2.0 + (tip_x - 2.0) * (1 - abs(cy - height / 2) / (height / 2 - 1))
        return rgb(color) if abs(cx - edge) <= 1.6 and 1 <= cy <= height - 1 else (0, 0, 0, 0)
    return png(width, height, pixel)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def stroked(size, segments, color, thickness):
    """Round-ended strokes (segments in 0..1 of the side) on a clear ground, edges softened by a pixel."""
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        d = min(segment_distance(cx, cy, *(v * size for v in seg)) for seg in segments)
        a = max(0.0, min(1.0, thickness / 2 + 0.5 - d))
        return rgb(color, int(a * 255)) if a > 0 else (0, 0, 0, 0)
    return png(size, size, pixel)


def tick(size, color):
    return stroked(size, [(0.18, 0.52, 0.42, 0.76), (0.42, 0.76, 0.84, 0.26)], color, size * 0.1)


def cross(size, color):
    return stroked(size, [(0.22, 0.22, 0.78, 0.78), (0.78, 0.22, 0.22, 0.78)], color, size * 0.1)


def dropdown(width, height, color, shade):
    """A panel that hangs from the top: plain fill fading to a darker rim along its lower edge."""
    def pixel(x, y):
        rim = max(0.0, (y + 1 - (height - 6)) / 6.0)
        return rgb(tuple(c * (1 - rim) + s * rim for c, s in zip(color, shade)))
    return png(width, height, pixel)


def waves(width, height, color):
    def pixel(x, y):
        crest = height * 0.6 + math.sin(x / width * math.pi * 4) * height * 0.08
        return rgb(color, 255 if y > crest else 60)
    return png(width, height, pixel)


# ---- drop-down menu pictures

def dropdown_panel(width, height, pointer_x, color=(1.0, 1.0, 1.0)):
    """A rounded panel under an upward pointer (16 pixels high, tip at pointer_x), on a clear ground."""
    pointer_h, radius = 16, 10

    def inside(x, y):
        if y < pointer_h:
            return abs(x - pointer_x) <= (y + 0.5) * 0.9
        top, bottom = pointer_h, height - 1
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

    return png(width, height, lambda x, y: rgb(color) if inside(x + 0.5, y + 0.5) else (0, 0, 0, 0))


def hairline(width, height, color):
    return png(width, height, lambda x, y: rgb(color))


# ---- the emoticons: each picture says its name

# Shapes in unit coordinates: x right and y down, -1..1 across the picture. Each is a test of a point.

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r


def oval(cx, cy, rx, ry, turn=0.0):
    c, s = math.cos(turn), math.sin(turn)

    def inside(x, y):
        u, v = (x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c
        return (u / rx) ** 2 + (v / ry) ** 2 < 1
    return inside


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) < w / 2


def box_(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if r <= 0:
            return True
        qx = min(max(x, x0 + r), x1 - r)
        qy = min(max(y, y0 + r), y1 - r)
        return (x - qx) ** 2 + (y - qy) ** 2 <= r * r
    return inside


def line(ax, ay, bx, by, w):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) < w / 2


def lines(points, w):
    parts = [line(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def curve(cx, cy, half, rise, w):
    """A stroke along y = cy + rise * (1 - ((x - cx) / half)^2): rise > 0 bends down in the middle (a smile)."""
    return lambda x, y: abs(x - cx) < half and abs(y - cy - rise * (1 - ((x - cx) / half) ** 2)) < w / 2


def heart(cx, cy, s):
    def inside(x, y):
        u, v = (x - cx) / s, -(y - cy) / s + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 < 0
    return inside


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def sector(cx, cy, r, a0, a1):
    """The part of a disc between two angles (radians, clockwise from the right, since y is down)."""
    def inside(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 >= r * r:
            return False
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        return (a - a0) % (2 * math.pi) <= (a1 - a0) % (2 * math.pi)
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def anyof(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def paint(size, layers, samples=3):
    """PNG bytes of the layers (shape, colour), later over earlier, each pixel averaged over samples^2 points."""
    def pixel(px, py):
        r = g = b = a = 0.0
        for sy in range(samples):
            for sx in range(samples):
                x = (px + (sx + 0.5) / samples) / size * 2 - 1
                y = (py + (sy + 0.5) / samples) / size * 2 - 1
                for shape, colour in reversed(layers):
                    if shape(x, y):
                        alpha = colour[3] if len(colour) > 3 else 1.0
                        r += colour[0] * alpha
                        g += colour[1] * alpha
                        b += colour[2] * alpha
                        a += alpha
                        break
        n = samples * samples
        if a <= 0:
            return (0, 0, 0, 0)
        return (int(r / a * 255 + 0.5), int(g / a * 255 + 0.5), int(b / a * 255 + 0.5), int(a / n * 255 + 0.5))
    return png(size, size, pixel)


INK = (0.33, 0.2, 0.1)
YELLOW = (1.0, 0.82, 0.24)
RIM = (0.93, 0.62, 0.12)
RED = (0.92, 0.2, 0.25)
PINK = (1.0, 0.55, 0.62)
BLUSH = (1.0, 0.5, 0.5)
TEAR = (0.3, 0.62, 1.0)
WHITE = (1.0, 1.0, 1.0)
GREEN = (0.3, 0.72, 0.3)
GOLD = (1.0, 0.75, 0.15)
BROWN = (0.58, 0.36, 0.18)
GREY = (0.55, 0.57, 0.6)
HAND = (1.0, 0.76, 0.3)
HAND_RIM = (0.85, 0.55, 0.15)


def face_layers(eyes="open", mouth=0.8, brows=None, skin=YELLOW, rim=RIM, blush=False, tears=None, extra=()):
    """A round face. mouth: a number bends a line (1 a broad smile, 0.5 flat, 0 a frown), or "open" (a laugh),
    "o" and "O" (surprise), "kiss", "tongue", "teeth", "wavy", "smirk", "mask"; eyes: "open", "big", "closed",
    "happy", "heart", "wink", "x", "dots", "flat", "sleepy", "shades", "up"; brows: "angry", "sad", "raised",
    "firm"; tears: "drop" or "streams"."""
    layers = [(disc(0, 0, 0.94), rim), (disc(0, 0, 0.86), skin)]
    ex, ey = 0.34, -0.2
    w = 0.09
    for side in (-1, 1):
        x = side * ex
        kind = eyes
        if eyes == "wink":
            kind = "open" if side < 0 else "happy"
        if kind == "open":
            layers.append((oval(x, ey, 0.1, 0.14), INK))
        elif kind == "up":
            layers.append((oval(x, ey, 0.12, 0.15), WHITE))
            layers.append((disc(x + 0.03, ey - 0.06, 0.07), INK))
        elif kind == "big":
            layers.append((disc(x, ey, 0.17), WHITE))
            layers.append((ring(x, ey, 0.17, 0.05), INK))
            layers.append((disc(x, ey, 0.07), INK))
        elif kind == "closed":
            layers.append((curve(x, ey, 0.16, 0.07, w), INK))
        elif kind == "happy":
            layers.append((curve(x, ey + 0.02, 0.16, -0.1, w), INK))
        elif kind == "heart":
            layers.append((heart(x, ey, 0.15), RED))
        elif kind == "x":
            layers.append((anyof(line(x - 0.1, ey - 0.1, x + 0.1, ey + 0.1, w), line(x - 0.1, ey + 0.1, x + 0.1, ey - 0.1, w)), INK))
        elif kind == "dots":
            layers.append((disc(x, ey, 0.05), INK))
        elif kind == "flat":
            layers.append((line(x - 0.13, ey, x + 0.13, ey, w), INK))
        elif kind == "sleepy":
            layers.append((both(oval(x, ey, 0.12, 0.12), lambda px, py: py > ey), INK))
            layers.append((line(x - 0.15, ey, x + 0.15, ey, 0.06), INK))
        elif kind == "shades":
            pass
        if brows:
            # How far the inner end (by the nose) sits below the outer one: angry brows fall inwards, sad ones rise.
            drop = {"angry": 0.13, "sad": -0.13, "raised": 0.0, "firm": 0.0}[brows]
            y = ey + (-0.33 if brows == "raised" else -0.26)
            inner, outer = x - side * 0.13, x + side * 0.15
            layers.append((line(inner, y + drop / 2, outer, y - drop / 2, 0.07), INK))
        if blush:
            layers.append((oval(side * 0.56, 0.12, 0.14, 0.08), BLUSH))
        if tears == "drop" and side < 0:
            layers.append((anyof(disc(x, ey + 0.32, 0.07), polygon([(x - 0.065, ey + 0.3), (x + 0.065, ey + 0.3), (x, ey + 0.16)])), TEAR))
        if tears == "streams":
            layers.append((box_(x - 0.06, ey + 0.08, x + 0.06, 0.8, 0.04), TEAR))
    if eyes == "shades":
        layers.append((anyof(box_(-0.6, -0.32, -0.08, -0.06, 0.1), box_(0.08, -0.32, 0.6, -0.06, 0.1),
                             line(-0.1, -0.25, 0.1, -0.25, 0.06), line(-0.6, -0.25, -0.82, -0.32, 0.06),
                             line(0.6, -0.25, 0.82, -0.32, 0.06)), (0.12, 0.12, 0.15)))
        layers.append((line(0.2, -0.26, 0.32, -0.14, 0.05), (0.6, 0.6, 0.7)))
    my = 0.34
    if isinstance(mouth, (int, float)):
        layers.append((curve(0, my, 0.36, (mouth - 0.5) * 0.5, w), INK))
    elif mouth == "open":
        layers.append((both(disc(0, my - 0.08, 0.4), lambda x, y: y > my - 0.06), INK))
        layers.append((both(disc(0, my + 0.22, 0.2), disc(0, my - 0.08, 0.34)), (0.95, 0.4, 0.45)))
    elif mouth == "wail":
        layers.append((oval(0, my + 0.06, 0.3, 0.2), INK))
        layers.append((both(oval(0, my + 0.2, 0.2, 0.1), oval(0, my + 0.06, 0.24, 0.15)), (0.95, 0.4, 0.45)))
    elif mouth == "o":
        layers.append((oval(0, my + 0.02, 0.1, 0.12), INK))
    elif mouth == "O":
        layers.append((oval(0, my + 0.04, 0.17, 0.22), INK))
    elif mouth == "kiss":
        layers.append((anyof(curve(0.02, my - 0.06, 0.1, -0.06, 0.07), curve(0.02, my + 0.06, 0.1, -0.06, 0.07)), INK))
        layers.append((line(-0.07, my - 0.08, -0.07, my + 0.08, 0.07), INK))
    elif mouth == "tongue":
        layers.append((curve(0, my, 0.36, 0.12, w), INK))
        layers.append((both(oval(0.08, my + 0.16, 0.14, 0.2), lambda x, y: y > my + 0.06), (0.95, 0.4, 0.45)))
    elif mouth == "teeth":
        layers.append((box_(-0.36, my - 0.1, 0.36, my + 0.12, 0.08), INK))
        layers.append((box_(-0.3, my - 0.05, 0.3, my + 0.07, 0.03), WHITE))
        layers.append((anyof(line(-0.3, my + 0.01, 0.3, my + 0.01, 0.03), line(-0.1, my - 0.05, -0.1, my + 0.07, 0.03),
                             line(0.1, my - 0.05, 0.1, my + 0.07, 0.03)), INK))
    elif mouth == "wavy":
        layers.append((lambda x, y: abs(x) < 0.36 and abs(y - my - 0.06 * math.sin(x * 17)) < w / 2, INK))
    elif mouth == "smirk":
        layers.append((curve(0.12, my, 0.26, 0.12, w), INK))
    elif mouth == "flat":
        layers.append((line(-0.22, my + 0.04, 0.22, my + 0.04, w), INK))
    elif mouth == "mask":
        layers.append((anyof(line(-0.5, 0.12, -0.86, -0.08, 0.05), line(0.5, 0.12, 0.86, -0.08, 0.05)), WHITE))
        layers.append((box_(-0.52, 0.06, 0.52, 0.62, 0.16), WHITE))
        layers.append((anyof(line(-0.38, 0.24, 0.38, 0.24, 0.04), line(-0.38, 0.42, 0.38, 0.42, 0.04)), (0.78, 0.82, 0.88)))
    return layers + list(extra)


def palm(cx, cy, s, turn=0.0, fingers=4, thumb=True):
    """An open hand, fingers up (turned by `turn` radians), filled; with a rim a shade darker."""
    c, si = math.cos(turn), math.sin(turn)

    def at(u, v):
        return cx + (u * c - v * si) * s, cy + (u * si + v * c) * s

    def shape(inset):
        parts = [oval(*at(0, 0.1), 0.42 * s - inset, 0.4 * s - inset, turn)]
        for i in range(fingers):
            u = -0.3 + 0.6 * i / max(1, fingers - 1)
            parts.append(line(*at(u, 0.0), *at(u * 1.15, -0.62 + abs(u) * 0.3), 0.22 * s - 2 * inset))
        if thumb:
            parts.append(line(*at(-0.3, 0.2), *at(-0.68, -0.05), 0.22 * s - 2 * inset))
        return anyof(*parts)
    return [(shape(0), HAND_RIM), (shape(0.05 * s), HAND)]


def fist_thumb_up(cx, cy, s):
    def shape(inset):
        return anyof(box_(cx - 0.45 * s + inset, cy - 0.15 * s + inset, cx + 0.45 * s - inset, cy + 0.6 * s - inset, 0.2 * s),
                     line(cx - 0.22 * s, cy - 0.1 * s, cx - 0.12 * s, cy - 0.62 * s, 0.36 * s - 2 * inset))
    layers = [(shape(0), HAND_RIM), (shape(0.05 * s), HAND)]
    for i in range(3):
        y = cy + (0.12 + i * 0.16) * s
        layers.append((line(cx + 0.05 * s, y, cx + 0.38 * s, y, 0.04 * s), HAND_RIM))
    return layers


def cuff(x0, y0, x1, y1, colour):
    return (box_(x0, y0, x1, y1, 0.04), colour)


def drawing(name):
    """The layers of the emoticon with this name."""
    F = face_layers
    pictures = {
        "微笑": lambda: F(mouth=0.85),
        "大笑": lambda: F(eyes="happy", mouth="open"),
        "开心": lambda: F(eyes="open", mouth="open", blush=True),
        "害羞": lambda: F(eyes="closed", mouth=0.7, blush=True),
        "亲亲": lambda: F(eyes="closed", mouth="kiss", blush=True),
        "爱你": lambda: F(eyes="heart", mouth="open"),
        "拥抱": lambda: F(eyes="happy", mouth=0.9, blush=True) + palm(-0.62, 0.62, 0.5, -0.5) + palm(0.62, 0.62, 0.5, 0.5),
        "眨眼": lambda: F(eyes="wink", mouth=0.9),
        "调皮": lambda: F(eyes="wink", mouth="tongue"),
        "得意": lambda: F(eyes="flat", mouth="smirk", brows="raised"),
        "酷": lambda: F(eyes="shades", mouth="smirk"),
        "发呆": lambda: F(eyes="dots", mouth="flat"),
        "思考": lambda: F(eyes="up", mouth="smirk", brows="raised") + [(disc(0.62, -0.72, 0.08), INK), (disc(0.82, -0.86, 0.06), INK)],
        "疑问": lambda: F(eyes="open", mouth="o", brows="raised") + [
            (lines([(0.5, -0.7), (0.55, -0.9), (0.75, -0.95), (0.88, -0.8), (0.8, -0.62), (0.7, -0.5), (0.7, -0.38)], 0.1), (0.2, 0.45, 0.95)),
            (disc(0.7, -0.2, 0.07), (0.2, 0.45, 0.95))],
        "惊讶": lambda: F(eyes="big", mouth="o", brows="raised"),
        "吃惊": lambda: F(eyes="big", mouth="O", brows="raised"),
        "难过": lambda: F(eyes="open", mouth=0.1, brows="sad"),
        "流泪": lambda: F(eyes="closed", mouth=0.1, brows="sad", tears="drop"),
        "大哭": lambda: F(eyes="closed", mouth="wail", brows="sad", tears="streams"),
        "委屈": lambda: F(eyes="open", mouth="wavy", brows="sad", tears="drop"),
        "生气": lambda: F(eyes="open", mouth=0.1, brows="angry", skin=(1.0, 0.62, 0.3), rim=(0.9, 0.42, 0.15)),
        "发怒": lambda: F(eyes="open", mouth="teeth", brows="angry", skin=(0.98, 0.36, 0.3), rim=(0.8, 0.18, 0.15)) + [
            (anyof(curve(0.62, -0.72, 0.1, 0.05, 0.06), curve(0.62, -0.58, 0.1, -0.05, 0.06)), (0.7, 0.05, 0.1))],
        "无语": lambda: F(eyes="flat", mouth="flat"),
        "汗": lambda: F(eyes="open", mouth=0.35, brows="sad") + [
            (anyof(disc(0.62, -0.42, 0.14), polygon([(0.49, -0.47), (0.75, -0.47), (0.62, -0.78)])), TEAR)],
        "尴尬": lambda: F(eyes="open", mouth="teeth", brows="sad", blush=True),
        "困": lambda: F(eyes="sleepy", mouth="o"),
        "睡觉": lambda: F(eyes="closed", mouth="flat") + [
            (lines([(0.45, -0.9), (0.7, -0.9), (0.45, -0.62), (0.7, -0.62)], 0.08), (0.35, 0.45, 0.9)),
            (lines([(0.72, -0.55), (0.88, -0.55), (0.72, -0.36), (0.88, -0.36)], 0.06), (0.35, 0.45, 0.9))],
        "晕": lambda: F(eyes="x", mouth="wavy"),
        "生病": lambda: F(eyes="dots", mouth="wavy", brows="sad", skin=(0.7, 0.88, 0.4), rim=(0.45, 0.68, 0.25)),
        "口罩": lambda: F(eyes="open", mouth="mask"),
        "再见": lambda: F(eyes="happy", mouth=0.85) + palm(0.58, 0.42, 0.62, 0.35) + [
            (anyof(curve(0.95, -0.05, 0.08, 0.0, 0.05), line(0.9, -0.2, 0.98, -0.12, 0.05)), INK)],
        "鼓掌": lambda: palm(-0.3, 0.08, 1.0, 0.35, thumb=False) + palm(0.3, 0.08, 1.0, -0.35, thumb=False) + [
            (anyof(line(-0.15, -0.9, -0.08, -0.72, 0.07), line(0.15, -0.9, 0.08, -0.72, 0.07), line(0.0, -0.95, 0.0, -0.76, 0.07)), INK)],
        "点赞": lambda: fist_thumb_up(0.05, 0.0, 1.1) + [cuff(-0.52, 0.58, 0.5, 0.9, (0.2, 0.5, 0.9))],
        "加油": lambda: F(eyes="open", mouth="open", brows="firm"),
        "握手": lambda: [
            (line(-0.98, 0.75, -0.45, 0.3, 0.42), (0.2, 0.5, 0.9)), (line(0.98, 0.75, 0.45, 0.3, 0.42), (0.95, 0.45, 0.55)),
            (oval(0, 0.05, 0.62, 0.42), HAND_RIM), (oval(0, 0.05, 0.56, 0.36), HAND),
            (line(-0.15, -0.28, 0.3, -0.38, 0.2), HAND_RIM), (line(-0.15, -0.28, 0.3, -0.38, 0.12), HAND),
            (anyof(line(-0.25, 0.0, 0.05, 0.3, 0.05), line(-0.05, -0.05, 0.25, 0.25, 0.05), line(0.15, -0.1, 0.42, 0.18, 0.05)), HAND_RIM)],
        "胜利": lambda: [
            (anyof(line(-0.08, 0.1, -0.42, -0.78, 0.3), line(0.12, 0.1, 0.42, -0.78, 0.3), box_(-0.42, -0.05, 0.42, 0.78, 0.2)), HAND_RIM),
            (anyof(line(-0.08, 0.1, -0.42, -0.78, 0.2), line(0.12, 0.1, 0.42, -0.78, 0.2), box_(-0.36, 0.01, 0.36, 0.72, 0.15)), HAND),
            (anyof(line(-0.32, 0.3, 0.15, 0.18, 0.05), line(-0.3, 0.48, 0.3, 0.48, 0.05)), HAND_RIM),
            (box_(-0.38, 0.78, 0.38, 0.98, 0.04), (0.2, 0.5, 0.9))],
        "拜托": lambda: [
            (anyof(oval(-0.17, -0.05, 0.24, 0.72, 0.22), oval(0.17, -0.05, 0.24, 0.72, -0.22)), HAND_RIM),
            (anyof(oval(-0.17, -0.05, 0.19, 0.67, 0.22), oval(0.17, -0.05, 0.19, 0.67, -0.22)), HAND),
            (line(0, -0.6, 0, 0.6, 0.05), HAND_RIM),
            (anyof(box_(-0.55, 0.62, -0.05, 0.95, 0.06), box_(0.05, 0.62, 0.55, 0.95, 0.06)), (0.2, 0.5, 0.9))],
        "抱抱": lambda: F(eyes="closed", mouth=0.9, blush=True) + palm(-0.5, 0.55, 0.45, 0.9, thumb=False) + palm(0.5, 0.55, 0.45, -0.9, thumb=False),
        "飞吻": lambda: F(eyes="wink", mouth="kiss") + [(heart(0.68, 0.5, 0.2), RED)],
        "爱心": lambda: [(heart(0, 0.05, 0.62), (0.75, 0.08, 0.15)), (heart(0, 0.02, 0.55), RED),
                       (oval(-0.3, -0.3, 0.12, 0.07, -0.6), (1.0, 0.6, 0.6))],
        "心碎": lambda: [(minus(heart(0, 0.05, 0.6), lines([(0.02, -0.55), (-0.12, -0.25), (0.1, 0.0), (-0.08, 0.3), (0.04, 0.7)], 0.12)), RED)],
        "玫瑰": lambda: [
            (line(0, 0.1, 0.05, 0.98, 0.1), GREEN), (oval(0.25, 0.55, 0.22, 0.1, -0.6), GREEN),
            (oval(-0.2, 0.7, 0.2, 0.09, 0.5), GREEN),
            (disc(0, -0.3, 0.48), (0.85, 0.1, 0.2)),
            (ring(0, -0.3, 0.3, 0.06), (0.6, 0.02, 0.1)), (curve(-0.05, -0.38, 0.16, 0.1, 0.06), (0.6, 0.02, 0.1))],
        "花": lambda: [(line(0, 0.2, 0, 0.98, 0.1), GREEN), (oval(0.25, 0.72, 0.22, 0.1, -0.5), GREEN)] + [
            (disc(0.34 * math.cos(a), -0.25 + 0.34 * math.sin(a), 0.26), (1.0, 0.55, 0.75))
            for a in (i * 2 * math.pi / 5 - math.pi / 2 for i in range(5))] + [(disc(0, -0.25, 0.2), GOLD)],
        "礼物": lambda: [
            (box_(-0.75, -0.25, 0.75, 0.9, 0.06), (0.9, 0.25, 0.35)), (box_(-0.85, -0.45, 0.85, -0.15, 0.06), (0.98, 0.35, 0.45)),
            (anyof(box_(-0.12, -0.45, 0.12, 0.9), ), GOLD),
            (anyof(oval(-0.3, -0.62, 0.28, 0.15, 0.5), oval(0.3, -0.62, 0.28, 0.15, -0.5)), GOLD),
            (disc(0, -0.5, 0.12), (0.95, 0.62, 0.1))],
        "蛋糕": lambda: [
            (box_(-0.8, 0.0, 0.8, 0.85, 0.12), (0.72, 0.47, 0.28)), (box_(-0.8, 0.3, 0.8, 0.42), (1.0, 0.92, 0.85)),
            (anyof(box_(-0.8, -0.12, 0.8, 0.1, 0.12), *[disc(x, 0.1, 0.1) for x in (-0.6, -0.2, 0.2, 0.6)]), (1.0, 0.7, 0.8)),
            (box_(-0.06, -0.6, 0.06, -0.12), (0.4, 0.7, 1.0)), (oval(0, -0.72, 0.07, 0.12), (1.0, 0.6, 0.1))],
        "咖啡": lambda: [
            (ring(0.55, 0.25, 0.2, 0.1), WHITE), (ring(0.55, 0.25, 0.2, 0.14), (0.8, 0.8, 0.82)),
            (box_(-0.65, -0.2, 0.5, 0.75, 0.2), (0.95, 0.95, 0.95)), (box_(-0.55, -0.12, 0.4, 0.05), BROWN),
            (oval(-0.08, 0.9, 0.8, 0.08), (0.8, 0.8, 0.82)),
            (anyof(lambda x, y: -0.9 < y < -0.35 and abs(x + 0.25 - 0.07 * math.sin(y * 12)) < 0.05,
                   lambda x, y: -0.9 < y < -0.35 and abs(x - 0.1 - 0.07 * math.sin(y * 12)) < 0.05), (0.7, 0.7, 0.72))],
        "啤酒": lambda: [
            (ring(0.55, 0.2, 0.25, 0.14), (0.85, 0.85, 0.88)),
            (box_(-0.6, -0.4, 0.45, 0.9, 0.1), GOLD), (box_(-0.45, -0.3, -0.35, 0.8, 0.05), (1.0, 0.88, 0.5)),
            (anyof(disc(-0.45, -0.5, 0.22), disc(-0.1, -0.58, 0.25), disc(0.28, -0.5, 0.22), box_(-0.6, -0.52, 0.45, -0.3)), WHITE)],
        "西瓜": lambda: [
            (both(disc(0, -0.2, 0.95), lambda x, y: y > -0.2), (0.2, 0.6, 0.2)),
            (both(disc(0, -0.2, 0.85), lambda x, y: y > -0.2), (0.85, 1.0, 0.7)),
            (both(disc(0, -0.2, 0.76), lambda x, y: y > -0.2), (0.95, 0.25, 0.3))] + [
            (oval(x, y, 0.04, 0.07), (0.15, 0.1, 0.1)) for x, y in ((-0.4, 0.05), (0.0, 0.12), (0.4, 0.05), (-0.2, 0.3), (0.2, 0.3))],
        "米饭": lambda: [
            (anyof(disc(-0.35, -0.1, 0.35), disc(0.05, -0.25, 0.4), disc(0.4, -0.08, 0.33)), WHITE),
            (both(disc(0, -0.05, 0.85), lambda x, y: y > 0.0), (0.3, 0.55, 0.9)),
            (box_(-0.3, 0.72, 0.3, 0.85, 0.04), (0.2, 0.42, 0.75)),
            (curve(0, 0.3, 0.6, 0.0, 0.06), WHITE)] + [
            (oval(x, y, 0.07, 0.04, 0.5), (0.85, 0.85, 0.85)) for x, y in ((-0.4, -0.2), (0.0, -0.4), (0.35, -0.15), (-0.1, -0.1))],
        "面条": lambda: [
            (anyof(line(0.2, -0.95, -0.1, 0.1, 0.07), line(0.45, -0.9, 0.05, 0.1, 0.07)), BROWN),
            (both(disc(0, -0.05, 0.85), lambda x, y: y > 0.0), (0.95, 0.45, 0.2)),
            (box_(-0.3, 0.72, 0.3, 0.85, 0.04), (0.8, 0.35, 0.12)),
            (lambda x, y: abs(x) < 0.75 and -0.05 < y < 0.05, (1.0, 0.9, 0.55)),
            (lambda x, y: -0.1 < x < 0.2 and -0.55 < y < 0.0 and abs(math.sin((x + y) * 20)) < 0.5, (1.0, 0.88, 0.5))],
        "太阳": lambda: [(star(0, 0, 0.98, 0.6, 12), (1.0, 0.6, 0.1)),
                       (disc(0, 0, 0.55), (1.0, 0.8, 0.15))],
        "月亮": lambda: [(minus(disc(-0.05, 0, 0.8), disc(0.35, -0.2, 0.68)), (1.0, 0.85, 0.3))],
        "星星": lambda: [(star(0, 0.08, 0.98, 0.42), (0.95, 0.65, 0.05)), (star(0, 0.08, 0.86, 0.36), (1.0, 0.85, 0.2))],
        "下雨": lambda: [
            (anyof(disc(-0.4, -0.2, 0.32), disc(0.05, -0.4, 0.42), disc(0.45, -0.15, 0.32), box_(-0.4, -0.2, 0.45, 0.12)), (0.62, 0.66, 0.72))] + [
            (anyof(disc(x, y, 0.08), polygon([(x - 0.075, y - 0.02), (x + 0.075, y - 0.02), (x, y - 0.22)])), TEAR)
            for x, y in ((-0.45, 0.45), (0.0, 0.62), (0.45, 0.45), (-0.2, 0.88), (0.25, 0.88))],
        "雪花": lambda: [(anyof(*[line(-0.85 * math.cos(a), -0.85 * math.sin(a), 0.85 * math.cos(a), 0.85 * math.sin(a), 0.1)
                                for a in (0, math.pi / 3, 2 * math.pi / 3)],
                              *[line(0.55 * math.cos(a + k * math.pi / 3), 0.55 * math.sin(a + k * math.pi / 3),
                                     0.55 * math.cos(a + k * math.pi / 3) + 0.25 * math.cos(a + k * math.pi / 3 + d),
                                     0.55 * math.sin(a + k * math.pi / 3) + 0.25 * math.sin(a + k * math.pi / 3 + d), 0.08)
                                for k in range(6) for a in (0,) for d in (0.8, -0.8)]), (0.35, 0.7, 1.0))],
        "彩虹": lambda: [(both(ring(0, 0.45, 0.9 - i * 0.14, 0.15), lambda x, y: y < 0.45), c)
                       for i, c in enumerate([(0.95, 0.25, 0.25), (1.0, 0.6, 0.15), (1.0, 0.88, 0.2), (0.35, 0.8, 0.35),
                                              (0.3, 0.6, 1.0), (0.55, 0.35, 0.85)])],
        "闪电": lambda: [(polygon([(0.25, -0.98), (-0.5, 0.12), (-0.02, 0.12), (-0.25, 0.98), (0.55, -0.2), (0.05, -0.2), (0.35, -0.98)]),
                        (1.0, 0.78, 0.05))],
        "猪": lambda: [
            (anyof(polygon([(-0.75, -0.4), (-0.65, -0.95), (-0.25, -0.62)]), polygon([(0.75, -0.4), (0.65, -0.95), (0.25, -0.62)])), (0.95, 0.5, 0.6)),
            (disc(0, 0.05, 0.85), (1.0, 0.7, 0.76)), (oval(0, 0.28, 0.32, 0.22), (0.95, 0.5, 0.6)),
            (anyof(oval(-0.12, 0.28, 0.06, 0.09), oval(0.12, 0.28, 0.06, 0.09)), (0.55, 0.2, 0.3)),
            (anyof(disc(-0.35, -0.2, 0.08), disc(0.35, -0.2, 0.08)), INK)],
        "猫": lambda: [
            (anyof(polygon([(-0.85, -0.1), (-0.7, -0.95), (-0.2, -0.6)]), polygon([(0.85, -0.1), (0.7, -0.95), (0.2, -0.6)])), (0.95, 0.6, 0.25)),
            (anyof(polygon([(-0.7, -0.35), (-0.65, -0.78), (-0.38, -0.58)]), polygon([(0.7, -0.35), (0.65, -0.78), (0.38, -0.58)])), (1.0, 0.75, 0.78)),
            (oval(0, 0.12, 0.88, 0.78), (0.98, 0.68, 0.3)),
            (anyof(oval(-0.35, -0.05, 0.09, 0.14), oval(0.35, -0.05, 0.09, 0.14)), INK),
            (polygon([(-0.09, 0.18), (0.09, 0.18), (0, 0.28)]), (0.9, 0.4, 0.5)),
            (anyof(curve(-0.09, 0.3, 0.09, 0.06, 0.05), curve(0.09, 0.3, 0.09, 0.06, 0.05),
                   line(-0.35, 0.25, -0.95, 0.18, 0.04), line(-0.35, 0.35, -0.95, 0.42, 0.04),
                   line(0.35, 0.25, 0.95, 0.18, 0.04), line(0.35, 0.35, 0.95, 0.42, 0.04)), INK)],
        "狗": lambda: [
            (disc(0, 0.05, 0.75), (0.85, 0.62, 0.38)),
            (anyof(oval(-0.72, 0.0, 0.24, 0.5, 0.3), oval(0.72, 0.0, 0.24, 0.5, -0.3)), (0.5, 0.3, 0.15)),
            (oval(0, 0.35, 0.35, 0.26), (1.0, 0.9, 0.78)),
            (oval(0, 0.22, 0.13, 0.09), INK),
            (anyof(disc(-0.3, -0.15, 0.08), disc(0.3, -0.15, 0.08), curve(0, 0.42, 0.16, 0.06, 0.05)), INK)],
        "兔子": lambda: [
            (anyof(oval(-0.3, -0.55, 0.17, 0.45), oval(0.3, -0.55, 0.17, 0.45)), (0.85, 0.85, 0.88)),
            (anyof(oval(-0.3, -0.55, 0.08, 0.33), oval(0.3, -0.55, 0.08, 0.33)), (1.0, 0.68, 0.75)),
            (oval(0, 0.35, 0.7, 0.58), (0.85, 0.85, 0.88)), (oval(0, 0.35, 0.65, 0.53), WHITE),
            (anyof(disc(-0.28, 0.25, 0.08), disc(0.28, 0.25, 0.08)), INK),
            (oval(0, 0.45, 0.07, 0.05), (0.95, 0.5, 0.6)),
            (anyof(oval(-0.45, 0.55, 0.1, 0.06), oval(0.45, 0.55, 0.1, 0.06)), BLUSH)],
        "熊猫": lambda: [
            (anyof(disc(-0.62, -0.62, 0.26), disc(0.62, -0.62, 0.26)), (0.15, 0.15, 0.17)),
            (disc(0, 0.05, 0.88), (0.82, 0.82, 0.85)), (disc(0, 0.05, 0.84), WHITE),
            (anyof(oval(-0.33, -0.02, 0.17, 0.24, 0.5), oval(0.33, -0.02, 0.17, 0.24, -0.5)), (0.15, 0.15, 0.17)),
            (anyof(disc(-0.3, -0.05, 0.06), disc(0.3, -0.05, 0.06)), WHITE),
            (oval(0, 0.3, 0.11, 0.07), (0.15, 0.15, 0.17)), (curve(0, 0.45, 0.14, 0.06, 0.05), (0.15, 0.15, 0.17))],
        "小鸡": lambda: [
            (anyof(line(-0.2, 0.7, -0.25, 0.98, 0.07), line(0.2, 0.7, 0.25, 0.98, 0.07)), (0.95, 0.5, 0.1)),
            (anyof(disc(0, 0.05, 0.8), oval(0.05, -0.8, 0.1, 0.18, 0.4)), (1.0, 0.85, 0.2)),
            (oval(-0.5, 0.25, 0.25, 0.35, 0.5), (1.0, 0.75, 0.1)),
            (polygon([(0.3, -0.05), (0.3, 0.18), (0.62, 0.06)]), (0.95, 0.5, 0.1)),
            (disc(0.2, -0.22, 0.09), INK)],
        "鱼": lambda: [
            (polygon([(0.45, 0.0), (0.98, -0.5), (0.88, 0.0), (0.98, 0.5)]), (0.2, 0.5, 0.9)),
            (oval(-0.12, 0.0, 0.72, 0.45), (0.35, 0.65, 1.0)),
            (polygon([(-0.3, -0.4), (0.1, -0.72), (0.25, -0.35)]), (0.2, 0.5, 0.9)),
            (disc(-0.5, -0.1, 0.1), WHITE), (disc(-0.52, -0.1, 0.05), INK),
            (curve(-0.1, -0.05, 0.1, 0.0, 0.05), (0.2, 0.5, 0.9))],
        "蝴蝶": lambda: [
            (anyof(oval(-0.45, -0.35, 0.42, 0.38, -0.4), oval(0.45, -0.35, 0.42, 0.38, 0.4)), (0.6, 0.35, 0.9)),
            (anyof(oval(-0.38, 0.38, 0.3, 0.28, 0.4), oval(0.38, 0.38, 0.3, 0.28, -0.4)), (1.0, 0.5, 0.7)),
            (anyof(disc(-0.45, -0.35, 0.14), disc(0.45, -0.35, 0.14)), (1.0, 0.85, 0.3)),
            (anyof(oval(0, 0.05, 0.08, 0.6), line(0, -0.5, -0.2, -0.9, 0.04), line(0, -0.5, 0.2, -0.9, 0.04)), (0.2, 0.15, 0.2))],
        "树叶": lambda: [
            (both(disc(-0.45, 0.45, 1.05), disc(0.45, -0.45, 1.05)), (0.35, 0.72, 0.3)),
            (anyof(line(-0.75, 0.75, 0.55, -0.55, 0.06), line(-0.2, 0.2, -0.45, -0.1, 0.05), line(0.1, -0.1, -0.05, -0.45, 0.05),
                   line(-0.2, 0.2, 0.1, 0.45, 0.05), line(0.1, -0.1, 0.42, 0.1, 0.05)), (0.2, 0.5, 0.2))],
        "音乐": lambda: [
            (anyof(oval(-0.4, 0.6, 0.28, 0.2, -0.4), oval(0.45, 0.45, 0.28, 0.2, -0.4),
                   box_(-0.2, -0.7, -0.08, 0.6), box_(0.65, -0.85, 0.77, 0.45),
                   polygon([(-0.2, -0.7), (0.77, -0.85), (0.77, -0.6), (-0.2, -0.45)])), (0.45, 0.3, 0.85))],
        "电话": lambda: [
            (box_(-0.48, -0.92, 0.48, 0.92, 0.16), (0.22, 0.24, 0.3)), (box_(-0.38, -0.68, 0.38, 0.58, 0.04), (0.55, 0.8, 1.0)),
            (disc(0, 0.75, 0.08), (0.6, 0.6, 0.65)), (box_(-0.12, -0.82, 0.12, -0.76, 0.02), (0.6, 0.6, 0.65))],
        "信封": lambda: [
            (box_(-0.92, -0.6, 0.92, 0.62, 0.08), (0.85, 0.85, 0.88)), (box_(-0.86, -0.54, 0.86, 0.56, 0.05), WHITE),
            (lines([(-0.86, -0.5), (0, 0.12), (0.86, -0.5)], 0.07), (0.85, 0.3, 0.35)),
            (anyof(line(-0.86, 0.54, -0.25, -0.05, 0.05), line(0.86, 0.54, 0.25, -0.05, 0.05)), (0.8, 0.8, 0.84))],
        "钱": lambda: [
            (disc(0, 0, 0.92), (0.92, 0.62, 0.08)), (disc(0, 0, 0.78), GOLD),
            (anyof(lines([(-0.32, -0.5), (0, -0.05), (0.32, -0.5)], 0.11), line(0, -0.05, 0, 0.52, 0.11),
                   line(-0.28, 0.02, 0.28, 0.02, 0.09), line(-0.28, 0.24, 0.28, 0.24, 0.09)), (0.75, 0.45, 0.05))],
        "时钟": lambda: [
            (disc(0, 0, 0.94), (0.25, 0.5, 0.9)), (disc(0, 0, 0.8), WHITE)] + [
            (disc(0.66 * math.cos(i * math.pi / 6), 0.66 * math.sin(i * math.pi / 6), 0.05), INK) for i in range(12)] + [
            (anyof(line(0, 0, 0, -0.5, 0.09), line(0, 0, 0.38, 0.12, 0.09)), INK), (disc(0, 0, 0.08), RED)],
        "房子": lambda: [
            (box_(-0.65, -0.1, 0.65, 0.9), (0.98, 0.92, 0.78)),
            (polygon([(-0.95, 0.0), (0, -0.9), (0.95, 0.0), (0.8, 0.08), (0, -0.7), (-0.8, 0.08)]), (0.88, 0.28, 0.25)),
            (box_(-0.2, 0.35, 0.2, 0.9, 0.04), BROWN), (box_(0.3, 0.1, 0.55, 0.35), (0.55, 0.8, 1.0)),
            (box_(0.45, -0.75, 0.62, -0.35), (0.88, 0.28, 0.25))],
        "汽车": lambda: [
            (polygon([(-0.5, -0.1), (-0.3, -0.5), (0.35, -0.5), (0.55, -0.1)]), (0.88, 0.25, 0.28)),
            (anyof(polygon([(-0.38, -0.12), (-0.24, -0.42), (-0.03, -0.42), (-0.03, -0.12)]),
                   polygon([(0.05, -0.12), (0.05, -0.42), (0.3, -0.42), (0.44, -0.12)])), (0.6, 0.85, 1.0)),
            (box_(-0.95, -0.15, 0.95, 0.42, 0.15), (0.88, 0.25, 0.28)),
            (anyof(disc(-0.5, 0.42, 0.24), disc(0.5, 0.42, 0.24)), (0.2, 0.2, 0.22)),
            (anyof(disc(-0.5, 0.42, 0.1), disc(0.5, 0.42, 0.1)), (0.75, 0.75, 0.78)),
            (box_(0.78, -0.05, 0.95, 0.08, 0.03), (1.0, 0.9, 0.4))],
        "飞机": lambda: [
            (polygon([(-0.08, -0.2), (-0.95, 0.15), (-0.95, 0.3), (-0.08, 0.15), (0.08, 0.15), (0.95, 0.3), (0.95, 0.15), (0.08, -0.2)]), (0.3, 0.5, 0.85)),
            (polygon([(-0.06, 0.6), (-0.42, 0.82), (-0.42, 0.92), (0.42, 0.92), (0.42, 0.82), (0.06, 0.6)]), (0.3, 0.5, 0.85)),
            (oval(0, 0.0, 0.14, 0.92), (0.78, 0.84, 0.92)), (oval(0, -0.65, 0.07, 0.12), (0.3, 0.5, 0.85))],
        "气球": lambda: [
            (lambda x, y: 0.45 < y < 0.98 and abs(x - 0.06 * math.sin(y * 14)) < 0.03, (0.4, 0.4, 0.42)),
            (polygon([(-0.1, 0.52), (0.1, 0.52), (0, 0.38)]), (0.8, 0.12, 0.2)),
            (oval(0, -0.25, 0.6, 0.7), (0.92, 0.2, 0.28)), (oval(-0.25, -0.55, 0.1, 0.18, 0.5), (1.0, 0.6, 0.62))],
        "烟花": lambda: [(line(0, 0, 0.88 * math.cos(i * math.pi / 6), 0.88 * math.sin(i * math.pi / 6), 0.09),
                        [(1.0, 0.3, 0.35), (1.0, 0.78, 0.15), (0.35, 0.65, 1.0), (0.55, 0.85, 0.3)][i % 4]) for i in range(12)] + [
            (disc(0, 0, 0.14), (1.0, 0.85, 0.3))],
        "戒指": lambda: [
            (ring(0, 0.3, 0.55, 0.16), (0.95, 0.7, 0.15)), (ring(0, 0.3, 0.55, 0.06), (1.0, 0.88, 0.45)),
            (polygon([(-0.32, -0.55), (0.32, -0.55), (0.42, -0.42), (0, -0.05), (-0.42, -0.42)]), (0.45, 0.8, 1.0)),
            (polygon([(-0.32, -0.55), (0.32, -0.55), (0.42, -0.42), (-0.42, -0.42)]), (0.75, 0.92, 1.0))],
        "红包": lambda: [
            (box_(-0.62, -0.92, 0.62, 0.92, 0.1), (0.88, 0.15, 0.18)),
            (polygon([(-0.62, -0.5), (0, -0.2), (0.62, -0.5), (0.62, -0.82), (-0.62, -0.82)]), (0.75, 0.08, 0.12)),
            (disc(0, -0.2, 0.2), GOLD), (disc(0, -0.2, 0.1), (0.9, 0.55, 0.08))],
        "奖杯": lambda: [
            (anyof(ring(-0.55, -0.4, 0.25, 0.1), ring(0.55, -0.4, 0.25, 0.1)), (0.92, 0.62, 0.08)),
            (both(disc(0, -0.72, 0.62), lambda x, y: y > -0.72), GOLD),
            (box_(-0.1, -0.15, 0.1, 0.5), (0.92, 0.62, 0.08)),
            (box_(-0.45, 0.5, 0.45, 0.9, 0.06), (0.55, 0.35, 0.2)), (box_(-0.3, 0.6, 0.3, 0.78, 0.03), GOLD),
            (star(0, -0.45, 0.2, 0.09), (1.0, 0.95, 0.7))],
        "足球": lambda: [
            (disc(0, 0, 0.94), (0.2, 0.2, 0.22)), (disc(0, 0, 0.88), WHITE),
            (star(0, 0, 0.3, 0.3, 5), (0.2, 0.2, 0.22))] + [
            (both(disc(0, 0, 0.88), star(0.9 * math.cos(a), 0.9 * math.sin(a), 0.3, 0.3, 5, a + math.pi)), (0.2, 0.2, 0.22))
            for a in (-math.pi / 2 + i * 2 * math.pi / 5 for i in range(5))] + [
            (anyof(*[line(0.28 * math.cos(a), 0.28 * math.sin(a), 0.62 * math.cos(a), 0.62 * math.sin(a), 0.05)
                     for a in (-math.pi / 2 + i * 2 * math.pi / 5 for i in range(5))]), (0.2, 0.2, 0.22))],
        "篮球": lambda: [
            (disc(0, 0, 0.94), (0.6, 0.28, 0.08)), (disc(0, 0, 0.88), (0.95, 0.5, 0.12)),
            (both(disc(0, 0, 0.88), anyof(line(-1, 0, 1, 0, 0.06), line(0, -1, 0, 1, 0.06), ring(-1.05, 0, 0.75, 0.06),
                                          ring(1.05, 0, 0.75, 0.06))), (0.35, 0.15, 0.05))],
        "游戏": lambda: [
            (anyof(box_(-0.85, -0.4, 0.85, 0.25, 0.3), disc(-0.55, 0.25, 0.32), disc(0.55, 0.25, 0.32)), (0.35, 0.38, 0.45)),
            (anyof(box_(-0.65, -0.12, -0.3, -0.02), box_(-0.52, -0.25, -0.42, 0.12)), WHITE),
            (disc(0.4, -0.18, 0.09), (1.0, 0.4, 0.4)), (disc(0.6, 0.0, 0.09), (0.4, 0.8, 0.4)),
            (disc(0.2, 0.0, 0.09), (0.4, 0.6, 1.0)), (disc(0.4, 0.18, 0.09), (1.0, 0.85, 0.3))],
        "书": lambda: [
            (box_(-0.7, -0.85, 0.72, 0.9, 0.06), (0.9, 0.9, 0.85)), (box_(-0.72, -0.9, 0.6, 0.8, 0.06), (0.25, 0.5, 0.88)),
            (box_(-0.72, -0.9, -0.5, 0.8, 0.04), (0.18, 0.38, 0.7)),
            (anyof(line(-0.25, -0.45, 0.38, -0.45, 0.08), line(-0.25, -0.25, 0.25, -0.25, 0.06)), WHITE)],
        "晚安": lambda: [
            (minus(disc(-0.15, 0.1, 0.78), disc(0.25, -0.12, 0.64)), (1.0, 0.85, 0.3)),
            (curve(-0.5, 0.15, 0.14, 0.07, 0.07), INK), (oval(-0.45, 0.42, 0.1, 0.06), BLUSH),
            (star(0.6, 0.55, 0.22, 0.09), (1.0, 0.85, 0.3)),
            (lines([(0.42, -0.9), (0.72, -0.9), (0.42, -0.6), (0.72, -0.6)], 0.08), (0.35, 0.45, 0.9))],
        "ok": lambda: [
            (box_(-0.95, -0.7, 0.95, 0.7, 0.3), (0.3, 0.72, 0.35)),
            (ring(-0.38, 0, 0.3, 0.14), WHITE),
            (anyof(line(0.18, -0.38, 0.18, 0.38, 0.14), line(0.22, 0.02, 0.6, -0.38, 0.14), line(0.3, -0.06, 0.62, 0.38, 0.14)), WHITE)],
    }
    return pictures[name]()


def emoticon(size, name):
    return paint(size, drawing(name))


def plist(entries):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>"]
    for key, value in entries:
        out.append("\t<key>%s</key>\n\t<string>%s</string>" % (key, value))
    out += ["</dict>", "</plist>", ""]
    return "\n".join(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8"})) as f:
        f.write(data)


def main():
    faces = [(str(i + 1), "face_%02d" % (i + 1)) for i in range(85)] + [("999", "face_delete")]
    write(os.path.join(ROOT, "facemap.plist"), plist(faces))
    write(os.path.join(ROOT, "facemap_ch.plist"), plist((str(i + 1), n) for i, n in enumerate(NAMES)))
    # The chat's text bubbles find emoticon tokens by pattern and draw them from this token-to-image table.
    write(os.path.join(ROOT, "expressionImage_custom.plist"),
          plist(("[/%s]" % n, "face_%02d" % (i + 1)) for i, n in enumerate(NAMES)))
    for i, name in enumerate(NAMES):
        write(os.path.join(ROOT, "emoticons", "face_%02d@2x.png" % (i + 1)), emoticon(48, name))
    write(os.path.join(ROOT, "emoticons", "face_delete@2x.png"), delete_key(48, 32, (0.6, 0.6, 0.6)))
    write(os.path.join(ROOT, "emoticons", "community_post_host_boy@2x.png"), badge(64, 32, (0.36, 0.82, 1.0)))
    write(os.path.join(ROOT, "emoticons", "community_post_host_girl@2x.png"), badge(64, 32, (1.0, 0.68, 0.77)))

    for package, (title, color) in PACKAGES.items():
        items = [{"name": "%s_%02d.png" % (package, i + 1), "desc": d} for i, d in enumerate(STICKERS)]
        conf = {"package": package, "count": len(items), "items": items, "url_host": "sticker.korrin.example/expression",
                "type": 1, "title": title}
        path = os.path.join(ROOT, package + ".zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("conf.json", json.dumps(conf, ensure_ascii=False, indent=1))
            z.writestr("thumbnail.png", face(60, colorsys.rgb_to_hsv(*color)[0], 1.0))
            for i, item in enumerate(items):
                z.writestr(item["name"], sticker(120, (colorsys.rgb_to_hsv(*color)[0] + i * 0.03) % 1.0, item["desc"]))

    # Small images the cards measure and draw.
    cards = {
        "common_pic_loading_image_1": box(80, 80, (0.9, 0.9, 0.9)),
        "common_pic_loading_image_2": box(60, 60, (0.9, 0.9, 0.9)),
        "common_pic_boyhead": face(60, 0.55, 1.0),
        "common_pic_girlhead": face(60, 0.95, 1.0),
        "date_bg_waves_boy": waves(710, 200, (0.36, 0.82, 1.0)),
        "date_bg_waves_girl": waves(710, 200, (1.0, 0.68, 0.77)),
        "common_notification_arrow": chevron(14, 22, (1.0, 1.0, 1.0)),
        # The drop-down menu: panels 153 and 125 points wide with the pointer centred or under the right button.
        "common_dropdown_middle": dropdown_panel(306, 60, 153),
        "common_dropdown_right": dropdown_panel(250, 60, 210),
        "common_separatline": hairline(2, 2, (0.85, 0.85, 0.85)),
        # The calendar's drop-down date panel.
        "memory_select_date_dropdownbox": dropdown(100, 110, (1.0, 1.0, 1.0), (0.85, 0.85, 0.85)),
        "memory_select_date_icon_ok": tick(60, (1.0, 0.68, 0.77)),
        "memory_select_date_icon_cancel": cross(60, (0.6, 0.6, 0.6)),
        # The navigation bar's title picture, 83 by 20 points.
        "common_titletext": hairline(166, 40, (1.0, 1.0, 1.0)),
    }
    for name, data in cards.items():
        write(os.path.join(ROOT, name + "@2x.png"), data)


if __name__ == "__main__":
    main()
