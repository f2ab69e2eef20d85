// phasenhof: runs programs through the simulation library from the command line.
//   phasenhof [--threads N] run FILE|-     native program text (or OpenQASM: 2048 shots, seed 1) -> result JSON
//   phasenhof [--threads N] info           capability JSON
//   phasenhof qasm FILE|-                  OpenQASM -> native instruction lines (answer JSON)
// Exits 1 with the error text on standard error when the library answers an error JSON.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "phasenhof.h"

namespace {

// Run settings of an OpenQASM program, which carries none of its own.
constexpr int kShots = 2048;
constexpr int kSeed = 1;

int usage() {
  std::fprintf(stderr,
               "usage: phasenhof [--threads N] run FILE|-\n"
               "       phasenhof [--threads N] info\n"
               "       phasenhof qasm FILE|-\n");
  return 2;
}

bool read_input(const std::string& path, std::string* text) {
  if (path == "-") {
    text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Prints an answer; an error JSON goes to standard error and makes the exit status 1.
int report(const char* answer) {
  const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
  if (j.is_object() && j.contains("error") && j.size() == 1 && j["error"].is_string()) {
    std::fprintf(stderr, "phasenhof: %s\n", j["error"].get<std::string>().c_str());
    return 1;
  }
  std::fputs(answer, stdout);
  if (!ends_with(answer, "\n")) std::fputc('\n', stdout);
  return 0;
}

bool looks_like_qasm(const std::string& path, const std::string& text) {
  if (ends_with(path, ".qasm")) return true;
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos && text.compare(start, 8, "OPENQASM") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--threads") == 0) {
    char* end = nullptr;
    const long n = std::strtol(argv[i + 1], &end, 10);
    if (*argv[i + 1] == '\0' || *end != '\0' || n < 1 || n > 20) {
      std::fprintf(stderr, "phasenhof: --threads takes a number from 1 to 20\n");
      return 2;
    }
    threads = static_cast<int>(n);
    i += 2;
  }
  if (i >= argc) return usage();
  const std::string command = argv[i++];

  if (command == "info" && i == argc) {
    if (ph_start(threads) != 0) {
      std::fprintf(stderr, "phasenhof: the library could not start (check the PH_* settings)\n");
      return 1;
    }
    return report(ph_faehigkeiten());
  }
  if ((command == "run" || command == "qasm") && i + 1 == argc) {
    const std::string path = argv[i];
    std::string text;
    if (!read_input(path, &text)) {
      std::fprintf(stderr, "phasenhof: cannot read %s\n", path.c_str());
      return 1;
    }
    if (command == "qasm") return report(ph_qasm(text.data(), text.size()));
    if (ph_start(threads) != 0) {
      std::fprintf(stderr, "phasenhof: the library could not start (check the PH_* settings)\n");
      return 1;
    }
    if (looks_like_qasm(path, text)) {
      // Translate, then run the native lines behind a header with the usual run settings.
      const nlohmann::json answer = nlohmann::json::parse(ph_qasm(text.data(), text.size()), nullptr, false);
      if (!answer.is_object() || !answer.contains("program")) return report(ph_qasm(text.data(), text.size()));
      text = "PHASENHOF_CORE_V1 " + std::to_string(answer["qubits"].get<int>()) + " " + std::to_string(kShots) +
             " " + std::to_string(kSeed) + " samples\n" + answer["program"].get<std::string>();
    }
    return report(ph_rechnen(text.data(), text.size()));
  }
  return usage();
}
