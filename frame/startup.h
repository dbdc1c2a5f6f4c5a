// Program start-up of the frame: the work that has to be done once before
// any machine is built (the program folder, the per-user folders, the
// handler tables, the shared sound buffer). Machine_InitAll
// (loader/gamepak.h) calls it first.
#pragma once

// A second call does nothing.
void Frame_Init();
