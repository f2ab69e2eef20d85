// Entry of the steinaufbau program.
#include <iostream>

#include "zuzazid/steinaufbau/programm.h"

int main(int argc, char** argv) { return zuzazid::steinaufbau_programm(argc, argv, std::cout, std::cerr); }
