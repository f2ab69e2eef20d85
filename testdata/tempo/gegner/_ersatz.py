"""What the stand-in simulators share: the check of the built circuit against the case the benchmark script
was asked to measure (read from the script's own command line), the short sleep of a run, and the
misbehaviour chosen by PHASENHOF_ERSATZ_GEGNER for tests of the runner.

PHASENHOF_ERSATZ_GEGNER: one behaviour for every stand-in, or "key=behaviour,key=behaviour" by the
competitor key of the command line. Behaviours: "langsam" (0.4 s per run), "tor" (each run of a case
waits until the file named after the case appears in the folder PHASENHOF_ERSATZ_TOR, two minutes at
most: a test holds a case until it has seen what it checks), "haengt" (a run never ends), "mitkind" (starts
a process of its own that never ends, its last argument "ersatz-kind", then hangs as "haengt"), "stur" (never
ends and ignores SIGTERM), "absturz" (the process dies of SIGSEGV), "muell" (broken output, then exit 0),
"riesig" (a result of 1e300 seconds, then exit 0), "outer:ZAHL" (a result of ZAHL seconds as written, then
exit 0), "riesenlauf" (the first run reports "LAUF 1e300", waits at the gate as "tor" does, then the
result 5e-324 seconds and exit 0).
"""
import json
import os
import signal
import subprocess
import sys
import time


def auftrag():
    """(key, case) of "tempo_gegner.py messen KEY CASES CASE"; (None, None) for anything else."""
    argumente = sys.argv[1:]
    if len(argumente) != 4 or argumente[0] != "messen":
        return None, None
    with open(argumente[2], "rb") as datei:
        for fall in json.loads(datei.read().decode("utf-8")):
            if fall.get("case") == argumente[3]:
                return argumente[1], fall
    raise RuntimeError("Ersatz: Schaltung fehlt in der Liste")


def verhalten(key):
    wert = os.environ.get("PHASENHOF_ERSATZ_GEGNER", "")
    if "=" not in wert:
        return wert
    for teil in wert.split(","):
        k, _, v = teil.partition("=")
        if k == key:
            return v
    return ""


def pruefen(qubits, gatter, familie):
    """The circuit built by the script: qubit count, and per gate its case name and qubits, in order."""
    key, fall = auftrag()
    if fall is None:
        raise RuntimeError("Ersatz: kein Messauftrag")
    if familie == "lightning" and key not in ("lightning", "lightning-einfach"):
        raise RuntimeError("Ersatz: falscher Simulator fuer " + str(key))
    if familie != "lightning" and key != familie:
        raise RuntimeError("Ersatz: falscher Simulator fuer " + str(key))
    if qubits != fall["qubits"]:
        raise RuntimeError("Ersatz: {} Qubits statt {}".format(qubits, fall["qubits"]))
    erwartet = [(g[0], list(g[1])) for g in fall["gates"]]
    if len(gatter) != len(erwartet):
        raise RuntimeError("Ersatz: {} Gatter statt {}".format(len(gatter), len(erwartet)))
    for i, (ist, soll) in enumerate(zip(gatter, erwartet)):
        if (ist[0], list(ist[1])) != soll:
            raise RuntimeError("Ersatz: Gatter {} ist {} statt {}".format(i, ist, soll))
    return key


def warten():
    """Until the file named after the case appears in PHASENHOF_ERSATZ_TOR, two minutes at most; meanwhile
    the file of that name with ".wartet" appended says that everything before was written."""
    tor = os.path.join(os.environ.get("PHASENHOF_ERSATZ_TOR", "."), auftrag()[1]["case"])
    sys.stdout.flush()
    open(tor + ".wartet", "w").close()
    ende = time.time() + 120
    while not os.path.exists(tor) and time.time() < ende:
        time.sleep(0.02)


def lauf(key):
    art = verhalten(key)
    if art == "haengt":
        time.sleep(10 ** 6)
    elif art == "mitkind":
        subprocess.Popen([sys.executable, "-c", "import time; time.sleep(10 ** 6)", "ersatz-kind"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        time.sleep(10 ** 6)
    elif art == "stur":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        while True:
            time.sleep(1)
    elif art == "absturz":
        sys.stdout.flush()
        os.kill(os.getpid(), signal.SIGSEGV)
    elif art == "muell":
        sys.stdout.flush()
        os.write(1, b"LAUF \xff\xfe kaputt\n{\"outer\": \xc3\x28\n")
        os._exit(0)
    elif art == "riesig":
        sys.stdout.flush()
        os.write(1, b"{\"outer\": 1e300}\n")
        os._exit(0)
    elif art.startswith("outer:"):
        sys.stdout.flush()
        os.write(1, b"{\"outer\": " + art[len("outer:"):].encode("ascii") + b"}\n")
        os._exit(0)
    elif art == "riesenlauf":
        sys.stdout.flush()
        os.write(1, b"LAUF 1e300\n")
        warten()
        os.write(1, b"{\"outer\": 5e-324}\n")
        os._exit(0)
    elif art == "tor":
        warten()
    time.sleep(0.4 if art == "langsam" else 0.003)
