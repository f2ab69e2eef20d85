// CodeEditor: the plain-text program editor on GtkSourceView (C API): monospaced 13 pt, wrapping lines,
// no syntax colouring or smart editing, undo, a search bar (Ctrl+F), a line ruler whose number of the error
// line is red, the error line tinted red (a tag outside the undo history), help tooltips on the first word
// of each line (refreshed 0.4 s after the last change) and a drop target for program files. It knows no
// model: the editor area binds it. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>

#include "profi/views/editor_modell.h"

typedef struct _GtkSourceView GtkSourceView;
typedef struct _GtkSourceBuffer GtkSourceBuffer;
typedef struct _GtkSourceGutterRenderer GtkSourceGutterRenderer;
typedef struct _GtkSourceSearchContext GtkSourceSearchContext;
typedef struct _GtkSourceGutterLines GtkSourceGutterLines;

class CodeEditor : public Gtk::Box {
 public:
  CodeEditor();
  ~CodeEditor() override;

  // The text as the user sees it.
  std::string text() const;
  // Replaces the text from outside as one undoable step and puts the cursor at the start; an equal text
  // changes nothing. Never reported through beiAenderung.
  void setzeText(const std::string& text);
  // Drops the undo and redo history: no earlier text comes back by Ctrl+Z or Ctrl+Shift+Z (after the
  // deletion of the stored data). The text stays.
  void verlaufVergessen();
  // Marks a 1-based line (beyond the end: the last line; none or ≤ 0: no mark); an unchanged value is
  // not marked again.
  void setzeFehlerZeile(std::optional<int64_t> zeile);
  std::optional<int64_t> fehlerZeile() const { return fehlerZeile_; }

  // Called with the new text after every change the user makes (typing, pasting, undo, redo).
  std::function<void(const std::string&)> beiAenderung;
  // Called with a dropped program file.
  std::function<void(const std::string&)> beiDatei;

  // For tests and the window: the parts.
  GtkSourceView* ansicht() const { return ansicht_; }
  GtkSourceBuffer* puffer() const { return puffer_; }
  GtkSourceGutterRenderer* lineal() const { return lineal_; }
  Glib::RefPtr<Gtk::DropTarget> ablage() const { return ablage_; }
  Gtk::SearchBar& suche() { return suche_; }
  const std::vector<editor_modell::Hilfe>& hilfen() const { return hilfen_; }
  // The help sentence at a buffer position (line from 0, byte index in the line).
  std::string hilfeBei(int zeile, int index) const;
  // Runs the pending help pass at once (tests).
  void hilfeJetzt();
  // Whether a line (from 0) carries the error tint.
  bool zeileMarkiert(int zeile) const;
  // The ruler text and whether it is red, as last drawn for a line (from 0).
  std::string linealText(int zeile) const;

 private:
  static void abfrage(GtkSourceGutterRenderer* r, GtkSourceGutterLines* lines, guint zeile, gpointer selbst);
  static void geaendert(GtkTextBuffer* b, gpointer selbst);
  static gboolean hinweis(GtkWidget* w, int x, int y, gboolean tastatur, GtkTooltip* t, gpointer selbst);
  void markieren();
  void hilfePlanen();
  bool ablegen(const Glib::ValueBase& wert);
  void suchen(bool vorwaerts);

  GtkSourceView* ansicht_ = nullptr;
  GtkSourceBuffer* puffer_ = nullptr;
  GtkSourceGutterRenderer* lineal_ = nullptr;
  GtkTextTag* marke_ = nullptr;
  GtkSourceSearchContext* sucher_ = nullptr;
  Gtk::SearchBar suche_;
  Gtk::SearchEntry sucheText_;
  Gtk::ScrolledWindow rollen_;
  Glib::RefPtr<Gtk::DropTarget> ablage_;
  std::optional<int64_t> fehlerZeile_;
  bool vonAussen_ = false;
  sigc::connection hilfeUhr_;
  std::vector<editor_modell::Hilfe> hilfen_;
};
