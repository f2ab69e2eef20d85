// The program Phasenhof: everything it does lives in the shell library, so tests run the same code.
#include "shell/steuerung.h"

int main(int argc, char** argv) { return Steuerung::ausfuehren(argc, argv); }
