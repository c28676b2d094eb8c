// Singing into the test sound server as a learner sings: notes rendered
// from the built sung samples, and a writer that feeds the pipe microphone
// in real time from a script the test may still fill ahead of it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The built data folder's sample files.
std::string BuiltSoundsFolder();

// Decoded mono samples of a built sample file; empty when it cannot be read.
std::vector<int16_t> DecodeBuiltSample(const std::string& name);

// A sung note of the given pitch (SemitoneIndex) and length, as a singer with
// a clear attack gives it; empty when the sample is too short.
std::vector<int16_t> SungNote(int32_t pitch, int32_t lengthMs);

// Writes the pipe microphone in real time and never faster, 10 ms at a time, silence where
// the script holds nothing; what the sound server does not take within
// 200 ms is lost, so the writer keeps time while no program captures.
class ScriptedMicrophone {
 public:
  // keepPace: the script's index follows the wall clock even while the
  // server takes nothing (what falls due then is lost). heldBytes: what the
  // pipe holds while the server does not read (4096: 46 ms; a larger one
  // plays a device that hands over late what it heard while no one captured).
  explicit ScriptedMicrophone(std::vector<int16_t> script, bool keepPace = false, int heldBytes = 4096);
  ~ScriptedMicrophone();
  ScriptedMicrophone(const ScriptedMicrophone&) = delete;
  ScriptedMicrophone& operator=(const ScriptedMicrophone&) = delete;
  void Stop();
  // Adds samples to the script from writer index at on.
  void Place(std::size_t at, const std::vector<int16_t>& samples);
  std::size_t Written() const { return written_; }

 private:
  void Run();
  bool WriteWhileHeard(const std::vector<int16_t>& chunk);
  int fd_ = -1;
  std::vector<int16_t> script_;
  bool keepPace_ = false;
  int heldBytes_ = 4096;
  std::mutex mutex_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Reads away what waits in the pipe microphone, so that samples offered
// while no one recorded do not reach the next test's capture.
void DrainMicrophonePipe();

}  // namespace testsupport
