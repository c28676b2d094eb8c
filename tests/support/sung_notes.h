// Singing into the test sound server's microphone as a learner sings: notes
// rendered from the built sung samples, written into the pipe microphone in
// real time, 10 ms at a time, from a script the test may still fill ahead of
// the writer.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/helpers.h"

namespace testsupport {

constexpr int32_t kMicrophoneRate = 44100;
constexpr int32_t kMicrophoneChunk = 441;  // 10 ms

// The built data folder's sample files.
std::string BuiltSoundsFolder();

// Decoded mono samples of a built sample file (empty when it cannot be read).
std::vector<int16_t> DecodeBuiltSample(const std::string& name);

// A sung note as a singer with a clear attack gives it, from the built sung
// sample of the pitch (empty when the sample is too short).
std::vector<int16_t> SungNote(int32_t pitch, int32_t lengthMs);

// Writes the pipe microphone in real time, 10 ms at a time, from a script
// that the test may still fill ahead of the writer; samples the sound server
// does not take in time are dropped.
class ScriptedMicrophone {
 public:
  explicit ScriptedMicrophone(std::vector<int16_t> script);
  ~ScriptedMicrophone() { Stop(); }
  void Stop();
  // Adds samples to the script from writer index at on.
  void Place(std::size_t at, const std::vector<int16_t>& samples);
  // Samples written so far: the writer keeps to real time from its start.
  std::size_t Written() const { return written_; }

 private:
  void Run();
  std::vector<int16_t> script_;
  std::mutex mutex_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testsupport
