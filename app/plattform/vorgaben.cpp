#include "plattform/vorgaben.h"

#include <glib.h>

#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/unlesbar.h"
#include "plattform/vorgaben_text.h"

namespace plattform {
namespace {

constexpr const char* gruppe = "Phasenhof";
// Settings are a few kilobytes, a long working copy a few megabytes; anything far larger is not ours.
constexpr size_t kHoechstens = size_t{64} << 20;

std::string fehlerText(GError* fehler) {
  std::string text = fehler != nullptr ? fehler->message : "unbekannter Fehler";
  g_clear_error(&fehler);
  return text;
}

}  // namespace

Vorgaben& Vorgaben::global() {
  static Vorgaben* vorgaben = new Vorgaben(konfigOrdner() / "vorgaben.ini");  // lives to the process's end
  return *vorgaben;
}

Vorgaben::Vorgaben(std::filesystem::path datei) : datei_(std::move(datei)), datenbank_(g_key_file_new()) {
  std::error_code fehler;
  if (std::filesystem::symlink_status(datei_, fehler).type() == std::filesystem::file_type::not_found) return;
  vorgaben_text::Gelesen gelesen;
  if (const std::optional<std::string> bytes = liesDatei(datei_, kHoechstens)) {
    gelesen = vorgaben_text::lesen(*bytes);
  } else {
    gelesen.beschaedigt = true;
  }
  g_key_file_load_from_data(datenbank_, gelesen.text.data(), gelesen.text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  // What could be read stays in use; the file itself is kept aside before the first change is saved.
  if (gelesen.beschaedigt) gesperrt_ = !unlesbar::beiseitelegen(datei_);
}

Vorgaben::~Vorgaben() { g_key_file_free(datenbank_); }

std::optional<std::string> Vorgaben::text(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  gchar* wert = g_key_file_get_string(datenbank_, gruppe, k.c_str(), nullptr);
  if (wert == nullptr) return std::nullopt;
  std::string text(wert);
  g_free(wert);
  return text;
}

std::optional<long long> Vorgaben::ganzzahl(std::string_view schluessel) const {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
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
  std::vector<const gchar*> zeiger;
  for (const std::string& w : werte) zeiger.push_back(w.c_str());
  zeiger.push_back(nullptr);
  std::lock_guard halt(lock_);
  g_key_file_set_string_list(datenbank_, gruppe, k.c_str(), zeiger.data(), werte.size());
  return sichern();
}

std::optional<std::string> Vorgaben::setzeText(std::string_view schluessel, std::string_view wert) {
  const std::string k(schluessel), w(wert);
  std::lock_guard halt(lock_);
  g_key_file_set_string(datenbank_, gruppe, k.c_str(), w.c_str());
  return sichern();
}

std::optional<std::string> Vorgaben::setzeGanzzahl(std::string_view schluessel, long long wert) {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  g_key_file_set_int64(datenbank_, gruppe, k.c_str(), wert);
  return sichern();
}

std::optional<std::string> Vorgaben::setzeZahl(std::string_view schluessel, double wert) {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  g_key_file_set_double(datenbank_, gruppe, k.c_str(), wert);
  return sichern();
}

std::optional<std::string> Vorgaben::setzeWahr(std::string_view schluessel, bool wert) {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  g_key_file_set_boolean(datenbank_, gruppe, k.c_str(), wert ? TRUE : FALSE);
  return sichern();
}

std::optional<std::string> Vorgaben::entfernen(std::string_view schluessel) {
  const std::string k(schluessel);
  std::lock_guard halt(lock_);
  if (!g_key_file_remove_key(datenbank_, gruppe, k.c_str(), nullptr)) return std::nullopt;
  return sichern();
}

std::optional<std::string> Vorgaben::sichern() {
  if (gesperrt_) return "„" + datei_.string() + "“ ist unlesbar und bleibt, wie sie ist.";
  if (datei_.has_parent_path()) {
    if (auto fehler = ordnerAnlegen(datei_.parent_path())) return fehler;
  }
  GError* fehler = nullptr;
  // Writes a temporary file and renames it over the old one.
  if (!g_key_file_save_to_file(datenbank_, datei_.c_str(), &fehler)) return fehlerText(fehler);
  return std::nullopt;
}

}  // namespace plattform
