// A take's edges on a scripted capture device: the take holds the sound
// captured from the device's start on, every sample of it once and in
// order, and nothing the device held back from before the start (handed
// over late, in pieces, with pauses) nor anything captured after the take's
// end.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/timer.h"
#include "platform/paths.h"
#include "singing/capture.h"
#include "singing/take_cells.h"
#include "support/capture_start.h"
#include "support/helpers.h"

namespace {

// Captures one sample per 1/44,100 s of its clock from the start on, the
// k-th with the value FreshValue(k), and hands over held-back pieces (value
// -1) at their times, ahead of every fresh sample still waiting, as a sound
// server hands over what it kept while no one recorded. Fresh sound comes
// in pieces of `piece` samples, each as soon as it is whole; the first
// holds `before` samples (value -2) captured just before the start.
struct HoldingBackDevice final : CaptureDeviceIo {
  struct Piece {
    int32_t atMs, samples;
  };
  std::vector<Piece> pieces;
  int32_t piece = 1, before = 0;
  std::deque<int16_t> waiting;
  int32_t clock = 0;
  int64_t captured = 0;
  int64_t handed = 0;  // of the fresh stream, counted from `before` ahead of the start

  static int16_t FreshValue(int64_t k) { return static_cast<int16_t>(k % 30000 + 1); }

  void Arrive() {
    for (const Piece& p : pieces)
      if (p.atMs == clock) waiting.insert(waiting.begin(), static_cast<std::size_t>(p.samples), int16_t{-1});
  }
  void Start() override { Arrive(); }
  void Stop() override {}
  int32_t Waiting() override { return static_cast<int32_t>(waiting.size()); }
  void Read(int16_t* destination, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) {
      destination[i] = waiting.front();
      waiting.pop_front();
    }
  }
  void Sleep1Ms() override {
    ++clock;
    captured = static_cast<int64_t>(clock) * 441 / 10;
    for (; handed + piece <= captured + before; handed += piece)
      for (int64_t k = handed - before; k < handed - before + piece; ++k)
        waiting.push_back(k < 0 ? int16_t{-2} : FreshValue(k));
    Arrive();
  }
  int32_t NowMs() override { return clock; }
};

class TakeEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFolders(dir_.path() + "/Quarvelt/Sonoptra/ResourceFiles");
    DataFolder = dir_.path() + "/Quarvelt/Sonoptra/";
    CaptureRunning = 0;
    SongBlockCounter = -1;
  }
  void TearDown() override {
    SetCaptureDeviceIo(nullptr);
    CaptureRunning = 0;
  }
  testsupport::TempDir dir_;
};

// Steps a capture start as the screen's ticks do: `gapMs` of the device's
// clock passes between two calls (the program draws, the timer waits), and
// no call goes on for more than its slice.
bool StartOverTicks(HoldingBackDevice& device, int32_t gapMs) {
  for (;;) {
    const int32_t before = device.clock;
    const CaptureStart step = StepCaptureStart();
    EXPECT_LE(device.clock - before, kCaptureStartSliceMs) << "at " << before << " ms";
    if (step != CaptureStart::Settling) {
      CaptureStartPending = 0;
      return step == CaptureStart::Started;
    }
    for (int32_t ms = 0; ms < gapMs; ++ms) device.Sleep1Ms();
  }
}

// Held-back sound of 46 ms, half a second and three seconds, in pieces
// with pauses longer than 100 ms, some of it waiting at the start and some
// coming while the take runs; the take ends within its last block, and
// the device goes on capturing after that end. A server handing fresh
// sound over in pieces of 512 samples (11.6 ms), the first begun 71
// samples before the start and handed over 10 ms after it: its 441
// samples from the start on are the take's first. Whether the start runs
// in one go or over ticks with a millisecond, or a late tick's 30, between
// its slices.
TEST_F(TakeEdges, ATakeHoldsTheSoundFromItsStartToItsEndAndNothingElse) {
  struct Case {
    const char* name;
    std::vector<HoldingBackDevice::Piece> pieces;
    int32_t piece = 1, before = 0;
  } cases[] = {
      {"46 ms after 150 ms", {{150, 2029}}},
      {"46 ms at the start", {{0, 2029}}},
      {"0.5 s in three pieces", {{20, 7350}, {160, 7350}, {320, 7350}}},
      {"3 s in five pieces", {{0, 26460}, {130, 26460}, {260, 26460}, {400, 26460}, {600, 26460}}},
      {"3 s in five pieces, the last late in the take", {{5, 26460}, {200, 26460}, {450, 26460}, {900, 26460}, {1600, 26460}}},
      {"a piece across the start", {}, 512, 71},
      {"a piece across the start after 46 ms", {{0, 2029}}, 512, 71},
      {"a piece across the start after 0.5 s in three pieces", {{0, 7350}, {4, 7350}, {8, 7350}}, 512, 71},
  };
  constexpr int32_t kBlocks = 40;  // 1.9 s
  constexpr int64_t kEnd = 39 * 2048 + 700;
  for (const int32_t gapMs : {-1, 1, 30})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (gapMs < 0 ? ", at once" : ", over ticks " + std::to_string(gapMs) + " ms apart"));
    HoldingBackDevice device;
    device.pieces = c.pieces;
    device.piece = c.piece;
    device.before = c.before;
    SetCaptureDeviceIo(&device);
    CaptureRunning = 0;
    ASSERT_TRUE(gapMs < 0 ? testsupport::StartCaptureSettled() : StartOverTicks(device, gapMs));
    BeginTakeRecording(SingTriadNoteLessonTake);
    for (int32_t b = 0; b < kBlocks; ++b) {
      SongBlockCounter = b;
      if (b == kBlocks - 1) EndTakeAtSample(kEnd);
      ASSERT_TRUE(CaptureSingTriadNoteLessonBlock());
    }
    // The feedback comes a while later: the device has captured more.
    for (int32_t ms = 0; ms < 200; ++ms) device.Sleep1Ms();
    StopSingTriadNoteLessonSinging();
    ASSERT_EQ(RecordedSampleCount, 2048 * (kBlocks + 1));
    int32_t wrong = 0;
    for (int64_t k = 0; k < 2048 * kBlocks; ++k) {
      const int16_t want = k < kEnd ? HoldingBackDevice::FreshValue(k) : int16_t{0};
      const int16_t got = RecordingBuffer[2048 + k];
      if (got != want && wrong++ < 3) ADD_FAILURE() << "take sample " << k << ": " << got << ", not " << want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(device.captured, kEnd + 2048) << "the device captured past the take's end";
  }
}

// A take ended early leaves no end behind: the next take, longer than that
// end, records every block it captures, to its own end.
TEST_F(TakeEdges, ATakeAfterOneEndedEarlyRecordsPastThatEnd) {
  const auto take = [](int32_t blocks, int64_t end) {
    HoldingBackDevice device;
    device.piece = 441;
    SetCaptureDeviceIo(&device);
    CaptureRunning = 0;
    EXPECT_TRUE(testsupport::StartCaptureSettled());
    BeginTakeRecording(SingTriadNoteLessonTake);
    for (int32_t b = 0; b < blocks; ++b) {
      SongBlockCounter = b;
      if (end >= 0 && b == blocks - 1) EndTakeAtSample(end);
      EXPECT_TRUE(CaptureSingTriadNoteLessonBlock());
    }
    StopSingTriadNoteLessonSinging();
    SetCaptureDeviceIo(nullptr);
  };
  take(4, 3 * 2048 + 100);
  ASSERT_EQ(RecordingBuffer[2048 + 3 * 2048 + 100], 0) << "the first take's end";
  take(20, -1);
  ASSERT_EQ(RecordedSampleCount, 2048 * 21);
  int32_t silent = 0;
  for (int32_t k = 0; k < 20 * 2048; ++k)
    if (RecordingBuffer[2048 + k] == 0 && silent++ < 3) ADD_FAILURE() << "take sample " << k << " is silence";
  EXPECT_EQ(silent, 0);
}

// A server that begins 30 ms late hands over first what it held back, and
// its first piece of fresh sound only 5 ms after that: however large its
// pieces, nothing held back reaches the take, and what does is fresh, in order.
TEST_F(TakeEdges, AServerBeginningLateKeepsNothingHeldBack) {
  HoldingBackDevice device;
  device.piece = 441;
  device.before = -1323;
  device.pieces = {{35, 2029}};
  SetCaptureDeviceIo(&device);
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  BeginTakeRecording(SingTriadNoteLessonTake);
  for (int32_t b = 0; b < 2; ++b) ASSERT_TRUE(CaptureSingTriadNoteLessonBlock());
  const int16_t* take = RecordingBuffer + 2048;
  ASSERT_GT(take[0], 0) << "held-back sound at the take's start";
  for (int32_t k = 1; k < 2 * 2048; ++k) ASSERT_EQ(take[k], take[k - 1] + 1) << "take sample " << k;
}

// A device that hands over more than the sample rate allows for a second
// (a backlog at fifty times the rate): the start waits its limit, and the
// take's blocks are the samples captured from the start on, none dropped.
TEST_F(TakeEdges, ADeviceRushingAtTheStartLosesNoFreshSample) {
  struct Rushing final : CaptureDeviceIo {
    HoldingBackDevice d;
    void Start() override {}
    void Stop() override {}
    int32_t Waiting() override { return d.Waiting(); }
    void Read(int16_t* destination, int32_t count) override { d.Read(destination, count); }
    void Sleep1Ms() override {
      d.Sleep1Ms();
      if (d.clock <= 1000) d.waiting.insert(d.waiting.begin(), 2205, int16_t{-1});
    }
    int32_t NowMs() override { return d.clock; }
  } rushing;
  SetCaptureDeviceIo(&rushing);
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  EXPECT_EQ(rushing.d.clock, kCaptureSettleLimitMs);
  BeginTakeRecording(SingTriadNoteLessonTake);
  for (int32_t b = 0; b < 3; ++b) {
    ASSERT_TRUE(CaptureSingTriadNoteLessonBlock());
    for (int32_t i = 0; i < 2048; ++i)
      ASSERT_EQ(CaptureBlock[i], HoldingBackDevice::FreshValue(2048 * b + i)) << "block " << b << " sample " << i;
  }
}

}  // namespace
