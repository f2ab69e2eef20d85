/*
 * Supplies the two tables that Leser::anwenden consults for a gate name without a user definition:
 * first the native instructions, then definitions written as OpenQASM text. That text is read once
 * by Leser::lies_def, and koerper stores each body as tokens. Expanding a library gate replays
 * those tokens, and each call in them goes through anwenden again, so a body may use native gates
 * or other library gates, as ecr uses rzx.
 */
#include "qasm/bibliothek.h"

namespace ph::qasm::detail {

// The two numbers are the parameter and qubit counts that pruefe enforces before an instruction is
// emitted; neither may exceed three, the room anwenden counts on. Several names may share one
// instruction: u1, p and phase all give P. The transparent comparison allows lookup by
// string_view.
const std::map<std::string, Nativ, std::less<>>& nativ() {
  static const std::map<std::string, Nativ, std::less<>> table = {
      {"x", {"X", 0, 1}},       {"y", {"Y", 0, 1}},       {"z", {"Z", 0, 1}},
      {"h", {"H", 0, 1}},       {"s", {"S", 0, 1}},       {"sdg", {"SDG", 0, 1}},
      {"t", {"T", 0, 1}},       {"tdg", {"TDG", 0, 1}},   {"sx", {"SX", 0, 1}},
      {"sxdg", {"SXDG", 0, 1}}, {"rx", {"RX", 1, 1}},     {"ry", {"RY", 1, 1}},
      {"rz", {"RZ", 1, 1}},     {"p", {"P", 1, 1}},       {"u1", {"P", 1, 1}},
      {"phase", {"P", 1, 1}},   {"u3", {"U", 3, 1}},      {"u", {"U", 3, 1}},
      {"U", {"U", 3, 1}},       {"cx", {"CX", 0, 2}},     {"CX", {"CX", 0, 2}},
      {"cnot", {"CX", 0, 2}},   {"cy", {"CY", 0, 2}},     {"cz", {"CZ", 0, 2}},
      {"swap", {"SWAP", 0, 2}}, {"cp", {"CP", 1, 2}},     {"cu1", {"CP", 1, 2}},
      {"cphase", {"CP", 1, 2}}, {"ccx", {"CCX", 0, 3}},   {"toffoli", {"CCX", 0, 3}},
  };
  return table;
}

// Line 1 is this comment, so the definitions sit on lines 2 onwards; errors inside a library body name
// those lines.
const char* const BIBLIOTHEK =
    "// built-in gate library\n"
    "gate ch a, b { s b; h b; t b; cx a,b; tdg b; h b; sdg b; }\n"
    "gate crx(lam) a, b { u1(pi/2) b; cx a,b; u3(-lam/2,0,0) b; cx a,b; u3(lam/2,-pi/2,0) b; }\n"
    "gate cry(lam) a, b { ry(lam/2) b; cx a,b; ry(-lam/2) b; cx a,b; }\n"
    "gate crz(lam) a, b { rz(lam/2) b; cx a,b; rz(-lam/2) b; cx a,b; }\n"
    "gate cu3(theta, phi, lam) c, t { u1((lam+phi)/2) c; u1((lam-phi)/2) t; cx c,t; "
    "u3(-theta/2,0,-(phi+lam)/2) t; cx c,t; u3(theta/2,phi,0) t; }\n"
    "gate cu(theta, phi, lam, gamma) c, t { p(gamma) c; p((lam+phi)/2) c; p((lam-phi)/2) t; cx c,t; "
    "u3(-theta/2,0,-(phi+lam)/2) t; cx c,t; u3(theta/2,phi,0) t; }\n"
    "gate csx a, b { h b; cu1(pi/2) a,b; h b; }\n"
    "gate cswap a, b, c { cx c,b; ccx a,b,c; cx c,b; }\n"
    "gate rxx(theta) a, b { h a; h b; cx a,b; rz(theta) b; cx a,b; h a; h b; }\n"
    "gate ryy(theta) a, b { rx(pi/2) a; rx(pi/2) b; cx a,b; rz(theta) b; cx a,b; rx(-pi/2) a; rx(-pi/2) b; }\n"
    "gate rzz(theta) a, b { cx a,b; rz(theta) b; cx a,b; }\n"
    "gate rzx(theta) a, b { h b; cx a,b; rz(theta) b; cx a,b; h b; }\n"
    "gate iswap a, b { s a; s b; h a; cx a,b; cx b,a; h b; }\n"
    "gate dcx a, b { cx a,b; cx b,a; }\n"
    "gate ecr a, b { rzx(pi/4) a,b; x a; rzx(-pi/4) a,b; }\n"
    "gate r(theta, phi) a { u3(theta,phi-pi/2,-phi+pi/2) a; }\n"
    "gate cs a, b { cp(pi/2) a,b; }\n"
    "gate csdg a, b { cp(-pi/2) a,b; }\n"
    "gate c3x a, b, c, d { h d; cp(pi/4) a,d; h d; cx a,b; h d; cp(-pi/4) b,d; h d; cx a,b; h d; "
    "cp(pi/4) b,d; h d; cx b,c; h d; cp(-pi/4) c,d; h d; cx a,c; h d; cp(pi/4) c,d; h d; cx b,c; h d; "
    "cp(-pi/4) c,d; h d; cx a,c; h d; cp(pi/4) c,d; h d; }\n"
    "gate rccx a, b, c { u2(0,pi) c; u1(pi/4) c; cx b,c; u1(-pi/4) c; cx a,c; u1(pi/4) c; cx b,c; "
    "u1(-pi/4) c; u2(0,pi) c; }\n";

// The reference stays valid for the rest of the process, so Leser can keep a pointer to the map.
// If reading the text throws, the static stays uninitialised and the next call tries again.
const std::map<std::string, Def, std::less<>>& bibliothek() {
  static const std::map<std::string, Def, std::less<>> defs = [] {
    std::map<std::string, Def, std::less<>> out;
    Strom strom(BIBLIOTHEK);
    while (strom.aktuell().kind != tok::end) {
      // The word is skipped unchecked, so apart from comments the text may hold nothing but gate
      // definitions.
      strom.weiter();  // the leading word "gate"
      Def def;
      const std::string_view name = Leser::lies_def(strom, def);
      // A non-empty body makes expandieren read these tokens instead of the source range; it must
      // be filled before def is moved into the map.
      def.body = koerper(def);
      out.insert_or_assign(std::string(name), std::move(def));
    }
    return out;
  }();
  return defs;
}

}  // namespace ph::qasm::detail
