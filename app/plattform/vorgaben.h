// The user's settings, kept in one GLib key file (group "Phasenhof"). Thread-safe: one lock guards the
// contents and the file; every change is saved at once and replaces the file atomically. A missing file
// reads as empty. A file that cannot be read whole (vorgaben_text.h) gives what can be read, and is moved
// aside with a message for the user (unlesbar.h) before anything is saved; when it cannot be moved,
// nothing is saved over it. Numbers are stored independently of the locale.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GKeyFile GKeyFile;

namespace plattform {

class Vorgaben {
 public:
  // The process's settings: konfigOrdner() / "vorgaben.ini", read on first use.
  static Vorgaben& global();

  explicit Vorgaben(std::filesystem::path datei);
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

  // Each change is saved at once; the answer is the system's error text when saving failed (the value
  // is kept in memory all the same).
  std::optional<std::string> setzeText(std::string_view schluessel, std::string_view wert);
  std::optional<std::string> setzeGanzzahl(std::string_view schluessel, long long wert);
  std::optional<std::string> setzeZahl(std::string_view schluessel, double wert);
  std::optional<std::string> setzeWahr(std::string_view schluessel, bool wert);
  std::optional<std::string> setzeTextListe(std::string_view schluessel, const std::vector<std::string>& werte);
  std::optional<std::string> entfernen(std::string_view schluessel);

 private:
  std::optional<std::string> sichern();  // with lock_ held

  std::filesystem::path datei_;
  mutable std::mutex lock_;
  GKeyFile* datenbank_;
  bool gesperrt_ = false;  // the file is unreadable and could not be moved aside
};

}  // namespace plattform
