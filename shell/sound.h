// The frame's block of sound and the bookkeeping of the host sound queue.
// Every frame the machine's sound routine fills MixBuffer with
// SamplesPerFrame 16-bit stereo samples (left, right) and the frame loop
// queues one block of SoundBlockSize bytes. The host device behind the queue
// (SDL2 in the window, a fake in tests, none headless) is reached through
// TSoundQueue; the queued byte count plays the part of the play position in
// a ring of 8 blocks.
#pragma once

#include <cstdint>

constexpr int kMixBufferBytes = 4096;
constexpr int32_t kDefaultSoundBlockSize = 2940;  // 735 samples x 2 channels x 2 bytes

// The block of one frame and the ring of 8 blocks. 2940 bytes (60 frames a
// second) unless the program sets another size.
extern int32_t SoundBlockSize;
extern int32_t SoundBufferSize;

extern int16_t MixBuffer[kMixBufferBytes / 2];
extern int32_t SamplesPerFrame;  // 735: 44100 Hz at 60 frames per second
extern bool SoundMuted;
extern bool SoundStarted;  // a host sound queue is open

// The wave format of the host output: 44100 Hz, 16-bit signed, stereo.
struct TSoundFormat {
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SamplesPerSec;
  uint32_t AvgBytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  uint16_t ExtraSize;
};
extern const TSoundFormat SoundFormat;

// Ring bookkeeping: the byte offset at which the next block is written
// (always a multiple of SoundBlockSize below SoundBufferSize when a block is
// written) and the cursors read at the last re-synchronisation.
extern int32_t SoundWriteOffset;
extern int32_t SoundPlayCursor;
extern int32_t SoundWriteCursor;
extern bool SoundWasLate;          // the previous frame was late
extern uint32_t SoundQueueErrors;  // failed queue calls since start-up

// The host device. Queue appends bytes (false on failure), QueuedBytes tells
// how many are still waiting to be played, Clear drops them.
struct TSoundQueue {
  bool (*Queue)(const void* data, uint32_t bytes);
  uint32_t (*QueuedBytes)();
  void (*Clear)();
};

// Sets the frame's block: bytes a multiple of 4, 4 to kMixBufferBytes
// (other sizes are refused: false, nothing changes). SamplesPerFrame :=
// bytes / 4, SoundBufferSize := 8 blocks, MixBuffer cleared; an open queue
// re-synchronises at the next block.
bool Sound_SetBlockSize(int32_t bytes);

// Installs the host queue (nullptr: none). SoundStarted := queue present;
// SoundWriteOffset := 0.
void Sound_AttachQueue(const TSoundQueue* queue);
const TSoundQueue* Sound_Queue();

// One block of MixBuffer into the queue: re-synchronises first when this
// frame is on time but the previous one was late, keeps the queue from
// growing beyond the ring, and checks every queue call. frameLate tells
// whether this frame's boundary had passed before the loop waited.
void Main_QueueSoundBlock(bool frameLate);
// Moves the write position four blocks away from the block being played:
// the queue is topped up with silence (or, when it holds more than the ring,
// emptied first) so that about four blocks are waiting.
void Main_ResyncSound();
// Zeroes MixBuffer; with a queue open drops everything queued and marks the
// sound late, so the next on-time frame re-synchronises.
void ClearSoundBuffer();
