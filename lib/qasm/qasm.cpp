#include "qasm/qasm.h"

#include <exception>
#include <new>

#include "core/error_json.h"
#include "numtext/json_escape.h"
#include "numtext/numtext.h"
#include "qasm/leser.h"

namespace ph::qasm {

namespace {

std::string antwort(const Ergebnis& e) {
  std::string out;
  // The program is by far the longest part: one allocation for all of it.
  out.reserve(e.program.size() + e.program.size() / 8 + 8 * e.measure.size() + 32 * e.cregs.size() + 160);
  out += "{\"qubits\":";
  append_int(out, e.qubits);
  out += ",\"clbits\":";
  append_int(out, e.clbits);
  out += ",\"version\":";
  append_int(out, e.version);
  out += e.dynamic ? ",\"dynamic\":true" : ",\"dynamic\":false";
  out += e.measured ? ",\"measured\":true" : ",\"measured\":false";
  out += ",\"measure\":[";
  for (std::size_t i = 0; i < e.measure.size(); ++i) {
    if (i) out += ',';
    append_int(out, e.measure[i]);
  }
  out += "],\"cregs\":[";
  for (std::size_t i = 0; i < e.cregs.size(); ++i) {
    if (i) out += ',';
    // Names are letters, digits, "_" and bytes from 0x80 on; bytes that are not valid UTF-8 become U+FFFD
    // so that the answer stays valid JSON.
    out += "[\"";
    out += json_string_body(e.cregs[i].first);
    out += "\",";
    append_int(out, e.cregs[i].second);
    out += ']';
  }
  out += "],\"program\":\"";
  // Lines joined by the JSON escape of a line feed; the last line's feed is left out.
  std::size_t von = 0;
  while (von < e.program.size()) {
    const std::size_t ende = e.program.find('\n', von);
    if (von) out += "\\n";
    out.append(e.program, von, ende - von);
    von = ende + 1;
  }
  out += "\"}";
  return out;
}

}  // namespace

std::string translate(std::string_view text) {
  try {
    detail::Leser leser{text};
    return antwort(leser.lesen());
  } catch (const std::bad_alloc&) {
    // The reader's own memory is bounded, but the caller's process may still run short; the caller hears the
    // words the library uses for memory everywhere.
    return error_json("Not enough memory for the state");
  } catch (const std::exception& e) {
    return error_json(e.what());
  }
}

}  // namespace ph::qasm
