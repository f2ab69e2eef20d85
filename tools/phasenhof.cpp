// phasenhof: runs programs through the simulation library from the command line.
//   phasenhof [--threads N] run FILE|- [--shots N] [--seed N]
//                                          native program text, or OpenQASM (2048 shots, seed 1 unless given)
//   phasenhof [--threads N] info           capability JSON
//   phasenhof qasm FILE|-                  OpenQASM -> native instruction lines (answer JSON)
//   phasenhof --help                       this usage on standard output
// Exits 1 with the error text on standard error when the library answers an error JSON, when the input
// cannot be read or when the answer cannot be written; 2 on a bad command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gemeinsam/register_namen.h"
#include "kern/auftrag.h"
#include "phasenhof.h"

namespace {

// Run settings of an OpenQASM program, which carries none of its own.
constexpr int kShots = 2048;
constexpr uint64_t kSeed = 1;
constexpr long kMaxShots = 1048576;
// The largest valid native program: a header and 65,536 instruction lines of at most 256 characters, each
// with its line feed. Nothing longer can be a program, so reading stops there.
constexpr size_t kMaxInput = size_t{65537} * 257;

constexpr const char* kUsage =
    "usage: phasenhof [--threads N] run FILE|- [--shots N] [--seed N]\n"
    "       phasenhof [--threads N] info\n"
    "       phasenhof qasm FILE|-\n"
    "       phasenhof --help\n"
    "FILE holds a native program (PHASENHOF_CORE_V1 ...) or OpenQASM 2.0/3; - reads standard input.\n"
    "--shots (1 to 1048576, default 2048) and --seed (default 1) set the run of an OpenQASM program.\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int bad_usage(const char* message) {
  std::fprintf(stderr, "phasenhof: %s\n", message);
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "phasenhof: %s\n", message.c_str());
  return 1;
}

// Reads a whole file (or standard input for "-") of at most kMaxInput bytes; on failure *error says why.
bool read_input(const std::string& path, std::string* text, std::string* error) {
  const bool stdin_input = path == "-";
  const int fd = stdin_input ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    if (!stdin_input) ::close(fd);
    return false;
  }
  text->clear();
  bool ok = true;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (text->size() + static_cast<size_t>(n) > kMaxInput) {
      *error = "longer than the largest program (" + std::to_string(kMaxInput) + " bytes)";
      ok = false;
      break;
    }
    text->append(buf, static_cast<size_t>(n));
  }
  if (!stdin_input) ::close(fd);
  return ok;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An error answer is the object {"error":"..."} alone; only its start needs to be looked at, so a large
// answer is never parsed as a whole.
bool error_answer(const char* answer, std::string* message) {
  static constexpr std::string_view kStart = "{\"error\":";
  if (std::strncmp(answer, kStart.data(), kStart.size()) != 0) return false;
  const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
  if (!j.is_object() || j.size() != 1 || !j["error"].is_string()) return false;
  *message = j["error"].get<std::string>();
  return true;
}

// Writes the answer with a final line feed; false when standard output does not take it.
bool write_answer(std::string_view answer) {
  if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size()) return false;
  if (!ends_with(answer, "\n") && std::fputc('\n', stdout) == EOF) return false;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int finish(std::string_view answer) {
  if (write_answer(answer)) return 0;
  return fail(std::string("cannot write the answer: ") + std::strerror(errno ? errno : EIO));
}

// Prints an answer; an error JSON goes to standard error and makes the exit status 1.
int report(const char* answer) {
  std::string message;
  if (error_answer(answer, &message)) return fail(message);
  return finish(answer);
}

bool looks_like_qasm(const std::string& path, const std::string& text) {
  if (ends_with(path, ".qasm")) return true;
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos && text.compare(start, 8, "OPENQASM") == 0;
}

// One answer of the library's counts: its shot word and count.
using gemeinsam::Antwortzahl;

// Reads the body of a "counts" object ("key":count,...) with keys of 0 and 1; false when it is not one.
bool read_counts(std::string_view body, std::vector<Antwortzahl>* entries) {
  size_t i = 0;
  while (i < body.size()) {
    if (!entries->empty()) {
      if (body[i] != ',') return false;
      ++i;
    }
    if (i >= body.size() || body[i] != '"') return false;
    const size_t key_end = body.find('"', i + 1);
    if (key_end == std::string_view::npos || key_end + 1 >= body.size() || body[key_end + 1] != ':') return false;
    uint64_t word = 0;
    for (size_t k = i + 1; k < key_end; ++k) word = (word << 1) | (body[k] == '1' ? 1u : 0u);
    size_t k = key_end + 2;
    int64_t count = 0;
    for (; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k) count = count * 10 + (body[k] - '0');
    if (k == key_end + 2) return false;
    entries->push_back({word, count});
    i = k;
  }
  return true;
}

// Writes a samples answer with its counts read through the program's register. The library's answer is
// passed through as it is when its keys already read as the register does; otherwise only the counts
// object is rewritten. Returns the exit status.
int write_register_answer(const char* answer, const gemeinsam::Registernamen& names) {
  static constexpr std::string_view kKey = "\"counts\":{";
  const std::string_view text(answer);
  const size_t open = text.find(kKey);
  if (open == std::string_view::npos) return fail("the answer has no counts");
  const size_t begin = open + kKey.size();
  const size_t close = text.find('}', begin);
  if (close == std::string_view::npos) return fail("the answer has no counts");
  if (names.schlicht()) return finish(text);
  std::vector<Antwortzahl> entries;
  if (!read_counts(text.substr(begin, close - begin), &entries)) return fail("the answer has no counts");
  std::string counts;
  for (const auto& [key, count] : names.benennen(entries)) {
    if (!counts.empty()) counts += ',';
    counts += '"';
    counts += key;
    counts += "\":";
    counts += std::to_string(count);
  }
  entries = std::vector<Antwortzahl>();
  if (std::fwrite(text.data(), 1, begin, stdout) != begin || std::fwrite(counts.data(), 1, counts.size(), stdout) != counts.size())
    return fail(std::string("cannot write the answer: ") + std::strerror(errno ? errno : EIO));
  return finish(text.substr(close));
}

// A number option after the file: digits only, within [1, max] (max 0: any 64-bit value with up to 19 digits).
bool number_option(const char* text, uint64_t max, uint64_t* value) {
  const size_t n = std::strlen(text);
  if (n == 0 || n > 19) return false;
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[k] - '0');
  }
  if (max != 0 && (v < 1 || v > max)) return false;
  *value = v;
  return true;
}

int start_library(int threads) {
  if (ph_start(threads) == 0) return 0;
  return fail("the library could not start (check the PH_* settings)");
}

// The translation's program: its last value, by far its longest, whose lines are joined by "\n" escapes and
// hold no other escape. It is cut off the answer before the rest is read as JSON, which the general reader
// does slowly for a long string. False when the answer does not end that way.
bool cut_program(std::string_view answer, std::string_view* rest, std::string* program) {
  static constexpr std::string_view kKey = ",\"program\":\"";
  // Register names hold no quotes, so the first such key is the program's.
  const size_t at = answer.find(kKey);
  if (at == std::string_view::npos || !answer.ends_with("\"}")) return false;
  const std::string_view escaped = answer.substr(at + kKey.size(), answer.size() - 2 - at - kKey.size());
  program->reserve(program->size() + escaped.size());
  for (size_t i = 0; i < escaped.size();) {
    const size_t slash = escaped.find('\\', i);
    if (slash == std::string_view::npos) {
      program->append(escaped.substr(i));
      break;
    }
    if (slash + 1 >= escaped.size() || escaped[slash + 1] != 'n') return false;
    program->append(escaped.substr(i, slash - i));
    *program += '\n';
    i = slash + 2;
  }
  if (program->find('"') != std::string::npos) return false;
  *rest = answer.substr(0, at);
  return true;
}

int run_qasm(const std::string& text, int shots, uint64_t seed) {
  const char* translated = ph_qasm(text.data(), text.size());
  std::string message;
  if (error_answer(translated, &message)) return fail(message);
  std::string_view head;
  std::string lines;
  nlohmann::json t;
  if (cut_program(translated, &head, &lines)) {
    t = nlohmann::json::parse(std::string(head) + "}", nullptr, false);
  } else {
    t = nlohmann::json::parse(translated, nullptr, false);
    if (t.is_object() && t.contains("program") && t["program"].is_string()) lines = t["program"].get<std::string>();
    else t = nlohmann::json();
  }
  if (!t.is_object()) return fail("the OpenQASM translation is unreadable");
  // What the translation says about reading its classical registers from the shots.
  gemeinsam::Register reg;
  reg.qubits = t.value("qubits", 0);
  reg.clbits = t.value("clbits", 0);
  reg.dynamisch = t.value("dynamic", false);
  reg.mess = t.value("measure", std::vector<int64_t>{});
  for (const auto& c : t.value("cregs", nlohmann::json::array()))
    if (c.is_array() && c.size() == 2 && c[0].is_string() && c[1].is_number_integer())
      reg.cregs.emplace_back(c[0].get<std::string>(), c[1].get<int>());
  Kern::Auftrag job;
  job.qubits = reg.qubits;
  job.schuesse = shots;
  job.startwert = seed;
  job.ausgabe = Kern::Ausgabe::proben;
  const std::string program = job.text() + lines;
  const char* answer = ph_rechnen(program.data(), program.size());
  if (error_answer(answer, &message)) return fail(message);
  return write_register_answer(answer, gemeinsam::Registernamen(reg));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    if (std::fputs(kUsage, stdout) == EOF || std::fflush(stdout) != 0)
      return fail(std::string("cannot write the answer: ") + std::strerror(errno ? errno : EIO));
    return 0;
  }
  int threads = 1;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--threads") == 0) {
    char* end = nullptr;
    const long n = std::strtol(argv[i + 1], &end, 10);
    if (*argv[i + 1] == '\0' || *end != '\0' || n < 1 || n > 20) return bad_usage("--threads takes a number from 1 to 20");
    threads = static_cast<int>(n);
    i += 2;
  }
  if (i >= argc) return usage();
  const std::string command = argv[i++];

  if (command == "info" && i == argc) {
    if (start_library(threads) != 0) return 1;
    return report(ph_faehigkeiten());
  }
  if ((command == "run" && i < argc) || (command == "qasm" && i + 1 == argc)) {
    const std::string path = argv[i++];
    int shots = kShots;
    uint64_t seed = kSeed;
    bool run_settings = false;
    for (; i < argc; i += 2) {
      uint64_t v = 0;
      if (i + 1 >= argc) return usage();
      if (std::strcmp(argv[i], "--shots") == 0) {
        if (!number_option(argv[i + 1], kMaxShots, &v)) return bad_usage("--shots takes a number from 1 to 1048576");
        shots = static_cast<int>(v);
      } else if (std::strcmp(argv[i], "--seed") == 0) {
        if (!number_option(argv[i + 1], 0, &v)) return bad_usage("--seed takes a number of 1 to 19 digits");
        seed = v;
      } else {
        return usage();
      }
      run_settings = true;
    }
    std::string text, error;
    if (!read_input(path, &text, &error)) return fail("cannot read " + path + ": " + error);
    if (command == "qasm") return report(ph_qasm(text.data(), text.size()));
    const bool qasm = looks_like_qasm(path, text);
    if (run_settings && !qasm)
      return bad_usage("--shots and --seed set the run of an OpenQASM program; a native program names its own");
    if (start_library(threads) != 0) return 1;
    if (qasm) return run_qasm(text, shots, seed);
    return report(ph_rechnen(text.data(), text.size()));
  }
  return usage();
}
