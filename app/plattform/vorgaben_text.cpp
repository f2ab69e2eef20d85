#include "plattform/vorgaben_text.h"

#include <glib.h>

namespace plattform::vorgaben_text {
namespace {

enum class Art { kommentar, gruppe, schluessel, unhaltbar };

bool istUtf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

bool laedt(const std::string& text) {
  GKeyFile* datei = g_key_file_new();
  const bool gut = g_key_file_load_from_data(datei, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
  g_key_file_free(datei);
  return gut;
}

// A key line: it loads below a group, and its value reads as a text or a list (its escapes are whole).
bool istSchluessel(const std::string& zeile) {
  const std::string text = "[x]\n" + zeile + "\n";
  GKeyFile* datei = g_key_file_new();
  bool gut = g_key_file_load_from_data(datei, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
  if (gut) {
    gchar** schluessel = g_key_file_get_keys(datei, "x", nullptr, nullptr);
    for (gchar** s = schluessel; gut && s != nullptr && *s != nullptr; ++s) {
      // A broken escape still gives a value, with an error beside it. A list has escapes of its own ("\\;").
      GError* fehler = nullptr;
      g_free(g_key_file_get_string(datei, "x", *s, &fehler));
      if (fehler != nullptr) {
        g_clear_error(&fehler);
        g_strfreev(g_key_file_get_string_list(datei, "x", *s, nullptr, &fehler));
      }
      gut = fehler == nullptr;
      g_clear_error(&fehler);
    }
    g_strfreev(schluessel);
  }
  g_key_file_free(datei);
  return gut;
}

// What the key-file format makes of one line (without its line end), after the rules of its reader:
// leading white space is skipped, "#" or nothing begins a comment, "[" a group.
Art art(std::string_view zeile) {
  size_t i = 0;
  while (i < zeile.size() && g_ascii_isspace(zeile[i])) ++i;
  if (i == zeile.size() || zeile[i] == '#') return Art::kommentar;
  if (!istUtf8(zeile)) return Art::unhaltbar;
  const std::string z(zeile);
  if (zeile[i] == '[' && laedt(z + "\n")) return Art::gruppe;
  return istSchluessel(z) ? Art::schluessel : Art::unhaltbar;
}

// A whole file as the application writes it: UTF-8, every line ends, it loads, and every value reads as a
// text or a list. Then every line is one the format holds (the loader takes each line as the line-by-line
// reading below does), so the file is its own text; one load in place of one per line keeps a working copy
// of many megabytes quick to read.
bool ganzHaltbar(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.back() != '\n' || !istUtf8(bytes)) return false;
  GKeyFile* datei = g_key_file_new();
  bool gut = g_key_file_load_from_data(datei, bytes.data(), bytes.size(), G_KEY_FILE_NONE, nullptr);
  gchar** gruppen = gut ? g_key_file_get_groups(datei, nullptr) : nullptr;
  for (gchar** g = gruppen; gut && g != nullptr && *g != nullptr; ++g) {
    gchar** schluessel = g_key_file_get_keys(datei, *g, nullptr, nullptr);
    for (gchar** s = schluessel; gut && s != nullptr && *s != nullptr; ++s) {
      GError* fehler = nullptr;
      g_free(g_key_file_get_string(datei, *g, *s, &fehler));
      if (fehler != nullptr) {
        g_clear_error(&fehler);
        g_strfreev(g_key_file_get_string_list(datei, *g, *s, nullptr, &fehler));
      }
      gut = fehler == nullptr;
      g_clear_error(&fehler);
    }
    g_strfreev(schluessel);
  }
  g_strfreev(gruppen);
  g_key_file_free(datei);
  return gut;
}

}  // namespace

Gelesen lesen(std::string_view bytes) {
  Gelesen g;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (ganzHaltbar(bytes)) {
    g.text.assign(bytes);
    return g;
  }
  // Every line the key file writes ends in a line end; a last line without one was cut.
  if (!bytes.empty() && bytes.back() != '\n') g.beschaedigt = true;
  bool inGruppe = false;
  size_t anfang = 0;
  while (anfang < bytes.size()) {
    size_t ende = bytes.find('\n', anfang);
    if (ende == std::string_view::npos) ende = bytes.size();
    const std::string_view zeile = bytes.substr(anfang, ende - anfang);
    anfang = ende + 1;
    switch (art(zeile)) {
      case Art::kommentar:
        if (istUtf8(zeile)) {
          g.text.append(zeile).push_back('\n');
        } else {
          g.beschaedigt = true;
        }
        break;
      case Art::gruppe:
        inGruppe = true;
        g.text.append(zeile).push_back('\n');
        break;
      case Art::schluessel:
        if (!inGruppe) g.text.append("# ");
        g.text.append(zeile).push_back('\n');
        break;
      case Art::unhaltbar:
        // Before the first group no line counts; kept as a comment, nothing is lost.
        if (!inGruppe && istUtf8(zeile)) {
          g.text.append("# ").append(zeile).push_back('\n');
        } else {
          g.beschaedigt = true;
        }
        break;
    }
  }
  if (!laedt(g.text)) {
    g.text.clear();
    g.beschaedigt = true;
  }
  return g;
}

namespace {

std::optional<std::string> nichtHaltbar(std::string_view wert, bool amZeilenanfang) {
  if (wert.find('\0') != std::string_view::npos) return "Der Wert enthält ein Null-Byte.";
  if (!istUtf8(wert)) return "Der Wert enthält Bytes, die kein UTF-8 sind.";
  if (amZeilenanfang && !wert.empty() && wert.front() == '\f') return "Der Wert beginnt mit einem Seitenvorschub.";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> nichtHaltbar(std::string_view wert) { return nichtHaltbar(wert, true); }

std::optional<std::string> nichtHaltbar(const std::vector<std::string>& werte) {
  for (size_t i = 0; i < werte.size(); ++i) {
    if (auto grund = nichtHaltbar(werte[i], i == 0)) return grund;
  }
  return std::nullopt;
}

}  // namespace plattform::vorgaben_text
