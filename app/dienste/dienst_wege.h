// The route table of the local service: GET /v1/info, POST /v1/run, POST /v1/expectation, every path
// below "/api/" to the job service, else 404. Runs of the service go to no history. Safe from any thread;
// a route may wait long for the gateway's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gemeinsam/lieferung.h"

namespace dienst {

// Method (compared case-sensitively), path without query and the body bytes → status and reply object.
Lieferung antwort(const std::string& methode, const std::string& pfad, const std::string& koerper);

// True for the requests that `antwort` answers at once, without waiting for the library or a long lock:
// the service description once it is known, the job service's status and session, and unknown routes.
bool sofort(const std::string& methode, const std::string& pfad);

// True for the requests whose route never calls the library: every path below "/api/" but the machine
// record, which asks the library once. They need not wait for the library's requests.
bool ohneKern(const std::string& methode, const std::string& pfad);

// Once the service is idle: gives back what the library keeps for its next run, when a route used it since
// the last call. Waits for the library; call it off the I/O threads.
void aufraeumen();

// The reply to a request whose announced body is beyond its route's own limit, decided before the body is
// read: the job service's refusal for a body above its limit; nothing otherwise.
std::optional<Lieferung> vorab(const std::string& methode, const std::string& pfad,
                                                    uint64_t laenge);

}  // namespace dienst
