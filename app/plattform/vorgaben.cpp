#include "plattform/vorgaben.h"

#include <glib.h>

#include <charconv>
#include <functional>

#include "plattform/atomar.h"
#include "plattform/atomar_reste.h"
#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/unlesbar.h"
#include "plattform/vorgaben_text.h"

namespace plattform {
namespace {

constexpr const char* gruppe = "Phasenhof";
// A text may fill the file only so far that the small settings (numbers, sizes) always fit beside it:
// up to 159/160 of the largest size (1 MiB left of 160 MiB).
size_t textGrenze(size_t hoechstens) { return hoechstens - hoechstens / 160; }

// Megabytes with one decimal and a decimal comma, whatever the process's locale.
std::string megabyte(size_t bytes) {
  char text[32];
  auto [ende, fehler] = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1e6,
                                      std::chars_format::fixed, 1);
  std::string mb(text, fehler == std::errc() ? ende : text);
  if (const size_t punkt = mb.find('.'); punkt != std::string::npos) mb[punkt] = ',';
  return mb + " MB";
}

// The setting as the user knows it, at the start of a sentence.
std::string benennung(const std::string& schluessel) {
  if (schluessel == "profiEntwurfText") return "Der Text des Profi-Fensters";
  if (schluessel == "profiEntwurfTitel") return "Der Titel des Profi-Fensters";
  if (schluessel == "tempoPython") return "Die Liste der selbst gewählten Python-Umgebungen";
  return "Der Wert „" + schluessel + "“";
}

}  // namespace

Vorgaben& Vorgaben::global() {
  static Vorgaben* vorgaben = new Vorgaben(konfigOrdner() / "vorgaben.ini");  // lives to the process's end
  return *vorgaben;
}

Vorgaben::Vorgaben(std::filesystem::path datei, size_t hoechstens)
    : datei_(std::move(datei)), hoechstens_(hoechstens), datenbank_(g_key_file_new()) {
  // No file yet, also behind a link whose target is missing: the first save makes it (through the link).
  if (unlesbar::nichtsDa(datei_)) return;
  vorgaben_text::Gelesen gelesen;
  std::string grund = "Inhalt beschädigt";
  if (const std::optional<std::string> bytes = liesDatei(datei_, hoechstens_)) {
    gelesen = vorgaben_text::lesen(*bytes);
  } else {
    gelesen.beschaedigt = true;
    grund = unlesbar::lesegrund(datei_, hoechstens_);
  }
  g_key_file_load_from_data(datenbank_, gelesen.text.data(), gelesen.text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  // What could be read stays in use; the file itself is kept aside before the first change is saved.
  std::string warum;
  if (gelesen.beschaedigt && !unlesbar::beiseitelegen(datei_, grund, &warum))
    gesperrt_ = grund == warum ? grund : grund + "; nicht beiseitezulegen: " + warum;
}

Vorgaben::~Vorgaben() { g_key_file_free(datenbank_); }

std::optional<std::string> Vorgaben::text(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (auto hier = nurHier_.find(k); hier != nurHier_.end()) {
    if (const std::string* text = std::get_if<std::string>(&hier->second)) return *text;
    return std::nullopt;
  }
  gchar* wert = g_key_file_get_string(datenbank_, gruppe, k.c_str(), nullptr);
  if (wert == nullptr) return std::nullopt;
  std::string text(wert);
  g_free(wert);
  return text;
}

std::optional<long long> Vorgaben::ganzzahl(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (nurHier_.count(k) != 0) return std::nullopt;
  GError* fehler = nullptr;
  const gint64 wert = g_key_file_get_int64(datenbank_, gruppe, k.c_str(), &fehler);
  if (fehler != nullptr) {
    g_error_free(fehler);
    return std::nullopt;
  }
  return wert;
}

std::optional<double> Vorgaben::zahl(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (nurHier_.count(k) != 0) return std::nullopt;
  GError* fehler = nullptr;
  const double wert = g_key_file_get_double(datenbank_, gruppe, k.c_str(), &fehler);
  if (fehler != nullptr) {
    g_error_free(fehler);
    return std::nullopt;
  }
  return wert;
}

std::optional<bool> Vorgaben::wahr(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (nurHier_.count(k) != 0) return std::nullopt;
  GError* fehler = nullptr;
  const gboolean wert = g_key_file_get_boolean(datenbank_, gruppe, k.c_str(), &fehler);
  if (fehler != nullptr) {
    g_error_free(fehler);
    return std::nullopt;
  }
  return wert != FALSE;
}

std::vector<std::string> Vorgaben::textListe(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (auto hier = nurHier_.find(k); hier != nurHier_.end()) {
    if (const auto* liste = std::get_if<std::vector<std::string>>(&hier->second)) return *liste;
    return {std::get<std::string>(hier->second)};
  }
  gsize anzahl = 0;
  gchar** werte = g_key_file_get_string_list(datenbank_, gruppe, k.c_str(), &anzahl, nullptr);
  std::vector<std::string> liste;
  for (gsize i = 0; werte != nullptr && i < anzahl; ++i) liste.emplace_back(werte[i]);
  g_strfreev(werte);
  return liste;
}

std::optional<std::string> Vorgaben::setzeTextListe(std::string_view schluessel,
                                                    const std::vector<std::string>& werte) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    if (auto grund = vorgaben_text::nichtHaltbar(werte)) {
      e = nichtGesichert(k, werte, *grund);
    } else {
      std::vector<const gchar*> zeiger;
      for (const std::string& w : werte) zeiger.push_back(w.c_str());
      zeiger.push_back(nullptr);
      e = aendern(k, [&] { g_key_file_set_string_list(datenbank_, gruppe, k.c_str(), zeiger.data(), werte.size()); },
                  [&] { return NurHier(werte); });
    }
  }
  return melden(std::move(e));
}

std::optional<std::string> Vorgaben::setzeText(std::string_view schluessel, std::string_view wert) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    if (auto grund = vorgaben_text::nichtHaltbar(wert)) {
      e = nichtGesichert(k, std::string(wert), *grund);
    } else {
      e = aendern(k, [&] { g_key_file_set_string(datenbank_, gruppe, k.c_str(), std::string(wert).c_str()); },
                  [&] { return NurHier(std::string(wert)); });
    }
  }
  return melden(std::move(e));
}

std::optional<std::string> Vorgaben::setzeGanzzahl(std::string_view schluessel, long long wert) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    e = aendern(k, [&] { g_key_file_set_int64(datenbank_, gruppe, k.c_str(), wert); }, {});
  }
  return melden(std::move(e));
}

std::optional<std::string> Vorgaben::setzeZahl(std::string_view schluessel, double wert) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    e = aendern(k, [&] { g_key_file_set_double(datenbank_, gruppe, k.c_str(), wert); }, {});
  }
  return melden(std::move(e));
}

std::optional<std::string> Vorgaben::setzeWahr(std::string_view schluessel, bool wert) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    e = aendern(k, [&] { g_key_file_set_boolean(datenbank_, gruppe, k.c_str(), wert ? TRUE : FALSE); }, {});
  }
  return melden(std::move(e));
}

std::optional<std::string> Vorgaben::entfernen(std::string_view schluessel) {
  const std::string k(schluessel);
  Ergebnis e;
  {
    std::lock_guard halt(lock_);
    nurHier_.erase(k);
    wertGemeldet_.erase(k);
    // The file changes only when it held the key. Not in memory, it may be in the file all the same: one
    // that was not read (unreadable, left in place) or that lags behind (a save failed since); then it
    // goes only with a save, and the save's failure is the answer.
    if (!g_key_file_remove_key(datenbank_, gruppe, k.c_str(), nullptr) &&
        (!(gesperrt_ || veraltet_) || !dateiHaelt(k)))
      return std::nullopt;
    e = sichern();
  }
  return melden(std::move(e));
}

Vorgaben::Ergebnis Vorgaben::aendern(const std::string& schluessel, const std::function<void()>& tun,
                                     const std::function<NurHier()>& nurHier) {
  gchar* vorher = g_key_file_get_value(datenbank_, gruppe, schluessel.c_str(), nullptr);
  tun();
  gsize laenge = 0;
  gchar* inhalt = g_key_file_to_data(datenbank_, &laenge, nullptr);
  // What the reader would refuse is not written: a text that makes the file too large stays in memory,
  // and the file keeps the value saved before.
  if (nurHier && laenge > textGrenze(hoechstens_)) {
    if (vorher != nullptr) {
      g_key_file_set_value(datenbank_, gruppe, schluessel.c_str(), vorher);
    } else {
      g_key_file_remove_key(datenbank_, gruppe, schluessel.c_str(), nullptr);
    }
    g_free(vorher);
    g_free(inhalt);
    return nichtGesichert(schluessel, nurHier(),
                          "Mit ihm wäre die Datei " + megabyte(laenge) + " groß; sie fasst höchstens " +
                              megabyte(textGrenze(hoechstens_)) + ".");
  }
  g_free(vorher);
  nurHier_.erase(schluessel);
  wertGemeldet_.erase(schluessel);
  Ergebnis e;
  if (laenge > hoechstens_) {
    e = dateiFehler("die Datei wäre " + megabyte(laenge) + " groß");
  } else {
    e = schreiben(std::string_view(inhalt, laenge));
  }
  g_free(inhalt);
  return e;
}

Vorgaben::Ergebnis Vorgaben::nichtGesichert(const std::string& schluessel, NurHier wert, const std::string& grund) {
  nurHier_.insert_or_assign(schluessel, std::move(wert));
  Ergebnis e{grund, ""};
  if (wertGemeldet_.insert(schluessel).second) {
    e.meldung = benennung(schluessel) + " ließ sich nicht in den Einstellungen „" + datei_.string() + "“ sichern. " +
                grund + " Die übrigen Einstellungen sind gesichert; in der Datei bleibt der zuvor gesicherte Wert, "
                "der neue gilt nur bis zum Beenden.";
  }
  return e;
}

bool Vorgaben::dateiHaelt(const std::string& schluessel) const {
  if (unlesbar::nichtsDa(datei_)) return false;
  const std::optional<std::string> bytes = liesDatei(datei_, hoechstens_);
  if (!bytes) return true;
  const vorgaben_text::Gelesen gelesen = vorgaben_text::lesen(*bytes);
  // What could not be read may hold it.
  if (gelesen.beschaedigt) return true;
  GKeyFile* jetzt = g_key_file_new();
  const bool haelt =
      !g_key_file_load_from_data(jetzt, gelesen.text.data(), gelesen.text.size(), G_KEY_FILE_NONE, nullptr) ||
      g_key_file_has_key(jetzt, gruppe, schluessel.c_str(), nullptr);
  g_key_file_free(jetzt);
  return haelt;
}

Vorgaben::Ergebnis Vorgaben::sichern() {
  gsize laenge = 0;
  gchar* inhalt = g_key_file_to_data(datenbank_, &laenge, nullptr);
  Ergebnis e = schreiben(std::string_view(inhalt, laenge));
  g_free(inhalt);
  return e;
}

Vorgaben::Ergebnis Vorgaben::schreiben(std::string_view inhalt) {
  // Told at start.
  if (gesperrt_) return {*gesperrt_, ""};
  // What saves killed midway left goes at the first save.
  if (!resteEntfernt_) {
    resteEntfernt_ = true;
    entferneAtomarReste(datei_);
  }
  std::optional<std::string> fehler;
  fehler = ordnerAnlegenFuer(datei_);
  if (!fehler) fehler = schreibeAtomar(datei_, inhalt);
  if (!fehler) {
    veraltet_ = false;
    return {};
  }
  return dateiFehler(*fehler);
}

Vorgaben::Ergebnis Vorgaben::dateiFehler(const std::string& grund) {
  veraltet_ = true;
  Ergebnis e{grund, ""};
  if (!dateiGemeldet_) {
    dateiGemeldet_ = true;
    e.meldung = "Phasenhof konnte die Einstellungen nicht sichern: „" + datei_.string() + "“ (" + grund +
                "). Änderungen an den Einstellungen, auch am Arbeitsstand des Profi-Fensters, gelten nur bis zum "
                "Beenden.";
  }
  return e;
}

std::optional<std::string> Vorgaben::melden(Ergebnis e) {
  if (!e.meldung.empty()) unlesbar::melden(std::move(e.meldung), unlesbar::titelUngesichert);
  return std::move(e.fehler);
}

}  // namespace plattform
