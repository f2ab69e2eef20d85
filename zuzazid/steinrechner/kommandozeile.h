// Command line of steinrechner: only "--threads N" pairs, or "--help". Pure functions.
#pragma once

namespace steinrechner {

extern const char* const kAufruf;  // "Aufruf: steinrechner [--threads N] < auftrag"

// True when an argument asks for the usage ("--help" or "-h").
bool hilfe_verlangt(int argc, const char* const* argv);

// The thread count from the arguments (the last pair wins), else `hardware`; below 2 it is 1.
// Fails with kAufruf.
int threads_aus_argumenten(int argc, const char* const* argv, unsigned hardware);

// Decimal integer prefix: leading white space and a sign accepted, stops at the first non-digit,
// no digits give 0; saturates at the int range.
long long ganzzahl_praefix(const char* text);

}  // namespace steinrechner
