// Command line of steinrechner: only "--threads N" pairs. Pure function.
#pragma once

namespace steinrechner {

// The thread count from the arguments (the last pair wins), else `hardware`; below 2 it is 1.
// Fails with "Aufruf: steinrechner [--threads N] < auftrag".
int threads_aus_argumenten(int argc, const char* const* argv, unsigned hardware);

// Decimal integer prefix: leading white space and a sign accepted, stops at the first non-digit,
// no digits give 0; saturates at the int range.
long long ganzzahl_praefix(const char* text);

}  // namespace steinrechner
