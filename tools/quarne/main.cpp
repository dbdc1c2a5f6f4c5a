// quarne source.fds: checks a Famicom Disk System image.
#include <cstdio>

#include "tools/quarne/quarne.h"

int main(int argc, char** argv) { return quarne_Main(argc, argv, stdout, stderr); }
