#include "singing/capture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "music/lesson_tables.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/take_cells.h"

int16_t CaptureBlock[kCaptureBlockCapacity];
int16_t RecordingBuffer[kRecordingBufferSamples];
int32_t RecordedBlockCount = 0;
int32_t RecordedSampleCount = 0;

TakeCells SingTriadNoteLessonTake;
TakeCells SingMissingNoteLessonTake;
TakeCells ArpeggiateChordLessonTake;

namespace {

// A device whose sound server has gone is not called again: the library may
// be stuck inside its own lock for good (its stream still holds a piece of the
// server's shared memory) and any call would wait with it.
struct OpenAlCapture final : CaptureDeviceIo {
  void Start() override {
    if (!Connected()) return;
    alcCaptureStart(CaptureDevice);
    alGetError();
  }
  void Stop() override {
    if (!Connected()) return;
    alcCaptureStop(CaptureDevice);
    alGetError();
  }
  int32_t Waiting() override {
    ALCint n = 0;
    if (Connected()) alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &n);
    return n;
  }
  void Read(int16_t* destination, int32_t count) override {
    if (Connected()) alcCaptureSamples(CaptureDevice, destination, count);
  }
  void Sleep1Ms() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  int32_t NowMs() override { return static_cast<int32_t>(SystemTickCount()); }
  bool Connected() override { return SoundDeviceConnected(CaptureDevice); }
};

OpenAlCapture ProgramDevice;
ReadAheadCapture ProgramCapture(ProgramDevice, kCaptureDeviceBuffer, &CaptureSamplesHeld);
CaptureDeviceIo* Device = &ProgramCapture;

// The stream since the device was last started: when, the first poll that
// found samples, how much more than a millisecond's worth the device's
// pieces of fresh sound hold, the samples read and, of them, those read
// away as held back from before the start.
struct StreamCount {
  int32_t startMs = 0;
  int32_t firstMs = 0;
  bool delivered = false;
  int64_t pieceBeyondMs = 0;
  int64_t read = 0;
  int64_t heldBack = 0;
};
StreamCount Stream;

// The running take's samples so far, and where it ends (-1 while open).
int64_t TakeSamplesRead = 0;
int64_t TakeEndSample = -1;

// Samples captured in ms milliseconds.
int64_t SamplesIn(int64_t ms) { return ms * 441 / 10; }

// Reads away count samples, in pieces CaptureBlock holds.
void ReadAway(int32_t count) {
  while (count > 0) {
    const int32_t piece = std::min(count, kCaptureBlockCapacity);
    Device->Read(CaptureBlock, piece);
    count -= piece;
  }
}

// A capture started afresh hands over first what the device and the sound
// server kept while it was stopped (the end of the last take among it), as
// it comes, in pieces and with pauses, ahead of the fresh samples still
// waiting; what is captured from the start on comes no faster than the
// sample rate, counted from the start by the device's clock, and from the
// first samples seen (a server may begin late, and then what it held back
// fills its first delivery). That first delivery may end a piece of fresh
// sound begun before it was handed over, so the second count starts one
// piece ahead (a millisecond at least: the clock counts whole ones). The
// samples the stream has brought so far, not counting what was read away
// as held back.
int64_t Brought(int32_t n, int32_t now) {
  if (n > 0 && !Stream.delivered) {
    Stream.delivered = true;
    Stream.firstMs = now;
  }
  return Stream.read + n - Stream.heldBack;
}

// Of those, how many more than could have been captured since the start,
// and since the first delivery.
int64_t BeyondStart(int64_t brought, int32_t now) { return brought - SamplesIn(now - Stream.startMs); }
int64_t BeyondFirst(int64_t brought, int32_t now) {
  return brought - SamplesIn(now - Stream.firstMs + 1) - Stream.pieceBeyondMs;
}

// Of n samples waiting now: how many more have come than the sample rate allows.
int64_t Excess(int32_t n, int32_t now) {
  const int64_t brought = Brought(n, now);
  if (!Stream.delivered) return 0;
  return std::max(BeyondStart(brought, now), BeyondFirst(brought, now));
}

// What waits to be read, once what came beyond the rate is read away from
// the front: all of it while the start settles; later only a piece that
// plainly stands out (the server's pieces of fresh sound come a little
// unevenly, the clock counts whole milliseconds, and a device clock may run
// fast of ours), and only for the watch's time.
int32_t WaitingFresh(bool settling) {
  int32_t n = Device->Waiting();
  if (n <= 0) return n;
  const int32_t now = Device->NowMs();
  const int32_t sinceStart = now - Stream.startMs;
  const int64_t excess = Excess(n, now);
  if (sinceStart > kCaptureHeldBackWatchMs) return n;
  const int64_t allowed = settling ? 0
                                   : SamplesIn(1) + SamplesIn(sinceStart) / kCaptureClockTolerance +
                                         kCaptureSettleTolerance;
  if (excess > allowed) {
    const int32_t away = static_cast<int32_t>(std::min<int64_t>(excess, n));
    ReadAway(away);
    Stream.read += away;
    Stream.heldBack += away;
    n -= away;
  }
  return n;
}

void AbandonStart();

// A screen that reads the capture, or asks what waits, has given up any
// start still settling: what it reads is no longer the start's to judge.
int32_t WaitingFresh() {
  AbandonStart();
  return WaitingFresh(false);
}

void ReadFresh(int16_t* destination, int32_t count) {
  AbandonStart();
  Device->Read(destination, count);
  Stream.read += count;
}

enum class Wait { Got, Silent, Later };

// Waits until at least `wanted` samples are queued (`n` holds what waits
// now): Silent when the device has delivered nothing for the wait limit
// since `since` or is gone (the log line says so, once per take), Later
// when the deadline, if any, comes first.
Wait WaitFrom(int32_t since, int32_t wanted, int32_t& n, int32_t (*waiting)(), const int32_t* deadline) {
  while (n < wanted) {
    if (!Device->Connected()) {
      if (!CaptureDeviceSilent) WriteLogNote("capture device is gone; the take was ended");
      CaptureDeviceSilent = 1;
      return Wait::Silent;
    }
    if (Device->NowMs() - since >= kCaptureWaitLimitMs) {
      if (!CaptureDeviceSilent)
        WriteLogNote("capture device delivered no samples for " + std::to_string(kCaptureWaitLimitMs) +
                     " ms; the take was ended");
      CaptureDeviceSilent = 1;
      return Wait::Silent;
    }
    if (deadline != nullptr && Device->NowMs() >= *deadline) return Wait::Later;
    Device->Sleep1Ms();
    n = waiting();
  }
  return Wait::Got;
}

// Waits until at least `wanted` samples are queued; false when the device
// stayed silent or is gone.
bool WaitForSamples(int32_t wanted, int32_t& n, int32_t (*waiting)() = WaitingFresh) {
  n = waiting();
  return WaitFrom(Device->NowMs(), wanted, n, waiting, nullptr) == Wait::Got;
}

int32_t WaitingRaw() { return Device->Waiting(); }

std::string WriterName() { return DataFolder + "/ResourceFiles/soundout.raw"; }
std::string ReaderName() { return DataFolder + "ResourceFiles/soundout.raw"; }

}  // namespace

ReadAheadCapture::ReadAheadCapture(CaptureDeviceIo& device, int32_t capacity, int32_t* heldCell)
    : device_(device), capacity_(capacity), heldCell_(heldCell) {}

void ReadAheadCapture::Pull() {
  // What comes while one round is read is taken in the next: the device is
  // left with nothing begun. A few rounds at most, so a device that keeps
  // delivering cannot hold the caller.
  for (int round = 0; round < 4; ++round) {
    int32_t n = device_.Waiting();
    if (n <= 0) break;
    if (!ring_) ring_.reset(new int16_t[static_cast<std::size_t>(capacity_)]);
    while (n > 0) {
      const int32_t end = (first_ + held_) % capacity_;
      const int32_t piece = std::min(n, capacity_ - end);
      const int32_t over = held_ + piece - capacity_;
      if (over > 0) {
        first_ = (first_ + over) % capacity_;
        held_ -= over;
      }
      device_.Read(ring_.get() + end, piece);
      held_ += piece;
      n -= piece;
    }
  }
  Publish();
}

void ReadAheadCapture::Stop() {
  Pull();
  device_.Stop();
}

int32_t ReadAheadCapture::Waiting() {
  Pull();
  return held_;
}

void ReadAheadCapture::Read(int16_t* destination, int32_t count) {
  Pull();
  if (count <= 0 || count > held_) return;
  const int32_t piece = std::min(count, capacity_ - first_);
  std::memcpy(destination, ring_.get() + first_, static_cast<std::size_t>(piece) * sizeof(int16_t));
  std::memcpy(destination + piece, ring_.get(), static_cast<std::size_t>(count - piece) * sizeof(int16_t));
  first_ = (first_ + count) % capacity_;
  held_ -= count;
  Publish();
}

void SetCaptureDeviceIo(CaptureDeviceIo* io) { Device = io != nullptr ? io : &ProgramCapture; }

void ClearRecordingBufferStart() { std::memset(RecordingBuffer, 0, 8192 * sizeof(int16_t)); }

namespace {

// What the device and the sound server held back while the capture was
// stopped comes first, as fast as they hand it over, often in pieces. The
// start waits, reading nothing, until no more than the sample rate allows
// has come for a while (or for the limit), then reads away what came beyond
// it from the front: the fresh samples behind stay for the take. Pieces
// held back still longer are read away as they come (WaitingFresh).
struct Settle {
  int64_t level = 0, mostBeyondStart = 0, mostBeyondFirst = 0, piece = 0;
  int32_t lastRise = 0, n = 0, before = 0, beforeMs = 0;
  bool firstHeldBack = false;
};

// Polls until the start has settled and reads away what was held back
// (true), or until the deadline, if any, comes first (false: the next call
// goes on from there).
bool SettleFreshCapture(Settle& s, bool begun, const int32_t* deadline) {
  if (!begun) {
    s = Settle{};
    s.lastRise = s.beforeMs = Device->NowMs();
  }
  for (;;) {
    s.n = Device->Waiting();
    const int32_t now = Device->NowMs();
    const bool delivered = Stream.delivered;
    const int64_t excess = Excess(s.n, now);
    if (excess > s.level + kCaptureSettleTolerance) {
      s.level = excess;
      s.lastRise = now;
      s.piece = 0;
      if (!delivered) s.firstHeldBack = true;
    } else if (delivered && s.n > s.before && now - s.beforeMs <= 2) {
      // A piece of fresh sound after the first delivery (which is what is
      // in question), seen by polls close enough together not to lump
      // several into one: polls a tick apart are not.
      s.piece = std::max<int64_t>(s.piece, s.n - s.before);
    }
    s.before = s.n;
    s.beforeMs = now;
    // Fresh samples the server has not handed over yet hide some of the
    // excess later on: the most seen is what was surely held back.
    if (Stream.delivered) {
      const int64_t brought = Brought(s.n, now);
      s.mostBeyondStart = std::max(s.mostBeyondStart, BeyondStart(brought, now));
      s.mostBeyondFirst = std::max(s.mostBeyondFirst, BeyondFirst(brought, now));
    }
    if (now - s.lastRise >= kCaptureSettleQuietMs || now - Stream.startMs >= kCaptureSettleLimitMs) break;
    if (deadline != nullptr && now >= *deadline) return false;
    Device->Sleep1Ms();
  }
  // The pieces fresh sound came in since the last held-back one tell how
  // much of a first delivery of fresh sound alone may be fresh. A first
  // delivery that brought held-back sound is read as before: a server that
  // began late hands over what it held back with little or no fresh sound
  // behind it, so only what the rate allows since the start stays.
  if (!s.firstHeldBack) Stream.pieceBeyondMs = std::max<int64_t>(0, s.piece - SamplesIn(1));
  const int64_t most =
      std::max<int64_t>(0, std::max(s.mostBeyondStart, s.mostBeyondFirst - Stream.pieceBeyondMs));
  const int32_t away = static_cast<int32_t>(std::min<int64_t>(most, s.n));
  ReadAway(away);
  Stream.read += away;
  Stream.heldBack += away;
  // Reading may bring more of what was held back.
  for (int64_t before = -1; before != Stream.heldBack;) {
    before = Stream.heldBack;
    WaitingFresh(true);
  }
  return true;
}

// With tracing on, where the capture now begins: the samples waiting are
// the last ones the device heard, and the first of them is the first the
// screen reads. A test that sings into the microphone places its notes from
// there, however long the start took to settle.
void TraceCaptureStart() {
  if (TraceEnabled()) TraceLine("capture started, " + std::to_string(Device->Waiting()) + " samples waiting");
}

// A start under way: waiting for the device's first sample (since
// waitSince), then, for a device started afresh, settling.
struct StartProgress {
  enum Phase : uint8_t { kIdle, kFirstSample, kSettling } phase = kIdle;
  bool fresh = false;
  bool waitBegun = false;
  int32_t waitSince = 0;
  Settle settle;
};
StartProgress Starting;

// No start settles once given up or done: nor does the timer hurry for one.
void AbandonStart() {
  Starting = StartProgress{};
  CaptureStartPending = 0;
}

CaptureStart StartDone() {
  TraceCaptureStart();
  AbandonStart();
  return CaptureStart::Started;
}

// The slice has ended with the start unsettled: the timer brings the next
// call soon.
CaptureStart StillSettling() {
  CaptureStartPending = 1;
  return CaptureStart::Settling;
}

}  // namespace

bool CaptureStartSettling() { return Starting.phase != StartProgress::kIdle && CaptureRunning; }

CaptureStart StepCaptureStart() {
  // A start whose capture was given up since (the device lost, the screen
  // left) begins again.
  if (!CaptureStartSettling()) AbandonStart();
  const int32_t deadline = Device->NowMs() + kCaptureStartSliceMs;
  if (Starting.phase == StartProgress::kIdle) {
    CaptureDeviceSilent = 0;
    Starting.fresh = !CaptureRunning;
    if (Starting.fresh) {
      // Nothing fresh is read away: the stream's count says what is older
      // than the start, now and while the take runs.
      Stream = StreamCount{};
      Device->Start();
      Stream.startMs = Device->NowMs();
      CaptureRunning = 1;
    }
    Starting.phase = StartProgress::kFirstSample;
  }
  bool settleBegun = true;
  if (Starting.phase == StartProgress::kFirstSample) {
    int32_t n = Device->Waiting();
    if (!Starting.waitBegun) {
      Starting.waitSince = Device->NowMs();
      Starting.waitBegun = true;
    }
    switch (WaitFrom(Starting.waitSince, 1, n, WaitingRaw, &deadline)) {
      case Wait::Later: return StillSettling();
      case Wait::Silent:
        StopCapture();
        return CaptureStart::Silent;
      case Wait::Got: break;
    }
    if (n > kCaptureBlockCapacity) StopProgram(0, 5001);
    if (!Starting.fresh) {
      // Running already: the stream is continuous, what waits is read away.
      const bool full = n >= kCaptureDeviceBuffer;
      for (n = WaitingFresh(); n > 0; n = full ? WaitingFresh() : 0) {
        ReadAway(n);
        Stream.read += n;
      }
      return StartDone();
    }
    Starting.phase = StartProgress::kSettling;
    settleBegun = false;
  }
  return SettleFreshCapture(Starting.settle, settleBegun, &deadline) ? StartDone() : StillSettling();
}

void StopCapture() {
  AbandonStart();
  if (!CaptureRunning) return;
  Device->Stop();
  CaptureRunning = 0;
}

void BeginTakeRecording(TakeCells& take) {
  take.RecordingWriteIndex = kCaptureBlockSamples;
  take.RecordingWrapped = 0;
  take.AnalysisReadIndex = 0;
  ConsumedSampleCount = 0;
  TakeSamplesRead = 0;
  TakeEndSample = -1;
}

void EndTakeAtSample(int64_t sample) { TakeEndSample = sample; }

bool DrainCaptureBlock() {
  int32_t n = 0;
  if (!WaitForSamples(kCaptureBlockSamples, n)) return false;
  ReadFresh(CaptureBlock, kCaptureBlockSamples);
  return true;
}

bool CaptureTakeBlock(TakeCells& take) {
  // A block reaching past the take's end holds silence from there: what
  // comes later is not the take's, however soon after it was sung.
  const int32_t count = TakeEndSample < 0 ? kCaptureBlockSamples
                                          : static_cast<int32_t>(std::clamp<int64_t>(
                                                TakeEndSample - TakeSamplesRead, 0, kCaptureBlockSamples));
  if (count > 0) {
    int32_t n = 0;
    if (!WaitForSamples(count, n)) return false;
    ReadFresh(CaptureBlock, count);
  }
  std::fill(CaptureBlock + count, CaptureBlock + kCaptureBlockSamples, int16_t{0});
  TakeSamplesRead += kCaptureBlockSamples;
  int32_t& w = take.RecordingWriteIndex;
  std::memcpy(RecordingBuffer + w, CaptureBlock, kCaptureBlockSamples * sizeof(int16_t));
  if (w >= kRecordingLastBlockStart) {
    w = kCaptureBlockSamples;
    take.RecordingWrapped = 1;
  } else {
    w += kCaptureBlockSamples;
  }
  return true;
}

int32_t TakeSampleExtent(const TakeCells& take) {
  // After a wrap the ring holds the newest blocks from 2048 on and the older
  // ones behind them up to the last block before the wrap.
  return take.RecordingWrapped ? kRecordingRingEnd : take.RecordingWriteIndex;
}

void SaveTakeRecording(const TakeCells& take) {
  if (DataFolder.empty()) StopProgram(0, 8003);
  const int32_t count = TakeSampleExtent(take);
  if (!WriteFileAtomically(WriterName(), RecordingBuffer, static_cast<std::size_t>(count) * sizeof(int16_t)))
    StopOnUnwritableFile(0, 8004, ResolvePath(WriterName()), errno);
}

void StopTakeSinging(TakeCells& take) {
  RecordedBlockCount = SongBlockCounter;
  RecordedSampleCount = TakeSampleExtent(take);
  AwaitAccompaniment();
  alSourcePause(Sources[4]);
  alGetError();
  if (SoundingNoteSample != 0) {
    alSourceStop(Sources[2]);
    alGetError();
    SoundingNoteSample = 0;
  }
  if (SoundingChordSample != 0) {
    alSourceStop(Sources[3]);
    alGetError();
    SoundingChordSample = 0;
  }
  if (SoundingClick != 0) {
    alSourceStop(Sources[6]);
    alGetError();
    SoundingClick = 0;
  }
  StopCapture();
  SaveTakeRecording(take);
  if (PitchPointsAtNoteStart + 5 < PitchPoints) NoteOkPoints += 1;
}

namespace {
bool CaptureOrEnd(TakeCells& take, void (*stop)()) {
  if (CaptureTakeBlock(take)) return true;
  stop();
  return false;
}
}  // namespace

bool CaptureSingTriadNoteLessonBlock() {
  return CaptureOrEnd(SingTriadNoteLessonTake, StopSingTriadNoteLessonSinging);
}
bool CaptureSingMissingNoteLessonBlock() {
  return CaptureOrEnd(SingMissingNoteLessonTake, StopSingMissingNoteLessonSinging);
}
bool CaptureArpeggiateChordLessonBlock() {
  return CaptureOrEnd(ArpeggiateChordLessonTake, StopArpeggiateChordLessonSinging);
}
bool DrainArpeggiateChordLessonCaptureBlock() { return DrainCaptureBlock(); }
bool DrainReplayPlayerCaptureBlock() { return DrainCaptureBlock(); }
bool CaptureBlockWaiting() { return CaptureRunning && WaitingFresh() >= kCaptureBlockSamples; }
void StopSingTriadNoteLessonSinging() { StopTakeSinging(SingTriadNoteLessonTake); }
void StopSingMissingNoteLessonSinging() { StopTakeSinging(SingMissingNoteLessonTake); }
void StopArpeggiateChordLessonSinging() { StopTakeSinging(ArpeggiateChordLessonTake); }
void SaveSingTriadNoteLessonRecording() { SaveTakeRecording(SingTriadNoteLessonTake); }
void SaveSingMissingNoteLessonRecording() { SaveTakeRecording(SingMissingNoteLessonTake); }
void SaveArpeggiateChordLessonRecording() { SaveTakeRecording(ArpeggiateChordLessonTake); }

void LoadRecordingRaw() {
  if (DataFolder.empty()) StopProgram(0, 9251);
  const std::string path = ResolvePath(ReaderName());
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) StopOnUnreadableFile(0, 9252, path);
  // Bounded by the buffer: a longer file fills it and the rest is left.
  const std::size_t read = std::fread(RecordingBuffer, sizeof(int16_t), kRecordingBufferSamples, f);
  if (read < kRecordingBufferSamples && std::ferror(f)) {
    std::fclose(f);
    StopOnUnreadableFile(0, 9253, path);
  }
  if (std::fclose(f) != 0) StopProgram(0, 9254);
}
