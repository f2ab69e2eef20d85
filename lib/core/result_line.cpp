/*
 * Builds the answer line in one growing string: the constructor opens the object, the field
 * methods append to it, and finish closes it and gives the string away.
 */
#include "core/result_line.h"

#include <utility>

#include "core/seconds.h"
#include "numtext/numtext.h"

namespace ph {

ResultLine::ResultLine(long long qubits, size_t reserve) {
  text_.reserve(reserve);
  text_ += "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":";
  append_int(text_, qubits);
}

// The leading comma is always right because the head has already written two fields.
void ResultLine::key(std::string_view name) {
  text_ += ",\"";
  text_ += name;
  text_ += "\":";
}

void ResultLine::real(std::string_view name, double value) {
  key(name);
  append_g17(text_, value);
}

void ResultLine::integer(std::string_view name, long long value) {
  key(name);
  append_int(text_, value);
}

void ResultLine::count(std::string_view name, unsigned long long value) {
  key(name);
  append_uint(text_, value);
}

void ResultLine::flag(std::string_view name, bool value) {
  key(name);
  text_ += value ? "true" : "false";
}

void ResultLine::word(std::string_view name, std::string_view value) {
  key(name);
  text_ += '"';
  text_ += value;
  text_ += '"';
}

void ResultLine::fields(std::string_view body) {
  // An empty body would otherwise leave a stray comma.
  if (body.empty()) return;
  text_ += ',';
  text_ += body;
}

std::string ResultLine::finish(std::chrono::steady_clock::time_point start) {
  real("total_seconds", seconds_since(start));
  text_ += "}\n";
  // A member is not moved implicitly; the line is used up afterwards.
  return std::move(text_);
}

}  // namespace ph
