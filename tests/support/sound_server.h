// A PulseAudio server of the test's own, set up as the shared test server is
// (a null output, a pipe as the microphone), so that a test can stop or kill
// it without disturbing the tests that run beside it.
#pragma once
#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class PrivateSoundServer {
 public:
  PrivateSoundServer();
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
  // The value for PULSE_SERVER; "" when the server could not be started.
  const std::string& Server() const { return server_; }
  int Pid() const { return pid_; }
  // Keeps silence flowing into the microphone at a microphone's pace, so a
  // capture never runs dry; ends when the server goes.
  void FeedSilence();
  // What the server's clients (pactl list source-outputs) report.
  std::string SourceOutputs() const;
  // Ends the server at once, as a crash would; its clients see their
  // connection drop.
  void Kill();

 private:
  std::string folder_;
  std::string server_;
  int pid_ = 0;
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
};

}  // namespace testsupport
