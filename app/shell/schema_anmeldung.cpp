/*
 * Bridges WebKit's custom-scheme requests to a shared `Schema`. `bearbeiten` splits them by path:
 * a static file is read and answered at once, while a service path takes a trip to the background,
 * where the body is read and the service runs, and back to the main loop for the reply. Both ways
 * end in `schemaAntworten`, which turns a `Lieferung` into a WebKit response. Across the trip the
 * closures own what they need: a reference on the request, the body stream and a share of the
 * `Schema`.
 */
#include "shell/schema_anmeldung.h"

#include <string>
#include <utility>

#include <libsoup/soup.h>

#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"

namespace {

// The request body, read to its end; nothing when the request has none.
Schema::Koerper koerperLesen(GInputStream* strom) {
  if (!strom) return std::nullopt;
  std::string daten;
  char puffer[64 * 1024];
  for (;;) {
    // This read blocks until data arrives, so it must stay off the main thread. Chunks are
    // appended with their length, so NUL bytes in a body survive.
    gssize gelesen = g_input_stream_read(strom, puffer, sizeof puffer, nullptr, nullptr);
    if (gelesen <= 0) break;
    daten.append(puffer, static_cast<size_t>(gelesen));
  }
  g_input_stream_close(strom, nullptr, nullptr);
  return daten;
}

void bearbeiten(WebKitURISchemeRequest* anfrage, gpointer daten) {
  const auto& schema = *static_cast<std::shared_ptr<const Schema>*>(daten);
  const char* uri = webkit_uri_scheme_request_get_uri(anfrage);
  std::string pfad = Schema::pfadAus(uri ? uri : "");
  const char* methodeRoh = webkit_uri_scheme_request_get_http_method(anfrage);
  // A missing or empty method counts as GET.
  std::string methode = methodeRoh && *methodeRoh ? methodeRoh : "GET";

  if (!Schema::istDienst(pfad)) {
    schemaAntworten(anfrage, schema->datei(pfad));
    return;
  }
  // Held until the reply: WebKit tells no one when a page goes away, so a late reply must stay possible.
  g_object_ref(anfrage);
  GInputStream* strom = webkit_uri_scheme_request_get_http_body(anfrage);
  // `schema` is captured as a copy of the shared pointer, so the job keeps it alive even if the
  // context drops its own.
  plattform::imHintergrund([schema, anfrage, strom, methode = std::move(methode), pfad = std::move(pfad)] {
    Schema::Koerper koerper = koerperLesen(strom);
    if (strom) g_object_unref(strom);
    // Shared, so that copying the closure for the main loop copies a pointer and not the body.
    auto antwort = std::make_shared<Lieferung>(schema->beantworten(methode, pfad, koerper));
    plattform::aufHauptschleife([anfrage, antwort] {
      schemaAntworten(anfrage, *antwort);
      g_object_unref(anfrage);
    });
  });
}

void schemaLoslassen(gpointer daten) { delete static_cast<std::shared_ptr<const Schema>*>(daten); }

}  // namespace

void schemaAnmelden(WebKitWebContext* kontext, std::shared_ptr<const Schema> schema) {
  webkit_web_context_register_uri_scheme(kontext, "phasenhof", bearbeiten,
                                         new std::shared_ptr<const Schema>(std::move(schema)), schemaLoslassen);
}

void schemaAntworten(WebKitURISchemeRequest* anfrage, const Lieferung& antwort) {
  // `g_bytes_new` copies the body, so `antwort` may go as soon as this function returns, even if
  // WebKit still reads the stream.
  GBytes* bytes = g_bytes_new(antwort.daten.data(), antwort.daten.size());
  GInputStream* strom = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* rueck =
      webkit_uri_scheme_response_new(strom, static_cast<gint64>(antwort.daten.size()));
  webkit_uri_scheme_response_set_status(rueck, static_cast<guint>(antwort.status), nullptr);
  webkit_uri_scheme_response_set_content_type(rueck, antwort.art.c_str());
  // The content type also goes into the headers: set_content_type alone never reaches the page's script.
  SoupMessageHeaders* kopf = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(kopf, "Content-Type", antwort.art.c_str());
  soup_message_headers_append(kopf, "Content-Length", std::to_string(antwort.daten.size()).c_str());
  soup_message_headers_append(kopf, "Cache-Control", "no-store");
  if (antwort.ablage) {
    soup_message_headers_append(kopf, "Content-Disposition", anhangKopf(*antwort.ablage).c_str());
  }
  // The response takes over `kopf`, which is why it is not released below with the others.
  webkit_uri_scheme_response_set_http_headers(rueck, kopf);
  webkit_uri_scheme_request_finish_with_response(anfrage, rueck);
  g_object_unref(rueck);
  g_object_unref(strom);
  g_bytes_unref(bytes);
}
