// Singing as a learner sings, for tests: notes rendered from the data
// folder's sung samples, written into the test sound server's pipe
// microphone in real time.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;  // 10 ms

// The built data folder's Sounds folder.
std::string SoundsFolder();

// Writes the pipe microphone in real time, 10 ms at a time, from a script
// that the test may still fill ahead of the writer.
class ScriptedMicrophone {
 public:
  // dropWhenFull: a chunk the sound server does not take at once (no one
  // records) is dropped instead of waited for, so the script keeps time
  // while the program is not capturing.
  explicit ScriptedMicrophone(std::vector<int16_t> script, bool dropWhenFull = false)
      : script_(std::move(script)), dropWhenFull_(dropWhenFull) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedMicrophone() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Adds samples to the script from writer index at on.
  void Place(std::size_t at, const std::vector<int16_t>& samples) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < samples.size() && at + i < script_.size(); ++i) script_[at + i] = samples[i];
  }
  std::size_t Written() const { return written_; }

 private:
  void Run();
  std::vector<int16_t> script_;
  bool dropWhenFull_ = false;
  std::mutex mutex_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Reads away what waits in the pipe microphone, so that samples offered
// while no one recorded do not reach the next test's capture.
void DrainMicrophonePipe();

// Decoded mono samples of a built sample file (empty when it cannot be read).
std::vector<int16_t> DecodeSample(const std::string& name);

// A sung note of the pitch (the sample bank's numbering less 59), lengthMs
// long: a clear attack, then held at a steady level, then released.
std::vector<int16_t> SungNote(int32_t pitch, int32_t lengthMs);

}  // namespace testsupport
