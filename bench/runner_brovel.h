// The runner's --brovel engine: the image runs on Super Brovel's machine
// (brovel/core) instead of Morvane's, with every option keeping its
// meaning: the load through Cart_Load, frames through Brovel's frame loop,
// --press through the keys bound to its pad on port 1, --dump through its
// side-effect-free peek, --png from its 24-bit frame bitmap, --disasm
// through its 65816 disassembler, --trace into its trace log, --reset through its Reset command, and the frame
// CRC over the bitmap's 478 rows of 1,536 bytes; the sound CRC and --wav
// take the samples the sound DSP left in each frame (44100 Hz stereo).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Program start of Super Brovel's machine, its colour curve and brightness
// as the window sets them.
void RunnerBrovel_StartUp();
// The start-up, then Cart_Load; false when the image does not run (its
// message box says why).
bool RunnerBrovel_Load(const std::string& image);
// True when the loaded image runs in the NES mode (an iNES image).
bool RunnerBrovel_NesMode();
// One frame with these buttons of player 1 held (bits as TRunnerPress),
// or the rest of the frame a stop or a loaded state left in progress.
void RunnerBrovel_Step(uint8_t buttons);
// The same up to where a breakpoint would stop before the first S-CPU
// instruction of the line (FrameLoop_RunFrameToLine): true when it
// stopped there, the frame in progress for the next RunnerBrovel_Step;
// false when the frame ended without reaching it (a frame in progress that
// stands on the line stops at once: FrameLoop_RunFrameToLine).
bool RunnerBrovel_RunFrameToLine(uint8_t buttons, uint16_t line);
// The lines the last RunnerBrovel_RunFrameToLine ran through: from 0, or
// the line the frame in progress stood on, to the region's last.
void RunnerBrovel_StopFrameLines(int32_t& first, int32_t& last);
// The Reset command's machine part (Brovel_Reset).
void RunnerBrovel_Reset();
uint32_t RunnerBrovel_FrameCRC();
// The last frame's sound: count 16-bit values, left and right in turn.
const int16_t* RunnerBrovel_FrameSound(size_t& count);
uint8_t RunnerBrovel_Peek(uint32_t address);
// N lines of the disassembly from address, as the inspector lists them.
void RunnerBrovel_List(uint32_t address, uint32_t count, FILE* out);
bool RunnerBrovel_WritePNG(const std::string& name);
// The trace log into the file, tracing from the first instruction on; and
// its end ("CPU Trace Stopped.", the file closed).
bool RunnerBrovel_OpenTrace(const std::string& name);
void RunnerBrovel_CloseTrace();
