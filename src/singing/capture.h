// Microphone capture and the recording buffer of a singing take.
//
// The capture device (opened once at start-up, 44,100 Hz mono 16-bit) is
// started at the beginning of a take and drained; on every block tick one
// block of 2048 samples is read and appended to RecordingBuffer, a ring of
// 300 s behind a 2048-sample lead. The end of a take silences the song's
// sources, records the take's extent and saves it as ResourceFiles/soundout.raw.
//
// Index
//   TakeCells                  the cells each singing screen owns
//   CaptureDeviceIo            the device calls (OpenAL, or a test's device)
//   StepCaptureStart, StopCapture, the per-screen capture/drain/stop/save
//   LoadRecordingRaw
//
// Stops: 5001 more queued at a take's start than CaptureBlock holds;
// 8003/8004 writing soundout.raw (name, write); 9251..9254 reading it.
//
// A device that delivers nothing for kCaptureWaitLimitMs, or that is gone
// (its sound server ended), ends the take at once: a line goes to the log,
// the take is stopped and saved as it stands, and CaptureDeviceSilent (or the
// device's lost connection) leads the window to the account of the loss
// (core/sound_watch.h) instead of the take's result.
#pragma once
#include <cstdint>
#include <memory>

#include "core/sound_watch.h"  // CaptureDeviceSilent

constexpr int32_t kCaptureBlockSamples = 2048;
constexpr int32_t kCaptureBlockCapacity = 882000;      // four device buffers
constexpr int32_t kCaptureDeviceBuffer = 220500;       // five seconds
constexpr int32_t kRecordingBufferSamples = 13230000;  // 300 s
constexpr int32_t kRecordingLastBlockStart = 13225904; // a block stored at or after this is the last before the wrap
// The end of the last block before the wrap (block 6,458 at 13,225,984).
constexpr int32_t kRecordingRingEnd = 13228032;
static_assert(kRecordingRingEnd % kCaptureBlockSamples == 0 &&
              kRecordingRingEnd - kCaptureBlockSamples >= kRecordingLastBlockStart &&
              kRecordingRingEnd - 2 * kCaptureBlockSamples < kRecordingLastBlockStart);
constexpr int32_t kCaptureWaitLimitMs = 2000;
// A capture started afresh waits until the samples have come no faster
// than the sample rate for kCaptureSettleQuietMs (kCaptureSettleTolerance
// samples ahead of it allowed for the server's pieces), kCaptureSettleLimitMs
// at most, and reads away what came beyond the rate. For
// kCaptureHeldBackWatchMs after the start, whatever comes beyond it is
// read away as it comes; a device clock that runs fast by up to one part in
// kCaptureClockTolerance is allowed for.
constexpr int32_t kCaptureSettleQuietMs = 100;
constexpr int32_t kCaptureSettleLimitMs = 1000;
constexpr int32_t kCaptureSettleTolerance = 882;
constexpr int32_t kCaptureHeldBackWatchMs = 5000;
constexpr int32_t kCaptureClockTolerance = 500;
// The most blocks one late frame takes in beyond its own (about half a
// second): enough to catch up soon, few enough that the screen still moves.
constexpr int32_t kCaptureCatchUpBlocks = 10;

extern int16_t CaptureBlock[kCaptureBlockCapacity];
extern int16_t RecordingBuffer[kRecordingBufferSamples];
extern int32_t RecordedBlockCount;
extern int32_t RecordedSampleCount;

// The recording and analysis cells of one singing screen.
struct TakeCells {
  // Recording.
  int32_t RecordingWriteIndex = kCaptureBlockSamples;
  uint8_t RecordingWrapped = 0;  // the ring wrapped during this take
  // Analysis of the newest window.
  int32_t AnalysisReadIndex = 0;
  double DetectedFrequency = 0;
  double DetectedPeriod = 0;
  double WindowLevelSum = 0;
  int32_t WindowPeak = 0;
  int32_t WindowPeakPosition = 0;
  int16_t WindowOffset = 0;
};
extern TakeCells SingTriadNoteLessonTake;
extern TakeCells SingMissingNoteLessonTake;
extern TakeCells ArpeggiateChordLessonTake;

// What the capture needs from the device; the program's own talks to
// CaptureDevice through OpenAL.
struct CaptureDeviceIo {
  virtual ~CaptureDeviceIo() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual int32_t Waiting() = 0;
  virtual void Read(int16_t* destination, int32_t count) = 0;
  virtual void Sleep1Ms() = 0;
  virtual int32_t NowMs() = 0;
  // False once the device is gone: a wait for its samples ends at once.
  virtual bool Connected() { return true; }
};
// nullptr restores the program's device.
void SetCaptureDeviceIo(CaptureDeviceIo* io);

// A device read ahead: every call that asks what is waiting, reads or stops
// first takes everything the device holds into a queue of the program's own
// (the oldest dropped beyond `capacity`, as a full device drops it), and the
// reads are served from there in order. So the device never keeps a piece it
// has started on between calls: OpenAL's PulseAudio capture holds such a
// piece of the sound server's shared memory, and a server that fails then
// leaves the library's own thread waiting for it, with every later capture
// call behind it. `heldCell`, when given, always holds the queue's count.
class ReadAheadCapture final : public CaptureDeviceIo {
 public:
  ReadAheadCapture(CaptureDeviceIo& device, int32_t capacity, int32_t* heldCell = nullptr);
  void Start() override { device_.Start(); }
  void Stop() override;
  int32_t Waiting() override;
  // Nothing is read when fewer than count are waiting (as OpenAL does).
  void Read(int16_t* destination, int32_t count) override;
  void Sleep1Ms() override { device_.Sleep1Ms(); }
  int32_t NowMs() override { return device_.NowMs(); }
  bool Connected() override { return device_.Connected(); }
  int32_t Held() const { return held_; }

 private:
  void Pull();
  void Publish() {
    if (heldCell_ != nullptr) *heldCell_ = held_;
  }
  CaptureDeviceIo& device_;
  const int32_t capacity_;
  std::unique_ptr<int16_t[]> ring_;  // made at the first sample
  int32_t first_ = 0, held_ = 0;
  int32_t* heldCell_;
};

void ClearRecordingBufferStart();

// Starts the device unless it runs and waits for a first sample. A device
// started afresh keeps what it captured from the start on: what it held back
// from before the start is read away whenever it comes, at the start or
// while the take runs (see kCaptureSettleQuietMs). A running device has
// what is queued read away.
//
// A start settles for kCaptureSettleQuietMs at least, more than a tick, so
// it is spread over ticks: each call goes on with it for
// kCaptureStartSliceMs at most and says Settling until it has settled (the
// caller returns and calls again on its next tick, which the timer brings
// soon: see CaptureStartPending), then Started, or Silent when the device
// stayed silent (see above; the capture is stopped). A start left
// unfinished is taken up by the next call while the capture runs and
// nothing else has read from it; after StopCapture the next call starts
// afresh.
enum class CaptureStart { Settling, Started, Silent };
constexpr int32_t kCaptureStartSliceMs = 20;
CaptureStart StepCaptureStart();
// True while a start has begun and not yet settled.
bool CaptureStartSettling();
void StopCapture();

// A take begins: the write index after the lead, the analysis at the start.
void BeginTakeRecording(TakeCells& take);
// The take ends `sample` samples after its start: its blocks hold nothing
// captured from there on (silence fills the rest of the last).
void EndTakeAtSample(int64_t sample);

// Waits for one block, reads it into CaptureBlock and appends it at the
// take's write index. False when the device stayed silent.
bool CaptureTakeBlock(TakeCells& take);
// The same without storing the block.
bool DrainCaptureBlock();
// End of a take: extent recorded, song sources silenced, capture stopped, saved.
void StopTakeSinging(TakeCells& take);
void SaveTakeRecording(const TakeCells& take);
// The number of leading samples of RecordingBuffer a take's file holds:
// after a wrap, every block the ring still holds.
int32_t TakeSampleExtent(const TakeCells& take);

// The routines of the singing screens. A capture that finds the device
// silent has already stopped and saved the take when it returns false.
bool CaptureSingTriadNoteLessonBlock();
bool CaptureSingMissingNoteLessonBlock();
bool CaptureArpeggiateChordLessonBlock();
bool DrainArpeggiateChordLessonCaptureBlock();
bool DrainReplayPlayerCaptureBlock();
// Whether a whole further block is already waiting: the caller is behind.
bool CaptureBlockWaiting();
void StopSingTriadNoteLessonSinging();
void StopSingMissingNoteLessonSinging();
void StopArpeggiateChordLessonSinging();
void SaveSingTriadNoteLessonRecording();
void SaveSingMissingNoteLessonRecording();
void SaveArpeggiateChordLessonRecording();

void LoadRecordingRaw();
