// The headless runner's engine, shared by the runner program and the tests:
// load an image, bind the product's own pad devices, run frames as fast as
// the machine goes while pressing buttons, follow the status protocol of the
// machine's test programs (its row's WatchReport and ReadReport), and report
// what came out.
//
// Options (Runner_ParseOptions):
//   --frames N              frames to run (at most N with --until-status)
//   --dump ADDR:LEN         bytes read through the debug read after the run
//   --press FRAME:BUTTONS[:COUNT]
//                           hold buttons of player 1's pad from frame FRAME
//                           (counted from 0) for COUNT frames (default 1);
//                           BUTTONS from A B s(elect) S(tart) U D L R X
//   --reset FRAME           press the machine's Reset before frame FRAME
//                           (counted from 0), as the window's command does
//   --png FILE, --wav FILE  the last frame as PNG, all the sound as WAV; a
//                           machine without a picture (the SPC player)
//                           writes no PNG and says so
//   --disasm ADDR:N         after the run, N instructions from ADDR (hex)
//                           through the machine's main-processor
//                           disassembler, with the symbols of the image's
//                           ".sym"
//   --trace FILE            the first processor's trace lines go to FILE
//                           for the whole run
//   --cart-ram              8 KB of RAM at $6000-$7FFF for boards without
//                           any; writes there are recorded even while a
//                           board keeps its RAM disabled
//   --until-status          stop once the test program reports a final
//                           status. NES: $00-$7F at $6000, trusted only once
//                           $DE $B0 $61 stands at $6001-$6003; each write of
//                           $81 asks for the reset button, pressed once 8
//                           frames later unless the status moved on.
//                           Game Boy: the same protocol at $A000 in the
//                           cartridge RAM, or serial text (the byte in SB at
//                           each $81 written to SC): "Passed" is status 00,
//                           "Failed" status 01
//   --save-state FRAME[:LINE]
//                           write the image's state file (as Shift+F2 does)
//                           before frame FRAME runs; with LINE, inside frame
//                           FRAME where the main processor first fetches an
//                           opcode on the picture unit's line LINE: the run
//                           stops there as at a breakpoint, saves and goes
//                           on with the rest of the frame; with --brovel,
//                           Super Brovel's slot 0 (the image's ".S00"),
//                           and its frame stops before the S-CPU's first
//                           instruction of line LINE
//                           (RunnerBrovel_RunFrameToLine). A frame that does
//                           not stop ends the run and says why: no
//                           instruction starts on the line, the frame does
//                           not hold it (its runs of lines named), or the
//                           machine has no stop inside a frame. A FRAME
//                           the run never comes to is said after the run
//   --load-state FRAME      load it (as Shift+F3 does) before frame FRAME; a
//                           state that is missing or refused ends the run,
//                           and a FRAME it never comes to is said after it.
//                           The frame the runner runs next takes the machine
//                           on from where the state stands: after a state
//                           saved inside a frame, the rest of that frame
//   --transfer swc:FOLDER | gd3:FOLDER
//                           instead of running frames, write the image's
//                           copier files into FOLDER (Auto Detect volume)
//   --transfer-port N       instead of running frames, send the image to a
//                           Super Wildcard on /dev/parportN (LPT N+1)
//   --transfer-ram          with either, the battery RAM too
//   --brovel                run the image on Super Brovel's machine instead
//                           (bench/runner_brovel.h), every option as above;
//                           a transfer is the same with or without it
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TRunnerPress {
  uint32_t Frame;
  uint32_t Count;
  uint16_t Buttons;  // bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right, 8 X
};

struct TRunnerDump {
  uint32_t Address;
  uint32_t Length;
};

struct TRunnerOptions {
  std::string Image;
  uint32_t Frames = 600;
  std::vector<TRunnerDump> Dumps;
  std::vector<TRunnerPress> Presses;
  std::vector<uint32_t> Resets;  // frames before which Reset is pressed
  std::string PngFile;
  std::string WavFile;
  std::string TraceFile;
  bool Disasm = false;
  uint32_t DisasmAddress = 0;
  uint32_t DisasmCount = 0;
  bool CartRAM = false;
  bool UntilStatus = false;
  bool SaveState = false;  // --save-state: before frame SaveStateAt
  uint32_t SaveStateAt = 0;
  bool SaveStateInFrame = false;  // FRAME:LINE: inside the frame, at SaveStateLine
  int32_t SaveStateLine = 0;  // from -1 (the NES pre-render line's end) to 65535
  bool LoadState = false;  // --load-state: before frame LoadStateAt
  uint32_t LoadStateAt = 0;
  bool Brovel = false;  // --brovel: Super Brovel's machine
  bool Help = false;  // --help: print the options and run nothing
  // Copier transfer in place of the frames (shell/transfer.h).
  bool Transfer = false;
  int32_t TransferDevice = 0;
  int32_t TransferPort = 4;
  std::string TransferFolder;
  bool TransferRAM = false;
};

struct TRunnerResult {
  uint8_t System = 0;
  uint32_t Frames = 0;  // frames actually run
  double Seconds = 0;
  uint32_t FrameCRC = 0;
  uint32_t SoundCRC = 0;
  std::vector<int16_t> Sound;  // kept only when a WAV file is asked for
  bool StatusFound = false;    // a final status was reported
  uint8_t Status = 0;
  std::string Text;            // the program's text so far
  std::string StateError;      // why a state was not saved or loaded (the run ended there, or never came to it)
};

// What --help prints.
extern const char kRunnerUsage[];

// False with a message in error when the command line is not understood.
bool Runner_ParseOptions(const std::vector<std::string>& args, TRunnerOptions& o,
                         std::string& error);
// Loads the image, binds the default pad devices and, when asked, the
// cartridge-RAM watch. The log lines of the load reach standard error only
// when it worked; otherwise error holds the one account of why it failed
// (the message box the window would show, else the log's error lines), and
// nothing else was printed.
bool Runner_Load(const TRunnerOptions& o, std::string& error);
// Runs one frame (number frame, counted from 0): saves or loads the state
// and presses Reset first when the options ask for it then, holds the buttons they hold, adds the frame's
// sound to the result and follows the status protocol. True once a final
// status has been reported, or when the state could not be saved or loaded
// (r.StateError says why; the frame did not run).
bool Runner_Step(const TRunnerOptions& o, uint32_t frame, TRunnerResult& r);
// Runs the frames of the options on the loaded machine (stopping at a final
// status with --until-status, or at a state that could not be saved or
// loaded) and fills the result. A state asked for before a frame the run
// never came to was neither saved nor loaded: r.StateError says so.
void Runner_RunFrames(const TRunnerOptions& o, TRunnerResult& r);
// A plain RIFF / WAVE file: 44100 Hz, 16-bit, stereo.
bool Runner_WriteWav(const std::string& name, const std::vector<int16_t>& samples);
// The state file --save-state and --load-state use for the loaded image:
// Morvane's (State_FileName), or with --brovel Super Brovel's slot 0.
std::string Runner_StateFile(const TRunnerOptions& o);
// Runs the current frame of the loaded machine (Morvane's) until its main
// processor, at an opcode fetch, finds the picture unit on the line, and
// ends the run there through the machine's own stop, as a breakpoint does:
// the frame stays open and the next frame run goes on from there. The stop
// is armed only for this call (the processor's trace slot, chained to a
// trace writer in it). False when the machine has no such stop, or when the
// frame ended without reaching the line (the frame is then whole); the
// runner then says why from the beam's way through the frame, which the
// stop follows meanwhile (the lines it passed, and where it began).
bool Runner_RunFrameToLine(int32_t line);
// Saves (or loads) that file as the windows' commands do. Empty when it
// worked, else why not (the box the window would show, else the log's error
// lines); the log's lines reach standard error only when it worked.
std::string Runner_SaveOrLoadState(const TRunnerOptions& o, bool save);
// The whole program; the exit code: 0 when the image loaded, a state asked
// for was saved or loaded, and (with --until-status) the status was 0; 1
// otherwise, 2 for a bad command line.
int Runner_Main(const std::vector<std::string>& args);

// Holds buttons of player 1's pad (bits as TRunnerPress) through the
// product's own device: the keys of player 1's map are down.
void Runner_HoldButtons(uint16_t buttons);
// CRC-32 of the frame bitmap (FrameHeight rows of FrameWidth pixels).
uint32_t Runner_FrameCRC();
// crc carried on over this frame's block of sound (16-bit little-endian).
uint32_t Runner_SoundBlockCRC(uint32_t crc);
// The CRC-32 of 16-bit samples as little-endian bytes, continued from crc.
uint32_t Runner_SamplesCRC(uint32_t crc, const int16_t* samples, size_t count);

