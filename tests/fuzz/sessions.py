#!/usr/bin/env python3
"""Seeded random sessions: scripts of real verbs with extreme and malformed arguments, run through
`tetrax run` (the sanitizer build in the test runs), each failure reported with its seed and a shrunk script.

A run fails when the program exits with anything but 0 or 2, writes a sanitizer report, hangs, exits 2
without a `script:LINE:` line, writes a dump that is not strict JSON, shows a non-finite number, or writes a
file outside the documents folder that each run lays out (names that are not UTF-8, links out).

    sessions.py --program build/asan/bin/tetrax --seeds 300          # seeds 1..300
    sessions.py --program ... --seed 4711 --print                    # the script of one seed
    sessions.py --program ... --script FILE                          # check (and shrink) a script
    sessions.py --program ... --seeds 10000 --oracle                 # undo oracle sessions only
    sessions.py --program ... --seeds 400 --oracle-seeds 40          # both kinds

Undo oracle sessions (--oracle, --oracle-seeds) also fail when an undo or a redo gives another
document, panel, selection or history than the one recorded when that state was first reached.
"""

import argparse
import base64
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# --- The generator -------------------------------------------------------------------------------------

PANEL = "Tetrax"
PANEL_ITEMS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26,
               27, 28, 30, 80, 81, 82, 136, 137, 138]
SPIN_ITEMS = [3, 5, 7, 9, 11, 13, 23, 25]
MODAL_ITEMS = [1, 2, 3, 5, 88, 89, 94, 97]
TOOLS = ["Outil Tetrax", "Outil Sélection", "Outil Sélection directe", "Outil Plume", "Outil Rectangle",
         "Outil Pipette", "Outil Mesure", "Outil Main", "Outil Zoom"]
COMMANDS = ["Afficher MRV•Tetrax", "Masquer MRV•Tetrax", "MRV•Tetrax…", "À propos des MRV•Outils…",
            "À propos du module « Tetrax »…", "MRV•Outils"]
MODS = ["option", "shift", "command", "control", "alt", "cmd", "meta", "ctrl"]

# Kinds of lines that hold back faults which are being mended elsewhere: off by default, on with --all.
# (None at present: far coordinates are run by default since the label boxes are kept in range.)
HELD_BACK = {}

INVALID_UTF8 = [b"\xff", b"\xfe", b"\xc3", b"\xc3\x28", b"\xe2\x82", b"\xed\xa0\x80", b"\xf4\x90\x80\x80",
                b"\xc0\xaf", b"\x80", b"\xe9t\xe9"]


# Names as the page sends them: shown repaired, in either spelling, through links, too long.
DOCUMENT_NAMES = ["plan\ufffd.svg", "caf\u00e9.svg", "cafe\u0301.svg", "archiv\ufffds/vieux.svg", "pi\u00e8ge",
                  "lien.svg", "dehors/x", "neuf", "a" * 260]


PDF_NAMES = ["plan.pdf", "abime.pdf", "large.pdf"]


def pdf_file(pages):
    """A small PDF, each page (width, height, content, extra dictionary entries) as a CAD program writes it."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + i) for i in range(len(pages))),
                                                        len(pages))]
    streams = []
    for i, (w, h, content, extra) in enumerate(pages):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s] /Contents %d 0 R %s >>"
                       % (w, h, 3 + len(pages) + i, extra))
        streams.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    objects += streams
    text, offsets = "%PDF-1.7\n", []
    for i, o in enumerate(objects):
        offsets.append(len(text))
        text += "%d 0 obj\n%s\nendobj\n" % (i + 1, o)
    xref = len(text)
    text += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    text += "".join("%010d 00000 n \n" % o for o in offsets)
    text += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return text.encode()


MEASURE = ("/VP [<< /Type /Viewport /BBox [0 0 842 595] /Measure << /Type /Measure /Subtype /RL /R (1 cm = 0,5 m) "
           "/X [<< /Type /NumberFormat /U (m) /C 0.017638889 >>] >> >>]")
PLAN_PDF = pdf_file([(842, 595, "1 w 100 100 283.465 198.425 re S 0 0 m 99999999999999999999 1 l S", MEASURE),
                     (595, 842, "0 0 m 200 200 l S 10 10 m 20 20 30 30 40 40 c f", "")])


def paint_svg(r, risky=False):
    """An SVG file as another program writes it: filled and dashed paths, rules, opacities, caps and
    joins, a style sheet, symbols drawn by use (some of them absurd when risky)."""
    colour = lambda: r.choice(["#%06x" % r.randrange(1 << 24), "red", "none", "currentColor", "rgb(10%,20,300)",
                               "url(#g)"])
    number = lambda low, high: "%g" % r.uniform(low, high)
    dashes = ["4 2", "1,1", "0 0", "3", "5 2 1", "none"] + (["-1 2", "1e39 1", "0.0001", "nan"] if risky else [])
    styles = []
    for _ in range(r.randint(1, 3)):
        props = {"fill": colour(), "fill-rule": r.choice(["evenodd", "nonzero"]), "opacity": number(0, 1),
                 "fill-opacity": number(0, 1.2), "stroke": colour(), "stroke-width": number(0, 8),
                 "stroke-dasharray": r.choice(dashes), "stroke-dashoffset": number(-5, 5),
                 "stroke-linecap": r.choice(["butt", "round", "square"]),
                 "stroke-linejoin": r.choice(["miter", "round", "bevel"])}
        styles.append({k: v for k, v in props.items() if r.random() < 0.5})
    shapes = []
    for n in range(r.randint(1, 5)):
        st = r.choice(styles)
        x, y, w, h = (r.uniform(0, 300), r.uniform(0, 300), r.uniform(1, 120), r.uniform(1, 120))
        attrs = " ".join('%s="%s"' % kv for kv in st.items()) if r.random() < 0.5 else \
            'style="%s"' % ";".join("%s:%s" % kv for kv in st.items())
        cls = ' class="c%d"' % r.randint(0, 2) if r.random() < 0.3 else ""
        shape = r.choice(['<rect x="%g" y="%g" width="%g" height="%g"' % (x, y, w, h),
                          '<path d="M%g %g h%g v%g h%g z M%g %g h%g v%g z"' % (x, y, w, h, -w, x + w / 4, y + h / 4,
                                                                                 w / 2, h / 2),
                          '<polyline points="%g,%g %g,%g %g,%g"' % (x, y, x + w, y, x + w / 2, y + h),
                          '<circle cx="%g" cy="%g" r="%g"' % (x, y, w / 2)])
        shapes.append('%s id="s%d"%s %s/>' % (shape, n, cls, attrs))
    body = []
    if r.random() < 0.4:
        body.append('<defs><symbol id="sym" viewBox="0 0 10 10"><path d="M0 0 L10 0 L10 10 z" fill="%s"/>'
                    '</symbol></defs>' % colour())
        body.append('<use href="#sym" x="%s" y="%s" width="40" height="40"/>' % (number(0, 200), number(0, 200)))
    if r.random() < 0.3:
        body.append('<use xlink:href="#s0" x="%s" y="5" opacity="%s"/>' % (number(-20, 20), number(0, 1)))
    if r.random() < 0.2 and risky:
        body.append('<use href="#loop"/><g id="loop"><use href="#loop"/></g>')
    if r.random() < 0.4:
        sheet = "".join(".c%d{%s}" % (k, ";".join("%s:%s" % kv for kv in r.choice(styles).items())) for k in range(3))
        body.append("<style>%s rect{stroke-linejoin:round}</style>" % sheet)
    group = '<g opacity="%s" fill-rule="evenodd">%%s</g>' % number(0, 1) if r.random() < 0.4 else "%s"
    body.append(group % "".join(shapes))
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="400pt" height="400pt" viewBox="0 0 400 400">%s</svg>' % "".join(body)).encode()


REFS = ["tl", "t", "tr", "l", "centre", "r", "bl", "b", "br"]
ALIGNS = ["left", "hcentre", "right", "top", "vcentre", "bottom"]


class Generator:
    """One session's script. A line that cannot be run stops the script, so lines of that kind are rare
    in the body (self.risk per choice) and one may end the script (risk 1)."""

    def __init__(self, seed, held_back=()):
        self.r = random.Random(seed)
        self.held = set(held_back)
        self.lines = []
        self.risk = 0.004
        self.panel_shown = False

    def risky(self):
        return self.r.random() < self.risk

    def far(self, p):
        return "far" not in self.held and self.r.random() < p

    # Coordinates: mostly ordinary, sometimes at the edges of what a float holds.
    def coordinate(self, far=False):
        r = self.r
        if self.risky():
            # Words that are no number; the huge ones are numbers, but far away.
            huge = ["1e39", "-1e39", "1e308", "1" * 65] if far else []
            return r.choice(["nan", "inf", "-inf", "1e", "--1", "0x10", "1,5,5", ".", ","] + huge)
        k = r.random()
        if k < 0.7:
            return "%g" % r.uniform(-50, 700)
        if k < 0.8:
            return str(r.randint(-5, 900))
        if k < 0.9:
            return ("%g" % r.uniform(0, 600)).replace(".", ",")
        edge = ["0", "-0", "+5", "1e-45", "-1e-45", "1e-310", "0.000001"]
        if far:
            edge += ["1" * 30, "1" * 38, "1e9", "-1e9", "2147483647", "-2147483648", "1e30", "3.4e38", "-3.4e38"]
        return r.choice(edge)

    def integer(self, low=-3, high=25):
        r = self.r
        if self.risky():
            return r.choice(["2147483648", "-2147483649", "99999999999", "1.5", "x", "٣", ""])
        if r.random() < 0.85:
            return str(r.randint(low, high))
        return r.choice(["-1", "0", "+3", "007", str(high * 40)])

    def text(self):
        r = self.r
        k = r.random()
        if k < 0.5:
            return r.choice(["2", "0,5 cm", "12 mm", "3 pt", "1 in", "0", "-4", "100", "1/3", "2,5", "1e3", "abc",
                             "0,001", "-0", "3,4e38", "1e-40"])
        if k < 0.7:
            return r.choice(["1e308", "-1e308", "nan", "inf", "-inf", "9" * 400, "0," + "0" * 300 + "1",
                             "1 cm cm", "é", "€", "😀", "cm", "1e400", "0x1p3", "\t", "1 2 3 4 5 6 7 8"])
        if k < 0.85:
            return self.raw_word()
        return "x" * r.choice([300, 5000, 60000])

    # A word that no parser expects: invalid UTF-8, NUL, control bytes (no quote, no #, no CR/LF).
    def raw_word(self):
        r = self.r
        parts = []
        for _ in range(r.randint(1, 4)):
            k = r.random()
            if k < 0.4:
                parts.append(r.choice(INVALID_UTF8).decode("utf-8", "surrogateescape"))
            elif k < 0.55:
                parts.append("\0")
            elif k < 0.65:
                parts.append(r.choice(["\x01", "\x07", "\x1b", "\x7f", "\x0c"]))
            else:
                parts.append(r.choice(["a", "1", "é", "«", "»", "Tetrax", "modal", "ÿ", "\u2028"]))
        return "".join(parts)

    def mods(self):
        r = self.r
        if self.risky():
            return " " + r.choice(["hyper", "SHIFT", "\xff", "shift shiift"])
        if r.random() < 0.75:
            return ""
        return " " + " ".join(r.sample(MODS, r.randint(1, 4)))

    def dialog(self):
        r = self.r
        if self.risky():
            return r.choice(["Inconnu", "\"\"", "About", "ModèleBidon", "tetrax", "\"Tetrax \"", self.raw_word()])
        return PANEL if r.random() < 0.8 else "modal"

    def item_id(self, modal):
        r = self.r
        if self.risky():
            return r.choice(["0", "-1", "99", "2147483647", "x", "4.5"])
        return str(r.choice([1, 1, 2, 3, 89, 97] if modal else PANEL_ITEMS))

    def add(self, line):
        self.lines.append(line)

    def point(self, far_chance=0.03):
        far = self.far(far_chance)
        return self.coordinate(far), self.coordinate(far)

    def figure(self, ordinary=True):
        r = self.r
        x0, y0 = r.uniform(0, 500), r.uniform(0, 700)
        w, h = r.uniform(1, 200), r.uniform(1, 200)
        if not ordinary and r.random() < 0.3:
            w, h = r.choice([(1e-6, 1e-6), (0, 0), (1e4, 1), (0.01, 500)])
        corners = [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]
        for i, (x, y) in enumerate(corners):
            if ordinary or r.random() < 0.8:
                if r.random() < 0.3:
                    self.add("move %g %g" % ((x + corners[i - 1][0]) / 2, (y + corners[i - 1][1]) / 2))
                self.add("click %g %g%s" % (x, y, self.mods()))
            else:
                self.add("click %s %s" % self.point(0.3))

    def item_line(self):
        r = self.r
        dialog = self.dialog()
        modal = dialog == "modal"
        iid = self.item_id(modal)
        act = r.random()
        if act < 0.3:
            if not modal and r.random() < 0.7:
                iid = str(r.choice(SPIN_ITEMS))
            return "item %s %s set %s" % (dialog, iid, self.text())
        if act < 0.55:
            return "item %s %s click%s" % (dialog, iid, self.mods())
        if act < 0.62:
            return "item %s %s %s%s" % (dialog, iid, r.choice(["press", "release"]), self.mods())
        if act < 0.72:
            n = self.integer(-30, 30) if not self.far(0.1) else r.choice(["2147483647", "-2147483648", "99999"])
            return "item %s %s step %s%s" % (dialog, iid, n, self.mods())
        if act < 0.82:
            return "item %s 21 choose %s" % (dialog, self.integer(-2, 24))
        if act < 0.9:
            return "item %s 15 slide %s%s" % (dialog, self.coordinate(), r.choice(["", " final"]))
        if act < 0.97 or not self.risky():
            return "item %s %s focus" % (dialog, iid)
        return "item %s %s %s" % (dialog, iid, r.choice(["", "explode", "set", "step", "choose 1 2"]))

    def command(self):
        r = self.r
        if self.risky():
            return "command " + self.text()
        choices = ["MRV•Tetrax…", "À propos des MRV•Outils…", "À propos du module « Tetrax »…", "MRV•Outils"]
        choices.append("Masquer MRV•Tetrax" if self.panel_shown else "Afficher MRV•Tetrax")
        line = r.choice(choices)
        if "MRV•Tetrax" in line and not line.endswith("…"):
            self.panel_shown = not self.panel_shown
        return "command " + line

    def line(self):
        r = self.r
        k = r.random()
        if k < 0.16:
            self.figure(ordinary=r.random() < 0.7)
        elif k < 0.26:
            verb = r.choice(["move", "down", "up", "drag", "click", "drag", "move"])
            x, y = self.point()
            self.add("%s %s %s%s" % (verb, x, y, self.mods()))
        elif k < 0.5:
            self.add(self.item_line())
        elif k < 0.56:
            self.add("menu %s %s" % (self.dialog(), self.integer(-2, 12)))
        elif k < 0.6:
            self.add(self.command())
        elif k < 0.63:
            self.add("tool %s" % (self.text() if self.risky() else r.choice(TOOLS[:1] * 6 + TOOLS)))
        elif k < 0.68:
            self.add(r.choice(["tool-options", "key return", "key escape", "alert ok", "key return"]))
        elif k < 0.71:
            d = self.dialog()
            if r.random() < 0.6:
                extreme = ["2147483647", "-2147483648", "-100000", "1000000"]
                top, left = (r.choice(extreme), r.choice(extreme)) if r.random() < 0.2 else \
                    (self.integer(-2000, 3000), self.integer(-2000, 3000))
                self.add("dialog %s move %s %s" % (d, top, left))
            else:
                self.add("dialog %s close" % d)
                if d == PANEL:
                    self.panel_shown = False
        elif k < 0.76:
            far = self.far(0.15)
            zoom = r.choice(["1", "2", "0.5", "8", "64", "0.01", "1e-3", "30", "0,25"])
            if self.risky():
                zoom = r.choice(["0", "-1", "nan", "1e400"])
            size = "" if r.random() < 0.6 else " %s %s" % (self.integer(1, 3000), self.integer(1, 3000))
            self.add("view %s %s %s%s" % (zoom, self.coordinate(far), self.coordinate(far), size))
        elif k < 0.78:
            self.add("layer %s %s" % ("0" if not self.risky() else self.integer(), r.choice(["lock", "unlock", "current"])))
        elif k < 0.81:
            self.add(r.choice(["svg", "dump", "dump", "save doc.svg", "dump state.json", "save .", "dump /"]))
        elif k < 0.86:
            # A modal dialog left open: the lines that follow go to it, or are refused around it.
            self.add(r.choice(["tool-options", "command MRV•Tetrax…", "item Tetrax 21 choose 20", "menu Tetrax 7"]))
        elif k < 0.88:
            self.add("move 1 1" + "\r" * r.randint(1, 3) + "click 2 2" if r.random() < 0.5 else "\t move 3 3 \t")
        elif k < 0.9:
            # A field survey: lengths as typed (some absurd), angles, precisions, one left out, drawn or not.
            length = lambda: r.choice(["3m", "312", "4,5m", "3000mm", "-", "0", "1e300m", "1e-9", "nan", "5 km",
                                       self.text()]) if self.risky() else "%.3fm" % r.uniform(0.5, 8)
            words = ["survey"] + [length() for _ in range(6)]
            for at in r.sample("ABCD", r.randint(0, 4)):
                words += ["angle", at, "%.2f" % r.uniform(30, 300) if not self.risky() else self.text()]
            if r.random() < 0.3:
                words += ["precision", r.choice(["1cm", "5mm", "1e-300", "0", "1e9m"]), r.choice(["0,1", "2", ""])]
            if r.random() < 0.2:
                words += ["omit", r.choice(["AB", "BC", "CD", "DA", "AC", "BD", "A", "C", "E", self.text()])]
            if r.random() < 0.4:
                words += ["draw"] + ["%s" % self.coordinate() for _ in range(r.choice([0, 2, 4]))]
            self.add(" ".join(w for w in words if w))
        elif k < 0.92:
            # A calibration: the menu, a drag, a typed length (some absurd), or left; a scale bar.
            if r.random() < 0.5:
                self.add("command Étalonner l'échelle…")
                self.add("down %s %s" % (self.coordinate(), self.coordinate()))
                self.add("up %s %s" % (self.coordinate(), self.coordinate()))
            length = r.choice(["90 cm", "2,5 m", "36 in", "900", "0", "-3 m", "1e300 km", "0,00001 mm", "nan",
                               self.text()]) if self.risky() else "%.2f m" % r.uniform(0.1, 30)
            self.add(r.choice(["calibrate %s %s %s %s %s" % (self.coordinate(), self.coordinate(), self.coordinate(),
                                                            self.coordinate(), length),
                               "calibrate-check " + length, "calibrate cancel", "key escape",
                               "command Placer une barre d'échelle"]))
        elif k < 0.95:
            # The page's file actions, in the documents folder that run_script lays out: names that
            # are not UTF-8, one name in two spellings, links out (dangling, to a folder, to a file).
            name = r.choice(DOCUMENT_NAMES)
            if r.random() < 0.3:
                # Plans in PDF: one good, one cut short, one too wide, and names that are no PDF.
                pdf = r.choice(PDF_NAMES + [name])
                pages = r.choice(["", " 1", " 2", " 1,2", " 2-1", " 0", " 3", " 1,", " x", " 1-999999999999"])
                self.add(r.choice(["document upload-from \"%s\"" % pdf, "document list-pdf",
                                   "document pdf-pages \"%s\"" % pdf, "document import-pdf \"%s\"%s" % (pdf, pages)]))
                return
            self.add(r.choice(["document list", "document list \"archiv\ufffds\"", "document list dehors",
                               "document open \"%s\"" % name, "document save",
                               "document save-as \"%s\"%s" % (name, r.choice(["", " replace"])),
                               "document export-pdf \"%s\" replace" % name,
                               "figures export \"%s\" replace" % name]))
        elif k < 0.99:
            self.editing()
        else:
            self.add("# " + self.raw_word() if r.random() < 0.5 else "")

    # The selection's own verbs (transform, align, distribute, stroke), the selection tool's handles, the
    # pen's drags, their palettes and files of paint from other programs.
    def editing(self):
        r = self.r
        k = r.random()
        if k < 0.15:
            self.add(r.choice(["edit all", "select %s %s" % self.point(), "marquee %s %s %s %s" % (self.point() +
                                                                                            self.point())]))
        ref = lambda: r.choice(["", " " + r.choice(REFS)] + ([" " + self.raw_word(), " centre x"] if self.risky() else []))
        factor = lambda: r.choice(["1", "-1", "0", "0,5", "2", "1e-30", "1e30", "-0"]) if r.random() < 0.3 \
            else "%g" % r.uniform(-3, 3)
        if k < 0.45:
            kind = r.choice(["move", "scale", "rotate", "angle", "bounds"])
            if kind == "move":
                args = "%s %s" % self.point(0.05)
            elif kind == "scale":
                args = "%s %s%s" % (factor(), factor(), ref())
            elif kind in ("rotate", "angle"):
                args = "%s%s" % (r.choice(["90", "-90", "180", "360", "45", "0", "1e9", "-1e-9", "%g" % r.uniform(-720, 720)]),
                                 ref())
            else:
                size = lambda: r.choice(["0", "%g" % r.uniform(0, 500), "1e30", "-1"]) if r.random() < 0.3 \
                    else "%g" % r.uniform(0.1, 400)
                args = "%s %s %s %s%s" % (self.point() + (size(), size()) + (ref(),))
            self.add("transform %s %s" % (kind, args))
        elif k < 0.55:
            self.add("align %s" % (r.choice(ALIGNS) if not self.risky() else self.text()))
        elif k < 0.62:
            self.add("distribute %s" % (r.choice("hv") if not self.risky() else r.choice(["x", "hv", ""])))
        elif k < 0.75:
            colour = r.choice(["-", "%06x" % r.randrange(1 << 24), "000000", "FFFFFF"]) if not self.risky() \
                else r.choice(["#123456", "12345", "gggggg", "1234567", self.raw_word()])
            width = r.choice(["-", "0", "0,5", "1", "3", "1000", "%g" % r.uniform(0, 20)]) if not self.risky() \
                else r.choice(["1001", "-1", "nan", "1e39", self.text()])
            dash = r.choice(["", " none", " dash", " dot"] + ([" pointillés", " dash dot"] if self.risky() else []))
            self.add("stroke %s %s%s" % (colour, width, dash))
        elif k < 0.87:
            # A drag: from a handle of the selection (scale, or turn outside a corner), or the pen's points.
            self.add("tool %s" % r.choice(["Outil Sélection", "Outil Plume"]))
            for _ in range(r.randint(1, 4)):
                x, y = self.point()
                self.add("down %s %s%s" % (x, y, self.mods()))
                for _ in range(r.randint(0, 3)):
                    self.add("drag %s %s%s" % (self.point() + (self.mods(),)))
                self.add("up %s %s%s" % (self.point() + (self.mods(),)))
            if r.random() < 0.5:
                self.add(r.choice(["key return", "key escape", "tool Outil Tetrax"]))
        elif k < 0.93:
            self.add("command %s" % r.choice(["Transformation", "Contour"]))
        else:
            data = paint_svg(r, self.risky() or r.random() < 0.2)
            self.add("document upload " + base64.b64encode(data).decode())
            self.add("document open-upload %s" % r.choice(["peint.svg", "autre.svg"]))

    # A line that cannot be run: the script stops on it.
    def fatal(self):
        r = self.r
        self.risk = 1.0
        k = r.random()
        if k < 0.5:
            self.line()
            line = self.lines.pop() if self.lines else ""
        elif k < 0.6:
            line = self.raw_word() + " " + self.raw_word()
        elif k < 0.7:
            line = "item \"Tetrax 3 set 2"
        elif k < 0.8:
            line = " ".join(["click"] + ["1"] * r.choice([32, 33, 40, 5000]))
        else:
            line = r.choice(["frobnicate", "MOVE 1 1", "click", "click 1", "move a b", "item", "item Tetrax",
                             "item Tetrax 3", "view", "layer", "menu Tetrax", "quit now", "\"\"", "\"",
                             "item Tetrax 3 set \"", "click 1 1 \"shift", "x" * 200000])
        self.risk = 0.004
        return line

    def script(self):
        r = self.r
        # Most sessions start as a user would: the panel shown, the Tetrax tool in hand.
        if r.random() < 0.85:
            self.add("command Afficher MRV•Tetrax")
            self.panel_shown = True
        if r.random() < 0.85:
            self.add("tool Outil Tetrax")
        if r.random() < 0.02:
            # Thousands of figures, every line of them runnable.
            self.risk = 0
            for n in range(r.choice([300, 1000, 2000])):
                self.figure()
                if n % 50 == 49:
                    self.add("alert ok")  # a figure that cannot be built stops the clicks behind it
            self.risk = 0.004
        for _ in range(r.randint(5, 80)):
            self.line()
        if r.random() < 0.7:
            self.add("dump")
        if r.random() < 0.35:
            self.lines.insert(r.randint(len(self.lines) * 2 // 3, len(self.lines)), self.fatal())
        if r.random() < 0.1:
            self.add("quit")
        eol = "\r\n" if r.random() < 0.1 else "\n"
        text = eol.join(self.lines)
        if r.random() < 0.8:
            text += eol
        # Raw bytes travel as escaped surrogates, and go out as themselves.
        return text.encode("utf-8", "surrogateescape")


def generate(seed, held_back=HELD_BACK):
    return Generator(seed, held_back).script()


# --- The undo oracle -----------------------------------------------------------------------------------
#
# Sessions of ordinary actions (figures, typed edits, host tools, layers, preferences, modals, alerts,
# images, document changes, the selection's transforms, alignments and strokes, its handles, the pen,
# painted SVG files), each line followed by a dump, with runs of `undo` and `redo` at random points.
# The dumps record the state after every step; after each undo or redo the document, the panel, the
# selection and the history must be those recorded when that state was first reached.

def tiny_png(w, h, seed):
    import struct
    import zlib
    rows = b"".join(b"\0" + bytes((seed * 37 + x * 11 + y * 5) % 256 for x in range(w * 3)) for y in range(h))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class OracleGenerator:
    """One session: a list of actions, each a list of lines, each line followed by `dump`."""

    def __init__(self, seed):
        self.r = random.Random(seed)
        self.seed = seed
        self.actions = []
        self.saved = set()
        self.spots = []  # points on art drawn so far (a corner of each figure and rectangle)

    def point(self):
        return "%g %g" % (round(self.r.uniform(40, 550), 2), round(self.r.uniform(40, 800), 2))

    def figure(self):
        r = self.r
        x, y = r.uniform(40, 400), r.uniform(40, 650)
        w, h = r.uniform(20, 150), r.uniform(20, 150)
        corners = [(x, y), (x + w, y + r.uniform(-10, 10)), (x + w, y + h), (x + r.uniform(-10, 10), y + h)]
        self.spots.append("%g %g" % (round(x, 2), round(y, 2)))
        # A figure the panel's values cannot build opens an alert: most often it is answered.
        return ["click %g %g" % (round(a, 2), round(b, 2)) for a, b in corners] + \
            (["alert ok"] if r.random() < 0.7 else [])

    def spot(self):
        return self.r.choice(self.spots) if self.spots and self.r.random() < 0.85 else self.point()

    def selected(self):
        r = self.r
        return r.choice(["edit all", "edit all", "select %s" % self.spot(), "select %s shift" % self.spot(),
                         "marquee %s %s" % (self.point(), self.point())])

    def rectangle(self):
        """A rectangle drawn (and so selected) with its corners: (left, bottom, right, top)."""
        r = self.r
        x, y = round(r.uniform(60, 400), 2), round(r.uniform(60, 650), 2)
        w, h = round(r.uniform(30, 150), 2), round(r.uniform(30, 150), 2)
        self.spots.append("%g %g" % (x, y))
        return ["tool Outil Rectangle", "down %g %g" % (x, y), "up %g %g" % (x + w, y + h)], (x, y, x + w, y + h)

    def editing(self):
        """The selection's verbs, its handles and the pen's drags, their palettes, and files of paint."""
        r = self.r
        k = r.random()
        ref = lambda: r.choice(["", "", " " + r.choice(REFS)])
        if k < 0.30:
            kind = r.choice(["move", "scale", "scale", "rotate", "angle", "bounds"])
            if kind == "move":
                args = "%g %g" % (round(r.uniform(-80, 80), 2), round(r.uniform(-80, 80), 2))
            elif kind == "scale":
                args = "%s %s%s" % (r.choice(["0,5", "2", "-1", "1,25", "%g" % round(r.uniform(-2, 3), 3)]),
                                    r.choice(["0,5", "2", "1", "%g" % round(r.uniform(-2, 3), 3)]), ref())
            elif kind == "rotate":
                args = "%s%s" % (r.choice(["90", "-90", "180", "30", "%g" % round(r.uniform(-360, 360), 1)]), ref())
            elif kind == "angle":
                args = "%s%s" % (r.choice(["0", "45", "-120", "%g" % round(r.uniform(-180, 180), 1)]), ref())
            else:
                args = "%s %g %g%s" % (self.point(), round(r.uniform(0, 200), 2), round(r.uniform(0, 200), 2), ref())
            return ["tool Outil Sélection", self.selected(), "transform %s %s" % (kind, args)]
        if k < 0.42:
            verb = r.choice(["align %s" % r.choice(ALIGNS)] * 2 + ["distribute h", "distribute v"])
            return ["tool Outil Sélection", r.choice(["edit all", "marquee %s %s" % (self.point(), self.point())]), verb]
        if k < 0.55:
            return ["tool Outil Sélection", self.selected(),
                    "stroke %s %s%s" % (r.choice(["-", "%06x" % r.randrange(1 << 24), "1a73e8"]),
                                        r.choice(["-", "0", "0,5", "2", "%g" % round(r.uniform(0.1, 12), 2)]),
                                        r.choice(["", " none", " dash", " dot"]))]
        if k < 0.70:
            # A drag of a handle of a fresh rectangle: a side or a corner (shift, option), or just
            # outside a corner, which turns it.
            lines, (left, bottom, right, top) = self.rectangle()
            mx, my = (left + right) / 2, (bottom + top) / 2
            handles = [(left, bottom), (mx, bottom), (right, bottom), (right, my), (right, top), (mx, top),
                       (left, top), (left, my)]
            hx, hy = r.choice(handles)
            turn = r.random() < 0.35 and hx != mx and hy != my
            if turn:
                hx += 4 if hx > mx else -4
                hy += 4 if hy > my else -4
            mods = r.choice(["", "", " shift", " option", " shift option"])
            lines += ["tool Outil Sélection", "down %g %g" % (hx, hy)]
            for _ in range(r.randint(1, 3)):
                lines.append("drag %s%s" % (self.point(), mods))
            return lines + ["up %s%s" % (self.point(), mods)]
        if k < 0.82:
            # A pen path: corners, smooth points (a drag), shift's 45°; ended, closed or left open.
            lines = ["tool Outil Plume"]
            first = self.point()
            lines.append("click %s" % first)
            for _ in range(r.randint(1, 4)):
                p = self.point()
                if r.random() < 0.5:
                    lines += ["down %s" % p, "drag %s" % self.point(), "up %s%s" % (self.point(), r.choice(["", " shift"]))]
                else:
                    lines.append("click %s%s" % (p, r.choice(["", "", " shift"])))
            return lines + [r.choice(["key return", "key escape", "click %s" % first, "tool Outil Sélection"])]
        if k < 0.90:
            return [r.choice(["command Transformation", "command Contour"])]
        data = base64.b64encode(paint_svg(r)).decode()
        return ["document upload-clear", "document upload " + data, "document open-upload peint%d.svg" % r.randint(1, 2)]

    def action(self):
        r = self.r
        if r.random() < 0.25:
            return self.editing()
        k = r.random()
        if k < 0.22:
            return ["tool Outil Tetrax"] + self.figure()
        if k < 0.27:
            return ["tool Outil Tetrax", "click %s" % self.point()]  # a construction left under way
        if k < 0.40:
            item = r.choice([3, 5, 7, 9, 11, 13, 23, 25])
            return ["tool Outil Tetrax", "item Tetrax %d set %s" % (item, r.choice(["2", "3,5 cm", "40 mm", "7", "1,25"]))]
        if k < 0.45:
            return ["tool Outil Tetrax", r.choice(["item Tetrax 15 slide %d final" % r.randint(-90, 90),
                                                    "item Tetrax 16 click", "item Tetrax 5 step 1",
                                                    "item Tetrax 28 click", "item Tetrax 27 click"])]
        if k < 0.50:
            return ["tool Outil Tetrax", "menu Tetrax %d" % r.choice([0, 1, 2, 3, 5, 9])]
        if k < 0.53:
            return ["tool Outil Tetrax", "item Tetrax 21 choose %d" % r.choice([0, 3, 9, 11, 14])]
        if k < 0.57:
            # The preferences, answered: a box ticked or not, OK or Annuler.
            opener = r.choice(["key return", "menu Tetrax 7"])
            return ["tool Outil Tetrax", opener] + ["item modal %d click" % r.choice([3, 88, 89, 94, 97])
                                                    for _ in range(r.randint(0, 2))] + \
                ["item modal %d click" % r.choice([1, 1, 2])]
        if k < 0.60:
            return ["tool Outil Tetrax", "item Tetrax 21 choose 20", "item modal 10 set %d" % r.randint(1, 9),
                    "item modal 12 set %d" % r.randint(1, 9), "item modal %d click" % r.choice([1, 1, 2])]
        if k < 0.66:
            return ["tool Outil Rectangle", "down %s" % self.point(), "up %s" % self.point()]
        if k < 0.70:
            return ["tool Outil Sélection", "select %s" % self.spot(),
                    r.choice(["key right", "key shift+up", "edit delete", "edit duplicate", "edit copy",
                              "edit paste", "edit cut"])]
        if k < 0.76:
            # (Layer 0 is always there: the others may not be.)
            return [r.choice(["layer new", "layer new", "layer 0 lock", "layer 0 unlock", "layer 0 hide",
                              "layer 0 show", "layer 0 current", "layer 0 rename Plan %d" % r.randint(1, 9),
                              "layer 0 delete"])]
        if k < 0.79:
            png = base64.b64encode(tiny_png(self.r.randint(2, 9), self.r.randint(2, 9), self.seed)).decode()
            return ["document upload " + png, "document import-image plan%d.png" % r.randint(1, 3)]
        if k < 0.85:
            choice = r.choice(["document new", "document new", "document save-as a.svg replace", "document open a.svg",
                               "document save-as b.svg replace", "document open b.svg"])
            if choice.startswith("document open") and choice[-5:] not in self.saved:
                choice = "document new"
            if choice.startswith("document save-as"):
                self.saved.add(choice.split()[2])
            return [choice]
        if k < 0.89:
            return [r.choice(["tool Outil Sélection", "tool Outil Tetrax", "view 2 300 400", "move %s" % self.point(),
                              "key escape",
                              "dialog Tetrax move 100 600", "figures unit mm", "alert ok"])]
        if k < 0.92:
            # An impossible length: the plug-in's alert, answered.
            return ["tool Outil Tetrax", "item Tetrax %d set %s" % (r.choice([3, 5, 11]), r.choice(["500", "0,01"])),
                    "alert ok"]
        n = r.randint(1, 4)
        return ["undo"] * n + (["redo"] * r.randint(0, n))

    def script(self):
        self.actions.append(["command Afficher MRV•Tetrax", "tool Outil Tetrax"])
        for _ in range(self.r.randint(15, 45)):
            act = self.action()
            if act[0] in ("undo", "redo"):
                for line in act:
                    self.actions.append([line])
            else:
                self.actions.append(act)
        # A dump after every line: a step may end inside an action (a construction left under way
        # ends with the next figure's first clicks).
        return ("".join(line + "\ndump\n" for a in self.actions for line in a)).encode("utf-8")


def generate_oracle(seed):
    return OracleGenerator(seed).script()


def comparable(d):
    """What an undo must give back exactly: the document, the panel (not where it stands), the
    selection, the history; and the tool, which the panel's state and the selection follow (a
    construction under way is selected) and which undo leaves in the user's hand."""
    panel = None
    for dialog in d.get("dialogs", []):
        if dialog.get("name") == "Tetrax":
            panel = {"size": dialog.get("size"), "menu": dialog.get("menu"),
                     "items": [{k: v for k, v in it.items() if k != "display"} for it in dialog.get("items", [])]}
    edit = d.get("edit", {})
    selection = {"art": [s["art"] for s in edit.get("selection", [])], "bounds": edit.get("bounds"),
                 "angle": edit.get("angle")}
    return {"document": d["document"], "panel": panel, "selection": selection}


def without_construction(document):
    """The document without a construction under way (its guide, the groups left empty): what a
    change of tool takes away, as undo gives back the tool in hand."""
    def keep(arts):
        out = []
        for a in arts:
            if a.get("kind") == "path" and a.get("guide"):
                continue
            if a.get("kind") == "group":
                children = keep(a.get("children", []))
                if not children:
                    continue
                a = dict(a, children=children)
            out.append(a)
        return out
    return dict(document, layers=[dict(l, art=keep(l.get("art", []))) for l in document.get("layers", [])])


def check_oracle(script, out):
    """The first difference between what undo and redo gave and what was recorded, or None."""
    actions = [a for a in script.decode("utf-8").split("\ndump\n") if a]
    dumps = []
    decoder = json.JSONDecoder()
    text = out.decode("utf-8", "replace")
    i = 0
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        if text[i] != "{":
            # What a line tells besides the dumps (where a file went, what an export left out).
            end = text.find("\n", i)
            i = len(text) if end < 0 else end
            continue
        j, i = decoder.raw_decode(text, i)
        dumps.append(j)
    if len(dumps) != len(actions):
        return "%d dumps pour %d lignes" % (len(dumps), len(actions))
    recorded, names = {}, {}
    prev = None
    for n, (act, d) in enumerate(zip(actions, dumps)):
        h = d["history"]
        depth = h["depth"]
        tool = d["tools"]["selected"]
        where = "ligne %d (%s)" % (2 * n + 1, act[:80])
        warnings = [w for w in d["log"]["warnings"] if "impossible" in w or "même effet" in w]
        if warnings:
            return "%s : %s" % (where, warnings[-1])
        blocked = prev is not None and (prev["alert"] or prev["modal"])
        if act in ("undo", "redo") and prev is not None and not blocked:
            was = prev["history"]["depth"]
            can = prev["history"]["undo" if act == "undo" else "redo"] != ""
            want = was + (-1 if act == "undo" else 1) if can else was
            if depth != want:
                return "%s : profondeur %d au lieu de %d" % (where, depth, want)
            if can:
                state = comparable(d)
                seen, seen_tool = recorded.get(depth, (None, None))
                if seen is not None:
                    same_tool = tool == seen_tool
                    if state["document"] != seen["document"] and (same_tool or without_construction(
                            state["document"]) != without_construction(seen["document"])):
                        return "%s : le document diffère de celui du pas %d" % (where, depth)
                    if same_tool and state["panel"] != seen["panel"]:
                        return "%s : le panneau diffère de celui du pas %d" % (where, depth)
                    if same_tool and state["selection"] != seen["selection"]:
                        return "%s : la sélection diffère de celle du pas %d" % (where, depth)
                if depth in names and h["undo"] != names[depth]:
                    return "%s : « Annuler %s » au lieu de « Annuler %s »" % (where, h["undo"], names.get(depth, ""))
        elif prev is None:
            # The session's start, as far as the document goes (the panel follows the tool).
            recorded, names = {0: (comparable(d), None)}, {0: ""}
        elif act.startswith(("document new", "document open")) and depth == 0 and not blocked:
            # A new history (a document that took the place of another): its start is recorded.
            recorded, names = {0: (comparable(d), tool)}, {0: ""}
        elif depth > prev["history"]["depth"]:
            # One action may make more than one step (two squares in four clicks): only the last one's
            # state is seen.
            for between in range(prev["history"]["depth"] + 1, depth):
                recorded.pop(between, None)
                names.pop(between, None)
            recorded[depth] = (comparable(d), tool)
            names[depth] = h["undo"]
        elif depth != prev["history"]["depth"] and not blocked:
            return "%s : profondeur %d après %d" % (where, depth, prev["history"]["depth"])
        prev = d
    return None


# --- Running one script --------------------------------------------------------------------------------

ALLOWED_NULL = {"alert", "modal", "focus", "group", "min", "max", "plugin", "menu", "recovery",  # file.recovery: no document left by a dead session
                # the editor's: no selection, no anchor, nothing dragged, nothing measured
                "bounds", "angle", "anchor", "preview", "measure",
                "named"}  # a survey's answer: no measurement stands out
SCRIPT_LINE = re.compile(rb"^script:\d+: ", re.M)
NON_FINITE_SVG = re.compile(rb"(?i)\b-?(nan|inf|infinity)\b")


def strict_json(text):
    def constant(name):
        raise ValueError("constante non JSON : " + name)

    def pairs(items):
        keys = [k for k, _ in items]
        if len(keys) != len(set(keys)):
            raise ValueError("clé en double")
        return dict(items)

    decoder = json.JSONDecoder(parse_constant=constant, object_pairs_hook=pairs)
    return decoder


def non_finite(j, at="", key=None):
    # The dump prints a non-finite number as null: a null is one wherever no member may be null.
    if j is None:
        return None if key in ALLOWED_NULL else at or "."
    if isinstance(j, float) and (j != j or j in (float("inf"), float("-inf"))):
        return at
    if isinstance(j, dict):
        for k, v in j.items():
            bad = non_finite(v, at + "." + k, k)
            if bad:
                return bad
    elif isinstance(j, list):
        for i, v in enumerate(j):
            bad = non_finite(v, "%s[%d]" % (at, i), None)
            if bad:
                return bad
    return None


def check_output(out):
    """The dumps and SVG texts on standard output, one after the other: the first fault, or None."""
    try:
        text = out.decode("utf-8")
    except UnicodeDecodeError as e:
        return "json", "sortie qui n'est pas de l'UTF-8 (octet %d)" % e.start
    decoder = strict_json(text)
    i = 0
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        if text[i] == "{":
            try:
                j, end = decoder.raw_decode(text, i)
            except ValueError as e:
                return "json", "dump qui n'est pas du JSON strict : %s" % e
            bad = non_finite(j)
            if bad:
                return "nonfinite", "nombre non fini dans le dump : %s" % bad
            i = end
            continue
        if text.startswith("\u00ab ", i):
            # What a file action of the page tells: « NAME » est enregistré dans FOLDER.
            end = text.find("\n", i)
            i = len(text) if end < 0 else end
            continue
        if text.startswith("<?xml", i) or text.startswith("<svg", i):
            end = text.find("</svg>", i)
            if end < 0:
                return "json", "SVG sans fin"
            end += len("</svg>")
            if NON_FINITE_SVG.search(text[i:end].encode()):
                return "nonfinite", "nombre non fini dans le SVG"
            i = end
            continue
        return "json", "sortie inattendue : %r" % text[i:i + 60]
    return None


# A sanitizer that stops the program exits with this code, so its report is known even when it was lost.
SANITIZER_EXIT = 86


def sanitizer_env(tmp):
    env = dict(os.environ)
    # Reports go to files of their own as well, so that no capture of standard error can hide them.
    common = "log_path=%s/sanitizer:log_exe_name=0" % tmp
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:exitcode=%d:%s" % (SANITIZER_EXIT, common)
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:exitcode=%d:%s" % (SANITIZER_EXIT, common)
    for var in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[var] = tmp
    env.pop("TETRAX_PREFS", None)
    return env


def lay_documents(tmp):
    """The documents folder of a run, and a folder outside it that no run may write: its one file."""
    root = os.path.join(tmp, "docs", "Tetrax").encode()
    outside = os.path.join(tmp, "ailleurs").encode()
    os.makedirs(os.path.join(root, b"archiv\xe9s"))
    os.makedirs(outside)
    svg = b'<svg xmlns="http://www.w3.org/2000/svg" width="100pt" height="50pt"/>'
    for name in (b"plan\xe9.svg", "caf\u00e9.svg".encode(), "cafe\u0301.svg".encode(), b"archiv\xe9s/vieux.svg",
                 os.path.join(outside, b"victime.svg")):
        with open(os.path.join(root, name), "wb") as f:
            f.write(svg)
    for name, data in ((b"plan.pdf", PLAN_PDF), (b"abime.pdf", PLAN_PDF[:300]),
                       (b"large.pdf", pdf_file([(28346, 500, "0 0 m 100 100 l S", "")]))):
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    for ext in (b".svg", b".pdf", b".csv"):
        os.symlink(os.path.join(outside, b"cree" + ext), os.path.join(root, "pi\u00e8ge".encode() + ext))
    os.symlink(os.path.join(outside, b"victime.svg"), os.path.join(root, b"lien.svg"))
    os.symlink(outside, os.path.join(root, b"dehors"))
    return outside, svg


def outside_written(outside, svg):
    names = os.listdir(outside)
    if names != [b"victime.svg"]:
        return "écrit hors du dossier des documents : %r" % names
    with open(os.path.join(outside, b"victime.svg"), "rb") as f:
        if f.read() != svg:
            return "fichier hors du dossier des documents réécrit"
    return None


def run_script(program, script, timeout, workspace=False, oracle=False):
    """Runs one script: None when all is well, else (kind, French description, stderr tail). An
    oracle session's dumps are checked against each other as well (check_oracle)."""
    # The preferences are synced to disk at every write: a memory-backed folder keeps runs quick.
    tmp = tempfile.mkdtemp(prefix="tetrax-fuzz-", dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    try:
        path = os.path.join(tmp, "script.tetrax")
        with open(path, "wb") as f:
            f.write(script)
        os.mkdir(os.path.join(tmp, "documents"))
        args = [program, "--prefs", os.path.join(tmp, "preferences"), "--documents", os.path.join(tmp, "documents")]
        if not workspace:
            args.append("--no-workspace")
        args += ["run", path]
        outside, svg = lay_documents(tmp)
        env = sanitizer_env(tmp)
        env["XDG_DOCUMENTS_DIR"] = os.path.join(tmp, "docs")
        try:
            p = subprocess.run(args, cwd=tmp, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired as e:
            return "hang", "pas de fin après %g s" % timeout, (e.stderr or b"")[-2000:]
        reports = b"".join(open(os.path.join(tmp, n), "rb").read() for n in sorted(os.listdir(tmp))
                           if n.startswith("sanitizer"))
        err = p.stderr
        if reports or b"Sanitizer" in err or b"runtime error:" in err or p.returncode == SANITIZER_EXIT:
            return "sanitizer", "rapport du sanitizer", (reports or err)[-4000:]
        if p.returncode not in (0, 2):
            return "exit", "code de sortie %d" % p.returncode, err[-2000:]
        if p.returncode == 2 and not SCRIPT_LINE.search(err):
            return "exit2", "code de sortie 2 sans ligne « script:LIGNE: »", err[-2000:]
        bad = check_output(p.stdout)
        if bad:
            return bad[0], bad[1], err[-2000:]
        out = outside_written(outside, svg)
        if out:
            return "outside", out, err[-2000:]
        if oracle:
            why = check_oracle(script, p.stdout)
            if why:
                return "oracle", why, err[-2000:]
        return None
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# --- Shrinking -----------------------------------------------------------------------------------------

def split_lines(script):
    return script.split(b"\n")


def shrink(program, script, kind, timeout, workspace, oracle=False, budget=400):
    """The smallest script found (lines removed, chunk by chunk) that still fails the same way."""
    lines = split_lines(script)
    if oracle:
        # A line and the dump after it go together.
        lines = [b"\n".join(lines[i:i + 2]) for i in range(0, len(lines), 2)]
    tries = 0

    def fails(candidate):
        nonlocal tries
        tries += 1
        got = run_script(program, b"\n".join(candidate), timeout, workspace, oracle)
        return got is not None and got[0] == kind and "dumps pour" not in got[1]

    chunk = max(1, len(lines) // 2)
    while chunk >= 1 and tries < budget:
        i = 0
        changed = False
        while i < len(lines) and tries < budget:
            candidate = lines[:i] + lines[i + chunk:]
            if candidate and fails(candidate):
                lines = candidate
                changed = True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return b"\n".join(lines)


def show(script):
    # Bytes that are not printable UTF-8 are shown escaped, so the script can be read and copied.
    out = []
    for line in split_lines(script):
        try:
            s = line.decode("utf-8")
            if any(ord(c) < 32 and c != "\t" for c in s):
                raise UnicodeDecodeError("utf-8", line, 0, 1, "")
            out.append("  " + s)
        except UnicodeDecodeError:
            out.append("  " + repr(line)[1:])
    return "\n".join(out)


# --- Campaign ------------------------------------------------------------------------------------------

def known_faults():
    """Seeds kept out of the default run: their faults belong to work in progress elsewhere."""
    skipped = {}
    path = os.path.join(HERE, "known_faults.txt")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            line = line.split("#", 1)[0].strip()
            if line:
                seed, _, why = line.partition(" ")
                skipped[int(seed)] = why.strip()
    return skipped


def main():
    ap = argparse.ArgumentParser(description="Sessions aléatoires reproductibles contre `tetrax run`.")
    ap.add_argument("--program", required=True, help="le programme tetrax (de préférence celui du sanitizer)")
    ap.add_argument("--seeds", type=int, default=300, help="nombre de graines (défaut : 300)")
    ap.add_argument("--first", type=int, default=1, help="première graine (défaut : 1)")
    ap.add_argument("--seed", type=int, help="une seule graine")
    ap.add_argument("--script", help="vérifier ce script au lieu d'en engendrer")
    ap.add_argument("--print", action="store_true", help="afficher le script de --seed sans le lancer")
    ap.add_argument("--oracle-seeds", type=int, default=0,
                    help="sessions de l'oracle d'annulation en plus (graines S, S+1, … ; défaut : 0)")
    ap.add_argument("--oracle", action="store_true", help="--seed, --print, --script : une session de l'oracle")
    ap.add_argument("--all", action="store_true", help="inclure les cas retenus (HELD_BACK, known_faults.txt)")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=float, default=60, help="secondes avant de déclarer un blocage")
    ap.add_argument("--shrink", type=int, default=3, help="échecs réduits au plus (défaut : 3 ; les autres : --seed)")
    a = ap.parse_args()

    held = () if a.all else HELD_BACK
    if a.print:
        seed = a.seed if a.seed is not None else a.first
        sys.stdout.buffer.write(generate_oracle(seed) if a.oracle else generate(seed, held))
        return 0
    a.program = os.path.abspath(a.program)
    if not os.access(a.program, os.X_OK):
        print("sessions : programme introuvable : %s" % a.program, file=sys.stderr)
        return 77

    skipped = {} if a.all else known_faults()
    if a.script:
        cases = [("script", open(a.script, "rb").read(), False, a.oracle)]
    elif a.seed is not None:
        cases = [(a.seed, generate_oracle(a.seed) if a.oracle else generate(a.seed, held),
                  a.seed % 3 == 0 and not a.oracle, a.oracle)]
    else:
        seeds = range(a.first, a.first + (0 if a.oracle else a.seeds))
        # One session in three keeps its workspace file (beside the preferences, in its own folder).
        cases = [(s, generate(s, held), s % 3 == 0, False) for s in seeds if s not in skipped]
        oracle = range(a.first, a.first + (a.seeds if a.oracle else a.oracle_seeds))
        cases += [("oracle %d" % s, generate_oracle(s), False, True) for s in oracle]

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = {pool.submit(run_script, a.program, script, a.timeout, workspace, oracle):
                   (name, script, workspace, oracle) for name, script, workspace, oracle in cases}
        for f in concurrent.futures.as_completed(futures):
            got = f.result()
            if got:
                failures.append((futures[f], got))

    failures.sort(key=lambda x: str(x[0][0]))
    for number, ((name, script, workspace, oracle), (kind, why, err)) in enumerate(failures):
        print("=== graine %s : %s" % (name, why))
        tail = err.decode("utf-8", "replace").strip().splitlines()[-12:]
        if tail:
            print("\n".join("  | " + t for t in tail))
        if number < a.shrink:
            small = shrink(a.program, script, kind, a.timeout, workspace, oracle)
            print("--- script réduit (%d lignes) :" % len(split_lines(small)))
            print(show(small))
        else:
            print("--- non réduit : ./tetrax fuzz --seed %s%s le réduit" % (str(name).split()[-1],
                                                                         " --oracle" if oracle else ""))
    print("sessions : %d scripts, %d échecs%s" % (len(cases), len(failures),
          ", %d graines retenues (known_faults.txt)" % len(skipped) if skipped and a.script is None else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
