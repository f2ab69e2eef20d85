"""Phasenhof aus Python: rechnet Programme mit dem Befehl „phasenhof“ der App.

    import phasenhof as ph
    ph.run("bell.qasm").counts

Der Befehl wird über die Umgebungsvariable PHASENHOF_CLI gefunden, sonst im Suchpfad (in der App:
„Kommandozeile einrichten …“).
"""

import errno
import json
import os
import shutil
import subprocess

# The application installs this package only into environments with NumPy; importing it here makes the
# application's import check fail in an environment whose NumPy is broken.
import numpy  # noqa: F401

__all__ = ["Ergebnis", "run", "version"]

_VERSION = "0.9.0"


def version():
    """Die Version dieses Pakets."""
    return _VERSION


class Ergebnis:
    """Die Antwort eines Laufs: ``counts`` (Messergebnis → Anzahl) und die ganze Antwort in ``antwort``."""

    def __init__(self, antwort):
        self.antwort = antwort
        self.counts = dict(antwort.get("counts", {}))

    def __repr__(self):
        return "Ergebnis(counts=%r)" % (self.counts,)


def _befehl():
    pfad = os.environ.get("PHASENHOF_CLI")
    if pfad:
        if not (os.path.isfile(pfad) and os.access(pfad, os.X_OK)):
            raise RuntimeError(
                "PHASENHOF_CLI nennt %s, dort liegt aber kein ausführbares Programm „phasenhof“. Setze die "
                "Variable auf das Programm oder entferne sie, dann sucht das Paket im Suchpfad." % pfad)
        return pfad
    pfad = shutil.which("phasenhof")
    if not pfad:
        raise RuntimeError(
            "Der Befehl „phasenhof“ ist nicht zu finden. Richte ihn in der App mit „Kommandozeile einrichten …“ "
            "ein oder setze PHASENHOF_CLI auf das Programm.")
    return pfad


# The German causes of failed file and program operations, as the application words them.
_GRUENDE = {
    errno.ENOENT: "nicht vorhanden",
    errno.EACCES: "keine Berechtigung",
    errno.EPERM: "keine Berechtigung",
    errno.EISDIR: "an dieser Stelle liegt ein Ordner",
    errno.ENOTDIR: "ein Teil des Pfads ist kein Ordner",
    errno.ENAMETOOLONG: "Name zu lang",
    errno.ELOOP: "zu viele Verweise hintereinander",
    errno.EIO: "Ein-/Ausgabefehler des Datenträgers",
    errno.EMFILE: "zu viele offene Dateien",
    errno.ENFILE: "zu viele offene Dateien",
    errno.ENOMEM: "zu wenig Arbeitsspeicher",
    errno.ENOEXEC: "kein ausführbares Programm",
    errno.ETXTBSY: "wird gerade benutzt",
}


def _grund(fehler):
    """The cause of an OSError in German; a cause without a German text by its number and the system's words."""
    grund = _GRUENDE.get(fehler.errno)
    if grund:
        return grund
    return "Systemfehler %s: %s" % (fehler.errno, fehler.strerror or fehler)


def _ist_openqasm(name, text):
    return name.endswith(".qasm") or text.lstrip().startswith("OPENQASM")


def run(program, shots=None, seed=None):
    """Rechnet ein Programm: einen Dateipfad oder den Programmtext selbst (OpenQASM oder das eigene Format).

    Ein Text aus mehreren Zeilen ist das Programm selbst; jeder andere Text, ``bytes`` und ein
    ``os.PathLike`` wie ``pathlib.Path`` nennen eine Datei, auch ``"-"`` und Namen, die mit „-“ beginnen.
    ``shots`` (Vorgabe 2048) und ``seed`` (Vorgabe 1) gelten für OpenQASM; ein Programm im eigenen Format
    nennt beide in seiner Kopfzeile, dort lehnt ``run`` sie ab.
    """
    if isinstance(program, str) and "\n" in program.strip():
        # The text goes through standard input, which the command reads for the name "-".
        name, argument, text, eingabe = "-", "-", program, program
    else:
        name = os.fsdecode(os.fspath(program))
        try:
            with open(name, "r", encoding="utf-8", errors="replace") as datei:
                text = datei.read(4096)
        except OSError as fehler:
            meldung = "Das Programm %s ist nicht zu lesen: %s." % (name, _grund(fehler))
            if isinstance(program, str):
                meldung += (" Ein Text aus einer Zeile gilt als Name einer Datei; den Programmtext selbst nimmt "
                            "run aus mehreren Zeilen (eine Anweisung je Zeile).")
            raise FileNotFoundError(meldung) from fehler
        # The command reads standard input for the name "-": a relative name goes with the working folder
        # in front ("./-"), so that the command reads the file read here.
        argument = name if os.path.isabs(name) else os.path.join(os.curdir, name)
        # Nor does the command get this process's standard input.
        eingabe = ""
    befehl = _befehl()
    argumente = [befehl, "run", argument]
    if _ist_openqasm(name, text):
        argumente += ["--shots", str(int(2048 if shots is None else shots)),
                      "--seed", str(int(1 if seed is None else seed))]
    elif shots is not None or seed is not None:
        raise ValueError(
            "„shots“ und „seed“ gelten nur für OpenQASM. Ein Programm im eigenen Format nennt Schüsse und "
            "Startwert in seiner Kopfzeile (PHASENHOF_CORE_V1 Qubits Schüsse Startwert …); ändere sie dort.")
    try:
        lauf = subprocess.run(argumente, input=eingabe, capture_output=True, text=True, encoding="utf-8",
                              errors="replace", check=False)
    except OSError as fehler:
        raise RuntimeError("Der Befehl „phasenhof“ (%s) ließ sich nicht starten: %s." % (befehl, _grund(fehler))) \
            from fehler
    if lauf.returncode != 0:
        meldung = lauf.stderr.strip() or "phasenhof endete mit Status %d" % lauf.returncode
        if meldung.startswith("phasenhof: "):
            meldung = meldung[len("phasenhof: "):]
        raise RuntimeError("Phasenhof konnte das Programm nicht rechnen: %s" % meldung)
    return Ergebnis(json.loads(lauf.stdout))
