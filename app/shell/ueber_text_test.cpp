// The About text with and without a graphics device in the capability answer.
#include "shell/ueber_text.h"

#include <gtest/gtest.h>

namespace {

// Feeds ten capability answers to text(). The first three print the graphics lines, even with an
// empty widths object, which reads as zeros; a missing or null name, a fractional width or an
// array in place of an object prints neither line.
TEST(UeberText, GraphicsLinesOnlyWithANameAndIntegerWidths) {
  struct Fall {
    const char* faehigkeiten;
    const char* mitte;  // what stands between the core line and the processor line
  };
  // The first answer's single_complex is not printed, yet it has to be an integer too, because the
  // check covers the whole object.
  const Fall faelle[] = {
      {R"({"gpu_name":"pthread-x","gpu_dense_qubits":{"exact_complex":30,"exact_real":31,"single_complex":31}})",
       "Grafik: pthread-x\nDicht auf diesem Rechner: 30 Qubits exakt komplex, 31 exakt reell\n"},
      {R"({"gpu_name":"g","gpu_dense_qubits":{"exact_real":28}})",
       "Grafik: g\nDicht auf diesem Rechner: 0 Qubits exakt komplex, 28 exakt reell\n"},
      {R"({"gpu_name":"g","gpu_dense_qubits":{}})", "Grafik: g\nDicht auf diesem Rechner: 0 Qubits exakt komplex, 0 exakt reell\n"},
      {R"({"gpu_dense_qubits":{"exact_complex":30}})", ""},
      {R"({"gpu_name":null,"gpu_dense_qubits":{"exact_complex":30}})", ""},
      {R"({"gpu_name":"g","gpu_dense_qubits":{"exact_complex":30.5}})", ""},
      {R"({"gpu_name":"g","gpu_dense_qubits":[30]})", ""},
      {R"({"gpu_name":"g"})", ""},
      {R"({})", ""},
      {R"([])", ""},
  };
  for (const auto& f : faelle) {
    std::string t = ueber::text("1.2.3", nlohmann::json::parse(f.faehigkeiten), 8);
    // The middle part sits directly between the core and processor lines, so an empty one proves
    // that nothing is printed there.
    std::string erwartet = std::string("Quantensimulation auf diesem Rechner, von der Phasenhof-Gruppe.\n\n"
                                       "Rechenkern: 1.2.3\n") + f.mitte + "Prozessor: 8 Rechenfäden\n\n";
    // Only the beginning is compared, which leaves the wording of the terms open; the streamed
    // JSON names the failing case.
    EXPECT_EQ(t.substr(0, erwartet.size()), erwartet) << f.faehigkeiten;
    EXPECT_NE(t.find("kontakt@phasenhof.example"), std::string::npos);
  }
}

TEST(UeberText, MessageByEdition) {
  // Outside the store edition the version passed in is ignored.
  EXPECT_EQ(ueber::nachricht(false, "2.0"), "Phasenhof 0.9 Beta");
  EXPECT_EQ(ueber::nachricht(true, "2.0"), "Phasenhof 2.0");
  // An empty version keeps the trailing space.
  EXPECT_EQ(ueber::nachricht(true, ""), "Phasenhof ");
}

}  // namespace
