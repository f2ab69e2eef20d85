#!/usr/bin/python3
"""The local HTTP service as a script on this machine sees it: `profi-probe dienst` serves, Python's
http.client and curl ask.

  dienst_test.py PROBE http    the routes' answers, curl's view of the headers, and the counts of 200 random
                               programs on 2 to 12 qubits against a numpy state vector (chi-square)
  dienst_test.py PROBE last    64 clients x 20 runs of 10-qubit programs, and 16 clients racing on the job
                               API until 200 jobs completed; nothing lost, no reset, under 120 s

Exit status 0 when every check held; each failure is printed; 77 when other programs hold all of the
service's ports."""

import http.client
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import threading
import time
import uuid

import numpy as np
from scipy import stats

FEHLER = []


def pruefe(bedingung, text):
    if not bedingung:
        FEHLER.append(text)
        print("FEHLER:", text, flush=True)


# The application's ports; the tests of them hold the ctest lock "dienst_ports", so only other programs can
# hold them all. Exit status for ctest's SKIP_RETURN_CODE when they do.
DIENST_PORTS = (7746, 7755)
UEBERSPRUNGEN = 77


def ports_belegt():
    """True when not one of the application's ports can be bound now."""
    import socket
    for port in range(DIENST_PORTS[0], DIENST_PORTS[1] + 1):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", port))
                s.listen(1)
            except OSError:
                continue
            return False
    return True


class Dienst:
    """`profi-probe dienst` in its own folders, stopped on leaving."""

    def __init__(self, sonde):
        self.ordner = tempfile.TemporaryDirectory(prefix="dienst-test-")
        umgebung = dict(os.environ)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            umgebung[name] = os.path.join(self.ordner.name, name.lower())
        self.prozess = subprocess.Popen([sonde, "dienst"], stdout=subprocess.PIPE, text=True, env=umgebung)
        zeile = self.prozess.stdout.readline()
        if not zeile.strip().isdigit():
            self.prozess.kill()
            self.prozess.wait()
            self.ordner.cleanup()
            if ports_belegt():
                print("Übersprungen: andere Programme halten alle Ports des Dienstes, %d bis %d" % DIENST_PORTS)
                raise SystemExit(UEBERSPRUNGEN)
            raise SystemExit("profi-probe dienst meldete keinen Port: %r" % zeile)
        self.port = int(zeile)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.prozess.terminate()
        try:
            self.prozess.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.prozess.kill()
        self.ordner.cleanup()


def frage(port, methode, pfad, koerper=None, kopf=None, zeit=300):
    """Status, headers and the body parsed (with its keys in the order sent)."""
    verbindung = http.client.HTTPConnection("127.0.0.1", port, timeout=zeit)
    if isinstance(koerper, (dict, list)):
        koerper = json.dumps(koerper)
    verbindung.request(methode, pfad, body=koerper, headers=kopf or {})
    antwort = verbindung.getresponse()
    daten = antwort.read()
    verbindung.close()
    return antwort.status, dict(antwort.getheaders()), json.loads(daten, object_pairs_hook=geordnet)


class Geordnet(dict):
    sortiert = True


def geordnet(paare):
    objekt = Geordnet(paare)
    objekt.sortiert = [k for k, _ in paare] == sorted(k for k, _ in paare)
    return objekt


def alleSortiert(wert):
    if isinstance(wert, Geordnet):
        return wert.sortiert and all(alleSortiert(v) for v in wert.values())
    if isinstance(wert, list):
        return all(alleSortiert(v) for v in wert)
    return True


BELL = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n'

# Native gates with their matrices; a gate's first operand is the high bit of its matrix index.
WURZEL = 1 / math.sqrt(2)


def rx(t):
    return np.array([[math.cos(t / 2), -1j * math.sin(t / 2)], [-1j * math.sin(t / 2), math.cos(t / 2)]])


def ry(t):
    return np.array([[math.cos(t / 2), -math.sin(t / 2)], [math.sin(t / 2), math.cos(t / 2)]])


def rz(t):
    return np.diag([np.exp(-0.5j * t), np.exp(0.5j * t)])


def gesteuert(u):
    m = np.eye(4, dtype=complex)
    m[2:, 2:] = u
    return m


X = np.array([[0, 1], [1, 0]], dtype=complex)
Y = np.array([[0, -1j], [1j, 0]])
EINFACH = {
    "H": np.array([[WURZEL, WURZEL], [WURZEL, -WURZEL]]),
    "X": X,
    "Y": Y,
    "Z": np.diag([1, -1]),
    "S": np.diag([1, 1j]),
    "SDG": np.diag([1, -1j]),
    "T": np.diag([1, np.exp(0.25j * math.pi)]),
    "TDG": np.diag([1, np.exp(-0.25j * math.pi)]),
    "SX": 0.5 * np.array([[1 + 1j, 1 - 1j], [1 - 1j, 1 + 1j]]),
}
GEDREHT = {"RX": rx, "RY": ry, "RZ": rz, "P": lambda t: np.diag([1, np.exp(1j * t)])}
ZWEI = {
    "CX": gesteuert(X),
    "CY": gesteuert(Y),
    "CZ": np.diag([1, 1, 1, -1]),
    "SWAP": np.array([[1, 0, 0, 0], [0, 0, 1, 0], [0, 1, 0, 0], [0, 0, 0, 1]]),
}


def anwenden(psi, u, qubits, n):
    """psi has one axis per qubit, qubit q on axis n-1-q."""
    k = len(qubits)
    achsen = [n - 1 - q for q in qubits]
    psi = np.tensordot(u.reshape([2] * (2 * k)), psi, axes=(list(range(k, 2 * k)), achsen))
    return np.moveaxis(psi, list(range(k)), achsen)


def zufallsprogramm(zufall, n, zeilen):
    """A native program and the probabilities of its answers by basis index (bit q = qubit q)."""
    psi = np.zeros([2] * n, dtype=complex)
    psi[(0,) * n] = 1
    text = ["QUBITS %d" % n]
    for _ in range(zeilen):
        art = zufall.random()
        if art < 0.35:
            name = zufall.choice(sorted(EINFACH))
            q = zufall.randrange(n)
            text.append("%s %d" % (name, q))
            psi = anwenden(psi, EINFACH[name], [q], n)
        elif art < 0.6:
            name = zufall.choice(sorted(GEDREHT))
            q = zufall.randrange(n)
            t = zufall.uniform(-2 * math.pi, 2 * math.pi)
            text.append("%s %d %r" % (name, q, t))
            psi = anwenden(psi, GEDREHT[name](t), [q], n)
        elif art < 0.95:
            name = zufall.choice(sorted(ZWEI) + ["CP"])
            a, b = zufall.sample(range(n), 2)
            if name == "CP":
                t = zufall.uniform(-2 * math.pi, 2 * math.pi)
                text.append("CP %d %d %r" % (a, b, t))
                u = np.diag([1, 1, 1, np.exp(1j * t)])
            else:
                text.append("%s %d %d" % (name, a, b))
                u = ZWEI[name]
            psi = anwenden(psi, u, [a, b], n)
        elif n >= 3:
            a, b, c = zufall.sample(range(n), 3)
            text.append("CCX %d %d %d" % (a, b, c))
            u = np.eye(8, dtype=complex)
            u[6:, 6:] = X
            psi = anwenden(psi, u, [a, b, c], n)
    return "\n".join(text) + "\n", (np.abs(psi) ** 2).reshape(-1)


def chiQuadrat(zaehlung, p, schuesse, n):
    """The p-value of the observed counts against p; 0 for an answer that cannot occur."""
    beobachtet = np.zeros(len(p))
    for text, anzahl in zaehlung.items():
        if len(text) != n or set(text) - {"0", "1"}:
            return 0.0
        beobachtet[int(text, 2)] += anzahl
    if beobachtet.sum() != schuesse or np.any((p < 1e-12) & (beobachtet > 0)):
        return 0.0
    erwartet = p * schuesse
    gross = erwartet >= 5
    o = list(beobachtet[gross]) + [beobachtet[~gross].sum()]
    e = list(erwartet[gross]) + [erwartet[~gross].sum()]
    if e[-1] < 5:  # too little left over to stand alone
        rest_o, rest_e = o.pop(), e.pop()
        o[-1] += rest_o
        e[-1] += rest_e
    if len(e) < 2:
        return 1.0
    wert = sum((oi - ei) ** 2 / ei for oi, ei in zip(o, e))
    return float(stats.chi2.sf(wert, len(e) - 1))


def http_pruefungen(port):
    # curl's view: status line and the fixed headers.
    curl = subprocess.run(["curl", "-si", "http://127.0.0.1:%d/v1/info" % port], capture_output=True, timeout=60)
    kopf, _, koerper = curl.stdout.decode("utf-8").partition("\r\n\r\n")
    zeilen = kopf.split("\r\n")
    pruefe(zeilen[0] == "HTTP/1.1 200 OK", "curl status line %r" % zeilen[0])
    pruefe("Connection: close" in zeilen, "curl: Connection: close missing")
    pruefe("Cache-Control: no-store" in zeilen, "curl: Cache-Control: no-store missing")
    pruefe("Content-Type: application/json; charset=utf-8" in zeilen, "curl: Content-Type")
    info = json.loads(koerper, object_pairs_hook=geordnet)
    pruefe(alleSortiert(info), "/v1/info keys not sorted")
    pruefe(len(info["wege"]) == 4 and info["wege"][:3] == ["GET /v1/info", "POST /v1/run", "POST /v1/expectation"],
           "wege %r" % info["wege"])
    pruefe(info["version"] != "" and isinstance(info["faehigkeiten"], dict), "version/faehigkeiten")

    # /v1/run: the Bell program, settings, clamps and refusals.
    status, _, r = frage(port, "POST", "/v1/run", {"program": BELL})
    pruefe(status == 200 and set(r["counts"]) <= {"00", "11"} and sum(r["counts"].values()) == 2048,
           "Bell counts %r" % r.get("counts"))
    pruefe(r["seed"] == 1 and r["shots"] == 2048 and r["qubits"] == 2, "Bell defaults %r" % r)
    pruefe(alleSortiert(r) and set(r["seconds"]) == {"parse", "simulate", "sample", "total"}, "run reply keys")
    for schuesse, erwartet in [(0, 1), (-5, 1), (5_000_000, 1_048_576), (2.5, 2048), ("100", 2048), (3.0, 3)]:
        status, _, r = frage(port, "POST", "/v1/run", {"program": BELL, "shots": schuesse})
        pruefe(status == 200 and r["shots"] == erwartet and sum(r["counts"].values()) == erwartet,
               "shots %r -> %r" % (schuesse, r.get("shots")))
    status, _, r = frage(port, "POST", "/v1/run", {"program": BELL, "seed": 0})
    pruefe(status == 200 and r["seed"] == 0, "seed 0 echoed")
    einstellung = {"error": "precision exact|single, device auto|cpu|gpu"}
    for falsch in [{"precision": "double"}, {"device": "GPU"}, {"precision": "EXACT"}]:
        status, _, r = frage(port, "POST", "/v1/run", dict(program=BELL, **falsch))
        pruefe((status, r) == (400, einstellung), "settings %r -> %r" % (falsch, r))
    fehlt = {"error": "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text."}
    for koerper in ["", "kein json", "[1, 2]", json.dumps({"program": 5})]:
        status, _, r = frage(port, "POST", "/v1/run", koerper)
        pruefe((status, r) == (400, fehlt), "missing program for %r -> %r" % (koerper, r))
    status, _, r = frage(port, "POST", "/v1/run", {"program": "OPENQASM 2.0;\nqreg q[2];\nfoo q[0];\n"})
    pruefe(status == 400 and r.get("line") == 3 and r["error"], "error on line 3 -> %r" % r)
    status, _, r = frage(port, "POST", "/v1/run", {"program": "QUBITS 61\nH 0\n"})
    pruefe(status == 400 and "line" in r and r["line"] is None and r["error"], "error without line -> %r" % r)
    # Lower case counts as OpenQASM, whose reader wants the word in capitals on line 1.
    status, _, r = frage(port, "POST", "/v1/run", {"program": BELL.lower()})
    pruefe(status == 400 and r.get("line") == 1, "lower-case openqasm -> %r" % r)

    # /v1/expectation.
    status, _, r = frage(port, "POST", "/v1/expectation", {"program": BELL, "pauli": "z0 z1"})
    pruefe(status == 200 and r["pauli"] == "Z0 Z1" and abs(r["value"] - 1) < 1e-12, "Z0 Z1 -> %r" % r)
    status, _, r = frage(port, "POST", "/v1/expectation", {"program": "QUBITS 2\nH 0\nCX 0 1\n", "pauli": "X0"})
    pruefe(status == 200 and abs(r["value"]) < 1e-12, "X0 -> %r" % r)
    status, _, r = frage(port, "POST", "/v1/expectation", {"program": BELL})
    pruefe((status, r) == (400, {"error": "„program“ und „pauli“ (zum Beispiel \"Z0 Z1\") fehlen."}),
           "expectation without pauli -> %r" % r)
    status, _, r = frage(port, "POST", "/v1/expectation", {"program": BELL, "pauli": "Q7"})
    pruefe(status == 400 and list(r) == ["error"], "bad product -> %r" % r)

    # Routes: exact methods, the job API's own answers, nothing normalised.
    unbekannt = {"error": "Unbekannter Weg. GET /v1/info zeigt alle."}
    for methode, pfad, erwartet in [("GET", "/v1/run", (404, unbekannt)), ("POST", "/v1/info", (404, unbekannt)),
                                    ("GET", "/v1/../x", (404, unbekannt)), ("GET", "/%2e%2e/v1/info", (404, unbekannt)),
                                    ("GET", "/api/../v1/info", (404, {"error": "Nicht gefunden."})),
                                    ("GET", "/web/index.html", (404, unbekannt))]:
        status, _, r = frage(port, methode, pfad)
        pruefe((status, r) == erwartet, "%s %s -> %r %r" % (methode, pfad, status, r))
    status, _, r = frage(port, "GET", "/api/status")
    pruefe(status == 200 and r.get("busy") is False, "/api/status -> %r" % r)
    status, kopf, r = frage(port, "GET", "/v1/info", kopf={"Origin": "https://beispiel.example"})
    pruefe(status == 403, "Origin refused")

    feindlich_pruefungen(port)

    # Counts against the state vector.
    zufall = random.Random(26)
    schuesse = 8192
    werte = []
    for i in range(200):
        n = zufall.randint(2, 12)
        programm, p = zufallsprogramm(zufall, n, zufall.randint(1, 4 * n))
        status, _, r = frage(port, "POST", "/v1/run", {"program": programm, "shots": schuesse, "seed": i + 1})
        if status != 200:
            pruefe(False, "random program %d: %r\n%s" % (i, r, programm))
            continue
        wert = chiQuadrat(r["counts"], p, schuesse, n)
        werte.append(wert)
        pruefe(wert > 1e-6, "random program %d on %d qubits: chi-square p = %g\n%s" % (i, n, wert, programm))
    if werte:
        print("200 random programs, chi-square p-values: smallest %.3g, quartiles %s"
              % (min(werte), " ".join("%.2f" % q for q in np.quantile(werte, [0.25, 0.5, 0.75]))))


def feindlich_pruefungen(port):
    """Requests that once stopped the application, grew it without bound or locked others out."""
    import socket
    tief = "[" * 150000 + "]" * 150000
    fehlt = {"error": "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text."}
    status, _, r = frage(port, "POST", "/v1/run", '{"program":' + tief + "}")
    pruefe((status, r) == (400, fehlt), "150,000 levels deep -> %r %r" % (status, r))
    status, _, r = frage(port, "POST", "/api/run", '{"request":{"preset":"flip","lockProtocol":' + tief
                         + '},"clientKey":"tief"}')
    pruefe((status, r) == (400, {"error": "Auftrag und Auftragsnummer fehlen."}), "deep job -> %r %r" % (status, r))
    status, _, r = frage(port, "POST", "/api/run", {"request": {"preset": "flip", "lockProtocol": "p" * (1 << 20)},
                                                   "clientKey": uuid.uuid4().hex})
    pruefe(status == 413 and r["error"].startswith("Der Auftrag ist zu groß"), "1 MiB lockProtocol -> %r" % status)
    frage_block = {"art": "block", "offen": [0], "bits": "0\nX 1\n01"}
    status, _, r = frage(port, "POST", "/api/run", {"request": {"preset": "circuit", "qubits": 8, "program": "H0",
                                                               "frage": frage_block}, "clientKey": uuid.uuid4().hex})
    pruefe(status == 400, "block bits with a line break -> %r %r" % (status, r))

    # 200 idle connections, silent or with half a head, beside a normal client.
    leer = []
    for i in range(200):
        s = socket.create_connection(("127.0.0.1", port))
        if i % 2:
            s.sendall(b"GET /v1/info HTTP/1.1\r\n")
        leer.append(s)
    anfang = time.monotonic()
    status, _, r = frage(port, "GET", "/v1/info", zeit=30)
    dauer = time.monotonic() - anfang
    print("GET /v1/info beside 200 idle connections: %.1f ms" % (dauer * 1000))
    pruefe(status == 200 and dauer < 3, "beside 200 idle connections: %r after %.1f s" % (status, dauer))
    for s in leer:
        s.close()
    status, _, _ = frage(port, "GET", "/v1/info")
    pruefe(status == 200, "the service answers after the hostile requests")


def last_pruefungen(port):
    anfang = time.monotonic()
    zufall = random.Random(7)
    programme = [zufallsprogramm(zufall, 10, 30)[0] for _ in range(16)]
    probleme = []
    sperre = threading.Lock()

    def melden(text):
        with sperre:
            probleme.append(text)

    def rechner(k):
        for i in range(20):
            schuesse = 500 + 37 * k + i
            try:
                status, _, r = frage(port, "POST", "/v1/run", {"program": programme[(k + i) % 16], "shots": schuesse})
            except Exception as f:  # a reset or a time-out is a failure of the service
                melden("client %d run %d: %r" % (k, i, f))
                continue
            if status != 200 or sum(r["counts"].values()) != schuesse:
                melden("client %d run %d: %d %r" % (k, i, status, r))

    faeden = [threading.Thread(target=rechner, args=(k,)) for k in range(64)]
    for f in faeden:
        f.start()
    for f in faeden:
        f.join()
    laeufe = time.monotonic() - anfang
    print("64 x 20 /v1/run in %.1f s" % laeufe)

    # Sixteen clients race on the job API until 200 jobs completed.
    ziel = 200
    ergebnisse = {}  # job id -> final status
    stati = set()
    abgegeben = [0]
    halt = threading.Event()

    def auftraggeber(k):
        while not halt.is_set():
            try:
                status, _, r = frage(port, "POST", "/api/run",
                                     {"request": {"preset": "flip"}, "clientKey": uuid.uuid4().hex}, zeit=60)
            except Exception as f:
                melden("job client %d: %r" % (k, f))
                return
            with sperre:
                stati.add(status)
            if status == 409:
                time.sleep(0.001)
                continue
            if status != 202:
                melden("job client %d: %d %r" % (k, status, r))
                return
            with sperre:
                abgegeben[0] += 1
            kennung = r["id"]
            while True:
                try:
                    status, _, auftrag = frage(port, "GET", "/api/jobs/" + kennung, zeit=60)
                except Exception as f:
                    melden("job client %d polling: %r" % (k, f))
                    return
                if status != 200 or auftrag.get("status") != "running":
                    break
                time.sleep(0.002)
            with sperre:
                ergebnisse[kennung] = auftrag.get("status") if status == 200 else "status %d" % status
                if sum(1 for s in ergebnisse.values() if s == "completed") >= ziel:
                    halt.set()

    faeden = [threading.Thread(target=auftraggeber, args=(k,)) for k in range(16)]
    for f in faeden:
        f.start()
    for f in faeden:
        f.join(timeout=max(1, 110 - (time.monotonic() - anfang)))
    halt.set()
    pruefe(all(not f.is_alive() for f in faeden), "job clients still running after the time limit")
    fertig = sum(1 for s in ergebnisse.values() if s == "completed")
    print("%d jobs admitted, %d completed, statuses seen %s, %.1f s in all"
          % (abgegeben[0], fertig, sorted(stati), time.monotonic() - anfang))
    pruefe(fertig >= ziel, "only %d jobs completed" % fertig)
    pruefe(len(ergebnisse) == abgegeben[0], "admitted %d, finished %d" % (abgegeben[0], len(ergebnisse)))
    pruefe(all(s == "completed" for s in ergebnisse.values()),
           "jobs not completed: %r" % [s for s in ergebnisse.values() if s != "completed"][:5])
    pruefe(stati <= {202, 409}, "statuses %r" % stati)
    for p in probleme[:10]:
        pruefe(False, p)
    pruefe(not probleme, "%d problems in all" % len(probleme))
    pruefe(time.monotonic() - anfang < 120, "load test took %.1f s" % (time.monotonic() - anfang))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("http", "last"):
        print(__doc__, file=sys.stderr)
        return 2
    with Dienst(sys.argv[1]) as dienst:
        (http_pruefungen if sys.argv[2] == "http" else last_pruefungen)(dienst.port)
    print("%d failures" % len(FEHLER))
    return 1 if FEHLER else 0


if __name__ == "__main__":
    sys.exit(main())
