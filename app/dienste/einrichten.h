// The steps of the setup actions of the application menu: the command-line link into the user's search
// path, the offline install of the Python package into an interpreter, and the advice against running from a
// mounted image. Each step takes its places as parameters, shows nothing and answers the alert it leads to
// (shell/einrichten_alarme.h shows them). No state between calls; callable from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Einrichten {
  // One alert: title, text, and the text of the "Befehl kopieren" button when it has one.
  struct Meldung {
    std::string titel;
    std::string text;
    std::optional<std::string> kopieren;
    bool operator==(const Meldung&) const = default;
  };

  // One probed interpreter.
  struct PythonInfo {
    std::string pfad;
    bool numpy = false;
    bool verwaltet = false;  // managed by the system's package manager: pip refuses to install there
    bool operator==(const PythonInfo&) const = default;
  };

  // The application's install tree: bin/, libexec/phasenhof/, share/phasenhof/.
  struct Orte {
    std::filesystem::path wurzel;
    // The running program's install tree.
    static Orte diese();
    std::filesystem::path cli() const { return wurzel / "libexec" / "phasenhof" / "phasenhof"; }
    std::filesystem::path pythonOrdner() const { return wurzel / "share" / "phasenhof" / "python"; }
  };

  // Where the link may go: each system folder when the user may write there (such a folder is on every
  // search path), else always `eigener`.
  struct LinkOrte {
    std::vector<std::filesystem::path> system;
    std::filesystem::path eigener;
    // "/usr/local/bin", then heim/.local/bin.
    static LinkOrte fuer(const std::filesystem::path& heim);
  };

  // Time limits of the Python runs; a run past its limit is killed and counts as failed.
  struct Grenzen {
    std::chrono::milliseconds probe{15000};
    std::chrono::milliseconds pip{30000};
    std::chrono::milliseconds installation{300000};
    std::chrono::milliseconds importPruefung{60000};
  };

  // Whether the running program's install tree lies inside a mounted image.
  static bool nichtInstalliert();

  // --- the steps ---
  // An install tree inside a mounted image (a path holding "/.mount_" or beginning "/media/" or
  // "/run/media/").
  static bool nichtInstalliert(const std::filesystem::path& wurzel);
  // The user's login shell: the password database, else $SHELL, else /bin/sh.
  static std::string loginShell();
  // The search path of `shell` started as a login and interactive shell, at most `grenze`; empty when it
  // cannot be started, fails or takes longer.
  static std::vector<std::string> shellPfad(const std::string& shell = loginShell(),
                                            std::chrono::milliseconds grenze = std::chrono::seconds(5));
  // Alert 1 for an install tree that is not installed.
  static std::optional<Meldung> installationsHinweis(const Orte& orte);
  // The folders of a shell's printed search path: its last non-empty line split at ":", empty entries
  // dropped (start files may print greetings before it).
  static std::vector<std::string> pfadLesen(const std::string& ausgabe);
  // The whole command-line setup: link `orte.cli()` into the first folder of `linkOrte`; `suchpfad` answers
  // the folders the user's shells search (asked only once the link is in place), `shell` names the start
  // file of alert 6.
  static Meldung kommandozeileEinrichten(const Orte& orte, const LinkOrte& linkOrte,
                                         const std::function<std::vector<std::string>()>& suchpfad,
                                         const std::string& shell);
  // The login shell's search path followed by this process's PATH.
  static std::vector<std::string> suchpfad();
  // Alert 1 or 7 before the Python setup starts, or the alert that its Python runs have no working folder
  // of their own (the temporary folder missing, or one where another user could replace it, say) or cannot
  // be given what a relative path of the environment names here (plattform/kindprozess.h: kindUmgebungFehler);
  // nothing when it may.
  static std::optional<Meldung> paketVorab(const Orte& orte);
  // The wheel: the first file of the install's python folder (listing order) ending exactly in ".whl".
  static std::optional<std::filesystem::path> rad(const Orte& orte);
  static PythonInfo pythonPruefen(const std::string& pfad,
                                  std::chrono::milliseconds grenze = std::chrono::seconds(15));
  // The probe's reply: an object whose values are all Booleans gives its "numpy" and "verwaltet" (each
  // false when missing); anything else gives neither.
  static PythonInfo probeLesen(const std::string& pfad, const std::string& ausgabe);
  // Stable sort by rank: NumPy and not managed, then no NumPy, then managed.
  static std::vector<PythonInfo> sortiert(std::vector<PythonInfo> liste);
  // The chooser's line for one interpreter.
  static std::string eintrag(const PythonInfo& info);
  // A chosen folder's interpreter: bin/python3, else bin/python, whichever is executable first.
  static std::optional<std::string> pythonImOrdner(const std::filesystem::path& ordner);
  // The install of `rad` into `python` with its own pip, offline; answers alert 9 to 13, or the one of
  // paketVorab for a missing working folder or search path. Every Python run of the setup works in a folder of its own
  // (plattform/eigener_ordner.h).
  static Meldung installieren(const std::string& python, const std::filesystem::path& rad, const Grenzen& grenzen);
  static Meldung installieren(const std::string& python, const std::filesystem::path& rad);
};
