// The kinds of export of a finished run, each with the ending of its file. Pure.
#pragma once

enum class Ausgabeart { json, csv, npy };

constexpr const char* endung(Ausgabeart art) {
  switch (art) {
    case Ausgabeart::json:
      return "json";
    case Ausgabeart::csv:
      return "csv";
    case Ausgabeart::npy:
      return "npy";
  }
  return "";
}
