#include "shell/sound.h"

#include <cstring>

#include "frame/log.h"

int16_t MixBuffer[kMixBufferBytes / 2];
int32_t SoundBlockSize = kDefaultSoundBlockSize;
int32_t SoundBufferSize = kDefaultSoundBlockSize * 8;
int32_t SamplesPerFrame = kDefaultSoundBlockSize / 4;
bool SoundMuted = false;
bool SoundStarted = false;
const TSoundFormat SoundFormat = {1, 2, 44100, 176400, 4, 16, 0};

int32_t SoundWriteOffset = 0;
int32_t SoundPlayCursor = 0;
int32_t SoundWriteCursor = 0;
bool SoundWasLate = false;
uint32_t SoundQueueErrors = 0;

namespace {
const TSoundQueue* soundQueue = nullptr;
bool lastQueueFailed = false;
// Silence for topping the queue up: at most four blocks are ever added.
const uint8_t kSilence[kMixBufferBytes * 4] = {};

bool CheckedQueue(const void* data, uint32_t bytes) {
  if (bytes == 0) return true;
  bool ok = soundQueue->Queue(data, bytes);
  if (!ok) {
    SoundQueueErrors++;
    // One line per run of failures, so a lost device does not flood the log.
    if (!lastQueueFailed) Log_ColourLine(12, "Unable to queue sound");
    // Re-synchronise at the next on-time frame instead of playing on with a
    // gap at an unknown place.
    SoundWasLate = true;
  }
  lastQueueFailed = !ok;
  return ok;
}
}  // namespace

void Sound_AttachQueue(const TSoundQueue* queue) {
  soundQueue = queue;
  SoundStarted = queue != nullptr;
  SoundWriteOffset = 0;
  SoundPlayCursor = 0;
  SoundWriteCursor = 0;
  lastQueueFailed = false;
}

const TSoundQueue* Sound_Queue() { return soundQueue; }

bool Sound_SetBlockSize(int32_t bytes) {
  if (bytes < 4 || bytes > kMixBufferBytes || bytes % 4 != 0) return false;
  SoundBlockSize = bytes;
  SoundBufferSize = bytes * 8;
  SamplesPerFrame = bytes / 4;
  std::memset(MixBuffer, 0, sizeof(MixBuffer));
  // The ring's offsets were counted in the old size.
  SoundWriteOffset = 0;
  SoundWasLate = true;
  return true;
}

void Main_ResyncSound() {
  if (!soundQueue) return;
  uint32_t queued = soundQueue->QueuedBytes();
  // The play cursor is as far behind the write position as bytes are
  // waiting (modulo the ring).
  SoundWriteCursor = SoundWriteOffset;
  SoundPlayCursor = static_cast<int32_t>(
      (static_cast<uint32_t>(SoundWriteOffset) + SoundBufferSize - queued % SoundBufferSize) %
      SoundBufferSize);
  if (queued > static_cast<uint32_t>(SoundBlockSize) * 5) {
    // Far more than four blocks waiting (frames caught up after a stall):
    // the ring would have jumped, the queue is emptied.
    soundQueue->Clear();
    queued = 0;
  }
  // Four blocks away from the block being played: the new block starts after
  // 4 x block size less what of the playing block is already played.
  uint32_t partial = (SoundBlockSize - queued % SoundBlockSize) % SoundBlockSize;
  uint32_t target = SoundBlockSize * 4 - partial;
  if (queued < target) CheckedQueue(kSilence, (target - queued) & ~3u);
  SoundWriteOffset = ((SoundPlayCursor / SoundBlockSize + 4) & 7) * SoundBlockSize;
}

void Main_QueueSoundBlock(bool frameLate) {
  if (!soundQueue) return;
  if (!frameLate && SoundWasLate) {
    Main_ResyncSound();
  } else if (soundQueue->QueuedBytes() >= static_cast<uint32_t>(SoundBufferSize)) {
    // The writer would overtake the play position of a ring of 8 blocks.
    Main_ResyncSound();
  } else if (uint32_t queued = soundQueue->QueuedBytes();
             queued > 0 && queued < static_cast<uint32_t>(SoundBlockSize)) {
    // Less than a block left while playing: the device plays faster than the
    // frames come (its clock and ours drift apart). Start again four blocks
    // ahead before it runs dry, instead of letting every block arrive after
    // a gap.
    Main_ResyncSound();
  }
  SoundWasLate = frameLate;
  if (SoundWriteOffset >= SoundBufferSize) SoundWriteOffset = 0;
  CheckedQueue(MixBuffer, SoundBlockSize);
  SoundWriteOffset += SoundBlockSize;
}

void ClearSoundBuffer() {
  std::memset(MixBuffer, 0, sizeof(MixBuffer));
  if (soundQueue) {
    soundQueue->Clear();
    SoundWasLate = true;
  }
}
