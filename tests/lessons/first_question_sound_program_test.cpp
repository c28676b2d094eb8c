// End to end with the real program, a sink of the test's own on the test
// sound server and its monitor recorded: a learner enters a lesson of each
// kind that sounds its questions (an interval, a pitch, a chord and a
// singing lesson), hears its first question and a later one, goes back to
// the lesson menu and enters it again (the samples of the instrument the
// lesson left in its voices were given back meanwhile). The first
// question's sound must start on the frame that plays it, as a later one's
// does: no frame decodes or waits for a sample, the sound is set playing
// within a few milliseconds of its frame's start, it is heard on the
// monitor from its first sample to where it was stopped, and it lasts as
// long as a later question's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/screen_table.h"
#include "app/startup.h"
#include "media/media_fixtures.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "support/heard_sample.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/program_run.h"
#include "support/sung_notes.h"
#include "support/test_environment.h"
#include "core/screens.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
constexpr int kRate = 44100;

// A question's sound is set playing this soon after its frame began, in
// the frame's own time: the frame's own work before the sound (its voices
// set) is short; no sample is decoded, waited for or put into its buffer, no
// tone made, no lock or sleep waited out and nothing drawn meanwhile. When
// the frame's tick came is the timer's matter, and how long the drawing
// thread stood runnable while other threads had the processors is the
// machine's: a busy machine delays every question alike by both.
constexpr double kInItsFrameMs = 3;
// The first question's sound lasts as long as a later one's, to the tick:
// each is taken from its start to its stop's tick, less how late its start's
// tick came and how long its frame's thread stood runnable before it, so
// that no late tick and no busy machine changes the length the program gave
// it, while what its frame did before the sound shortens it.
constexpr double kSameLengthMs = 5;
// A sound's first 20 ms carry at least this share of the energy its own
// samples put there at the level its body is heard at: a start faded in,
// or begun at a gain still falling from the sound stopped before it on the
// same source, holds about half.
constexpr double kWholeFirstLevel = 0.9;

// One voice of a "voices sound:" trace line.
struct TracedVoice {
  int slot = 0, gain = 0, pan = 0;
  double tone1 = 0, tone1Ms = 0, tone2 = 0, tone2Ms = 0, gapMs = 0;
};

// A question's sound as the trace tells it: its voices, when it was set
// playing (steady clock, and into its frame), the device clock at its frame,
// before its play and where it did start, and when it was stopped (on the
// device clock before the stop and where it did stop).
struct TracedSound {
  std::vector<TracedVoice> voices;
  long long playedUs = 0, intoFrameUs = 0, frameClockNs = 0, startClockNs = 0, startedClockNs = 0;
  // The drawing thread's time on the processors from its frame's start to
  // the play, and its time runnable without running (-1: not told).
  long long ranUs = 0, runnableUs = -1;
  int tickLateMs = 0, stopTickLateMs = 0;
  long long stoppedUs = 0, stopIntoFrameUs = 0, stopClockNs = 0, stoppedClockNs = 0;
  double recordedSecondsAtStop = 0;  // how far the monitor's recording was when the stop was seen
  std::size_t traceEnd = 0;
  std::string line;
};

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  mediatest::MonitorRecording* monitor = nullptr;
  std::vector<TracedSound> sounds;  // first and later question, first entry; then again
};

struct LessonKind {
  const char* name;
  int lesson;
  std::string state;
  const char* folder;
  std::string parts;
  int menuRowY;
  const char* seed;                          // SONOPTRA_SEED
  bool go;                                   // the lesson starts on Go (its options step first)
  int quitX, quitY;                          // its Quit button
  std::function<void(const Session&)> answer;  // answers the question asked; empty: the lesson goes on alone
};

// The first line starting with `start` written at or after `from`; its end in end.
bool FindLine(const std::string& trace, const std::string& start, std::size_t from, std::string& line,
              std::size_t& end) {
  for (std::size_t at = trace.find(start, from); at != std::string::npos; at = trace.find(start, at + 1)) {
    if (at != 0 && trace[at - 1] != '\n') continue;
    const std::size_t nl = trace.find('\n', at);
    if (nl == std::string::npos) return false;
    line = trace.substr(at, nl - at);
    end = nl + 1;
    return true;
  }
  return false;
}

// Waits for a line starting with `start` from `from` on.
bool WaitForLine(const Session& s, const std::string& start, std::size_t from, std::string& line, std::size_t& end) {
  return s.WaitFor([&] { return FindLine(testsupport::TraceSoFar(s.pid), start, from, line, end); });
}

bool ParseSound(const std::string& line, TracedSound& sound) {
  sound.line = line;
  std::size_t at = 0;
  while ((at = line.find('[', at)) != std::string::npos) {
    TracedVoice v;
    if (std::sscanf(line.c_str() + at, "[slot %d gain %d pan %d tones %lf %lf %lf %lf %lf]", &v.slot, &v.gain, &v.pan,
                    &v.tone1, &v.tone1Ms, &v.tone2, &v.tone2Ms, &v.gapMs) != 8)
      return false;
    sound.voices.push_back(v);
    ++at;
  }
  const std::size_t rest = line.rfind("] at ");
  if (sound.voices.empty() || rest == std::string::npos ||
      std::sscanf(line.c_str() + rest,
                  "] at %lld us, %lld us into its frame, its tick %d ms late, device clock %lld ns at the frame, "
                  "%lld ns now, started at %lld ns",
                  &sound.playedUs, &sound.intoFrameUs, &sound.tickLateMs, &sound.frameClockNs, &sound.startClockNs,
                  &sound.startedClockNs) != 6)
    return false;
  const std::size_t use = line.find(", its thread ran ", rest);
  if (use == std::string::npos ||
      std::sscanf(line.c_str() + use, ", its thread ran %lld us of it, stood runnable ", &sound.ranUs) != 1)
    return false;
  const std::size_t runnable = line.find("stood runnable ", use) + 15;
  if (line.compare(runnable, 1, "?") != 0 && std::sscanf(line.c_str() + runnable, "%lld us", &sound.runnableUs) != 1)
    return false;
  return true;
}

// How long the frame itself took before its sound was set playing: its time
// into the frame less the time its thread stood runnable meanwhile, all of it
// where the system does not tell that. Work, a wait for a lock, a sleep or a
// blocking call count; the machine's other threads on the processors do not.
double OwnTimeBeforeSoundMs(const TracedSound& t) {
  const long long machineUs = std::clamp<long long>(t.runnableUs, 0, t.intoFrameUs);
  return (t.intoFrameUs - machineUs) / 1000.0;
}

// Waits for the next question sound from `from` on and for its stop; false with the failure set.
bool NextSound(Session& s, std::size_t from, const std::string& what) {
  std::string line;
  std::size_t end = 0;
  if (!WaitForLine(s, "voices sound:", from, line, end)) return s.failure = what + ": no sound", false;
  TracedSound sound;
  if (!ParseSound(line, sound)) return s.failure = what + ": unreadable trace line: " + line, false;
  std::string stop;
  std::size_t stopEnd = 0;
  if (!WaitForLine(s, "voices stop ", end, stop, stopEnd)) return s.failure = what + ": never stopped", false;
  sound.recordedSecondsAtStop = s.monitor->RecordedSeconds();
  if (std::sscanf(stop.c_str(),
                  "voices stop at %lld us, %lld us into its frame, its tick %d ms late, device clock %lld ns now, "
                  "stopped at %lld ns",
                  &sound.stoppedUs, &sound.stopIntoFrameUs, &sound.stopTickLateMs, &sound.stopClockNs,
                  &sound.stoppedClockNs) != 5)
    return s.failure = what + ": unreadable trace line: " + stop, false;
  sound.traceEnd = stopEnd;
  s.sounds.push_back(sound);
  return true;
}

// From the lesson menu into the lesson, its first question and a later one, then back to the menu.
// Every line is looked for from before the click that leads to it: the program
// may well have written it before the test comes to look.
bool OneEntry(Session& s, const LessonKind& kind, const std::string& entry) {
  std::size_t mark = s.TraceMark();
  s.Click(160, kind.menuRowY);
  if (!s.TraceSince("-> " + kind.state + "\n", mark))
    return s.failure = entry + ": the lesson did not start", false;
  if (kind.go) {
    // The options step takes input from its first frame: one press of Go
    // (762..877 x 153..171) starts the first question.
    std::string line;
    std::size_t end = 0;
    if (!WaitForLine(s, "progress MakeSelections", mark, line, end))
      return s.failure = entry + ": no options step", false;
    mark = end;
    s.Click(820, 162);
  }
  if (!NextSound(s, mark, entry + ", first question")) return false;
  if (kind.answer) {
    mark = s.TraceMark();
    kind.answer(s);
    if (!s.TraceSince("progress ExerciseFeedback\n", mark))
      return s.failure = entry + ": no feedback", false;
    // The later question sounds once the feedback is over.
    std::string line;
    std::size_t end = 0;
    const std::size_t feedback = testsupport::TraceSoFar(s.pid).find("progress ExerciseFeedback\n", mark);
    if (!WaitForLine(s, "progress ", feedback + 1, line, end)) return s.failure = entry + ": no second question", false;
    mark = end - line.size() - 1;
  } else {
    mark = s.sounds.back().traceEnd;
  }
  if (!NextSound(s, mark, entry + ", a later question")) return false;
  mark = s.TraceMark();
  s.Click(kind.quitX, kind.quitY);
  if (!s.TraceSince(kind.state + " -> 135\n", mark))
    return s.failure = entry + ": Quit led to no result screen", false;
  mark = s.TraceMark();
  s.Click(770, 217);  // ChangeLesson
  if (!s.TraceSince("-> 6\n", mark))
    return s.failure = entry + ": no lesson menu after the result screen", false;
  return true;
}

void Steps(Session& s, const LessonKind& kind) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  if (!OneEntry(s, kind, "first entry") || !OneEntry(s, kind, "entered again")) return;
  s.Close();
}

// The samples of a traced sound as the mono monitor hears them, at full
// length: bank samples and tones weighted by their voices' gains (the voices
// of one sound share their place).
bool KnownSound(const TracedSound& sound, std::vector<int16_t>& known, std::string& why) {
  std::vector<double> mix;
  for (const TracedVoice& v : sound.voices) {
    std::vector<int16_t> samples;
    if (v.slot >= 1 && v.slot < kSampleBufferCount) {
      std::vector<uint8_t> pcm;
      ALenum format = 0;
      ALsizei rate = 0;
      const std::string path = DataFolder + "Sounds/" + SampleFileName(v.slot);
      if (DecodeOggInto(path, pcm, kPcmWorkBufferSize, format, rate) != OggDecodeResult::Decoded ||
          format != AL_FORMAT_MONO16 || rate != kRate)
        return why = "sample " + std::to_string(v.slot) + " does not decode as mono at 44.1 kHz", false;
      samples.assign(reinterpret_cast<const int16_t*>(pcm.data()),
                     reinterpret_cast<const int16_t*>(pcm.data()) + pcm.size() / 2);
    } else if (v.tone1 > 0) {
      std::vector<int16_t> room(static_cast<std::size_t>(kRate) * 20);
      const int64_t first = BuildToneSamples(room.data(), static_cast<int64_t>(room.size()), v.tone1Ms, v.tone1);
      if (first < 0) return why = "no tone", false;
      samples.assign(room.begin(), room.begin() + first);
      if (v.tone2 > 0) {
        if (v.gapMs != 0) samples.resize(samples.size() + static_cast<std::size_t>(std::lround(v.gapMs * 44.1) + 1));
        const int64_t second = BuildToneSamples(room.data(), static_cast<int64_t>(room.size()), v.tone2Ms, v.tone2);
        if (second < 0) return why = "no second tone", false;
        samples.insert(samples.end(), room.begin(), room.begin() + second);
      }
    } else {
      continue;  // a voice with nothing to sound
    }
    if (v.pan != sound.voices.front().pan) return why = "voices placed apart: " + sound.line, false;
    if (mix.size() < samples.size()) mix.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) mix[i] += v.gain / 100.0 * samples[i];
  }
  if (mix.empty()) return why = "nothing to hear in " + sound.line, false;
  double peak = 1;
  for (double m : mix) peak = std::max(peak, std::abs(m));
  known.resize(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) known[i] = static_cast<int16_t>(std::lround(mix[i] * 32000 / peak));
  return true;
}

struct Heard {
  testsupport::HeardSample h;
  long long clockOffset = 0;  // the recording's index less the device clock's sample at the sound's start
  std::size_t length = 0;     // samples mixed from its start to its stop (or its own end)
  double naturalMs = 0;       // the sound's own length
  std::vector<int16_t> known;  // its samples as the monitor hears them
};

// How long a traced sound was heard, both its start and its stop taken as
// if their ticks had come on time and the machine had let the drawing thread
// run: from its start to its stop, or to its own end. What its frame did
// before the play still shortens it.
double LastedMs(const TracedSound& t, const Heard& h) {
  const double stopLateMs = t.stopTickLateMs + t.stopIntoFrameUs / 1000.0;
  const double machineMs = t.intoFrameUs / 1000.0 - OwnTimeBeforeSoundMs(t);
  return std::min((t.stoppedUs - t.playedUs) / 1000.0 - stopLateMs + t.tickLateMs + machineMs, h.naturalMs);
}

// Finds a traced sound in the recording, cut where the program stopped it.
bool HearSound(const std::vector<int16_t>& recording, const TracedSound& sound, Heard& heard, std::string& why) {
  std::vector<int16_t> known;
  if (!KnownSound(sound, known, why)) return false;
  heard.known = known;
  heard.naturalMs = known.size() * 1000.0 / kRate;
  const long long startSample = sound.startedClockNs * kRate / 1000000000LL;
  const long long stopSample = sound.stoppedClockNs * kRate / 1000000000LL;
  heard.length = static_cast<std::size_t>(std::clamp<long long>(stopSample - startSample, 0, known.size()));
  // The sound is placed by its end: where it was cut, or where it first falls
  // silent for 20 ms of its own (two tones with a gap: the first one's end,
  // which a cut through a steady tone, placed a period either way, is not).
  std::size_t placedBy = heard.length;
  for (std::size_t i = kRate / 10, quiet = 0; i < heard.length; ++i) {
    quiet = known[i] == 0 ? quiet + 1 : 0;
    if (quiet == kRate / 50) {
      placedBy = i + 1 - quiet;
      break;
    }
  }
  known.resize(placedBy);
  // Looked for in the 3 s of recording before the monitor's file held the
  // stop (the recorder writes what it hears some time after it is mixed).
  const double before = 3.0 + static_cast<double>(heard.length) / kRate;
  const std::size_t end = static_cast<std::size_t>(sound.recordedSecondsAtStop * kRate) + kRate;
  const std::size_t from = end > before * kRate ? end - static_cast<std::size_t>(before * kRate) : 0;
  heard.h = testsupport::FindHeardSample(recording, known, from, end);
  heard.clockOffset = static_cast<long long>(heard.h.at) - startSample;
  return true;
}

// The level of a heard sound's first 20 ms against its own: the energy the
// recording holds there over the energy the known samples, at the gain the
// sound's body was found with, put there (1: whole from its first sample).
double FirstLevel(const std::vector<int16_t>& recording, const Heard& heard) {
  const std::vector<int16_t>& known = heard.known;
  const std::size_t n = std::min<std::size_t>(kRate / 50, known.size());
  double got = 0, expected = 0;
  for (std::size_t i = 0; i < n && heard.h.at + i < recording.size(); ++i) {
    const double r = recording[heard.h.at + i], k = heard.h.gain * known[i];
    got += r * r;
    expected += k * k;
  }
  return expected > 0 ? got / expected : 0;
}

class FirstQuestionSoundProgram : public testsupport::ProgramTest, public ::testing::WithParamInterface<LessonKind> {};

TEST_P(FirstQuestionSoundProgram, SoundsOnItsFrameAndWholeAsALaterQuestionOnFirstEntryAndAgain) {
  const LessonKind& kind = GetParam();
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  RegisterAllScreens();
  // The singing lesson listens to the test microphone.
  testsupport::MicrophoneLock lock;
  mediatest::PrivateSink sink(dir_.path() + "/pactl.out");
  ASSERT_TRUE(sink.ok());

  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  SetUserLesson(id, kind.lesson);
  SetSkipIntroFlag(kind.lesson, id, true);
  if (!kind.parts.empty()) testsupport::WriteFile(DataFolder + kind.folder + "/ExerciseParts.txt", kind.parts);

  mediatest::MonitorRecording monitor(dir_.path() + "/monitor.raw");
  ASSERT_TRUE(monitor.started());
  // A microphone that hears silence, as a quiet room gives it, for the lessons that listen.
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 300, 0), true);
  Session session;
  session.learnerRow = FindUserIndex(id);
  session.monitor = &monitor;
  const testsupport::ProcessResult r = Run(session, 240000, [&] { Steps(session, kind); }, {{"SONOPTRA_SEED", kind.seed}});
  microphone.Stop();
  const std::vector<int16_t> recording = monitor.Samples();
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(session.sounds.size(), 4u);

  // No question's sound waited for a sample's decoding.
  EXPECT_EQ(r.stderrText.find("held for its decoding"), std::string::npos) << r.stderrText;

  const char* names[4] = {"first question", "later question", "first question entered again",
                          "later question entered again"};
  Heard heard[4];
  for (int i = 0; i < 4; ++i) {
    std::string why;
    ASSERT_TRUE(HearSound(recording, session.sounds[i], heard[i], why)) << names[i] << ": " << why;
    const TracedSound& t = session.sounds[i];
    std::printf("%s %s: its tick %d ms late, set playing %.2f ms into its frame (its thread ran %.2f ms of it, stood "
                "runnable %.2f ms; the frame's own %.2f ms; device clock +%.2f ms), %.1f ms long (%.1f ms for the "
                "length check) (its stop's tick %d ms late, the stop %.2f ms into its frame); started %.2f ms and "
                "stopped %.2f ms after the device clock read before each; %s at %.3f s, match %.3f, %d of its first %d "
                "samples heard, clock offset %lld\n",
                kind.name, names[i], t.tickLateMs, t.intoFrameUs / 1000.0, t.ranUs / 1000.0, t.runnableUs / 1000.0,
                OwnTimeBeforeSoundMs(t), (t.startClockNs - t.frameClockNs) / 1e6, (t.stoppedUs - t.playedUs) / 1000.0,
                LastedMs(t, heard[i]), t.stopTickLateMs, t.stopIntoFrameUs / 1000.0,
                (t.startedClockNs - t.startClockNs) / 1e6, (t.stoppedClockNs - t.stopClockNs) / 1e6,
                heard[i].h.found ? "heard" : "NOT HEARD",
                heard[i].h.at / double(kRate), heard[i].h.match, heard[i].h.heard(), heard[i].h.firstSamples,
                heard[i].clockOffset);
  }
  for (int entry = 0; entry < 2; ++entry) {
    const TracedSound& first = session.sounds[2 * entry];
    const TracedSound& later = session.sounds[2 * entry + 1];
    SCOPED_TRACE(names[2 * entry]);
    EXPECT_LE(OwnTimeBeforeSoundMs(first), kInItsFrameMs) << first.line;
    // Heard to its own end, or as long as the later one.
    EXPECT_GE(LastedMs(first, heard[2 * entry]),
              std::min(heard[2 * entry].naturalMs, LastedMs(later, heard[2 * entry + 1])) - kSameLengthMs)
        << "the first question's sound is cut short against a later one's";
    // Each sound reached the sink where the device mixed it: as many samples
    // after its start on the device clock as the other's.
    EXPECT_NEAR(heard[2 * entry].clockOffset, heard[2 * entry + 1].clockOffset, kRate / 1000);
    for (int i = 2 * entry; i <= 2 * entry + 1; ++i) {
      const Heard* h = &heard[i];
      EXPECT_TRUE(h->h.found) << names[i] << ": its sound, cut where it was stopped, is not in the recording (match "
                              << h->h.match << ")";
      EXPECT_EQ(h->h.lost, 0) << names[i] << ": " << h->h.lost * 1000.0 / kRate << " ms of its start unheard";
      EXPECT_GE(FirstLevel(recording, *h), kWholeFirstLevel)
          << names[i] << ": its first 20 ms are heard weaker than its body";
    }
  }
  // What the program traced, to tell where a late or short sound's frame went.
  if (HasFailure()) std::printf("%s", r.stderrText.c_str());
}

std::string NameIntervalParts() {
  std::string parts = "NameInterval\n1\n";
  for (int q = 0; q < 4; ++q) parts += std::to_string(q) + ";" + std::to_string(q) + ";f;27-34;a;27;n.\n";
  return parts;
}

// One sung chord per part, its root fixed.
std::string SingParts() {
  std::string parts = "SingleChordNote\n1\n";
  for (int q = 0; q < 4; ++q) parts += std::to_string(q) + ";" + std::to_string(q) + ";f;26-27;a;27;n.\n";
  return parts;
}

const LessonKind kKinds[] = {
    {"interval", 4, "16", "Lesson1", NameIntervalParts(), 511, "61", false, 834, 34,
     [](const Session& s) { s.Click(820, 173 + 23 * 7 + 9); }},
    // The lesson's own parts: its first question is C4 and C5 together.
    {"harmonicInterval", 4, "16", "Lesson1", "", 511, "104", false, 834, 34,
     [](const Session& s) { s.Click(820, 173 + 23 * 7 + 9); }},
    {"pitch", 10, "22", "Lesson7", "EarTraining\n50\n0;3;f;36-36;a;36;n.\n", 555, "61", false, 834, 37,
     [](const Session& s) { s.Click(820, 420 + 9); }},
    {"chord", 16, "28", "Lesson13", "Triad\n1\n0;3;f;15-39;a;27;n.\n", 425, "61", false, 834, 37,
     [](const Session& s) { s.Click(800, 418); }},
    {"singing", 8, "20", "Lesson5", SingParts(), 423, "61", true, 945, 70, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Lessons, FirstQuestionSoundProgram, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<LessonKind>& info) {
                           std::string name = info.param.name;
                           name[0] = static_cast<char>(std::toupper(name[0]));
                           return name;
                         });

}  // namespace
