// What a screen reader finds in this application's windows, read over the accessibility bus the way one
// reads it: every window itself and its controls (buttons, toggles, switches, check and radio buttons,
// drop-downs) with their roles and names, leaving out a drop-down's inner button and the inside of GTK's
// file chooser widget. GTK 4.8 gives an object it has no name for the name of its type ("GtkButton",
// "GtkImage"): such a control has no name. Main thread; the calls run while the main loop keeps serving
// the application's own side of the bus.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <glib-object.h>

namespace zugang {

struct Steuerelement {
  std::string fenster;  // the name of its window (its title)
  // "button", "toggle button", "switch", "check box", "radio button", "combo box"; for the window itself
  // its own role ("frame", "dialog", …) and an empty `ort`
  std::string rolle;
  std::string name;   // as the screen reader reads it
  std::string ort;    // the names of the objects above it, from the window down
};

namespace detail {

struct Anruf {
  bool fertig = false;
  GVariant* antwort = nullptr;
};

// One method call on the accessibility bus; the main loop runs until it is answered (nullptr on an error).
inline GVariant* rufen(GDBusConnection* bus, const std::string& ziel, const std::string& pfad, const char* schnittstelle,
                       const char* methode, GVariant* argumente) {
  Anruf a;
  g_dbus_connection_call(
      bus, ziel.c_str(), pfad.c_str(), schnittstelle, methode, argumente, nullptr, G_DBUS_CALL_FLAGS_NONE, 20000,
      nullptr,
      [](GObject* quelle, GAsyncResult* res, gpointer daten) {
        auto* a = static_cast<Anruf*>(daten);
        a->antwort = g_dbus_connection_call_finish(G_DBUS_CONNECTION(quelle), res, nullptr);
        a->fertig = true;
      },
      &a);
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!a.fertig && std::chrono::steady_clock::now() < ende) g_main_context_iteration(nullptr, TRUE);
  return a.antwort;
}

inline std::string text(GVariant* v, const char* form) {
  std::string t;
  if (!v) return t;
  const char* s = nullptr;
  g_variant_get(v, form, &s);
  if (s) t = s;
  g_variant_unref(v);
  return t;
}

inline std::string name(GDBusConnection* bus, const std::string& ziel, const std::string& pfad) {
  GVariant* v = rufen(bus, ziel, pfad, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"));
  if (!v) return {};
  GVariant* innen = nullptr;
  g_variant_get(v, "(v)", &innen);
  g_variant_unref(v);
  std::string n = innen && g_variant_is_of_type(innen, G_VARIANT_TYPE_STRING) ? g_variant_get_string(innen, nullptr) : "";
  if (innen) g_variant_unref(innen);
  return n;
}

inline std::vector<std::pair<std::string, std::string>> kinder(GDBusConnection* bus, const std::string& ziel,
                                                               const std::string& pfad) {
  std::vector<std::pair<std::string, std::string>> liste;
  GVariant* v = rufen(bus, ziel, pfad, "org.a11y.atspi.Accessible", "GetChildren", nullptr);
  if (!v) return liste;
  GVariantIter* it = nullptr;
  g_variant_get(v, "(a(so))", &it);
  const char* b = nullptr;
  const char* p = nullptr;
  while (g_variant_iter_next(it, "(&s&o)", &b, &p)) liste.emplace_back(b, p);
  g_variant_iter_free(it);
  g_variant_unref(v);
  return liste;
}

inline bool istSteuerelement(const std::string& rolle) {
  for (const char* r : {"button", "push button", "toggle button", "switch", "check box", "radio button", "combo box"})
    if (rolle == r) return true;
  return false;
}

inline void sammeln(GDBusConnection* bus, const std::string& ziel, const std::string& pfad, const std::string& fenster,
                    const std::string& ort, const std::string& elternRolle, std::vector<Steuerelement>& aus, int tiefe) {
  if (tiefe > 64) return;
  const std::string rolle = text(rufen(bus, ziel, pfad, "org.a11y.atspi.Accessible", "GetRoleName", nullptr), "(&s)");
  const std::string n = name(bus, ziel, pfad);
  // A drop-down's inner button shows (and is read as) the chosen entry. GTK's own file chooser (its path
  // bar, column headers and menus) is GTK's, not this application's.
  if (n == "GtkFileChooserWidget") return;
  if (istSteuerelement(rolle) && elternRolle != "combo box") aus.push_back({fenster, rolle, n, ort});
  for (const auto& [b, p] : kinder(bus, ziel, pfad)) {
    // Another process's objects (a web view's page) are not this window's controls.
    if (b != ziel) continue;
    sammeln(bus, b, p, fenster, ort + " > " + rolle + " '" + n + "'", rolle, aus, tiefe + 1);
  }
}

}  // namespace detail

// The controls of every window of this process, window by window in tree order; empty when the
// accessibility bus is not there.
inline std::vector<Steuerelement> steuerelemente() {
  std::vector<Steuerelement> aus;
  GDBusConnection* sitzung = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sitzung) return aus;
  const std::string adresse = detail::text(
      detail::rufen(sitzung, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr), "(&s)");
  g_object_unref(sitzung);
  if (adresse.empty()) return aus;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      adresse.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return aus;
  // The applications on the bus; this process's is the one whose connection belongs to this process id.
  for (const auto& [app, appPfad] : detail::kinder(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")) {
    GVariant* pid = detail::rufen(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", g_variant_new("(s)", app.c_str()));
    guint32 p = 0;
    if (pid) {
      g_variant_get(pid, "(u)", &p);
      g_variant_unref(pid);
    }
    if (p != static_cast<guint32>(::getpid())) continue;
    for (const auto& [b, fensterPfad] : detail::kinder(bus, app, appPfad)) {
      if (b != app) continue;
      const std::string fenster = detail::name(bus, b, fensterPfad);
      const std::string rolle =
          detail::text(detail::rufen(bus, b, fensterPfad, "org.a11y.atspi.Accessible", "GetRoleName", nullptr), "(&s)");
      aus.push_back({fenster, rolle, fenster, ""});
      detail::sammeln(bus, b, fensterPfad, fenster, "'" + fenster + "'", "", aus, 0);
    }
  }
  g_object_unref(bus);
  return aus;
}

// Whether a screen reader has a name to read: not empty and not the name of a type.
inline bool benannt(const Steuerelement& s) { return !s.name.empty() && g_type_from_name(s.name.c_str()) == 0; }

// Whether the name says the same text twice ("Fertig Fertig"): a control whose label is read once as its
// name and once more from the label inside it.
inline bool doppelt(const std::string& name) {
  if (name.size() < 3 || name.size() % 2 == 0) return false;
  const size_t h = name.size() / 2;
  return name[h] == ' ' && name.compare(0, h, name, h + 1, h) == 0;
}

// The windows and controls without a name, and those whose name says its text twice, one line each with
// where they are; empty when every one has a name of its own.
inline std::string ohneNamen(const std::vector<Steuerelement>& elemente) {
  std::string liste;
  for (const Steuerelement& s : elemente) {
    const std::string wo = s.ort.empty() ? "(the window itself)" : "in " + s.ort;
    if (!benannt(s)) liste += "\n  " + s.rolle + " '" + s.name + "' " + wo;
    else if (doppelt(s.name)) liste += "\n  " + s.rolle + " '" + s.name + "' says its text twice, " + wo;
  }
  return liste;
}

}  // namespace zugang
