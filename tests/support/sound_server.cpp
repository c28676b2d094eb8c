/*
 * Runs a PulseAudio server of the test's own, with a null sink for output and a named pipe as
 * microphone. The constructor writes its configuration into a temporary folder, starts it and sets
 * server_ only once it answers; the other methods take an empty server_ as "no server".
 * FeedSilence keeps a thread writing to the microphone pipe until the destructor stops it or a
 * write fails. The destructor ends the process before it joins that thread and removes the folder.
 */
#include "support/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/helpers.h"

extern char** environ;

namespace testsupport {

PrivateSoundServer::PrivateSoundServer() {
  char folder[] = "/tmp/sonoptra-pulse-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return;
  folder_ = folder;
  const std::string run = folder_ + "/run";
  ::mkdir(run.c_str(), 0700);
  WriteFile(folder_ + "/pulse.pa",
            "load-module module-native-protocol-unix socket=" + folder_ + "/pulse.sock auth-anonymous=1\n"
            "load-module module-null-sink sink_name=testout rate=44100\n"
            "load-module module-pipe-source source_name=testmic file=" + folder_ +
                "/mic.pipe format=s16le rate=44100 channels=1\n"
                "set-default-sink testout\nset-default-source testmic\n");
  std::vector<std::string> env = {"HOME=" + folder_, "XDG_RUNTIME_DIR=" + run, "PATH=/usr/bin:/bin"};
  std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                   "--use-pid-file=no", "--system=no", "-F", folder_ + "/pulse.pa"};
  // These arrays only point into the strings of args and env, so neither vector may change before
  // the spawn.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;
  pid_ = pid;
  const std::string server = "unix:" + folder_ + "/pulse.sock";
  // A started process does not yet accept clients, so pactl is tried about every 50 ms for up to
  // 30 seconds. If none succeeds, server_ stays empty but pid_ is kept, so the destructor still
  // ends the process.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (RunProcess({"/usr/bin/pactl", "info"}, {{"PULSE_SERVER", server}}, 10000).exitCode == 0) {
      server_ = server;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PrivateSoundServer::~PrivateSoundServer() {
  feeding_ = false;
  if (pid_ > 0) {
    // Also a stopped server goes; the feeder's write then fails.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The join comes after the kill, since the feeder may sit in a write to a full pipe and would
  // not see feeding_ change until that write returns.
  if (feeder_.joinable()) feeder_.join();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

void PrivateSoundServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // The process has been reaped and its number may be given to another one, so the destructor must
  // not signal it again.
  pid_ = 0;
}

void PrivateSoundServer::FeedSilence() {
  if (server_.empty() || feeder_.joinable()) return;
  // Set before the thread starts, or its loop could find false and end at once.
  feeding_ = true;
  feeder_ = std::thread([this] {
    // A write to a pipe whose reader has gone fails here instead of ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Without a reader, a non-blocking open for writing fails at once where a plain one would
    // hang. The flag is taken off again afterwards, so that writes wait while the pipe is full.
    const int fd = ::open((folder_ + "/mic.pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::vector<char> block(4410 * 2, 0);  // 100 ms
    auto next = std::chrono::steady_clock::now();
    while (feeding_) {
      if (::write(fd, block.data(), block.size()) <= 0) break;
      // Each deadline is counted from the one before, not from the end of the write, so small
      // delays do not add up and the rate stays at 4410 samples per 100 ms.
      next += std::chrono::milliseconds(100);
      std::this_thread::sleep_until(next);
    }
    ::close(fd);
  });
}

std::string PrivateSoundServer::SourceOutputs() const {
  if (server_.empty()) return "";
  const std::string out = folder_ + "/source-outputs.txt";
  std::vector<std::string> env = {"PULSE_SERVER=" + server_, "HOME=" + folder_, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>("/usr/bin/pactl"), const_cast<char*>("list"), const_cast<char*>("source-outputs"),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Truncated on each call, so a shorter list leaves nothing of an earlier one behind it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return "";
  ::waitpid(pid, nullptr, 0);
  return ReadFile(out);
}

}  // namespace testsupport
