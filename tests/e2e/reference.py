"""An independent evaluation of globe's picture, straight from the formulas,
in IEEE double with the C library's acos, sin and cos (Python's math), the
map read by Pillow. Used to check globe's images byte for byte."""
import math
import struct

from PIL import Image


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


class Picture:
    def __init__(self, width, height, settings):
        self.w, self.h, self.s = width, height, settings
        bgr = bytes([settings["backgroundBlue"], settings["backgroundGreen"],
                     settings["backgroundRed"]])
        self.px = bytearray(bgr * (width * height))

    def put(self, x, y, bgr):
        if 0 <= x < self.w and 0 <= y < self.h:
            o = (y * self.w + x) * 3
            self.px[o:o + 3] = bytes(bgr)

    def bmp(self):
        pad = (4 - self.w * 3 % 4) % 4
        out = bytearray(b"BM" + struct.pack("<IHHIIHHHH", 26, 0, 0, 26, 12, self.w, self.h, 1, 24))
        for y in range(self.h):
            out += self.px[y * self.w * 3:(y + 1) * self.w * 3] + bytes(pad)
        return bytes(out)


def stars(pic):
    s = pic.s
    if s["paintStars"] != 1:
        return
    state = 1

    def draw():
        nonlocal state
        state = (state * 1103515245 + 12345) % 2**32
        return state // 65536 % 32768

    grey = [s["starIntensity"]] * 3
    for _ in range(s["starDensity"]):
        r1, r2, r3 = draw(), draw(), draw()
        x = 1 + trunc_div((pic.w - 2) * r1, 32768)
        y = 1 + trunc_div((pic.h - 2) * r2, 32768)
        size = 2 if 1 + (10 * r3) // 32768 > 7 else 1
        for dy in range(size):
            for dx in range(size):
                pic.put(x + dx, y + dy, grey)


def geometry(pic, month, day, hour, minute):
    s = pic.s
    d = pic.h - 2 * s["globeMargin"]
    g = {"D": d, "R": float(trunc_div(d, 2)), "cx": pic.w // 2}
    if 1 <= month <= 6:
        n = 31 * month + day - 32
        delta = -(0.41 * (n - 93)) / 93
    else:
        n = 31 * (month - 6) + day - 32
        delta = 0.41 * (n - 93) / 93
    h = hour + s["gmtOffset"]
    if h < 0:
        h += 24
    if h > 24:
        h -= 24
    tau = (6.2832 * (60 * h + minute)) / 1440.0
    a = (s["angleDegrees"] * 6.2832) / 360
    rot = (tau - 1.5708) + a if s["modeFlags"] & 1 else a + 1.5708
    if rot < 0:
        rot += 6.2832
    if rot >= 6.2832:
        rot -= 6.2832
    g.update(rot=rot, As=math.sin(delta), Bs=math.cos(delta) * math.cos(tau),
             Cs=math.cos(delta) * math.sin(tau))
    return g


def globe(pic, g, earth):
    s = pic.s
    mw, mh = earth.size
    rgb = earth.convert("RGB").load()
    amb = s["ambientLight"] / 100.0
    lf = s["lightIntensity"] / 99.0
    r = g["R"]
    for i in range(g["D"]):
        theta = math.acos((r - i) / r)
        mr = int(theta * (mh - 1) / 3.1416)
        w = int(r * math.sin(theta))
        if w == 0:
            continue
        x, col = float(-w), g["cx"] - w
        while x <= w:
            phi = math.acos(x / w) + g["rot"]
            while phi >= 6.2832:
                phi -= 6.2832
            c = ((math.sin(theta) * math.sin(phi)) * g["Cs"] + math.cos(theta) * g["As"] +
                 (math.sin(theta) * math.cos(phi)) * g["Bs"])
            light = c + amb
            if light > 1:
                light = 1
            light = light * lf
            if light < amb:
                light = amb
            mc = int(phi * (mw - 1) / 6.2832)
            red, green, blue = rgb[mc + 1, mr]
            pic.put(col, s["globeMargin"] + i, (int(light * blue), int(light * green),
                                                int(light * red)))
            x += 1.0
            col += 1


def markers(pic, g, cities):
    s = pic.s
    if s["cityDiameter"] == 0:
        return

    def mark(x, y, bgr):
        phic = ((2048 - x) * 6.2832) / 2048
        thetac = (3.1416 * y) / 1023
        d = phic - (g["rot"] - 0.005)
        while d < 0:
            d += 6.2832
        while d > 6.2832:
            d -= 6.2832
        if not (0 < d < 3.1415):
            return
        r = g["R"]
        v = int(r - r * math.cos(thetac)) + 2
        u = int(g["cx"] + r * math.cos(d) * math.sin(thetac))
        for dy in range(s["cityDiameter"]):
            for dx in range(s["cityDiameter"]):
                pic.put(u + dx, s["globeMargin"] + v + dy, bgr)

    home = False
    for x, y in cities:
        if (x, y) == (s["homeCityX"], s["homeCityY"]):
            home = True
        mark(x, y, (0, 0, 255))
    if home:
        mark(s["homeCityX"], s["homeCityY"], (255, 255, 50))


def render(width, height, settings, when, map_path, cities):
    """The BMP file globe must write; when = (month, day, hour, minute)."""
    pic = Picture(width, height, settings)
    stars(pic)
    g = geometry(pic, *when)
    with Image.open(map_path) as earth:
        globe(pic, g, earth)
    markers(pic, g, cities)
    return pic.bmp()
