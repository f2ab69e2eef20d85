/*
 * Wraps a GtkSourceView as a plain text editor with a line-number ruler, a marked error line,
 * tooltips, file drop and a search bar. User edits reach the owner through beiAenderung, while
 * setzeText raises vonAussen_ so that its own changes are not reported back. The ruler and the red
 * line both follow fehlerZeile_, and editor_modell supplies the numbers, the line to mark and the
 * tooltip sentences. Tooltips are answered from hilfen_, which is refreshed after a pause in the
 * changes.
 */
#include "profi/views/code_editor.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtksourceview/gtksource.h>

#include "profi/views/ansicht_stil.h"

namespace {

std::string pufferText(GtkTextBuffer* b) {
  GtkTextIter a, e;
  gtk_text_buffer_get_bounds(b, &a, &e);
  gchar* t = gtk_text_buffer_get_text(b, &a, &e, TRUE);
  std::string s = t ? t : "";
  g_free(t);
  return s;
}

}  // namespace

CodeEditor::CodeEditor() : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
  gtk_source_init();
  puffer_ = gtk_source_buffer_new(nullptr);
  gtk_source_buffer_set_highlight_syntax(puffer_, FALSE);
  gtk_source_buffer_set_highlight_matching_brackets(puffer_, FALSE);
  gtk_text_buffer_set_enable_undo(GTK_TEXT_BUFFER(puffer_), TRUE);
  ansicht_ = GTK_SOURCE_VIEW(gtk_source_view_new_with_buffer(puffer_));
  GtkTextView* tv = GTK_TEXT_VIEW(ansicht_);
  gtk_text_view_set_wrap_mode(tv, GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_monospace(tv, TRUE);
  gtk_text_view_set_left_margin(tv, 6);
  gtk_text_view_set_right_margin(tv, 6);
  gtk_text_view_set_top_margin(tv, 8);
  gtk_text_view_set_bottom_margin(tv, 8);
  gtk_source_view_set_auto_indent(ansicht_, FALSE);
  gtk_source_view_set_indent_on_tab(ansicht_, FALSE);
  gtk_source_view_set_smart_backspace(ansicht_, FALSE);
  gtk_source_view_set_smart_home_end(ansicht_, GTK_SOURCE_SMART_HOME_END_DISABLED);
  gtk_source_view_set_highlight_current_line(ansicht_, FALSE);
  gtk_source_view_set_show_line_numbers(ansicht_, FALSE);
  gtk_source_view_set_enable_snippets(ansicht_, FALSE);
  gtk_widget_add_css_class(GTK_WIDGET(ansicht_), "profi-editor");
  gtk_accessible_update_property(GTK_ACCESSIBLE(ansicht_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Programm", -1);

  // The error line: a translucent red background over the line with its break.
  GdkRGBA rot = {0.878f, 0.106f, 0.141f, 0.18f};
  // The tag belongs to the buffer's tag table, so marke_ is valid as long as the buffer is and is
  // not released separately. The red is the ruler's #e01b24 written as fractions, for example 0xe0
  // / 255 = 224 / 255 = 0.878.
  marke_ = gtk_text_buffer_create_tag(GTK_TEXT_BUFFER(puffer_), "fehlerzeile", "paragraph-background-rgba", &rot,
                                      nullptr);

  // The ruler: one right-aligned number per line, at the line's first row.
  lineal_ = GTK_SOURCE_GUTTER_RENDERER(gtk_source_gutter_renderer_text_new());
  gtk_source_gutter_renderer_set_xalign(lineal_, 1.0);
  gtk_source_gutter_renderer_set_xpad(lineal_, 6);
  gtk_source_gutter_renderer_set_alignment_mode(lineal_, GTK_SOURCE_GUTTER_RENDERER_ALIGNMENT_MODE_FIRST);
  // A minimum width of 40 keeps the text from shifting sideways when the line count gains a digit,
  // as long as the numbers fit; -1 leaves the height free.
  gtk_widget_set_size_request(GTK_WIDGET(lineal_), 40, -1);
  gtk_widget_add_css_class(GTK_WIDGET(lineal_), "profi-lineal");
  g_signal_connect(lineal_, "query-data", G_CALLBACK(&CodeEditor::abfrage), this);
  gtk_source_gutter_insert(gtk_source_view_get_gutter(ansicht_, GTK_TEXT_WINDOW_LEFT), lineal_, 0);

  g_signal_connect(puffer_, "changed", G_CALLBACK(&CodeEditor::geaendert), this);
  gtk_widget_set_has_tooltip(GTK_WIDGET(ansicht_), TRUE);
  g_signal_connect(ansicht_, "query-tooltip", G_CALLBACK(&CodeEditor::hinweis), this);

  // Program files dropped on the text: the first file only.
  ablage_ = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  ablage_->signal_drop().connect([this](const Glib::ValueBase& wert, double, double) { return ablegen(wert); },
                                 false);
  Glib::wrap(GTK_WIDGET(ansicht_))->add_controller(ablage_);

  // Search: a bar over the text, opened with Ctrl+F; Return finds the next match, Shift+Return the one before.
  GtkSourceSearchSettings* einstellungen = gtk_source_search_settings_new();
  gtk_source_search_settings_set_wrap_around(einstellungen, TRUE);
  sucher_ = gtk_source_search_context_new(puffer_, einstellungen);
  g_object_unref(einstellungen);
  suche_.set_child(sucheText_);
  suche_.connect_entry(sucheText_);
  suche_.set_show_close_button(true);
  sucheText_.signal_search_changed().connect([this] {
    gtk_source_search_settings_set_search_text(gtk_source_search_context_get_settings(sucher_),
                                               sucheText_.get_text().empty() ? nullptr : sucheText_.get_text().c_str());
    suchen(true);
  });
  sucheText_.signal_activate().connect([this] { suchen(true); });
  sucheText_.signal_next_match().connect([this] { suchen(true); });
  sucheText_.signal_previous_match().connect([this] { suchen(false); });
  sucheText_.signal_stop_search().connect([this] {
    suche_.set_search_mode(false);
    gtk_widget_grab_focus(GTK_WIDGET(ansicht_));
  });
  auto tasten = Gtk::ShortcutController::create();
  tasten->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Control>f"),
                                             Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                               suche_.set_search_mode(true);
                                               sucheText_.grab_focus();
                                               return true;
                                             })));
  add_controller(tasten);

  rollen_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
  rollen_.set_has_frame(false);
  gtk_scrolled_window_set_child(rollen_.gobj(), GTK_WIDGET(ansicht_));
  rollen_.set_vexpand(true);
  rollen_.set_hexpand(true);
  append(suche_);
  append(rollen_);
  // The style sheet waits for realize, since the widget then belongs to a window and get_display
  // returns that window's display.
  signal_realize().connect([this] { ansicht_stil::laden(*this); });
  hilfePlanen();
}

CodeEditor::~CodeEditor() {
  // The timer and the signal handlers carry this object as a raw pointer, so they are cut off
  // before the members are destroyed. The two references released at the end are the editor's own;
  // the view holds another one on the buffer.
  hilfeUhr_.disconnect();
  g_signal_handlers_disconnect_by_data(puffer_, this);
  g_signal_handlers_disconnect_by_data(lineal_, this);
  g_signal_handlers_disconnect_by_data(ansicht_, this);
  g_object_unref(sucher_);
  g_object_unref(puffer_);
}

std::string CodeEditor::text() const { return pufferText(GTK_TEXT_BUFFER(puffer_)); }

void CodeEditor::setzeText(const std::string& neu) {
  GtkTextBuffer* b = GTK_TEXT_BUFFER(puffer_);
  // Equal text returns early, which keeps the cursor, the selection and the undo history as they
  // are.
  if (text() == neu) return;
  vonAussen_ = true;
  if (!gtk_text_buffer_get_char_count(b)) {
    // The first text is no step to undo: set_text makes it irreversible.
    gtk_text_buffer_set_text(b, neu.data(), static_cast<int>(neu.size()));
  } else {
    // A replacement is one step the user can undo: delete and insert inside one user action (set_text
    // would ask for an irreversible action, which a user action refuses).
    GtkTextIter anfang, ende;
    gtk_text_buffer_get_bounds(b, &anfang, &ende);
    // Delete and insert each emit "changed", so geaendert runs for both; vonAussen_ is still set
    // and beiAenderung stays silent. When the user later undoes this step the flag is down, and
    // the change is reported.
    gtk_text_buffer_begin_user_action(b);
    gtk_text_buffer_delete(b, &anfang, &ende);
    gtk_text_buffer_get_start_iter(b, &anfang);
    gtk_text_buffer_insert(b, &anfang, neu.data(), static_cast<int>(neu.size()));
    gtk_text_buffer_end_user_action(b);
  }
  vonAussen_ = false;
  GtkTextIter anfang;
  gtk_text_buffer_get_start_iter(b, &anfang);
  gtk_text_buffer_place_cursor(b, &anfang);
  gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(ansicht_), &anfang, 0, FALSE, 0, 0);
  // The old mark covered old text; the current line is marked again on the new one.
  markieren();
}

void CodeEditor::verlaufVergessen() {
  // An irreversible action clears both stacks; it changes no text.
  GtkTextBuffer* b = GTK_TEXT_BUFFER(puffer_);
  gtk_text_buffer_begin_irreversible_action(b);
  gtk_text_buffer_end_irreversible_action(b);
}

void CodeEditor::setzeFehlerZeile(std::optional<int64_t> zeile) {
  // Setting the same line again does nothing, so a repeated report of one error doesn't pull the
  // cursor away from where the user is typing.
  if (zeile == fehlerZeile_) return;
  fehlerZeile_ = zeile;
  gtk_widget_queue_draw(GTK_WIDGET(lineal_));
  markieren();
  // The cursor jumps just when the model finds a line to mark. If text and error line both change,
  // setzeText has to come first, because it moves the cursor to the start.
  if (auto z = editor_modell::markierteZeile(text(), fehlerZeile_)) {
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_line(GTK_TEXT_BUFFER(puffer_), &it, *z);
    gtk_text_buffer_place_cursor(GTK_TEXT_BUFFER(puffer_), &it);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(ansicht_), &it, 0.1, FALSE, 0, 0);
  }
}

// Tags are kept out of the buffer's undo history by GTK: applying and removing them records nothing.
void CodeEditor::markieren() {
  GtkTextBuffer* b = GTK_TEXT_BUFFER(puffer_);
  GtkTextIter a, e;
  gtk_text_buffer_get_bounds(b, &a, &e);
  gtk_text_buffer_remove_tag(b, marke_, &a, &e);
  auto z = editor_modell::markierteZeile(text(), fehlerZeile_);
  if (!z) return;
  // Buffer lines count from 0. With the letters a, b and c on three lines and *z = 1, the start
  // lands at offset 2 and forward_line moves the end to offset 4, so the tag covers "b" and its
  // break.
  gtk_text_buffer_get_iter_at_line(b, &a, *z);
  e = a;
  gtk_text_iter_forward_line(&e);
  gtk_text_buffer_apply_tag(b, marke_, &a, &e);
}

bool CodeEditor::zeileMarkiert(int zeile) const {
  GtkTextIter it;
  if (!gtk_text_buffer_get_iter_at_line(GTK_TEXT_BUFFER(puffer_), &it, zeile)) return false;
  return gtk_text_iter_has_tag(&it, marke_);
}

std::string CodeEditor::linealText(int zeile) const {
  GtkTextBuffer* b = GTK_TEXT_BUFFER(puffer_);
  GtkTextIter it;
  gtk_text_buffer_get_iter_at_line(b, &it, zeile);
  int zeilen = gtk_text_buffer_get_line_count(b);
  std::string t = editor_modell::linealText(zeile, zeilen, gtk_text_iter_ends_line(&it));
  return editor_modell::linealRot(zeile, fehlerZeile_) && !t.empty() ? t + " (rot)" : t;
}

void CodeEditor::abfrage(GtkSourceGutterRenderer* r, GtkSourceGutterLines* lines, guint zeile, gpointer daten) {
  auto* selbst = static_cast<CodeEditor*>(daten);
  GtkTextIter it;
  gtk_source_gutter_lines_get_iter_at_line(lines, &it, zeile);
  int zeilen = gtk_text_buffer_get_line_count(GTK_TEXT_BUFFER(selbst->puffer_));
  std::string t = editor_modell::linealText(static_cast<int>(zeile), zeilen, gtk_text_iter_ends_line(&it));
  bool rot = editor_modell::linealRot(static_cast<int>(zeile), selbst->fehlerZeile_);
  // A line without a number still sets empty markup: the one renderer serves all lines in turn and
  // would otherwise keep the number of the line before.
  std::string markup = t.empty() ? std::string()
                                 : std::string(rot ? "<span font_features=\"tnum\" size=\"11pt\" foreground=\"#e01b24\">"
                                                   : "<span font_features=\"tnum\" size=\"11pt\" alpha=\"55%\">") +
                                       t + "</span>";
  gtk_source_gutter_renderer_text_set_markup(GTK_SOURCE_GUTTER_RENDERER_TEXT(r), markup.c_str(), -1);
}

void CodeEditor::geaendert(GtkTextBuffer* b, gpointer daten) {
  auto* selbst = static_cast<CodeEditor*>(daten);
  gtk_widget_queue_draw(GTK_WIDGET(selbst->lineal_));
  selbst->hilfePlanen();
  // The ruler and the tooltips must follow any change, so they come before this test; the owner
  // hears just of changes made outside setzeText.
  if (selbst->vonAussen_) return;
  if (selbst->beiAenderung) selbst->beiAenderung(pufferText(b));
}

// Restarts the 400 ms wait on each change, so the pass runs once typing pauses: changes at 0, 100
// and 300 ms lead to one pass at about 700 ms. Returning false makes the timeout fire once.
void CodeEditor::hilfePlanen() {
  hilfeUhr_.disconnect();
  hilfeUhr_ = Glib::signal_timeout().connect([this] {
    hilfeJetzt();
    return false;
  }, 400);
}

void CodeEditor::hilfeJetzt() {
  hilfeUhr_.disconnect();
  std::string t = text();
  // Too long a text keeps the tooltips of the last pass.
  if (auto neu = editor_modell::hilfen(t)) hilfen_ = std::move(*neu);
}

std::string CodeEditor::hilfeBei(int zeile, int index) const {
  return std::string(editor_modell::hilfeBei(hilfen_, zeile, index));
}

gboolean CodeEditor::hinweis(GtkWidget* w, int x, int y, gboolean tastatur, GtkTooltip* t, gpointer daten) {
  auto* selbst = static_cast<CodeEditor*>(daten);
  GtkTextView* tv = GTK_TEXT_VIEW(w);
  GtkTextIter it;
  if (tastatur) {
    GtkTextMark* m = gtk_text_buffer_get_insert(gtk_text_view_get_buffer(tv));
    gtk_text_buffer_get_iter_at_mark(gtk_text_view_get_buffer(tv), &it, m);
  } else {
    int bx = 0, by = 0;
    // The pointer position comes in widget coordinates, while the text lookup needs buffer
    // coordinates, which take scrolling into account.
    gtk_text_view_window_to_buffer_coords(tv, GTK_TEXT_WINDOW_WIDGET, x, y, &bx, &by);
    if (!gtk_text_view_get_iter_at_location(tv, &it, bx, by)) return FALSE;
  }
  // The index counts bytes, not characters: in "ä = 1" the equals sign is character 2 but index 3,
  // as ä takes two bytes in UTF-8. The tooltip positions in hilfen_ have to use the same count.
  std::string satz = selbst->hilfeBei(gtk_text_iter_get_line(&it), gtk_text_iter_get_line_index(&it));
  if (satz.empty()) return FALSE;
  gtk_tooltip_set_text(t, satz.c_str());
  return TRUE;
}

bool CodeEditor::ablegen(const Glib::ValueBase& wert) {
  if (!G_VALUE_HOLDS(wert.gobj(), GDK_TYPE_FILE_LIST)) return false;
  auto* liste = static_cast<GdkFileList*>(g_value_get_boxed(wert.gobj()));
  if (!liste) return false;
  GSList* dateien = gdk_file_list_get_files(liste);
  std::vector<std::string> namen;
  for (GSList* l = dateien; l; l = l->next) {
    gchar* pfad = g_file_get_path(G_FILE(l->data));
    // A file without a local path gives null and goes in as an empty name, so the list keeps its
    // length and order for oeffnetDatei.
    namen.push_back(pfad ? pfad : "");
    g_free(pfad);
  }
  g_slist_free(dateien);
  if (!editor_modell::oeffnetDatei(namen)) return false;
  // front() needs at least one name, so oeffnetDatei has to refuse an empty list.
  if (beiDatei) beiDatei(namen.front());
  return true;
}

void CodeEditor::suchen(bool vorwaerts) {
  GtkTextBuffer* b = GTK_TEXT_BUFFER(puffer_);
  GtkTextIter a, e, von, bis;
  gtk_text_buffer_get_selection_bounds(b, &a, &e);
  gboolean rund = FALSE;
  bool gefunden = vorwaerts ? gtk_source_search_context_forward(sucher_, &a, &von, &bis, &rund)
                            : gtk_source_search_context_backward(sucher_, &a, &von, &bis, &rund);
  // The forward search starts where the selection begins, so it can return the match found last
  // time and never move on. With a match at offsets 5 to 8 selected, the first search gives 5
  // again and this second one starts at 8. With no selection, a match right at the cursor is taken
  // as it is.
  if (gefunden && vorwaerts && gtk_text_iter_equal(&von, &a) && !gtk_text_iter_equal(&a, &e))
    gefunden = gtk_source_search_context_forward(sucher_, &e, &von, &bis, &rund);
  if (!gefunden) return;
  gtk_text_buffer_select_range(b, &von, &bis);
  gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(ansicht_), &von, 0.1, FALSE, 0, 0);
}
