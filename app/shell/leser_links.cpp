/*
 * Decides where a navigation in the reader's web view goes. WebKit's decide-policy signal reaches
 * entscheidungTreffen, which takes out the address, lets entscheiden judge it by its scheme alone
 * and carries the answer out on the policy decision. No state is kept, so the handler is connected
 * without user data.
 */
#include "shell/leser_links.h"

#include <string_view>

#include "plattform/draussen.h"

namespace {

gboolean entscheidungTreffen(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType typ,
                             gpointer) {
  // New windows and responses are not judged here; FALSE leaves them to WebKit's default handling.
  if (typ != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* aktion =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung));
  WebKitURIRequest* anfrage = aktion ? webkit_navigation_action_get_request(aktion) : nullptr;
  const char* uri = anfrage ? webkit_uri_request_get_uri(anfrage) : nullptr;
  switch (LeserLinks::entscheiden(uri)) {
    case LeserLinks::Entscheidung::laden:
      webkit_policy_decision_use(entscheidung);
      break;
    case LeserLinks::Entscheidung::draussen:
      // uri is not null here, since entscheiden answers nichts for null.
      plattform::draussenOeffnen(uri);
      webkit_policy_decision_ignore(entscheidung);
      break;
    case LeserLinks::Entscheidung::nichts:
      webkit_policy_decision_ignore(entscheidung);
      break;
  }
  return TRUE;
}

}  // namespace

LeserLinks::Entscheidung LeserLinks::entscheiden(const char* uri) {
  if (!uri) return Entscheidung::nichts;
  std::string_view text(uri);
  // In "mailto:x" the colon is at 6, which leaves "mailto"; a text without a colon has no scheme
  // to judge.
  size_t doppelpunkt = text.find(':');
  if (doppelpunkt == std::string_view::npos) return Entscheidung::nichts;
  std::string_view schema = text.substr(0, doppelpunkt);
  if (schema == "phasenhof") return Entscheidung::laden;
  if (schema == "http" || schema == "https" || schema == "mailto") return Entscheidung::draussen;
  return Entscheidung::nichts;
}

void LeserLinks::anschliessen(WebKitWebView* web) {
  g_signal_connect(web, "decide-policy", G_CALLBACK(entscheidungTreffen), nullptr);
}
