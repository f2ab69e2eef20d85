"""What the stand-in simulators share: the check of the built circuit against the case the benchmark script
was asked to measure (read from the script's own command line), the short sleep of a run, and the
misbehaviour chosen by PHASENHOF_ERSATZ_GEGNER for tests of the runner.

PHASENHOF_ERSATZ_GEGNER: one behaviour for every stand-in, or "key=behaviour,key=behaviour" by the
competitor key of the command line. Behaviours: "langsam" (0.4 s per run), "tor" (each run of a case
waits until the file named after the case appears in the folder PHASENHOF_ERSATZ_TOR, two minutes at
most: a test holds a case until it has seen what it checks), "haengt" (a run never ends), "mitkind" (starts
a process of its own that never ends, its last argument "ersatz-kind", then hangs as "haengt"), "stur" (never
ends and ignores SIGTERM), "entflieht" (starts four processes that leave the script's process group, each
in another way, their last arguments "ersatz-sitzung" (start_new_session), "ersatz-setsid" (the setsid
program), "ersatz-gruppe" (a group of its own) and "ersatz-daemon" (the grandchild of a daemon's double fork),
then hangs as "haengt"), "entflieht-fertig" (the same four once per script, then runs normally), "absturz" (the process dies of SIGSEGV), "kritzelt" (leaves 3,000 files in its working folder, some in a
folder of their own, says so with the file "<case>.wartet" in PHASENHOF_ERSATZ_TOR, then hangs as "haengt"),
"muell" (broken output, then exit 0),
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


_entflohen = False


def bleiben(fd):
    """One of the processes of "entflieht": says on `fd` that it runs, whether or not anybody still
    listens, and stays."""
    try:
        os.write(fd, b".")
    except OSError:
        pass
    os.close(fd)
    time.sleep(10 ** 6)


def entfliehen():
    """Starts the four processes of "entflieht" and returns once all of them run."""
    global _entflohen
    if _entflohen:
        return
    _entflohen = True
    lesen, schreiben = os.pipe()
    schlaf = [sys.executable, os.path.abspath(__file__), "bleiben", str(schreiben)]
    still = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 pass_fds=(schreiben,))
    subprocess.Popen(schlaf + ["ersatz-sitzung"], start_new_session=True, **still)
    subprocess.Popen(["setsid"] + schlaf + ["ersatz-setsid"], **still)
    subprocess.Popen(schlaf + ["ersatz-gruppe"], preexec_fn=lambda: os.setpgid(0, 0), **still)
    eltern = os.fork()
    if eltern == 0:
        os.setsid()
        if os.fork() == 0:
            nichts = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(nichts, fd)
            os.set_inheritable(schreiben, True)
            os.execv(sys.executable, schlaf + ["ersatz-daemon"])
        os._exit(0)
    os.waitpid(eltern, 0)
    os.close(schreiben)
    da = b""
    while len(da) < 4:
        stueck = os.read(lesen, 4)
        if not stueck:
            raise RuntimeError("Ersatz: ein Prozess lief nicht an")
        da += stueck
    os.close(lesen)


def lauf(key):
    art = verhalten(key)
    if art in ("entflieht", "entflieht-fertig"):
        entfliehen()
        if art == "entflieht":
            time.sleep(10 ** 6)
    if art == "haengt":
        time.sleep(10 ** 6)
    elif art == "kritzelt":
        os.makedirs("cache", exist_ok=True)
        for i in range(3000):
            open(os.path.join("cache" if i % 4 == 0 else ".", "kreis-%d" % i), "w").close()
        sys.stdout.flush()
        tor = os.path.join(os.environ.get("PHASENHOF_ERSATZ_TOR", "."), auftrag()[1]["case"])
        open(tor + ".wartet", "w").close()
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


if __name__ == "__main__" and sys.argv[1:2] == ["bleiben"]:
    bleiben(int(sys.argv[2]))
