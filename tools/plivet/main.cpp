// plivet filemask: prints the header of every Game Boy image the mask matches.
#include <cstdio>

#include "tools/plivet/plivet.h"

int main(int argc, char** argv) { return plivet_Main(argc, argv, stdout, stderr); }
