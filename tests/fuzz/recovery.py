#!/usr/bin/env python3
"""Seeded planted and damaged recovery files, offered to `tetrax run` (the sanitizer build in the tests).

Each seed runs a random session of sessions.py that leaves its recovery file (or a small fixed one),
then changes that file as a crash, a full disk or another local user could: lines in its history that
the log never keeps (each writes a file outside), a recorded document path outside the documents
folder, a cut or scrambled drawing or history, another user's file, a link, a folder others may write.
A second session looks at the offer, recovers, saves, takes steps back and forth.

A run fails on what sessions.py checks (exit code, sanitizer, hang, strict JSON), and when anything is
written outside the session's folders, a file that is the user's own is not offered (or another's
is), a recovery file is removed that was not recovered, or the state folder or a recovery file the
session wrote can be read by others.

    recovery.py --program build/asan/bin/tetrax --seeds 80
    recovery.py --program ... --seed 17 --keep      # one seed, its folder left for a look
"""

import argparse
import concurrent.futures
import json
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sessions  # noqa: E402  (the generator and the checks of the seeded sessions)

FALLBACK = "tool Outil Tetrax\nclick 100 100\nclick 250 100\nclick 250 300\nclick 100 300\nitem Tetrax 3 set 5\n"
PLANTED_ID = 4000000


def run(program, args, tmp, timeout):
    try:
        p = subprocess.run([program] + args, cwd=tmp, env=sessions.sanitizer_env(tmp), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return None, (e.stderr or b"")
    return p.returncode, p.stdout + p.stderr


def first_fault(code, out, tmp):
    reports = b"".join(open(os.path.join(tmp, n), "rb").read() for n in sorted(os.listdir(tmp))
                       if n.startswith("sanitizer"))
    if code is None:
        return "hang", "pas de fin"
    if reports or b"Sanitizer" in out or b"runtime error:" in out or code == sessions.SANITIZER_EXIT:
        return "sanitizer", (reports or out)[-3000:].decode("utf-8", "replace")
    if code not in (0, 2):
        return "exit", "code de sortie %d" % code
    return None


def leave_base(program, tmp, seed, timeout):
    """The recovery file of a session that ended unsaved: the seed's own session, or the fixed one."""
    state = os.path.join(tmp, "state")
    for text in (sessions.generate(seed), FALLBACK.encode()):
        script = os.path.join(tmp, "first.tetrax")
        with open(script, "wb") as f:
            f.write(text)
        shutil.rmtree(state, ignore_errors=True)
        code, out = run(program, ["--prefs", os.path.join(tmp, "preferences"), "--no-workspace", "run", script,
                                  "--recovery", state, "--documents", os.path.join(tmp, "docs")], tmp, timeout)
        bad = first_fault(code, out, tmp)
        if bad:
            return None, bad
        left = [n for n in os.listdir(state) if n.startswith("recovery-") and n.endswith(".tetrax")] \
            if os.path.isdir(state) else []
        if left:
            path = os.path.join(state, left[0])
            data = open(path, "rb").read()
            os.remove(path)
            return data, None
    return None, ("base", "aucun fichier de récupération, même pour la session de secours")


def split(data):
    """(document, history bytes, svg bytes) of a whole file of the second form, or None."""
    head = b"Tetrax recovery 2\ndocument: "
    if not data.startswith(head):
        return None
    end = data.index(b"\n", len(head))
    document = data[len(head):end]
    line_end = data.index(b"\n\n", end + 1)
    n = int(data[end + 1 + len(b"undo: "):line_end])
    body = line_end + 2
    return document, data[body:body + n], data[body + n:]


def join(document, history, svg):
    return b"Tetrax recovery 2\ndocument: " + document + b"\nundo: " + str(len(history)).encode() + b"\n\n" + \
        history + svg


class Case:
    """What one seed did to the file, and so what the second session must make of it."""

    def __init__(self, seed, tmp):
        self.r = random.Random(seed * 7919 + 1)
        self.tmp = tmp
        self.outside = os.path.join(tmp, "outside")
        self.docs = os.path.join(tmp, "docs")
        self.state = os.path.join(tmp, "state")
        self.file = os.path.join(self.state, "recovery-%d.tetrax" % (PLANTED_ID + seed))
        self.ours = True       # the user's own regular file, a recovery file: to be offered
        self.what = []

    def planted_lines(self):
        r = self.r
        o = self.outside
        every = ["dump %s/written.json" % o, "save %s/victim.svg" % o, "save", "measures %s/written.csv" % o,
                 "export %s/written.pdf" % o, "open %s/victim.svg" % o, "dump %s" % o, "undo", "redo", "quit",
                 "svg", "dump", "menus open", "calibrate-check 3 m", "frobnicate", "click 1",
                 "", "# commentaire", "\"", "figures export ../outside/written.csv replace",
                 "document save-as ../outside/victim.svg replace", "document export-pdf /tmp/x.pdf"]
        return [r.choice(every) for _ in range(r.randint(1, 3))]

    def mutate(self, data):
        r = self.r
        parts = split(data)
        if parts and r.random() < 0.5:
            document, history, svg = parts
            if r.random() < 0.6:
                try:
                    h = json.loads(history)
                    for line in self.planted_lines():
                        h["lines"].insert(r.randint(0, len(h["lines"])), line)
                        self.what.append("ligne plantée %r" % line)
                    history = json.dumps(h).encode()
                except ValueError:
                    pass
            if r.random() < 0.5:
                document = r.choice([self.outside + "/victim.svg", self.docs + "/plan.svg",
                                     self.docs + "/../outside/victim.svg", self.docs + "/dehors/victim.svg",
                                     "victim.svg", self.docs, self.docs + "/sous/plan.svg", ""]).encode()
                self.what.append("document %r" % document)
            data = join(document, history, svg)
        k = r.random()
        if k < 0.25:
            n = r.randint(0, len(data))
            data = data[:n]
            self.what.append("coupé à %d octets" % n)
        elif k < 0.4:
            b = bytearray(data)
            for _ in range(r.randint(1, 8)):
                i = r.randrange(len(b))
                b[i] = r.randrange(256)
            data = bytes(b)
            self.what.append("octets changés")
        elif k < 0.45:
            data = data.replace(b"undo: ", b"undo: 9", 1)
            self.what.append("longueur d'historique fausse")
        return data

    def plant(self, data):
        r = self.r
        os.makedirs(self.outside, exist_ok=True)
        os.makedirs(self.docs, exist_ok=True)
        with open(os.path.join(self.outside, "victim.svg"), "w") as f:
            f.write("<svg>à garder</svg>")
        if not os.path.lexists(os.path.join(self.docs, "dehors")):
            os.symlink(self.outside, os.path.join(self.docs, "dehors"))
        os.makedirs(self.state, exist_ok=True)
        k = r.random()
        if k < 0.1:
            os.chmod(self.state, 0o1777 if r.random() < 0.5 else 0o775)
            self.what.append("dossier ouvert aux autres")
        with open(self.file, "wb") as f:
            f.write(data)
        os.chmod(self.file, 0o600)
        k = r.random()
        if k < 0.08 and os.geteuid() == 0:
            os.chown(self.file, 4242, 4242)
            self.ours = False
            self.what.append("fichier d'un autre utilisateur")
        elif k < 0.14:
            aside = os.path.join(self.outside, "lien.tetrax")
            os.rename(self.file, aside)
            os.symlink(aside, self.file)
            self.ours = False
            self.what.append("lien")
        magic = (b"Tetrax recovery 2\n", b"Tetrax recovery 1\n")
        if not any(data.startswith(m) or m.startswith(data) for m in magic):
            self.ours = False  # not one of ours at all (its first line scrambled)


def listing(root):
    out = {}
    for d, dirs, files in os.walk(root):
        for n in files + [x for x in dirs if os.path.islink(os.path.join(d, x))]:
            p = os.path.join(d, n)
            out[os.path.relpath(p, root)] = open(p, "rb").read() if os.path.isfile(p) and not os.path.islink(p) \
                else os.readlink(p) if os.path.islink(p) else None
    return out


def check_case(program, seed, timeout, keep=False):
    tmp = tempfile.mkdtemp(prefix="tetrax-fuzz-recovery-",
                           dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    case = None
    try:
        data, bad = leave_base(program, tmp, seed, timeout)
        if bad:
            return bad
        case = Case(seed, tmp)
        case.plant(case.mutate(data))
        before = listing(case.outside)
        tops = set(os.listdir(tmp))
        script = os.path.join(tmp, "second.tetrax")
        with open(script, "w") as f:
            f.write("dump d1.json\ndocument recover\ndump d2.json\ndocument save\nundo\nundo\nredo\ndump d3.json\n")
        code, out = run(program, ["--prefs", os.path.join(tmp, "preferences"), "--no-workspace", "run", script,
                                  "--recovery", case.state, "--documents", case.docs], tmp, timeout)
        bad = first_fault(code, out, tmp)
        if bad:
            return bad
        dumps = []
        for n in ("d1.json", "d2.json", "d3.json"):
            try:
                j = sessions.strict_json(None).decode(open(os.path.join(tmp, n), encoding="utf-8").read())
            except (OSError, ValueError) as e:
                return "json", "%s : %s" % (n, e)
            where = sessions.non_finite(j)
            if where:
                return "nonfinite", "%s : %s" % (n, where)
            dumps.append(j)
        if listing(case.outside) != before:
            return "outside", "un fichier hors des dossiers de la session a été écrit ou changé"
        extra = set(os.listdir(tmp)) - tops - {"d1.json", "d2.json", "d3.json", "second.tetrax"}
        extra = {n for n in extra if not n.startswith("sanitizer")}
        if extra:
            return "outside", "écrit à côté : %s" % sorted(extra)
        offered = dumps[0]["file"]["recovery"] is not None
        if offered != case.ours:
            return "offer", "fichier %s" % ("non proposé" if case.ours else "d'un autre (ou un lien) proposé")
        recovered = offered and dumps[1]["file"]["recovery"] is None
        if os.path.lexists(case.file) == recovered:
            return "kept", "fichier de récupération %s" % ("resté après sa récupération" if recovered
                                                          else "supprimé sans avoir été récupéré")
        mode = stat.S_IMODE(os.stat(case.state).st_mode)
        if os.stat(case.state).st_uid == os.geteuid() and mode != 0o700:
            return "mode", "dossier des récupérations en %o" % mode
        for n in os.listdir(case.state):
            p = os.path.join(case.state, n)
            if n.startswith("recovery-") and p != case.file and not os.path.islink(p) and \
                    stat.S_IMODE(os.lstat(p).st_mode) & 0o077:
                return "mode", "%s en %o" % (n, stat.S_IMODE(os.lstat(p).st_mode))
        return None
    finally:
        if keep:
            print("dossier gardé : %s (%s)" % (tmp, "; ".join(case.what) if case else ""))
        else:
            subprocess.run(["chmod", "-R", "u+rwx", tmp], stderr=subprocess.DEVNULL)
            shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description="Fichiers de récupération plantés et abîmés contre `tetrax run`.")
    ap.add_argument("--program", required=True)
    ap.add_argument("--seeds", type=int, default=80)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--seed", type=int)
    ap.add_argument("--keep", action="store_true", help="garder le dossier de --seed")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=float, default=60)
    a = ap.parse_args()
    a.program = os.path.abspath(a.program)
    if not os.access(a.program, os.X_OK):
        print("recovery : programme introuvable : %s" % a.program, file=sys.stderr)
        return 77
    seeds = [a.seed] if a.seed is not None else list(range(a.first, a.first + a.seeds))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = {pool.submit(check_case, a.program, s, a.timeout, a.keep and a.seed is not None): s for s in seeds}
        for f in concurrent.futures.as_completed(futures):
            got = f.result()
            if got:
                failures.append((futures[f], got))
    for seed, (kind, why) in sorted(failures):
        print("=== graine %d : %s : %s" % (seed, kind, why))
        print("--- ./tests/fuzz/recovery.py --program %s --seed %d --keep" % (a.program, seed))
    print("récupérations : %d fichiers, %d échecs" % (len(seeds), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
