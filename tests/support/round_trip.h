// Notes the song player starts, heard back through the test microphone: the
// program's sound output plays into a sink of its own on the test sound
// server, whose monitor is recorded and written into the microphone pipe as
// it comes, while a singing take captures the microphone. The round trip's
// test checks that what comes back is what was played, in order; its bench
// (bench/round_trip.cpp) says how long it takes.
#pragma once
#include <AL/alc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/helpers.h"

namespace testsupport {

class MonitorToMicrophone;

// A take of sine notes, one pitch each, started on the melody source.
struct RoundTripTake {
  std::vector<int32_t> startedAtMs;  // the take's clock when each note was started
  std::vector<int16_t> captured;     // the take's samples, from its start
  std::string failure;               // "" or what went wrong
};

// A stretch of sound in a recording: where it starts and which of the
// pitches it sounds (-1: none of them).
struct HeardNote {
  int32_t startSample = 0;
  int32_t pitch = -1;
};
// The notes heard in samples (44,100 Hz), in order: each stretch louder than
// a quiet room, with what sounds again within 250 ms after it (the note
// going on after a drop-out), for notes further apart than that.
std::vector<HeardNote> NotesHeard(const std::vector<int16_t>& samples, const std::vector<int32_t>& pitches);

// The program's sound as at start-up, for a take captured in this process:
// the output device and its context, the capture device, the shared sources
// and the sample bank's buffers, the test microphone held and a data folder
// of its own; all let go again when it goes. Needs the test sound server
// and the built data folder.
class TakeSound {
 public:
  TakeSound();
  ~TakeSound();
  TakeSound(const TakeSound&) = delete;
  TakeSound& operator=(const TakeSound&) = delete;
  // "" when it stands; else why not.
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
  std::unique_ptr<MicrophoneLock> microphone_;
  std::unique_ptr<TempDir> dir_;
  ALCdevice* output_ = nullptr;
  ALCcontext* context_ = nullptr;
};

// A take's sound on a sink of its own, with the loop from that sink's
// monitor into the microphone running.
class RoundTripRig {
 public:
  RoundTripRig();
  ~RoundTripRig();
  RoundTripRig(const RoundTripRig&) = delete;
  RoundTripRig& operator=(const RoundTripRig&) = delete;
  // "" when the rig stands; else why not.
  const std::string& problem() const { return problem_; }
  // Plays one sine note of lengthMs for each pitch, one every everyMs from
  // the take's second 1 on, and captures until heard(take so far) holds
  // once every note has started, or until limitMs more of the take were
  // captured after that.
  RoundTripTake Take(const std::vector<int32_t>& pitches, int32_t everyMs, int32_t lengthMs,
                     const std::function<bool(const RoundTripTake&)>& heard, int32_t limitMs);

 private:
  std::string problem_, sink_, module_;
  std::unique_ptr<TakeSound> sound_;
  std::unique_ptr<MonitorToMicrophone> loop_;
};

}  // namespace testsupport
