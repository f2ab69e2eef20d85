/*
 * Turns the menu table into one Gio menu and one action per item, then keeps both in step with the
 * windows, the situation and the local service. The constructor fills the actions, the early keys
 * and the window section first and only then takes in the windows already open, since their
 * handling uses all three. After that signals drive the work: a window that joins gets the early
 * keys and a list entry, a change of the active window applies the enabling rules again, and the
 * service's report redraws its item.
 */
#include "shell/menue.h"

#include <glibmm/main.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/shortcutcontroller.h>
#include <sigc++/adaptors/track_obj.h>

#include "dienste/lokaler_dienst.h"
#include "kern/kern.h"

namespace {

Glib::RefPtr<Gio::MenuItem> eintrag(const menue::Punkt& p) {
  auto item = Gio::MenuItem::create(p.titel, "app." + p.aktion);
  if (!p.taste.empty()) item->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(p.taste));
  return item;
}

}  // namespace

MenueLeiste::MenueLeiste(Glib::RefPtr<Gtk::Application> anwendung, Handlungen handlungen,
                         std::function<menue::Lage()> lage)
    : anwendung_(std::move(anwendung)), lage_(std::move(lage)), leiste_(Gio::Menu::create()) {
  for (const menue::Menue& m : menue::leiste(Fassung::store)) {
    auto untermenue = Gio::Menu::create();
    auto abschnitt = Gio::Menu::create();
    for (const menue::Punkt& p : m.punkte) {
      if (p.trenner()) {
        // An empty section is not added, so a separator at the start or two in a row leave no
        // trace.
        if (abschnitt->get_n_items() > 0) untermenue->append_section(abschnitt);
        abschnitt = Gio::Menu::create();
        continue;
      }
      abschnitt->append_item(eintrag(p));
      // Only the service item has a boolean state, which the menu shows as a check mark;
      // dienstZeigen() sets it.
      Glib::RefPtr<Gio::SimpleAction> a = p.aktion == "dienstSchalten"
                                              ? Gio::SimpleAction::create_bool(p.aktion, false)
                                              : Gio::SimpleAction::create(p.aktion);
      auto h = handlungen.find(p.aktion);
      // An action without a function in handlungen still exists and can be enabled, but activating
      // it does nothing.
      std::function<void()> tun = h == handlungen.end() ? std::function<void()>() : h->second;
      a->signal_activate().connect([tun](const Glib::VariantBase&) {
        if (tun) tun();
      });
      anwendung_->add_action(a);
      aktionen_[p.aktion] = a;
      // Control+R belongs to one action of its own (below); the items only show it.
      if (!p.taste.empty() && p.taste != "<Control>r") anwendung_->set_accels_for_action("app." + p.aktion, {p.taste});
      // The editing items act on the focused widget, which answers their keys itself.
      if (!p.taste.empty() && m.titel != "Bearbeiten")
        vorab_.emplace_back(p.taste, p.taste == "<Control>r" ? std::string(menue::strgR) : p.aktion);
      // dienstZeigen() replaces the last item of this section, so the service item must stay the
      // last one in it.
      if (p.aktion == "dienstSchalten") dienstAbschnitt_ = abschnitt;
    }
    if (abschnitt->get_n_items() > 0) untermenue->append_section(abschnitt);
    if (m.titel == "Fenster") {
      fensterAbschnitt_ = Gio::Menu::create();
      untermenue->append_section(fensterAbschnitt_);
    }
    leiste_->append_submenu(m.titel.empty() ? "Phasenhof" : m.titel, untermenue);
  }

  // Control+R computes in the Pro window and reloads in the main window: whichever of the two is enabled.
  auto strgR = Gio::SimpleAction::create(std::string(menue::strgR));
  // track_object ties the connection to the bar, which is a sigc::trackable, so the application
  // can outlive the bar without calling into it.
  strgR->signal_activate().connect(sigc::track_object([this](const Glib::VariantBase&) {
    for (const char* name : {"profiRechnen", "neu"}) {
      auto a = aktion(name);
      if (a && a->get_enabled()) {
        a->activate();
        return;
      }
    }
  }, *this));
  anwendung_->add_action(strgR);
  aktionen_[std::string(menue::strgR)] = strgR;
  anwendung_->set_accels_for_action("app." + std::string(menue::strgR), {"<Control>r"});

  // This action is not put into aktionen_, so anwenden() does not touch it and it stays enabled.
  auto waehlen = Gio::SimpleAction::create("fensterWaehlen", Glib::VARIANT_TYPE_INT32);
  waehlen->signal_activate().connect(sigc::track_object([this](const Glib::VariantBase& wert) {
    int i = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(wert).get();
    if (i < 0 || i >= int(gelistet_.size())) return;
    // The listed pointer is only compared with the windows open now and not followed, so an entry
    // for a window that is gone does nothing.
    for (Gtk::Window* w : anwendung_->get_windows()) {
      if (w == gelistet_[i]) w->present();
    }
  }, *this));
  anwendung_->add_action(waehlen);

  anwendung_->set_menubar(leiste_);
  anwendung_->signal_window_added().connect(sigc::mem_fun(*this, &MenueLeiste::fensterHinzugekommen));
  anwendung_->signal_window_removed().connect(sigc::track_object([this](Gtk::Window*) {
    // After the removal is complete, so the list no longer holds the window.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MenueLeiste::fensterAuflisten));
  }, *this));
  anwendung_->property_active_window().signal_changed().connect(sigc::mem_fun(*this, &MenueLeiste::anwenden));
  for (Gtk::Window* w : anwendung_->get_windows()) fensterHinzugekommen(w);
  anwenden();

  // The service item follows the service, whoever starts or stops it.
  LokalerDienst::shared().beobachten([this, lebt = std::weak_ptr<int>(lebt_)] {
    if (lebt.expired()) return;  // a call posted just before the bar went away
    LokalerDienst& dienst = LokalerDienst::shared();
    dienstZeigen(dienst.laeuft(), dienst.port());
  });
  // The service may have been started before the bar existed, and the observer set above reports
  // later changes.
  if (LokalerDienst::shared().laeuft()) dienstZeigen(true, LokalerDienst::shared().port());
}

// Takes the observer away first; a report already posted finds lebt_ expired, since that member
// goes with the bar.
MenueLeiste::~MenueLeiste() { LokalerDienst::shared().beobachten(nullptr); }

Glib::RefPtr<Gio::SimpleAction> MenueLeiste::aktion(const std::string& name) const {
  auto it = aktionen_.find(name);
  return it == aktionen_.end() ? Glib::RefPtr<Gio::SimpleAction>() : it->second;
}

void MenueLeiste::anwenden() {
  menue::Lage lage = lage_ ? lage_() : menue::Lage{};
  for (auto& [name, a] : aktionen_) {
    bool an = menue::freigegeben(name, lage);
    if (a->get_enabled() != an) a->set_enabled(an);
  }
}

void MenueLeiste::dienstZeigen(bool laeuft, int port) {
  auto a = aktion("dienstSchalten");
  if (!a || !dienstAbschnitt_) return;
  // Shown already (the switch and the service's own report both call this): leave the open menu alone.
  if (dienstGezeigt_ == std::make_pair(laeuft, port)) return;
  dienstGezeigt_ = {laeuft, port};
  a->set_state(Glib::Variant<bool>::create(laeuft));
  // A Gio menu keeps a copy of what was appended, so a new title needs a new item in the old one's
  // place.
  int letzter = dienstAbschnitt_->get_n_items() - 1;
  dienstAbschnitt_->remove(letzter);
  dienstAbschnitt_->append_item(eintrag({menue::dienstTitel(laeuft, port), "dienstSchalten", "", true}));
}

void MenueLeiste::fensterHinzugekommen(Gtk::Window* fenster) {
  if (auto* app = dynamic_cast<Gtk::ApplicationWindow*>(fenster)) {
    app->set_show_menubar(true);
  } else {
    leisteEinsetzen(*fenster);
  }
  tastenVorab(*fenster);
  fenster->property_title().signal_changed().connect(sigc::mem_fun(*this, &MenueLeiste::fensterAuflisten));
  fensterAuflisten();
  anwenden();
}

void MenueLeiste::leisteEinsetzen(Gtk::Window& fenster) {
  // A plain window gets the bar above its content, once; sheets and dialogs (transient for another
  // window) get none.
  if (fenster.get_transient_for()) return;
  GtkWidget* kind = gtk_window_get_child(fenster.gobj());
  if (!kind || g_object_get_data(G_OBJECT(fenster.gobj()), "phasenhof-menueleiste")) return;
  // The mark stays on the window, so one that leaves the application and joins again does not get
  // a second bar.
  g_object_set_data(G_OBJECT(fenster.gobj()), "phasenhof-menueleiste", GINT_TO_POINTER(1));
  GtkWidget* kasten = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* leiste = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(leiste_->gobj()));
  // Taking the child out drops the window's reference, which may be the last one. The extra
  // reference keeps the content alive until the box holds its own.
  g_object_ref(kind);
  gtk_window_set_child(fenster.gobj(), nullptr);
  gtk_widget_set_vexpand(kind, TRUE);
  gtk_box_append(GTK_BOX(kasten), leiste);
  gtk_box_append(GTK_BOX(kasten), kind);
  g_object_unref(kind);
  gtk_window_set_child(fenster.gobj(), kasten);
}

void MenueLeiste::tastenVorab(Gtk::Window& fenster) {
  if (g_object_get_data(G_OBJECT(fenster.gobj()), "phasenhof-menuetasten")) return;
  g_object_set_data(G_OBJECT(fenster.gobj()), "phasenhof-menuetasten", GINT_TO_POINTER(1));
  auto regler = Gtk::ShortcutController::create();
  regler->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  for (const auto& [taste, name] : vorab_) {
    // The action is looked up at each key press, and the result false lets the key travel on to
    // the focused widget.
    auto tun = Gtk::CallbackAction::create(
        [name = name, lebt = std::weak_ptr<int>(lebt_), this](Gtk::Widget&, const Glib::VariantBase&) {
          if (lebt.expired()) return false;
          Glib::RefPtr<Gio::SimpleAction> a = aktion(name);
          // A disabled item leaves its key to the focused widget.
          if (!a || !a->get_enabled()) return false;
          a->activate();
          return true;
        });
    regler->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(taste), tun));
  }
  fenster.add_controller(regler);
}

void MenueLeiste::fensterAuflisten() {
  if (!fensterAbschnitt_) return;
  fensterAbschnitt_->remove_all();
  gelistet_.clear();
  for (Gtk::Window* w : anwendung_->get_windows()) {
    auto item = Gio::MenuItem::create(w->get_title(), "");
    // The target is the position the window is about to get in gelistet_: the first gets 0, the
    // second 1. Both lists are emptied and filled together, or an item would bring up the wrong
    // window.
    item->set_action_and_target("app.fensterWaehlen", Glib::Variant<int>::create(int(gelistet_.size())));
    fensterAbschnitt_->append_item(item);
    gelistet_.push_back(w);
  }
}
