// Tests only: runs a Python reference script of testdata/reference (or any script path) with a file as
// its standard input and returns what it prints (empty when Python cannot be started).
#pragma once

#include <cstdio>
#include <string>

inline std::string python_output(const std::string& script, const std::string& input_file) {
  FILE* p = popen(("/usr/bin/python3 " + script + " < " + input_file).c_str(), "r");
  std::string all;
  if (!p) return all;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
  pclose(p);
  return all;
}

inline std::string reference_script(const char* name) { return std::string(PH_TESTDATA) + "/reference/" + name; }
