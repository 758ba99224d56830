#!/usr/bin/env python3
"""Seeded sessions of image bombs under an address-space limit: PNG and JPEG files of a few bytes whose
headers claim billions of pixels or chunks of gigabytes, files cut short or with bad checksums, and large
images within the limits, imported, then exported, printed, saved, reopened and undone, through
`tetrax run` under RLIMIT_AS. The program is the build without sanitizers: AddressSanitizer's shadow
memory fits under no such limit.

A run fails as a random session does (sessions.py: a crash, a hang, a bad dump), and also when a bomb is
placed or an export leaves an image out (the answer names it on standard output).

    images.py --program build/default/bin/tetrax --seeds 40      # seeds 1..40
    images.py --program ... --seed 7 --print                     # the script of one seed
"""

import argparse
import base64
import concurrent.futures
import os
import random
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402  (its checks of the output and its way of showing a script)

# The most address space a session may take: far below what the bombs would take if believed (4 GB
# for a surface of 32 767 × 32 767, 1.6 GB for 20 000 × 20 000), and room for an image at the limits.
ADDRESS_LIMIT = 3 << 30

# --- The files -----------------------------------------------------------------------------------------


def chunk(kind, data, length=None):
    body = kind + data
    return struct.pack(">I", len(data) if length is None else length) + body + \
        struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(w, h, colour=2, depth=8, rows=None, extra=b"", interlace=0):
    """A real PNG of zero samples (or the given raw rows), colour type `colour`."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]

    def raw(pw, ph):
        return (b"\0" + bytes((pw * channels * depth + 7) // 8)) * ph if pw and ph else b""

    if rows is None and interlace:
        # Adam7: seven reduced images, each of whole filtered rows.
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        rows = b"".join(raw(max(0, -(-(w - x) // dx)), max(0, -(-(h - y) // dy))) for x, y, dx, dy in passes)
    elif rows is None:
        rows = raw(w, h)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))
    if colour == 3:
        out += chunk(b"PLTE", b"\xff\0\0\0\xff\0")
    return out + extra + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def png_header(w, h):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IEND", b"")


def jpeg_header(w, h):
    return (b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x01\x00\x96\x00\x96\x00\x00\xff\xc0\x00\x11\x08" +
            struct.pack(">HH", h, w) + b"\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01\xff\xd9")


def jpeg(w, h, scans=1):
    """A flat grey JPEG written by hand: baseline (DC "0", AC end of block "0": two bits a block) or,
    with several scans, progressive DC scans of one bit a block. w and h multiples of 64."""
    blocks = (w // 8) * (h // 8)
    progressive = scans > 1
    out = b"\xff\xd8\xff\xdb\x00\x43\x00" + b"\x01" * 64
    out += (b"\xff\xc2" if progressive else b"\xff\xc0") + b"\x00\x0b\x08" + struct.pack(">HH", h, w) + b"\x01\x01\x11\x00"
    one_code = b"\x01" + b"\0" * 15 + b"\0"
    out += b"\xff\xc4\x00\x14\x00" + one_code
    if not progressive:
        out += b"\xff\xc4\x00\x14\x10" + one_code
    sos = b"\xff\xda\x00\x08\x01\x01\x00" + (b"\x00\x00\x00" if progressive else b"\x00\x3f\x00")
    data = bytes(blocks // 8 if progressive else blocks // 4)
    return out + (sos + data) * scans + b"\xff\xd9"


def bad_crc(data):
    return data[:-13] + bytes([data[-13] ^ 0x55]) + data[-12:]


_CACHE = {}


def files():
    """(name, bytes, placeable): the hostile ones are refused at import, the others must go into the PDF."""
    if _CACHE:
        return _CACHE["files"]
    small = png(16, 16)
    ztxt = chunk(b"zTXt", b"note\0\0" + zlib.compress(bytes(64 << 20), 9))  # 64 MB of text from 64 KB
    huge_icc = chunk(b"iCCP", b"icc\0\0" + zlib.compress(bytes(32 << 20), 9))
    cut = jpeg(512, 512)
    announced = png_header(1, 1)[:33] + struct.pack(">I", 0x7FFFFFFF) + b"IDAT" + zlib.compress(b"\0\0\0\0")
    _CACHE["files"] = [
        ("bombe.jpg", jpeg_header(32767, 32767), False),
        ("bombe-vraie.jpg", jpeg(32704, 32704)[:4000], False),
        ("carre.png", png_header(20000, 20000), False),
        ("bande.png", png_header(1048576, 1), False),
        ("ligne.png", png_header(0x7FFFFFFF, 1), False),
        ("annonce.png", announced, False),
        ("annonce-texte.png", png_header(1, 1)[:33] + struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + b"a" * 100, False),
        ("coupee.png", small[:len(small) - 30], False),
        ("sans-fin.png", small[:len(small) - 12], False),
        ("abimee.png", bad_crc(small), False),
        ("vide.jpg", jpeg_header(40, 30), False),
        ("coupee.jpg", cut[:len(cut) // 2], False),
        ("passes.jpg", jpeg(64, 64, scans=2000), False),
        # Within the limits: these are placed, and printed whole.
        ("petite.png", small, True),
        ("palette.png", png(30, 20, colour=3, depth=1), True),
        ("entrelacee.png", png(33, 17, colour=6, interlace=1), True),
        ("texte.png", png(8, 8, extra=ztxt + huge_icc), True),
        ("grande.png", png(7000, 7000, colour=0), True),      # 49 million pixels from 50 KB
        ("grande.jpg", jpeg(7040, 7040), True),               # 49.6 million pixels from 190 KB
        ("progressive.jpg", jpeg(64, 64, scans=20), True),
    ]
    return _CACHE["files"]


# --- The generator -------------------------------------------------------------------------------------

OUTPUTS = ["export plan.pdf", "document pdf", "save plan.svg", "undo", "redo", "dump"]


def generate(seed):
    r = random.Random(seed)
    lines = []
    catalogue = files()
    for _ in range(r.randint(1, 5)):
        name, data, _placeable = r.choice(catalogue)
        text = base64.b64encode(data).decode()
        lines.append("document upload-clear")
        # In pieces, as the page sends them (45 000 characters a line).
        for i in range(0, len(text), 45000):
            lines.append("document upload " + text[i:i + 45000])
        lines.append("document import-image " + name)
        for _ in range(r.randint(0, 2)):
            lines.append(r.choice(OUTPUTS))
    lines.append(r.choice(["export plan.pdf", "document pdf"]))
    if r.random() < 0.3:
        lines += ["save plan.svg", "open plan.svg", "export plan.pdf"]
    lines.append("dump")
    return ("\n".join(lines) + "\n").encode()


# --- Running one script --------------------------------------------------------------------------------


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_LIMIT, ADDRESS_LIMIT))


def check_answers(script, out, err):
    """The faults that only images show: a bomb placed, an image left out of a PDF."""
    placeable = {name: ok for name, _, ok in files()}
    refused = set()
    for line in err.decode("utf-8", "replace").splitlines():
        if "n'est pas placée" in line:
            refused.update(n for n in placeable if "« %s »" % n in line)
    imported = [l.split(" ", 2)[2] for l in script.decode().splitlines() if l.startswith("document import-image ")]
    for name in imported:
        if placeable[name] and name in refused:
            return "refused", "« %s » est refusée alors qu'elle est dans les limites" % name
        if not placeable[name] and name not in refused:
            return "placed", "« %s » est placée alors qu'elle ne peut pas être dessinée" % name
    text = out.decode("utf-8", "replace")
    if "Le PDF ne contient pas" in text:
        return "missing", "un PDF sans une image : " + text[text.index("Le PDF ne contient pas"):][:200]
    return None


def run_script(program, script, timeout):
    tmp = tempfile.mkdtemp(prefix="tetrax-images-")
    try:
        path = os.path.join(tmp, "script.tetrax")
        with open(path, "wb") as f:
            f.write(script)
        env = dict(os.environ)
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[var] = tmp
        env.pop("TETRAX_PREFS", None)
        args = [program, "--prefs", os.path.join(tmp, "preferences"), "--no-workspace", "run", path]
        try:
            p = subprocess.run(args, cwd=tmp, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=timeout, preexec_fn=limit_address_space)
        except subprocess.TimeoutExpired as e:
            return "hang", "pas de fin après %g s" % timeout, (e.stderr or b"")[-2000:]
        if p.returncode < 0:
            return "signal", "arrêt par le signal %d" % -p.returncode, p.stderr[-2000:]
        if p.returncode not in (0, 2):
            return "exit", "code de sortie %d" % p.returncode, p.stderr[-2000:]
        # The PDFs of `document pdf` are answers in JSON, as dumps are.
        bad = sessions.check_output(b"\n".join(l for l in p.stdout.split(b"\n") if not l.startswith(b"Le PDF")))
        if bad:
            return bad[0], bad[1], p.stderr[-2000:]
        bad = check_answers(script, p.stdout, p.stderr)
        if bad:
            return bad[0], bad[1], p.stderr[-2000:]
        return None
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description="Bombes d'images sous une limite d'espace d'adressage.")
    ap.add_argument("--program", required=True, help="le programme tetrax, compilé sans les sanitizers")
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--seed", type=int, help="une seule graine")
    ap.add_argument("--print", action="store_true", help="afficher le script de --seed sans le lancer")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=float, default=120)
    a = ap.parse_args()

    if a.print:
        sys.stdout.buffer.write(generate(a.seed if a.seed is not None else a.first))
        return 0
    a.program = os.path.abspath(a.program)
    if not os.access(a.program, os.X_OK):
        print("images : programme introuvable : %s" % a.program, file=sys.stderr)
        return 77
    seeds = [a.seed] if a.seed is not None else list(range(a.first, a.first + a.seeds))
    files()  # built once, before the workers share them
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = {pool.submit(run_script, a.program, generate(s), a.timeout): s for s in seeds}
        for f in concurrent.futures.as_completed(futures):
            got = f.result()
            if got:
                failures.append((futures[f], got))
    for seed, (kind, why, err) in sorted(failures):
        print("=== graine %s : %s" % (seed, why))
        tail = err.decode("utf-8", "replace").strip().splitlines()[-12:]
        if tail:
            print("\n".join("  | " + t for t in tail))
        script = generate(seed)
        print("--- script (sans les morceaux de fichier) :")
        print(sessions.show(b"\n".join(l for l in script.split(b"\n") if not l.startswith(b"document upload "))))
    print("images : %d scripts, %d échecs (limite d'espace d'adressage : %d Gio)" %
          (len(seeds), len(failures), ADDRESS_LIMIT >> 30))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
