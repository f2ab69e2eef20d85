"""The Python package `phasenhof` against a stand-in command and against the built one.

    paket_test.py PHASENHOF TESTDATA    (the built command and the repository's testdata folder)"""

import json
import os
import pathlib
import stat
import sys
import tempfile
import unittest

# A home of the test's own, set before anything starts a thread: what the commands the tests start keep in
# the user's folders (the graphics probe's answer) stays in the test's temporary folder.
HEIM = tempfile.TemporaryDirectory(prefix="ph-heim.")
os.environ["HOME"] = HEIM.name
for _name, _ort in (("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config"),
                    ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state")):
    os.environ[_name] = os.path.join(HEIM.name, _ort)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import phasenhof as ph  # noqa: E402

BEFEHL, TESTDATA = sys.argv[1], sys.argv[2]
del sys.argv[1:3]

NATIV = "PHASENHOF_CORE_V1 2 2048 42 samples top 64\nH 0\nCX 0 1\n"
QASM = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n'


class MitBefehl(unittest.TestCase):
    def setUp(self):
        self.ordner = tempfile.TemporaryDirectory()
        self.alt = os.environ.get("PHASENHOF_CLI")

    def tearDown(self):
        if self.alt is None:
            os.environ.pop("PHASENHOF_CLI", None)
        else:
            os.environ["PHASENHOF_CLI"] = self.alt
        self.ordner.cleanup()

    def attrappe(self):
        """A stand-in command that notes its arguments and answers one count."""
        pfad = os.path.join(self.ordner.name, "phasenhof")
        self.notiz = os.path.join(self.ordner.name, "argumente.json")
        with open(pfad, "w") as datei:
            datei.write("#!%s\nimport json, sys\njson.dump(sys.argv[1:], open(%r, 'w'))\nprint('{\"counts\": {\"00\": 1}}')\n"
                        % (sys.executable, self.notiz))
        os.chmod(pfad, stat.S_IRWXU)
        os.environ["PHASENHOF_CLI"] = pfad

    def argumente(self):
        with open(self.notiz) as datei:
            return json.load(datei)

    def test_shots_and_seed_go_with_openqasm_and_are_refused_for_native_programs(self):
        self.attrappe()
        ph.run(QASM, shots=100, seed=7)
        self.assertEqual(self.argumente()[-4:], ["--shots", "100", "--seed", "7"])
        ph.run(QASM)
        self.assertEqual(self.argumente()[-4:], ["--shots", "2048", "--seed", "1"])
        ph.run(NATIV)
        self.assertNotIn("--shots", self.argumente())
        for einstellung in ({"shots": 100}, {"seed": 3}, {"shots": 2048}):
            with self.subTest(einstellung=einstellung):
                with self.assertRaises(ValueError) as f:
                    ph.run(NATIV, **einstellung)
                self.assertIn("„shots“ und „seed“ gelten nur für OpenQASM", str(f.exception))

    def test_a_wrong_command_variable_is_named_in_german(self):
        leer = os.path.join(self.ordner.name, "leer")
        open(leer, "w").close()
        for pfad in (os.path.join(self.ordner.name, "fehlt"), leer, self.ordner.name):
            with self.subTest(pfad=pfad):
                os.environ["PHASENHOF_CLI"] = pfad
                with self.assertRaises(RuntimeError) as f:
                    ph.run(QASM)
                self.assertIn("PHASENHOF_CLI nennt %s" % pfad, str(f.exception))

    def test_a_file_that_cannot_be_read_or_started_is_told_in_german(self):
        """A one-line text is a file's name, and the message says so and how a program text is passed; a path
        object names a file only. The causes are German, never the system's English words."""
        self.attrappe()
        ordner = pathlib.Path(self.ordner.name)
        einzeilig = 'OPENQASM 2.0; include "qelib1.inc"; qreg q[1]; h q[0];'
        hinweis = ("Ein Text aus einer Zeile gilt als Name einer Datei; den Programmtext selbst nimmt run aus "
                   "mehreren Zeilen (eine Anweisung je Zeile).")
        faelle = [
            (einzeilig, "Das Programm %s ist nicht zu lesen: nicht vorhanden. %s" % (einzeilig, hinweis)),
            (str(ordner), "Das Programm %s ist nicht zu lesen: an dieser Stelle liegt ein Ordner. %s"
             % (ordner, hinweis)),
            (ordner / "fehlt.qasm", "Das Programm %s ist nicht zu lesen: nicht vorhanden." % (ordner / "fehlt.qasm")),
        ]
        for program, meldung in faelle:
            with self.subTest(program=program):
                with self.assertRaises(FileNotFoundError) as f:
                    ph.run(program)
                self.assertEqual(str(f.exception), meldung)
        kaputt = ordner / "kaputt"
        kaputt.write_bytes(b"\0\1\2\3 kein Programm\n")
        kaputt.chmod(stat.S_IRWXU)
        os.environ["PHASENHOF_CLI"] = str(kaputt)
        with self.assertRaises(RuntimeError) as f:
            ph.run(QASM)
        self.assertEqual(str(f.exception), "Der Befehl „phasenhof“ (%s) ließ sich nicht starten: kein ausführbares "
                                           "Programm." % kaputt)

    def test_the_commands_errors_keep_their_text_behind_a_german_lead(self):
        os.environ["PHASENHOF_CLI"] = BEFEHL
        with self.assertRaises(RuntimeError) as f:
            ph.run(os.path.join(TESTDATA, "profi", "unbekanntes_gatter.qasm"))
        text = str(f.exception)
        self.assertTrue(text.startswith("Phasenhof konnte das Programm nicht rechnen: "), text)
        self.assertNotIn("phasenhof: ", text)
        self.assertGreater(len(text), len("Phasenhof konnte das Programm nicht rechnen: "))
        counts = ph.run(os.path.join(TESTDATA, "profi", "bell.qasm"), shots=100).counts
        self.assertEqual(sum(counts.values()), 100)
        self.assertLessEqual(set(counts), {"00", "11"})
        self.assertEqual(sum(ph.run(NATIV).counts.values()), 2048)

    def test_a_path_names_the_file_it_names_whatever_its_name_and_type(self):
        """"-" and names that begin with "-" are files in the working folder, given as text, bytes or a path
        object; the command never runs what stands on standard input, here three X gates."""
        os.environ["PHASENHOF_CLI"] = BEFEHL

        class Pfad:
            def __init__(self, pfad):
                self.pfad = pfad

            def __fspath__(self):
                return self.pfad

        dateien = {"-": NATIV, "--help": NATIV, "-x.qasm": QASM, "zwei\nzeilen": NATIV}
        faelle = ["-", "--help", "-x.qasm", pathlib.Path("-"), b"-", Pfad(b"-x.qasm"), Pfad("-"),
                  pathlib.Path("zwei\nzeilen")]
        eingabe = os.path.join(self.ordner.name, "eingabe.txt")
        with open(eingabe, "w") as datei:
            datei.write("PHASENHOF_CORE_V1 3 2048 1 samples top 64\nX 0\nX 1\nX 2\n")
        arbeit = os.path.join(self.ordner.name, "arbeit")
        os.mkdir(arbeit)
        for name, text in dateien.items():
            with open(os.path.join(arbeit, name), "w") as datei:
                datei.write(text)
        vorher, standard = os.getcwd(), os.dup(0)
        try:
            os.chdir(arbeit)
            with open(eingabe) as datei:
                os.dup2(datei.fileno(), 0)
            for fall in faelle:
                with self.subTest(fall=fall):
                    counts = ph.run(fall).counts
                    self.assertEqual(sum(counts.values()), 2048, counts)
                    self.assertEqual(set(counts), {"00", "11"})
            with self.assertRaises(FileNotFoundError) as f:
                ph.run("-fehlt")
            self.assertIn("Das Programm -fehlt ist nicht zu lesen: nicht vorhanden.", str(f.exception))
        finally:
            os.dup2(standard, 0)
            os.close(standard)
            os.chdir(vorher)


if __name__ == "__main__":
    unittest.main()
