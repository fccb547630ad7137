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
    for i in range(85):
        write(os.path.join(ROOT, "emoticons", "face_%02d@2x.png" % (i + 1)), face(48, i / 85.0, (i % 7) / 6.0))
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
