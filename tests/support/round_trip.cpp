#include "support/round_trip.h"

#include <AL/al.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/startup.h"
#include "core/program_cells.h"
#include "core/timer.h"
#include "core/util.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "platform/paths.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"
#include "support/capture_start.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"

extern char** environ;

namespace testsupport {

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;  // 10 ms

// Runs a program with an argument vector, its standard output into fd and
// its standard input from fd (-1: the test's own).
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd, int stdinFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double PitchHz(int32_t pitch) { return 55.0 * std::pow(2.0, pitch / 12.0); }

int32_t Waiting() {
  ALCint n = 0;
  alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &n);
  return n;
}

}  // namespace

// Feeds what the sink plays back into the microphone: the sink's monitor
// recorded and written into the pipe as it arrives, with a silent stream
// keeping the sink running.
class MonitorToMicrophone {
 public:
  explicit MonitorToMicrophone(const std::string& monitor) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    silence_ = Spawn({"/usr/bin/pacat", "--playback", "--format=s16le", "--rate=44100", "--channels=1"}, -1, zero);
    ::close(zero);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    recorder_ = Spawn({"/usr/bin/parec", "-d", monitor, "--format=s16le", "--rate=44100", "--channels=1",
                       "--latency-msec=10"},
                      fds[1], -1);
    ::close(fds[1]);
    from_ = fds[0];
    thread_ = std::thread([this] { Run(); });
  }
  ~MonitorToMicrophone() {
    for (pid_t* p : {&recorder_, &silence_})
      if (*p != 0) {
        ::kill(*p, SIGTERM);
        ::waitpid(*p, nullptr, 0);
        *p = 0;
      }
    // With the capture closed nothing may read the microphone pipe, and the
    // loop can sit in a write to it: empty the pipe until the loop has ended.
    while (thread_.joinable() && !ended_) DrainMicrophonePipe();
    if (thread_.joinable()) thread_.join();
    if (from_ >= 0) ::close(from_);
  }
  bool running() const { return recorder_ != 0 && silence_ != 0; }

 private:
  void Run() {
    std::vector<int16_t> chunk(kChunk);
    for (;;) {
      const ssize_t n = ::read(from_, chunk.data(), chunk.size() * sizeof(int16_t));
      if (n <= 0) break;
      chunk.resize(static_cast<std::size_t>(n) / sizeof(int16_t));
      WriteMicrophoneSamples(chunk);
      chunk.resize(kChunk);
    }
    ended_ = true;
  }
  pid_t silence_ = 0, recorder_ = 0;
  int from_ = -1;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

std::vector<HeardNote> NotesHeard(const std::vector<int16_t>& samples, const std::vector<int32_t>& pitches) {
  // Windows of 10 ms, loud where a sample reaches past a quiet room's noise.
  const std::size_t windows = samples.size() / kChunk;
  std::vector<bool> loud(windows);
  for (std::size_t w = 0; w < windows; ++w)
    for (std::size_t i = w * kChunk; i < (w + 1) * kChunk && !loud[w]; ++i) loud[w] = std::abs(samples[i]) > 800;
  struct Stretch {
    std::size_t from, to;  // windows
    int32_t pitch;
  };
  std::vector<std::vector<Stretch>> notes;
  for (std::size_t w = 0; w < windows;) {
    if (!loud[w]) {
      ++w;
      continue;
    }
    std::size_t end = w;
    while (end < windows && loud[end]) ++end;
    // Shorter than 30 ms is a click, not a note.
    if (end - w >= 3) {
      // The frequency from the zero crossings of the stretch's middle, the
      // median of its pieces of 50 ms: a glitch of the way through the
      // sound server moves one piece's alone.
      const std::size_t from = (w + 1) * kChunk, to = (end - 1) * kChunk;
      const std::size_t piece = std::min<std::size_t>(5 * kChunk, to - from);
      std::vector<double> pieces;
      for (std::size_t p = from; p + piece <= to; p += piece) {
        int32_t crossings = 0;
        for (std::size_t i = p + 1; i < p + piece; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        pieces.push_back(crossings / 2.0 * kRate / static_cast<double>(piece));
      }
      std::nth_element(pieces.begin(), pieces.begin() + pieces.size() / 2, pieces.end());
      const double hz = pieces[pieces.size() / 2];
      int32_t pitch = -1;
      for (const int32_t p : pitches)
        if (std::abs(12 * std::log2(hz / PitchHz(p))) < 0.5) pitch = p;
      // Sound again less than 250 ms after a stretch is that note going on
      // after a drop-out (the notes are further apart).
      if (notes.empty() || w - notes.back().back().to >= 25) notes.emplace_back();
      notes.back().push_back({w, end, pitch});
    }
    w = end;
  }
  // A note sounds the pitch of its longest stretch.
  std::vector<HeardNote> heard;
  for (const std::vector<Stretch>& note : notes) {
    const Stretch& longest = *std::max_element(note.begin(), note.end(), [](const Stretch& a, const Stretch& b) {
      return a.to - a.from < b.to - b.from;
    });
    heard.push_back({static_cast<int32_t>(note.front().from * kChunk), longest.pitch});
  }
  return heard;
}

TakeSound::TakeSound() {
  if (std::getenv("SONOPTRA_MIC_PIPE") == nullptr) {
    problem_ = "needs the test sound server (scripts/test-env.sh)";
    return;
  }
  if (!FileExists(BuiltSoundsFolder() + "maleC4.ogg")) {
    problem_ = "the data folder is not built (build/data)";
    return;
  }
  MediaUnitInit();
  microphone_ = std::make_unique<MicrophoneLock>();
  dir_ = std::make_unique<TempDir>();
  MakeFolders(dir_->path() + "/ResourceFiles");
  DataFolder = dir_->path() + "/";
  output_ = alcOpenDevice(nullptr);
  if (output_ == nullptr) {
    problem_ = "no sound output";
    return;
  }
  context_ = alcCreateContext(output_, nullptr);
  alcMakeContextCurrent(context_);
  OpenCaptureDevice();
  if (CaptureDevice == nullptr) {
    problem_ = "no capture device";
    return;
  }
  alGenBuffers(kSampleBufferCount, SampleBuffers);
  alGenSources(kSourceCount, Sources);
  SetSongSoundIo(nullptr);
}

TakeSound::~TakeSound() {
  if (output_ == nullptr) return;
  for (ALuint s : Sources) alSourceStop(s);
  alDeleteSources(kSourceCount, Sources);
  alDeleteBuffers(kSampleBufferCount, SampleBuffers);
  if (CaptureDevice != nullptr) alcCaptureCloseDevice(CaptureDevice);
  CaptureDevice = nullptr;
  CaptureRunning = 0;
  alcMakeContextCurrent(nullptr);
  if (context_ != nullptr) alcDestroyContext(context_);
  alcCloseDevice(output_);
}

RoundTripRig::RoundTripRig() {
  if (std::getenv("SONOPTRA_MIC_PIPE") == nullptr) {
    problem_ = "needs the test sound server (scripts/test-env.sh)";
    return;
  }
  // A sink of the rig's own: other sound on the shared sink would come back
  // as its notes. pactl prints the new module's index, which unloads it again.
  sink_ = "roundtrip" + std::to_string(::getpid());
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe";
    return;
  }
  const pid_t pactl =
      Spawn({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + sink_, "rate=44100"}, fds[1], -1);
  ::close(fds[1]);
  char text[64] = {};
  const ssize_t n = pactl != 0 ? ::read(fds[0], text, sizeof text - 1) : -1;
  ::close(fds[0]);
  int status = 0;
  if (pactl != 0) ::waitpid(pactl, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    problem_ = "pactl could not make a sink";
    return;
  }
  module_ = std::to_string(std::atoi(text));
  // New streams of this process, OpenAL's and pacat's, go to the private sink.
  ::setenv("PULSE_SINK", sink_.c_str(), 1);
  sound_ = std::make_unique<TakeSound>();
  if (!(problem_ = sound_->problem()).empty()) return;
  loop_ = std::make_unique<MonitorToMicrophone>(sink_ + ".monitor");
  if (!loop_->running()) problem_ = "pacat and parec could not be started";
}

RoundTripRig::~RoundTripRig() {
  loop_.reset();
  sound_.reset();
  ::unsetenv("PULSE_SINK");
  if (!module_.empty()) RunProcess({"/usr/bin/pactl", "unload-module", module_}, {}, 10000);
}

RoundTripTake RoundTripRig::Take(const std::vector<int32_t>& pitches, int32_t everyMs, int32_t lengthMs,
                                 const std::function<bool(const RoundTripTake&)>& heard, int32_t limitMs) {
  RoundTripTake take;
  if (!problem_.empty()) {
    take.failure = problem_;
    return take;
  }
  // A rest to the first note, then each note and the rest after it; the
  // song's end lies past the longest capture, so the take may run on.
  const int32_t notes = static_cast<int32_t>(pitches.size());
  const int32_t lastStart = 1000 + everyMs * (notes - 1);
  NoteCount = 2 * notes + 1;
  for (int32_t i = 0; i <= NoteCount + 1; ++i) SongNotes[i] = SongEvent{};
  SongNotes[0].Letter = 'r';
  for (int32_t k = 0; k < notes; ++k) {
    SongEvent& note = SongNotes[1 + 2 * k];
    note.StartMs = 1000 + everyMs * k;
    note.Letter = 'a';
    note.Pitch = pitches[k];
    note.ChordStyle = 'L';
    SongEvent& rest = SongNotes[2 + 2 * k];
    rest.StartMs = note.StartMs + lengthMs;
    rest.Letter = 'r';
    const int32_t slot = SongNoteSample(3, pitches[k]);
    if (slot == 0 || !LoadOggIntoBuffer(BuiltSoundsFolder() + SampleFileName(slot), SampleBuffers[slot])) {
      take.failure = "no sine sample for pitch " + std::to_string(pitches[k]);
      return take;
    }
  }
  SongNotes[NoteCount].StartMs = lastStart + everyMs + limitMs + 60000;
  SongNotes[NoteCount + 1].StartMs = SongNotes[NoteCount].StartMs + 1000;
  for (int32_t i = 0; i < NoteCount; ++i) SongNotes[i].LengthMs = SongNotes[i + 1].StartMs - SongNotes[i].StartMs;
  LessonOptionsCells.SongPartVoice = 3;
  StartSongCells();

  if (!StartCaptureSettled()) {
    take.failure = "the capture did not start";
    return take;
  }
  BeginTakeRecording(SingTriadNoteLessonTake);
  const auto capturedSoFar = [&] {
    const int32_t end = std::min(SingTriadNoteLessonTake.RecordingWriteIndex, kRecordingRingEnd);
    take.captured.assign(RecordingBuffer + kCaptureBlockSamples, RecordingBuffer + end);
  };
  int64_t lastNoteAt = -1;  // the take's sample at which the last note started
  for (int32_t block = 0;; ++block) {
    // Until the block is captured, the melody runs whenever a note is due,
    // as on the timer's event ticks.
    for (;;) {
      const int32_t waiting = Waiting();
      AudioClock = Round((ConsumedSampleCount + waiting) * 1000.0 / kRate);
      if (AudioClock >= NextNoteTime) {
        const int32_t before = NoteTrackIndex;
        SongPartVoiceTick(AudioClock, NoteTrackIndex);
        for (int32_t i = before; i < NoteTrackIndex; ++i)
          if (SongNotes[i].Letter != 'r') take.startedAtMs.push_back(AudioClock);
      }
      if (waiting >= kCaptureBlockSamples) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SongTimingTick(0);
    if (!CaptureSingTriadNoteLessonBlock()) {
      take.failure = "the capture went silent";
      break;
    }
    AnalyseSingTriadNoteLessonBlock();
    if (static_cast<int32_t>(take.startedAtMs.size()) < notes) continue;
    const int64_t captured = static_cast<int64_t>(block + 1) * kCaptureBlockSamples;
    if (lastNoteAt < 0) lastNoteAt = captured;
    if (captured - lastNoteAt > static_cast<int64_t>(limitMs) * kRate / 1000) break;
    // Looked at every tenth of a second of the take.
    if (block % 5 != 0) continue;
    capturedSoFar();
    if (heard(take)) break;
  }
  StopSingTriadNoteLessonSinging();
  capturedSoFar();
  return take;
}

}  // namespace testsupport
