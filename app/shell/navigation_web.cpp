/*
 * Connects three WebKit signals to the rules in navigation:: and carries out what those rules
 * answer. A navigation or new-window request is allowed in place, or ignored and passed to
 * ausfuehren; a response is shown, saved or turned into a download. Turning it into a download
 * makes the network session emit download-started, so control comes back through downloadBegonnen.
 * The handlers share one Steuerung as a raw pointer, so it must stay alive at its address while
 * they are connected.
 */
#include "shell/navigation_web.h"

#include "plattform/draussen.h"
#include "shell/herunterladen_dialog.h"
#include "shell/navigation.h"
#include "shell/steuerung.h"

namespace {

// Carries out a way whose policy decision, if there was one, has already been answered.
void ausfuehren(Steuerung& s, WebKitWebView* web, const navigation::Weg& weg) {
  using A = navigation::Weg::Art;
  switch (weg.art) {
    case A::draussen:
      plattform::draussenOeffnen(weg.adresse);
      break;
    case A::laden:
      // Loads into the same view, even for a link that asked for a new window, and this load
      // passes through entscheiden again as a navigation of its own.
      webkit_web_view_load_uri(web, weg.adresse.c_str());
      break;
    case A::sichern:
      herunterladen::sichern(weg.adresse, s.schema(), s.fenster());
      break;
    case A::profi:
      s.profiZeigen(weg.programm, weg.titel);
      break;
    // Nothing to do here: entscheiden answers erlauben itself, and for neueAnsicht both mean that
    // no window opens.
    case A::erlauben:
    case A::abbrechen:
      break;
  }
}

std::string kopf(WebKitURIResponse* antwort, const char* name) {
  SoupMessageHeaders* koepfe = webkit_uri_response_get_http_headers(antwort);
  // A response without HTTP headers and one lacking this header both give an empty string; the
  // value is copied, since soup owns the original.
  const char* wert = koepfe ? soup_message_headers_get_one(koepfe, name) : nullptr;
  return wert ? wert : "";
}

gboolean entscheiden(WebKitWebView* web, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType typ,
                     gpointer daten) {
  auto& s = *static_cast<Steuerung*>(daten);
  if (typ == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* r = WEBKIT_RESPONSE_POLICY_DECISION(entscheidung);
    WebKitURIResponse* antwort = webkit_response_policy_decision_get_response(r);
    const char* uri = webkit_uri_response_get_uri(antwort);
    switch (navigation::antwort(uri ? uri : "", kopf(antwort, "Content-Disposition"),
                                webkit_response_policy_decision_is_mime_type_supported(r))) {
      case navigation::Antwort::erlauben:
        webkit_policy_decision_use(entscheidung);
        break;
      case navigation::Antwort::sichern:
        webkit_policy_decision_ignore(entscheidung);
        herunterladen::sichern(uri, s.schema(), s.fenster());
        break;
      case navigation::Antwort::herunterladen:
        webkit_policy_decision_download(entscheidung);
        break;
    }
    // TRUE tells WebKit that the decision is answered, so its default handling does not run.
    return TRUE;
  }

  auto* n = WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung);
  WebKitNavigationAction* handlung = webkit_navigation_policy_decision_get_navigation_action(n);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(handlung));
  if (!uri) {
    webkit_policy_decision_ignore(entscheidung);
    return TRUE;
  }
  // WebKitGTK tells a link's download attribute by starting a download at once, never here.
  navigation::Weg weg = typ == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? navigation::neuesFenster(uri)
                                                                               : navigation::handlung(uri, false);
  if (weg.art == navigation::Weg::Art::erlauben) {
    webkit_policy_decision_use(entscheidung);
  } else {
    webkit_policy_decision_ignore(entscheidung);
    ausfuehren(s, web, weg);
  }
  return TRUE;
}

// A new view is never made; the request goes where a new window's would (in case it got past the policy).
GtkWidget* neueAnsicht(WebKitWebView* web, WebKitNavigationAction* handlung, gpointer daten) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(handlung));
  ausfuehren(*static_cast<Steuerung*>(daten), web, navigation::neuesFenster(uri ? uri : ""));
  return nullptr;
}

void downloadBegonnen(WebKitNetworkSession*, WebKitDownload* download, gpointer daten) {
  auto& s = *static_cast<Steuerung*>(daten);
  herunterladen::downloadUebernehmen(download, s.schema(), s.fenster());
}

}  // namespace

// Only the session's handler id is returned; the two handlers on the view end with the view,
// whereas the session can outlive it.
gulong navigationVerbinden(Steuerung& steuerung) {
  WebKitWebView* web = steuerung.web();
  g_signal_connect(web, "decide-policy", G_CALLBACK(entscheiden), &steuerung);
  g_signal_connect(web, "create", G_CALLBACK(neueAnsicht), &steuerung);
  // The session is the default one, shared by every view of the process (the reader window's too).
  return g_signal_connect(webkit_web_view_get_network_session(web), "download-started",
                          G_CALLBACK(downloadBegonnen), &steuerung);
}
