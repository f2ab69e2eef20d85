// The user's settings, kept in one GLib key file (group "Phasenhof"). Thread-safe: one lock guards the
// contents and the file; every change is saved at once and replaces the file atomically (through a link, so
// a linked file stays linked). A missing file reads as empty, and so does a link whose target is missing:
// the first save makes the target through the link, or, where the target's folder is missing (a disk not
// mounted now), is refused with the link and that folder, and the link stays. A file that cannot be read
// whole (vorgaben_text.h) gives what can be read, and is moved aside with a message for the user saying why
// (unlesbar.h) before anything is saved; behind a link its target is, and the link stays. When it cannot be
// moved (or the link cannot be followed), nothing is saved over it. Numbers are stored independently of the
// locale.
// Every value written reads back equal. A value the file cannot hold (not UTF-8, too large for the reader)
// is kept in memory only, the file keeps the value saved before, and the user is told (once until the key
// is saved again); the other settings are saved all the same. A file that cannot be written is told to the
// user once per instance (the process's settings: once per start), where and why. The first save removes
// what earlier saves, killed midway, left beside the file (plattform/atomar_reste.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

typedef struct _GKeyFile GKeyFile;

namespace plattform {

class Vorgaben {
 public:
  // The largest settings file read and written: room for the largest program the Pro window opens
  // (64 MiB), whose every byte the key file may write as two ("\n" for a line end), and for the rest.
  static constexpr size_t kHoechstens = size_t{160} << 20;

  // The process's settings: konfigOrdner() / "vorgaben.ini", read on first use.
  static Vorgaben& global();

  // `hoechstens`: the file's largest size, read and written (smaller in tests).
  explicit Vorgaben(std::filesystem::path datei, size_t hoechstens = kHoechstens);
  ~Vorgaben();
  Vorgaben(const Vorgaben&) = delete;
  Vorgaben& operator=(const Vorgaben&) = delete;

  const std::filesystem::path& datei() const { return datei_; }

  // Nothing when the key is missing or holds another kind of value.
  std::optional<std::string> text(std::string_view schluessel) const;
  std::optional<long long> ganzzahl(std::string_view schluessel) const;
  std::optional<double> zahl(std::string_view schluessel) const;
  std::optional<bool> wahr(std::string_view schluessel) const;
  // A list of texts (the key file's list form); empty when the key is missing or holds no list.
  std::vector<std::string> textListe(std::string_view schluessel) const;

  // Each change is saved at once; the answer is the German reason when it was not (the value is kept in
  // memory all the same, and the user has been told). `entfernen` answers nothing when the file holds the key
  // no more, or never did; a file that could not be read and stays in place, or that a failed save left
  // behind, may still hold it: then the key goes only with a save, whose failure is the answer.
  std::optional<std::string> setzeText(std::string_view schluessel, std::string_view wert);
  std::optional<std::string> setzeGanzzahl(std::string_view schluessel, long long wert);
  std::optional<std::string> setzeZahl(std::string_view schluessel, double wert);
  std::optional<std::string> setzeWahr(std::string_view schluessel, bool wert);
  std::optional<std::string> setzeTextListe(std::string_view schluessel, const std::vector<std::string>& werte);
  std::optional<std::string> entfernen(std::string_view schluessel);

 private:
  using NurHier = std::variant<std::string, std::vector<std::string>>;
  struct Ergebnis {
    std::optional<std::string> fehler;
    std::string meldung;  // for the user; empty when there is nothing to tell
  };

  // With lock_ held. `tun` changes the key file at `schluessel`, then the file is saved; when that makes
  // the file too large and `nurHier` gives the value (texts), the value stays in memory only and the file
  // keeps what it had.
  Ergebnis aendern(const std::string& schluessel, const std::function<void()>& tun,
                   const std::function<NurHier()>& nurHier);
  Ergebnis nichtGesichert(const std::string& schluessel, NurHier wert, const std::string& grund);
  // Whether the file as it lies now may hold the key: false when nothing is there or it reads whole without it.
  bool dateiHaelt(const std::string& schluessel) const;
  Ergebnis sichern();
  Ergebnis schreiben(std::string_view inhalt);
  Ergebnis dateiFehler(const std::string& grund);
  // Without the lock: tells the user, answers the reason.
  static std::optional<std::string> melden(Ergebnis e);

  std::filesystem::path datei_;
  size_t hoechstens_;
  mutable std::mutex lock_;
  GKeyFile* datenbank_;
  std::optional<std::string> gesperrt_;  // the file is unreadable and could not be moved aside: why
  bool veraltet_ = false;                // the last save failed: the file lags behind memory
  std::map<std::string, NurHier, std::less<>> nurHier_;  // values the file cannot hold
  bool dateiGemeldet_ = false;
  bool resteEntfernt_ = false;
  std::set<std::string, std::less<>> wertGemeldet_;
};

}  // namespace plattform
