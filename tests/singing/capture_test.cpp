// The recording of a take on a scripted capture device: the ring with its
// lead, the analysis windows through the wrap, start and drain, the device
// that stops delivering, and soundout.raw written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "app/startup.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/take_cells.h"
#include "support/capture_start.h"
#include "support/helpers.h"
#include "support/stop_check.h"

namespace {

// Delivers take sample t with the value of its block (t / 2048 + 1) at the
// sample rate (441 samples per 10 ms slept), or nothing once `silentAfter`
// samples have been delivered; with `gone`, it is then disconnected too. A
// backlog held from before the start (value -1) comes `backlogAtMs` after it,
// ahead of every fresh sample.
struct ScriptedDevice final : CaptureDeviceIo {
  int32_t queued = 0;
  int64_t delivered = 0;  // samples handed out by Read
  int64_t silentAfter = -1;
  int32_t clock = 0;
  int32_t starts = 0, stops = 0;
  std::vector<int32_t> reads;
  std::vector<int32_t> extraQueues;  // queued again after each read, in order
  bool blockValues = true;
  bool gone = false;
  int32_t backlog = 0, backlogAtMs = 0;
  int32_t backlogWaiting = 0;  // of queued, the backlog's samples (read first)

  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  int32_t Waiting() override { return queued; }
  void Read(int16_t* destination, int32_t count) override {
    reads.push_back(count);
    for (int32_t i = 0; i < count; ++i) {
      if (backlogWaiting > 0) {
        --backlogWaiting;
        destination[i] = -1;
        continue;
      }
      destination[i] = blockValues ? static_cast<int16_t>(delivered / 2048 + 1) : 0;
      ++delivered;
    }
    queued -= count;
    if (!extraQueues.empty()) {
      queued += extraQueues.front();
      extraQueues.erase(extraQueues.begin());
    }
  }
  void Sleep1Ms() override {
    ++clock;
    if (backlog > 0 && clock >= backlogAtMs) {
      queued += backlog;
      backlogWaiting += backlog;
      backlog = 0;
    }
    if (clock < backlogAtMs) return;
    const int32_t fresh = clock * 441 / 10 - (clock - 1) * 441 / 10;
    if (silentAfter < 0 || delivered + queued < silentAfter) queued += fresh;
  }
  int32_t NowMs() override { return clock; }
  bool Connected() override { return !gone || silentAfter < 0 || delivered + queued < silentAfter; }
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFolders(dir_.path() + "/Quarvelt/Sonoptra/ResourceFiles");
    DataFolder = dir_.path() + "/Quarvelt/Sonoptra/";
    SetCaptureDeviceIo(&device_);
    CaptureRunning = 0;
    ClearRecordingBufferStart();
    SongBlockCounter = -1;
  }
  void TearDown() override {
    StopCapture();
    SetCaptureDeviceIo(nullptr);
    CaptureRunning = CaptureStartPending = 0;
  }
  std::string RawFile() const { return DataFolder + "ResourceFiles/soundout.raw"; }
  std::vector<int16_t> RawSamples() const {
    const std::string bytes = testsupport::ReadFile(RawFile());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
  // A take of n blocks on the triad screen's cells, analysed block by block.
  void Take(int32_t blocks, bool analyse) {
    device_.queued = 1000;
    ASSERT_TRUE(testsupport::StartCaptureSettled());
    device_.delivered = 0;  // the drained samples are not part of the take
    BeginTakeRecording(SingTriadNoteLessonTake);
    for (int32_t b = 0; b < blocks; ++b) {
      SongBlockCounter = b;
      ASSERT_TRUE(CaptureSingTriadNoteLessonBlock());
      if (analyse) {
        CheckWindow(b);
        AnalyseSingTriadNoteLessonBlock();
      }
    }
  }
  // Row b's window holds the take's storage blocks b and b + 1 (the lead is 0).
  void CheckWindow(int32_t b) {
    const int32_t a = SingTriadNoteLessonTake.AnalysisReadIndex;
    ASSERT_LE(a + 4096, kRecordingBufferSamples);
    const int16_t previous = static_cast<int16_t>(b), newest = static_cast<int16_t>(b + 1);
    for (int32_t i : {0, 2047}) ASSERT_EQ(RecordingBuffer[a + i], previous) << "row " << b;
    for (int32_t i : {2048, 4095}) ASSERT_EQ(RecordingBuffer[a + i], newest) << "row " << b;
  }

  testsupport::TempDir dir_;
  ScriptedDevice device_;
};

TEST_F(CaptureTest, ATakeOfNBlocksIsSavedAsTheLeadAndItsBlocks) {
  Take(5, false);
  SongBlockCounter = 5;
  StopSingTriadNoteLessonSinging();
  EXPECT_EQ(RecordedBlockCount, 5);
  EXPECT_EQ(RecordedSampleCount, 2048 * 6);
  EXPECT_EQ(CaptureRunning, 0);
  EXPECT_EQ(device_.stops, 1);
  const std::vector<int16_t> raw = RawSamples();
  ASSERT_EQ(raw.size(), 2048u * 6);
  for (int32_t k = 0; k <= 5; ++k) {
    EXPECT_EQ(raw[2048 * k], k) << k;
    EXPECT_EQ(raw[2048 * k + 2047], k) << k;
  }
  EXPECT_FALSE(FileExists(RawFile() + ".tmp"));
}

TEST_F(CaptureTest, AFullTakeWrapsTheRingAndEveryWindowHoldsTwoNeighbouringBlocks) {
  Take(6459, true);
  // Block 6,458 lies at the end of the ring, block 6,459 after the lead.
  EXPECT_EQ(RecordingBuffer[13225984], 6458);
  EXPECT_EQ(RecordingBuffer[2048], 6459);
  EXPECT_EQ(ConsumedSampleCount, 6459 * 2048);
  EXPECT_EQ(BlockTimeMs[99], 4643);
  StopSingTriadNoteLessonSinging();
  // Saved is every block the ring still holds: 6,459 over the first, 2..6,458 behind it.
  EXPECT_EQ(RecordedSampleCount, 13228032);
  const std::vector<int16_t> raw = RawSamples();
  ASSERT_EQ(raw.size(), 13228032u);
  EXPECT_EQ(raw[2048], 6459);
  EXPECT_EQ(raw[4096], 2);
  EXPECT_EQ(raw[13228031], 6458);
}

// A capture started afresh: what the device held back from before the start
// is read away whether it waits at the first poll or comes later, in pieces
// CaptureBlock holds, and the take's first block is fresh sound only; the
// fresh samples that came while the start waited stay.
TEST_F(CaptureTest, StartingReadsAwayEverythingHeldBackFromBeforeTheStart) {
  struct Case {
    int32_t backlog, atMs;
    std::vector<int32_t> more;  // queued after each read besides
  } cases[] = {
      {1, 0, {}},
      {220499, 0, {}},
      {220500, 0, {500, 0}},
      {882000, 0, {3000, 20, 0}},
      {40000, 30, {}},  // the server hands the backlog over only after a while
      {40000, 90, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.backlog) + " at " + std::to_string(c.atMs) + " ms");
    device_ = ScriptedDevice{};
    if (c.atMs == 0) {
      device_.queued = device_.backlogWaiting = c.backlog;
    } else {
      device_.backlog = c.backlog;
      device_.backlogAtMs = c.atMs;
    }
    device_.extraQueues = c.more;
    device_.blockValues = false;
    CaptureRunning = 0;
    ASSERT_TRUE(testsupport::StartCaptureSettled());
    EXPECT_EQ(device_.backlogWaiting, 0);
    // What is left is at most what the device captured from its first fresh millisecond on.
    EXPECT_LE(device_.queued, device_.clock * 441 / 10 - std::max(c.atMs - 1, 0) * 441 / 10);
    for (int32_t r : device_.reads) EXPECT_LE(r, kCaptureBlockCapacity);
    // The backlog is read at once; the start waits no longer than it must.
    EXPECT_GE(device_.clock, c.atMs + kCaptureSettleQuietMs);
    EXPECT_LE(device_.clock, c.atMs + kCaptureSettleQuietMs + 1);
    ASSERT_TRUE(DrainCaptureBlock());
    EXPECT_EQ(*std::min_element(CaptureBlock, CaptureBlock + kCaptureBlockSamples), 0);
  }
  // Running already: no second start and no wait, but a second drain; stops only once.
  device_ = ScriptedDevice{};
  CaptureRunning = 0;
  device_.queued = 1000;
  testsupport::StartCaptureSettled();
  const std::size_t reads = device_.reads.size();
  const int32_t clock = device_.clock;
  device_.queued = 700;
  testsupport::StartCaptureSettled();
  EXPECT_EQ(device_.starts, 1);
  EXPECT_EQ(device_.clock, clock);
  ASSERT_EQ(device_.reads.size(), reads + 1);
  EXPECT_EQ(device_.reads.back(), 700);
  StopCapture();
  StopCapture();
  EXPECT_EQ(device_.stops, 1);
}

// A start spread over ticks and left settling is taken up by the next call,
// and ends as a start in one go would; after StopCapture the next call
// starts the device afresh; once a screen has read from the running
// capture, the next call is a running capture's start, done at once.
TEST_F(CaptureTest, AStartLeftSettlingIsTakenUpOnlyWhileNothingElseUsedTheCapture) {
  device_.queued = 1000;
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  const int32_t inOneGo = device_.clock;
  ASSERT_GT(inOneGo, kCaptureStartSliceMs);
  enum Between { kNothing, kStop, kRead };
  for (const Between between : {kNothing, kStop, kRead}) {
    SCOPED_TRACE(between);
    StopCapture();
    device_ = ScriptedDevice{};
    device_.queued = 1000;
    CaptureStartPending = 0;
    ASSERT_EQ(StepCaptureStart(), CaptureStart::Settling);
    EXPECT_EQ(device_.clock, kCaptureStartSliceMs);
    EXPECT_EQ(CaptureStartPending, 1);
    EXPECT_TRUE(CaptureStartSettling());
    if (between == kStop) StopCapture();
    if (between == kRead) { ASSERT_TRUE(DrainCaptureBlock()); }
    EXPECT_EQ(CaptureStartSettling(), between == kNothing);
    EXPECT_EQ(CaptureStartPending, between == kNothing ? 1 : 0) << "the timer hurries only for a start that settles";
    const int32_t clock = device_.clock;
    const std::size_t reads = device_.reads.size();
    ASSERT_TRUE(testsupport::StartCaptureSettled());
    EXPECT_EQ(device_.starts, between == kStop ? 2 : 1);
    if (between == kNothing) { EXPECT_EQ(device_.clock, inOneGo); }
    if (between == kStop) { EXPECT_EQ(device_.clock, clock + inOneGo); }
    if (between == kRead) {
      EXPECT_EQ(device_.clock, clock) << "no wait";
      ASSERT_EQ(device_.reads.size(), reads + 1);
      EXPECT_EQ(device_.queued, 0) << "what waited was read away";
    }
    EXPECT_FALSE(CaptureStartSettling());
  }
}

// A device that never stops handing over more than the sample rate allows
// is read for the settling limit and no longer.
TEST_F(CaptureTest, StartingEndsAtItsLimit) {
  device_.queued = 100000;
  struct Dripping final : CaptureDeviceIo {
    ScriptedDevice& d;
    explicit Dripping(ScriptedDevice& device) : d(device) {}
    void Start() override { d.Start(); }
    void Stop() override { d.Stop(); }
    int32_t Waiting() override { return d.queued; }
    void Read(int16_t* destination, int32_t count) override { d.Read(destination, count); }
    void Sleep1Ms() override {
      d.Sleep1Ms();
      d.queued += 2205;  // a backlog coming at fifty times the rate
    }
    int32_t NowMs() override { return d.clock; }
  } dripping(device_);
  SetCaptureDeviceIo(&dripping);
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  EXPECT_EQ(device_.clock, kCaptureSettleLimitMs);
}

TEST_F(CaptureTest, MoreQueuedThanTheCaptureBlockHoldsIsAFatalStop) {
  device_.queued = 882001;
  EXPECT_STOP(5001, testsupport::StartCaptureSettled());
}

TEST_F(CaptureTest, ASilentDeviceEndsTheTakeKeepingWhatWasRecorded) {
  const std::string log = dir_.path() + "/debug.txt";
  ASSERT_TRUE(CreateLogFile(log));
  device_.queued = 1000;
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  device_.delivered = 0;
  device_.silentAfter = 3 * 2048;  // three blocks after the start
  const int32_t started = device_.clock;
  BeginTakeRecording(SingTriadNoteLessonTake);
  int32_t b = 0;
  for (; b < 10; ++b) {
    SongBlockCounter = b;
    if (!CaptureSingTriadNoteLessonBlock()) break;
  }
  EXPECT_EQ(b, 3);
  EXPECT_EQ(CaptureDeviceSilent, 1);
  EXPECT_EQ(CaptureRunning, 0);
  // Three blocks at the sample rate (139 ms, the first 100 of them come
  // while the start waited), then the wait.
  EXPECT_GE(device_.clock - started, kCaptureWaitLimitMs + 139 - kCaptureSettleQuietMs);
  EXPECT_LT(device_.clock - started, kCaptureWaitLimitMs + 240);
  EXPECT_EQ(RecordedSampleCount, 2048 * 4);
  EXPECT_EQ(RawSamples().size(), 2048u * 4);
  CloseLogFile();
  EXPECT_NE(testsupport::ReadFile(log).find("no samples for 2000 ms"), std::string::npos);

  // A device that never starts delivering: the next take ends before it begins.
  device_ = ScriptedDevice{};
  device_.silentAfter = 0;
  EXPECT_FALSE(testsupport::StartCaptureSettled());
  EXPECT_EQ(CaptureDeviceSilent, 1);
  EXPECT_EQ(CaptureRunning, 0);
  EXPECT_EQ(device_.stops, 1);
  EXPECT_EQ(RawSamples().size(), 2048u * 4);  // the last take's file stays
}

TEST_F(CaptureTest, AGoneDeviceEndsTheTakeWithoutWaiting) {
  const std::string log = dir_.path() + "/debug.txt";
  ASSERT_TRUE(CreateLogFile(log));
  device_.silentAfter = 1000 + 2 * 2048;
  device_.gone = true;
  device_.queued = 1000;
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  device_.delivered = 0;
  const int32_t takeStart = device_.clock;
  BeginTakeRecording(SingTriadNoteLessonTake);
  int32_t b = 0;
  for (; b < 10; ++b) {
    SongBlockCounter = b;
    if (!CaptureSingTriadNoteLessonBlock()) break;
  }
  EXPECT_EQ(b, 2);
  EXPECT_EQ(CaptureDeviceSilent, 1);
  EXPECT_EQ(CaptureRunning, 0);
  // Only the time of the samples delivered at the sample rate (about 116 ms):
  // nothing waits for the limit.
  EXPECT_LT(device_.clock - takeStart, kCaptureWaitLimitMs / 10);
  EXPECT_EQ(RawSamples().size(), 2048u * 3);
  CloseLogFile();
  EXPECT_NE(testsupport::ReadFile(log).find("capture device is gone"), std::string::npos);
}

TEST_F(CaptureTest, LoadingAFileFillsOnlyItsOwnLength) {
  std::vector<int16_t> file(2048 * 3);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<int16_t>(i % 1000 - 500);
  testsupport::WriteFile(RawFile(), std::string(reinterpret_cast<const char*>(file.data()), file.size() * 2));
  for (int32_t i = 0; i < 2048 * 4; ++i) RecordingBuffer[i] = 7777;
  RecordedSampleCount = 99;
  LoadRecordingRaw();
  EXPECT_EQ(std::memcmp(RecordingBuffer, file.data(), file.size() * 2), 0);
  EXPECT_EQ(RecordingBuffer[2048 * 3], 7777);
  EXPECT_EQ(RecordedSampleCount, 99);
}

TEST_F(CaptureTest, AMissingRecordingFileIsAFatalStop) { EXPECT_STOP(9252, LoadRecordingRaw()); }

}  // namespace

// Hands over sample t (value t, wrapping at 16 bits) at the sample rate while
// started, in pieces of the server's of varied lengths; a read that ends
// inside a piece leaves it begun, as OpenAL's PulseAudio capture keeps such
// a piece of the server's memory between reads.
struct PieceDevice final : CaptureDeviceIo {
  std::vector<int32_t> pieces;  // waiting, oldest first
  int32_t begun = 0;            // of the first piece, read already
  int32_t pending = 0;          // captured, not yet a whole piece
  int64_t captured = 0, handed = 0;
  int32_t clock = 0, next = 0;
  bool running = false;

  void Start() override { running = true; }
  void Stop() override { running = false; }
  int32_t Waiting() override {
    int32_t n = -begun;
    for (int32_t p : pieces) n += p;
    return n;
  }
  void Read(int16_t* destination, int32_t count) override {
    if (count > Waiting()) return;
    for (int32_t i = 0; i < count; ++i) {
      destination[i] = static_cast<int16_t>(handed++);
      if (++begun == pieces.front()) {
        pieces.erase(pieces.begin());
        begun = 0;
      }
    }
  }
  void Sleep1Ms() override {
    ++clock;
    if (!running) return;
    pending += clock * 441 / 10 - (clock - 1) * 441 / 10;
    static constexpr int32_t kLengths[] = {441, 1103, 2205, 97, 1764, 4410, 3};
    while (pending >= kLengths[next]) {
      pieces.push_back(kLengths[next]);
      pending -= kLengths[next];
      captured += kLengths[next];
      next = (next + 1) % 7;
    }
  }
  int32_t NowMs() override { return clock; }
};

// Takes on a device read ahead, its queue small enough to wrap many times:
// started afresh, drained while running (the count-off's start), afresh again.
// Every take's blocks hold the device's samples once each and in order, none
// from before its start, and no call leaves a piece begun on the device.
TEST_F(CaptureTest, ReadAheadHandsEverySampleOnceInOrderAndLeavesNoPieceBegun) {
  PieceDevice pieces;
  int32_t held = 0;
  ReadAheadCapture ahead(pieces, 8192, &held);
  SetCaptureDeviceIo(&ahead);
  const auto nothingBegun = [&](const char* after) {
    EXPECT_EQ(pieces.begun, 0) << after;
    EXPECT_EQ(held, ahead.Held()) << after;
  };
  int16_t lastOfTake = -1;  // the device's first sample may begin the first take
  for (const bool running : {false, true, false}) {
    SCOPED_TRACE(running ? "drained while running" : "started afresh");
    if (!running) StopCapture();
    nothingBegun("stop");
    const int16_t atStart = static_cast<int16_t>(pieces.captured);
    ASSERT_TRUE(testsupport::StartCaptureSettled());
    nothingBegun("start");
    BeginTakeRecording(SingTriadNoteLessonTake);
    constexpr int32_t kBlocks = 12;
    for (int32_t b = 0; b < kBlocks; ++b) {
      SongBlockCounter = b;
      ASSERT_TRUE(CaptureSingTriadNoteLessonBlock());
      nothingBegun("block");
      CaptureBlockWaiting();
      nothingBegun("asking");
    }
    const int16_t* take = RecordingBuffer + kCaptureBlockSamples;
    // The first sample was captured after the start and after the last take.
    const uint16_t sinceStart = static_cast<uint16_t>(take[0] - atStart);
    EXPECT_LT(sinceStart, 8820) << take[0] << " at start " << atStart;
    EXPECT_GT(static_cast<uint16_t>(take[0] - lastOfTake), 0);
    EXPECT_LT(static_cast<uint16_t>(take[0] - lastOfTake), 8820);
    int32_t breaks = 0;
    for (int32_t i = 1; i < kBlocks * kCaptureBlockSamples; ++i)
      if (static_cast<int16_t>(take[i - 1] + 1) != take[i] && ++breaks == 1)
        ADD_FAILURE() << "sample " << i << ": " << take[i - 1] << " then " << take[i];
    lastOfTake = take[kBlocks * kCaptureBlockSamples - 1];
  }
  StopCapture();
}
