// Serves the scheme "phasenhof" to every web view of one WebKit context through one `Schema`. Static files
// are answered on the main thread; lab and job-API requests (reading the body included) run on the elastic
// pool and are answered on the main loop. Every request is held until it has been answered exactly once,
// even when its page has gone meanwhile. Register once per context, on the main thread.
#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "gemeinsam/lieferung.h"
#include "shell/schema.h"

// Registers `schema` as the handler of "phasenhof" in `kontext`; the context keeps it for its lifetime.
void schemaAnmelden(WebKitWebContext* kontext, std::shared_ptr<const Schema> schema);

// Answers one request with a reply: status, the body, and the headers Content-Type, Content-Length,
// Cache-Control "no-store" and, for a download, Content-Disposition. Main thread.
void schemaAntworten(WebKitURISchemeRequest* anfrage, const Lieferung& antwort);
