/*
 * Rewrites the stored draft in the settings, or stores a Bell-pair example when there is no draft
 * text.
 */
#include "shell/profi_naht.h"

#include "plattform/vorgaben.h"

namespace {

// The first example of the Pro window: the Bell pair in OpenQASM.
constexpr const char* kBellText =
    "OPENQASM 2.0;\n"
    "include \"qelib1.inc\";\n"
    "qreg q[2];\n"
    "creg c[2];\n"
    "h q[0];\n"
    "cx q[0], q[1];\n"
    "measure q -> c;\n";

}  // namespace

void ProfiNaht::entwurfSichern() {
  auto& vorgaben = plattform::Vorgaben::global();
  auto text = vorgaben.text("profiEntwurfText");
  auto format = vorgaben.text("profiEntwurfFormat");
  auto titel = vorgaben.text("profiEntwurfTitel");
  // Only a missing text brings in the example, which then also replaces any stored format and
  // title.
  if (!text) {
    text = kBellText;
    format = "qasm";
    titel = "Bell-Paar";
  }
  vorgaben.setzeText("profiEntwurfText", *text);
  // Any format but "eigen", a missing one included, is stored as "qasm".
  vorgaben.setzeText("profiEntwurfFormat", format == "eigen" ? "eigen" : "qasm");
  vorgaben.setzeText("profiEntwurfTitel", titel.value_or(""));
}
