/*
 * Builds the page for one finished report, once, in the constructor and from its own copy; the
 * page has no update, so another report needs another object. Heading and buttons come first, then
 * the replay, the tiles of the competitors, the folded list of cases and the hints. Saving and
 * mailing are passed straight to the model. Sharing builds a new popover at each opening, which
 * asks the model for the report's files and offers to show them in their folder or to copy them.
 */
#include "tempo/fenster/tempo_ergebnis.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/contentprovider.h>
#include <giomm/file.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>

#include "plattform/symbole.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/fenster/vorlesen.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_texte.h"

namespace {

Gtk::Label* text(const std::string& inhalt, std::initializer_list<const char*> klassen = {}) {
  auto* l = Gtk::make_managed<Gtk::Label>(inhalt);
  l->set_xalign(0);
  l->set_wrap(true);
  l->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  for (const char* k : klassen) l->add_css_class(k);
  return l;
}

// The widget given is placed beside the icon and must not have a parent yet. The icon sits at the
// top, so it stays next to the first line when the text wraps.
Gtk::Box* mitSymbol(const char* symbol, Gtk::Widget& daneben) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* bild = Gtk::make_managed<Gtk::Image>();
  bild->set_from_icon_name(std::string(plattform::iconFuer(symbol)));
  bild->set_valign(Gtk::Align::START);
  box->append(*bild);
  box->append(daneben);
  return box;
}

}  // namespace

// The parameter b is moved from here, so everything below has to read b_.
TempoErgebnis::TempoErgebnis(Tempo& t, TempoBericht b) : Gtk::Box(Gtk::Orientation::VERTICAL, 12), t_(t), b_(std::move(b)) {
  append(*Gtk::make_managed<Gtk::Separator>());

  // Header row.
  auto* kopf = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* links = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  links->append(*text("Ergebnis", {"titel3"}));
  links->append(*text(tempo_texte::ergebnisZeile(b_), {"zweitrangig"}));
  links->set_hexpand(true);
  kopf->append(*links);
  auto* sichern = Gtk::make_managed<Gtk::Button>("Bericht sichern …");
  sichern->signal_clicked().connect([this] { t_.berichtSichern(); });
  kopf->append(*sichern);
  teilen_ = Gtk::make_managed<Gtk::MenuButton>();
  teilen_->set_child(*mitSymbol("square.and.arrow.up", *Gtk::make_managed<Gtk::Label>("Teilen")));
  // GTK calls this each time the menu is about to open, so the files and any error message are
  // those of that moment.
  teilen_->set_create_popup_func([this] { teilenZeigen(); });
  // The menu button and the button inside it, which takes the focus.
  vorlesen::benennen(*teilen_, "Teilen");
  if (Gtk::Widget* innen = teilen_->get_first_child()) vorlesen::benennen(*innen, "Teilen");
  kopf->append(*teilen_);
  auto* mail = Gtk::make_managed<Gtk::Button>();
  mail->set_child(*mitSymbol("envelope", *Gtk::make_managed<Gtk::Label>(tempo_texte::mailKnopf())));
  mail->set_tooltip_text(tempo_texte::mailHilfe());
  vorlesen::benennen(*mail, tempo_texte::mailKnopf());
  mail->signal_clicked().connect([this] { t_.anTannwerft(); });
  kopf->append(*mail);
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(sichern), static_cast<Gtk::Widget*>(teilen_), static_cast<Gtk::Widget*>(mail)})
    w->set_valign(Gtk::Align::START);
  append(*kopf);

  // The replay takes the report by value and keeps a copy of its own, independent of b_.
  rennen_ = Gtk::make_managed<RennenAnsehen>(b_);
  append(*rennen_);

  // Tiles.
  const std::vector<Kachel> kacheln = tempo_bericht::kacheln(b_);
  if (kacheln.empty()) {
    append(*text("Kein anderer Simulator gemessen. Unten stehen die Zeiten unseres Kerns.", {"zweitrangig"}));
  } else {
    auto* gitter = Gtk::make_managed<Gtk::FlowBox>();
    gitter->set_selection_mode(Gtk::SelectionMode::NONE);
    gitter->set_homogeneous(true);
    gitter->set_column_spacing(12);
    gitter->set_row_spacing(12);
    gitter->set_min_children_per_line(1);
    // Three tiles in a row need at least 3 x 260 + 2 x 12 = 804 pixels; a narrower view gets two
    // or one.
    gitter->set_max_children_per_line(3);
    for (const Kachel& k : kacheln) {
      const auto zeilen = tempo_texte::kachelZeilen(k);
      auto* kachel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
      kachel->add_css_class("kachel");
      kachel->set_size_request(260, -1);
      kachel->set_name(k.gegner.key);
      // Each pair is an index into zeilen and the style classes of that line, so kachelZeilen has
      // to give at least three lines: a small one, a large bold one and a plain one.
      for (auto [zeile, klassen] : {std::pair{0, std::vector<const char*>{"klein", "zweitrangig"}},
                                    std::pair{1, std::vector<const char*>{"fett", "gross"}},
                                    std::pair{2, std::vector<const char*>{}}}) {
        auto* l = text(zeilen[zeile]);
        for (const char* k : klassen) l->add_css_class(k);
        // A small natural width lets the grid put several tiles in a row; the tile's 260 is the minimum.
        l->set_max_width_chars(24);
        kachel->append(*l);
      }
      gitter->append(*kachel);
    }
    append(*gitter);
  }

  // All cases.
  auto* alle = Gtk::make_managed<Gtk::Expander>("Alle Schaltungen");
  vorlesen::benennen(*alle, "Alle Schaltungen");
  auto* liste = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  for (const TempoFall& f : b_.faelle) {
    auto* zeile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    zeile->set_margin_top(6);
    zeile->set_margin_bottom(6);
    auto* name = text(tempo_texte::fallName(f.fall), {"fett"});
    // An empty help text sets no tooltip.
    if (const std::string hilfe = tempo_texte::fallHilfe(f.fall); !hilfe.empty()) name->set_tooltip_text(hilfe);
    zeile->append(*name);
    zeile->append(*text(tempo_texte::fallZeile(f, b_.gegner), {"zweitrangig", "numeric"}));
    liste->append(*zeile);
    liste->append(*Gtk::make_managed<Gtk::Separator>());
  }
  alle->set_child(*liste);
  alle->set_expanded(false);
  append(*alle);

  // Hints.
  if (!b_.hinweise.empty()) {
    auto* hinweise = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    for (const std::string& h : b_.hinweise) hinweise->append(*mitSymbol("exclamationmark.circle", *text(h)));
    append(*hinweise);
  }
}

// No sharing picker on this desktop: a popover with the two files, "Im Ordner zeigen" and
// "Dateien kopieren" (both files on the clipboard as a file list).
void TempoErgebnis::teilenZeigen() {
  auto* popover = Gtk::make_managed<Gtk::Popover>();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  box->set_margin(10);
  // The buttons below capture this result by copy, so they work on the files of this opening even
  // after this method has returned.
  const auto dateien = t_.berichtDateien();
  if (dateien) {
    for (const auto& d : *dateien) box->append(*text(d.filename().string(), {"klein"}));
    auto* zeigen = Gtk::make_managed<Gtk::Button>("Im Ordner zeigen");
    // The bare popover pointer holds because the button sits inside that popover and cannot be
    // clicked without it.
    zeigen->signal_clicked().connect([dateien, popover] {
      popover->popdown();
      TempoFenster::imDateimanagerZeigen(*dateien);
    });
    auto* kopieren = Gtk::make_managed<Gtk::Button>("Dateien kopieren");
    kopieren->signal_clicked().connect([this, dateien, popover] {
      std::vector<Glib::RefPtr<Gio::File>> liste;
      for (const auto& d : *dateien) liste.push_back(Gio::File::create_for_path(d.string()));
      GSList* dateiliste = nullptr;
      // Prepending reverses the order, so the walk goes backwards: for files A and B it puts in B,
      // then A, and the list reads A, B. This also avoids walking to the end for each append.
      for (auto it = liste.rbegin(); it != liste.rend(); ++it) dateiliste = g_slist_prepend(dateiliste, (*it)->gobj());
      GdkFileList* fl = gdk_file_list_new_from_list(dateiliste);
      // Frees only the list's nodes. The files belong to liste, and the new file list holds
      // references of its own.
      g_slist_free(dateiliste);
      GValue wert = G_VALUE_INIT;
      g_value_init(&wert, GDK_TYPE_FILE_LIST);
      // The value takes over fl, so g_value_unset below releases it and no separate free may
      // follow. The clipboard keeps its own copy of the value.
      g_value_take_boxed(&wert, fl);
      gdk_clipboard_set_value(get_clipboard()->gobj(), &wert);
      g_value_unset(&wert);
      popover->popdown();
    });
    box->append(*zeigen);
    box->append(*kopieren);
  } else if (const std::optional<std::string>& meldung = t_.meldung()) {
    // The files could not be written: the popover says why and the way out, as the window's message does.
    Gtk::Label* warum = text(*meldung);
    warum->set_max_width_chars(60);
    box->append(*warum);
  }
  popover->set_child(*box);
  // Setting the popover replaces the one from the opening before, which the button then lets go.
  teilen_->set_popover(*popover);
}
