// The start screen's loading sequence run in-process over a data folder of
// fixtures (packs and samples of the right names and sizes; the loading tune
// is a sine heard on the test sink's monitor), the sample bank's name table
// and step ranges, and the hand-over test.
#include "app/start_screen.h"

#include <AL/alut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "gui/hint_bar.h"
#include "gui/mascot.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "media/media_fixtures.h"
#include "media/tone_gaps.h"
#include "platform/sound_output.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "support/child_process.h"
#include "support/helpers.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

std::string StopLine(int32_t stop) { return StopLogLine(0, stop) + "\r\n"; }

// ---- the name table ----------------------------------------------------------

TEST(SampleNames, EntriesFollowTheirRules) {
  static const char* kNotes[] = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "B"};
  static const char* kFlats[] = {"Des", "Es", "Ges", "As", "Bes"};
  static const char* kQualities[] = {"", "m", "7", "X", "m7"};
  for (int k = 1; k <= 61; ++k) {
    const int o = 2 + (k - 1) / 12, n = (k - 1) % 12;
    EXPECT_EQ(SampleFileName(k), "flute" + std::string(kNotes[n]) + std::to_string(o) + ".ogg");
  }
  for (int k = 62; k <= 110; ++k) {
    const int o = 2 + (k - 62) / 12, n = (k - 62) % 12;
    EXPECT_EQ(SampleFileName(k), "male" + std::string(kNotes[n]) + std::to_string(o) + ".ogg");
    EXPECT_EQ(SampleFileName(k + 49), "sinus" + std::string(kNotes[n]) + std::to_string(o) + ".ogg");
  }
  for (int k = 160; k <= 219; ++k)
    EXPECT_EQ(SampleFileName(k), "Chord" + std::string(kNotes[(k - 160) / 5]) + kQualities[(k - 160) % 5] + ".ogg");
  for (int k = 258; k <= 277; ++k) {
    const int o = 2 + (k - 258) / 5, m = (k - 258) % 5;
    EXPECT_EQ(SampleFileName(k), "male" + std::string(kFlats[m]) + std::to_string(o) + ".ogg");
  }
  for (int k = 220; k <= 247; ++k) EXPECT_TRUE(std::string(SampleFileName(k)).starts_with("Count")) << k;
  struct Fixed {
    int k;
    const char* name;
  } fixed[] = {{173, "ChordDX.ogg"},        {83, "maleA3.ogg"},
               {266, "maleAs3.ogg"},        {220, "CountNumClick.wav"},
               {247, "CountNumClickLet.wav"}, {248, "PurrloFeedbackHmmm.ogg"},
               {253, "PurrloFeedbackFantastic.ogg"}, {254, "SummerWine.wav"},
               {255, "CountAaClick.wav"},   {256, "CountAaClick.wav"},
               {257, "PurrloSoLetUs.wav"},  {278, "SinusDown.ogg"},
               {279, "emptySoundWav.wav"},  {0, ""},
               {280, ""}};
  for (const Fixed& f : fixed) EXPECT_STREQ(SampleFileName(f.k), f.name) << f.k;
}

// ---- step ranges ---------------------------------------------------------------

struct OutOfRange {
  const char* name;
  void (*routine)(int32_t);
  int32_t step;
  int32_t stop;
};

class StepOutOfRange : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(StepOutOfRange, StopsWithTheRoutinesNumber) {
  const OutOfRange& c = GetParam();
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        c.routine(c.step);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(c.stop)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLine(c.stop));
}

INSTANTIATE_TEST_SUITE_P(Table, StepOutOfRange,
                         ::testing::Values(OutOfRange{"Images6At86", LoadImages6Step, 86, 5539},
                                           OutOfRange{"Images6At3", LoadImages6Step, 3, 5539},
                                           OutOfRange{"Images6MoreAt186", LoadImages6MoreStep, 186, 5540},
                                           OutOfRange{"Images7At303", LoadImages7Step, 303, 5541},
                                           OutOfRange{"Images9At319", LoadImages9Step, 319, 5542},
                                           OutOfRange{"SampleBankAt319", LoadSampleBankStep, 319, 5538},
                                           OutOfRange{"SampleBankAt358", LoadSampleBankStep, 358, 5538}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a missing file stops the step that needs it ---------------------------------

struct MissingFile {
  const char* name;
  int32_t step;       // the failing step (after 320 and 321)
  const char* keep;   // the files of the batch that exist
  int32_t stop;
};

class MissingSample : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingSample, StopsWithTheBatchNumber) {
  const MissingFile& c = GetParam();
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  // The sound server's library refuses a process forked from one that used
  // it, as an earlier test in this process may have: the statement runs in
  // a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::DeathTestFolder dir;
  const std::string data = dir.path() + "/";
  ASSERT_TRUE(mediatest::WriteFixtureSounds(data));
  for (const char* gone : {"fluteD2.ogg", "CountAndClick.wav"}) std::filesystem::remove(data + "Sounds/" + gone);
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        alutInit(nullptr, nullptr);
        DataFolder = data;
        LoadSampleBankStep(320);
        LoadSampleBankStep(321);
        LoadSampleBankStep(c.step);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(c.stop)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLine(c.stop));
}

INSTANTIATE_TEST_SUITE_P(Table, MissingSample,
                         ::testing::Values(MissingFile{"OggOfTheFirstBatch", 322, "", 5503},
                                           MissingFile{"WavOfTheClickBatch", 353, "", 5534}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a damaged sample stops where it is found ---------------------------------------

// The start-up only checks that each Ogg sample ends whole and opens; what
// only decoding finds stops the program at the sample's first use after a
// worker has decoded it, with the same stop and account.
struct DamagedFile {
  const char* name;
  mediatest::Damage damage;
  bool foundAtStartUp;
  bool askedAhead;  // decoded ahead on a worker before its use
};

class DamagedBankSample : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedBankSample, StopsWithTheBatchNumberWhereItIsFound) {
  const DamagedFile& c = GetParam();
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  // The statement runs in a process of its own, as a missing sample's does.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::DeathTestFolder dir;
  testsupport::TempDir scratch;
  const std::string data = dir.path() + "/";
  ASSERT_TRUE(mediatest::WriteFixtureSounds(data));
  testsupport::WriteFile(data + "Sounds/fluteCis2.ogg", mediatest::DamagedOggFile(c.damage, scratch));
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        alutInit(nullptr, nullptr);
        DataFolder = data;
        LoadSampleBankStep(320);
        LoadSampleBankStep(321);
        LoadSampleBankStep(322);
        if (c.foundAtStartUp) std::_Exit(97);
        if (c.askedAhead) PrepareSamples({1, 2, 3});
        SampleBuffer(1);
        SampleBuffer(2);
        // Its worker's decoding is taken at a use after it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!SampleDecoded(2) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SampleBuffer(2);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(5503)), "fluteCis2.ogg is damaged: what it holds cannot be used");
  EXPECT_EQ(testsupport::ReadFile(log), StopLine(5503));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedBankSample,
                         ::testing::Values(DamagedFile{"CutShort", mediatest::Damage::HalfTheBytes, true, false},
                                           DamagedFile{"BrokenPage", mediatest::Damage::MiddlePageBroken, false, false},
                                           DamagedFile{"BrokenPageAskedAhead", mediatest::Damage::MiddlePageBroken,
                                                       false, true},
                                           DamagedFile{"NoSamples", mediatest::Damage::NoSamples, true, false},
                                           DamagedFile{"WrongLengthAskedAhead", mediatest::Damage::ImpossibleLength,
                                                       false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- samples decoded when needed and given back ----------------------------------------

ALint BufferSize(ALuint buffer) {
  ALint size = -1;
  alGetBufferi(buffer, AL_SIZE, &size);
  return size;
}

// Waits (a minute at most) until a worker has decoded sample k.
bool AwaitDecoded(int32_t k) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!SampleDecoded(k) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return SampleDecoded(k);
}

// Counts the opens of the files in a folder, by name, whichever thread opens
// them: a sample's file is opened once for each decode.
class FileOpens {
 public:
  explicit FileOpens(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) close(fd_), fd_ = -1;
  }
  ~FileOpens() {
    if (fd_ >= 0) close(fd_);
  }
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;
  bool watching() const { return fd_ >= 0; }
  // The opens since the last call.
  std::map<std::string, int> Take() {
    std::map<std::string, int> opens;
    alignas(inotify_event) char events[16384];
    for (ssize_t n; (n = read(fd_, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len > 0) ++opens[e->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return opens;
  }

 private:
  int fd_;
};

TEST(SampleBank, AskedSamplesComeWholeAndAreGivenBackUnlessASourceHoldsThem) {
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  if (alcGetCurrentContext() == nullptr) {
    ASSERT_TRUE(alutInit(nullptr, nullptr));
  }
  testsupport::TempDir dir;
  const std::string data = dir.path() + "/";
  ASSERT_TRUE(mediatest::WriteFixtureSounds(data));
  DataFolder = data;
  LoadSampleBankStep(320);
  LoadSampleBankStep(321);
  LoadSampleBankStep(353);  // the clicks, loaded at start-up
  const std::vector<int32_t> asked = {1, 62, 160, 248, 220};
  std::vector<ALint> expected;
  for (int32_t k : asked) {
    std::vector<uint8_t> pcm;
    ALenum format = 0;
    ALsizei rate = 0;
    if (k != 220) {
      ASSERT_EQ(DecodeOggInto(SamplePaths[k], pcm, kPcmWorkBufferSize, format, rate), OggDecodeResult::Decoded);
    }
    expected.push_back(k == 220 ? BufferSize(SampleBuffers[k]) : static_cast<ALint>(pcm.size()));
  }
  const std::filesystem::path sounds = std::filesystem::path(SamplePaths[1]).parent_path();
  FileOpens opens(sounds.string());
  ASSERT_TRUE(opens.watching()) << sounds;
  auto opensOf = [&](const std::map<std::string, int>& seen, int32_t k) {
    const auto it = seen.find(std::filesystem::path(SamplePaths[k]).filename().string());
    return it == seen.end() ? 0 : it->second;
  };
  PrepareSamples(asked);
  PrepareSamples(asked);  // asked twice, decoded once
  for (int32_t k : asked) ASSERT_TRUE(AwaitDecoded(k)) << k;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(BufferSize(SampleBuffer(asked[i])), expected[i]) << asked[i];
    EXPECT_EQ(SampleLoaded(asked[i]), asked[i] != 220) << asked[i];
  }
  const std::map<std::string, int> decoded = opens.Take();
  for (int32_t k : asked) EXPECT_EQ(opensOf(decoded, k), k == 220 ? 0 : 1) << "decodes of sample " << k;
  EXPECT_FALSE(SampleLoaded(2));
  EXPECT_EQ(BufferSize(SampleBuffer(2)), 0) << "one not asked for is asked for at its use, not decoded there";
  ASSERT_TRUE(AwaitDecoded(2));
  EXPECT_GT(BufferSize(SampleBuffer(2)), 0) << "and comes at a use once a worker has decoded it";

  // A sample a source is playing or holds paused stays; the others are
  // emptied, the clicks kept.
  alSourcei(Sources[1], AL_LOOPING, AL_TRUE);
  PlayBufferOnSource(Sources[1], SampleBuffer(62));
  PlayBufferOnSource(Sources[2], SampleBuffer(1));
  alSourceStop(Sources[2]);
  alSourcei(Sources[3], AL_LOOPING, AL_TRUE);
  PlayBufferOnSource(Sources[3], SampleBuffer(248));
  alSourcePause(Sources[3]);
  ALint pausedAt = -1;
  alGetSourcei(Sources[3], AL_SAMPLE_OFFSET, &pausedAt);
  ReleaseSamples();
  EXPECT_TRUE(SampleLoaded(62));
  EXPECT_EQ(BufferSize(SampleBuffers[62]), expected[1]);
  EXPECT_TRUE(SampleLoaded(248));
  EXPECT_EQ(BufferSize(SampleBuffers[248]), expected[3]);
  for (int32_t k : {1, 2, 160}) {
    EXPECT_FALSE(SampleLoaded(k)) << k;
    EXPECT_EQ(BufferSize(SampleBuffers[k]), 0) << k;
  }
  EXPECT_EQ(BufferSize(SampleBuffers[220]), expected[4]);
  ALint state = 0;
  alGetSourcei(Sources[1], AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING) << "a sound that plays is not cut";
  // The paused sound is held where it was, and plays on from there.
  ALint held = 0, offset = -1;
  alGetSourcei(Sources[3], AL_SOURCE_STATE, &state);
  alGetSourcei(Sources[3], AL_BUFFER, &held);
  alGetSourcei(Sources[3], AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(state, AL_PAUSED);
  EXPECT_EQ(static_cast<ALuint>(held), SampleBuffers[248]);
  EXPECT_EQ(offset, pausedAt);
  alSourcePlay(Sources[3]);
  alGetSourcei(Sources[3], AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING) << "the paused sound plays on";
  alSourceStop(Sources[3]);
  alSourcei(Sources[3], AL_LOOPING, AL_FALSE);

  alSourcei(Sources[1], AL_LOOPING, AL_FALSE);
  alSourceStop(Sources[1]);
  ReleaseSamples();
  EXPECT_FALSE(SampleLoaded(62));
  EXPECT_EQ(BufferSize(SampleBuffers[62]), 0);
  opens.Take();
  EXPECT_EQ(BufferSize(SampleBuffer(1)), 0);
  ASSERT_TRUE(AwaitDecoded(1));
  EXPECT_EQ(BufferSize(SampleBuffer(1)), expected[0]) << "a sample given back is decoded again when needed";
  EXPECT_EQ(opensOf(opens.Take(), 1), 1) << "decodes of sample 1 given back";
  ReleaseSamples();
}

TEST(ImageSets, MissingPackStopsInOpen) {
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        DataFolder = dir.path() + "/";
        LoadImages9Step(304);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(4253)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLine(4253));
}

// ---- the hand-over test ------------------------------------------------------------

TEST(StartHandOver, OnlyAMissingUsersFileIsAFirstRun) {
  testsupport::TempDir dir;
  DataFolder = dir.path() + "/";
  std::filesystem::create_directories(dir / "ResourceFiles");
  EXPECT_EQ(ChooseStartNextState(), ScreenInstall) << "no users file";
  // An installation's files, as the installation screen writes them.
  CreateUsersFile("Admin", "HushCode42");
  ASSERT_TRUE(std::filesystem::exists(dir / "ResourceFiles/UsersFile"));
  EXPECT_EQ(ChooseStartNextState(), ScreenUserSelect);
}

// A users file that is there but too short is damaged, not a first run: the
// reader's stop, and neither file is written over.
TEST(StartHandOver, AShortUsersFileStopsAndKeepsBothFiles) {
  const std::string scores(29 * 136, '\x05');
  for (const std::size_t size : {std::size_t{0}, std::size_t{UserRecordSize - 1}, std::size_t{UserRecordSize}}) {
    testsupport::TempDir dir;
    DataFolder = dir.path() + "/";
    std::filesystem::create_directories(dir / "ResourceFiles");
    const std::string users(size, '\x07');
    testsupport::WriteFile(dir / "ResourceFiles/UsersFile", users);
    testsupport::WriteFile(dir / "ResourceFiles/ScoreFile", scores);
    const std::string log = dir / "debug.txt";
    EXPECT_EXIT(
        {
          if (!CreateLogFile(log)) std::_Exit(99);
          ChooseStartNextState();
          std::_Exit(98);
        },
        ::testing::ExitedWithCode(StopExitCode(3256)), "")
        << size;
    EXPECT_EQ(testsupport::ReadFile(log), StopLine(3256)) << size;
    EXPECT_EQ(testsupport::ReadFile(dir / "ResourceFiles/UsersFile"), users) << size;
    EXPECT_EQ(testsupport::ReadFile(dir / "ResourceFiles/ScoreFile"), scores) << size;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ResourceFiles"),
                            std::filesystem::directory_iterator{}),
              2)
        << "no file was added beside them";
  }
}

// ---- the whole loading sequence -------------------------------------------------------

class StartScreenRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::HaveDisplay() || std::getenv("PULSE_SERVER") == nullptr) return;
    data_ = new testsupport::TempDir;
    const std::string folder = data_->path() + "/Quarvelt/Sonoptra/";
    std::filesystem::create_directories(folder + "ResourceFiles");
    ready_ = mediatest::WriteFixturePacks(folder) && mediatest::WriteFixtureSounds(folder);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    if (!ready_) SONOPTRA_MISSING() << "needs a display and the test sound server (scripts/test.sh)";
    // The tune is heard on a sink of this test's own, opened before the
    // sound device: what other tests play on the shared sink meanwhile
    // would mix into the monitor's recording and end it mid-wave.
    sink_.emplace(log.path() + "/pactl.out");
    if (!sink_->ok()) SONOPTRA_MISSING() << "needs a display and the test sound server (scripts/test.sh)";
    // The device is opened as the program opens it: its buffering from the
    // built settings and its mixer at a real-time priority. With the
    // library's defaults a busy machine starves the mixer, and the tune's
    // fade runs dry on the way out.
    UseSoundOutputSettings(testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/alsoft.conf");
    bool opened = false;
    {
      SoundThreadPriority realTime;
      opened = alutInit(nullptr, nullptr) == AL_TRUE;
    }
    if (!opened) SONOPTRA_MISSING() << "needs a display and the test sound server (scripts/test.sh)";
    DataFolder = data_->path() + "/Quarvelt/Sonoptra/";
    testsupport::EnsureTestWindow();
    GiveBackPicturesPastTheMenu();
    ASSERT_TRUE(CreateLogFile(log.path() + "/debug.txt"));
    SeedRandom(7);
    CreateStartScreenButtons();
    StartScreen.Step = 0;
    ScreenState = ScreenStart;
  }
  void TearDown() override {
    if (!ready_) return;
    CloseLogFile();
    EXPECT_EQ(testsupport::ReadFile(log.path() + "/debug.txt"), "");
  }
  // The program starts with none of the pictures the screens past the menu
  // read; earlier tests in this process (screen tests read them from the
  // built packs) leave them in the window's context.
  static void GiveBackPicturesPastTheMenu() {
    ReleaseNotationPictures();
    ReleaseSongMascotPictures();
    for (uint32_t* table : {SongMascotFramesA, SongMascotFramesB})
      for (int k = 0; k < 81; ++k) DeletePackedTexture(std::exchange(table[k], 0));
    for (uint32_t& name : CursorSpriteTextures) DeletePackedTexture(std::exchange(name, 0));
    DeletePackedTexture(std::exchange(IntroSceneTexture, 0));
  }
  // The last frame's pixel (the software renderer keeps the back buffer over a swap).
  static uint32_t FramePixel(int x, int y) { return testsupport::ReadPixelRgb(x, y); }
  static inline testsupport::TempDir* data_ = nullptr;
  static inline bool ready_ = false;
  testsupport::TempDir log;
  std::optional<mediatest::PrivateSink> sink_;
};

bool AllLoaded(const uint32_t* table, int count) { return std::all_of(table, table + count, [](uint32_t t) { return t != 0; }); }
bool AnyLoaded(const uint32_t* table, int count) { return std::any_of(table, table + count, [](uint32_t t) { return t != 0; }); }

// The program's tick driven over the real start screen with a scripted clock:
// every read advances it 3 ms, every seventh read 9 ms; the work of steps 100
// to 110 takes 30 ms each (a frame drawn with one of them is slow).
int32_t scriptedNow = 0;
int32_t scriptedReads = 0;
int32_t ScriptedStepClock() { return scriptedNow += ++scriptedReads % 7 == 0 ? 9 : 3; }
std::vector<int32_t> observedSteps;
std::vector<int32_t> observedStepTimes;  // the clock as each step's work starts
void ObserveStep(int32_t step) {
  observedSteps.push_back(step);
  observedStepTimes.push_back(scriptedNow);
  if (step >= 100 && step <= 110) scriptedNow += 30;
}

struct StartScreenWorld final : TimerWorld {
  int32_t ElapsedMs() override { return scriptedNow; }
  int32_t CapturedSamplesWaiting() override { return 0; }
  void Display() override { StartScreenDisplay(); }
  bool WindowExists() override { return true; }
  void WindowGone() override {}
  void Arm(int32_t delayMs) override { arms.push_back(delayMs); }
  std::vector<int32_t> arms;
};

// The monitor's recording once it holds the tune's end (the sound server
// plays a sound some 200 ms after it is mixed): a third of a second of
// silence after the loudest sound. Meanwhile tend() runs every 46 ms, as
// the program's frames tend what plays out.
std::vector<int16_t> HeardToItsEnd(mediatest::MonitorRecording& recording, void (*tend)()) {
  constexpr std::size_t kSilence = 44100 / 3;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    tend();
    const std::vector<int16_t> so = recording.SamplesSoFar();
    if (so.size() > kSilence && mediatest::LoudestRmsOf(so) > 0.1 && !SoundsPlayingOut() &&
        std::all_of(so.end() - kSilence, so.end(), [](int16_t v) { return std::abs(int{v}) < 300; }))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(46));
  }
  return recording.Samples();
}

// The tune as the monitor heard it: from its first to its last sample above
// a twentieth of its peak, in ms; and whether it ends in a fade rather than
// cut off mid-wave (a click): its last two milliseconds are far quieter
// than its peak.
struct HeardTune {
  double ms = 0;
  int peak = 0, endPeak = 0;
};
HeardTune Heard(const std::vector<int16_t>& heard) {
  HeardTune t;
  for (const int16_t v : heard) t.peak = std::max(t.peak, std::abs(int{v}));
  std::size_t first = 0, last = heard.size();
  while (first < heard.size() && std::abs(int{heard[first]}) < t.peak / 20) ++first;
  while (last > first && std::abs(int{heard[last - 1]}) < t.peak / 20) --last;
  t.ms = (last - first) / 44.1;
  for (std::size_t i = last > 88 ? last - 88 : 0; i < last; ++i) t.endPeak = std::max(t.endPeak, std::abs(int{heard[i]}));
  return t;
}

// How long the tune's queued sound lasts, in ms: what the program gives the
// mixer. A busy sound server may stretch what the monitor hears with gaps,
// so where the tune ends is read here, not from the monitor's length.
double QueuedTuneMs() {
  double ms = 0;
  for (const ALuint b : StartScreen.LoadingTuneBuffers) {
    if (!alIsBuffer(b)) continue;
    ALint size = 0, channels = 0, bits = 0, rate = 0;
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_BITS, &bits);
    alGetBufferi(b, AL_FREQUENCY, &rate);
    if (channels > 0 && bits > 0 && rate > 0) ms += 1000.0 * size / (channels * (bits / 8)) / rate;
  }
  return ms;
}

TEST_F(StartScreenRun, LoadsEverythingPlaysTheTuneAndHandsOverToTheInstallation) {
  StartScreenDisplay();  // phase 0: mascot frames, portraits, the users-file test; nothing drawn
  EXPECT_EQ(StartScreen.Cells.ScreenPhase, 1);
  EXPECT_EQ(StartScreen.Step, 0);
  EXPECT_TRUE(AllLoaded(MascotFrames, 38));
  EXPECT_TRUE(AllLoaded(MascotPortraits, 13));
  EXPECT_EQ(StartScreen.NextState, ScreenInstall);

  mediatest::MonitorRecording recording(log.path() + "/monitor.raw");
  ASSERT_TRUE(recording.started());
  scriptedNow = 1000;
  observedSteps.clear();
  observedStepTimes.clear();
  std::vector<std::pair<int32_t, size_t>> tickStarts;  // the clock and the steps seen so far, as each tick starts
  int32_t (*const realClock)() = StartScreenClock;
  StartScreenClock = ScriptedStepClock;
  StartStepObserver = ObserveStep;
  StartScreenWorld world;
  std::vector<int32_t> drawnSteps, drawTimes, drawCosts;
  bool sawTune = false, sawMiddleBar = false;
  int ticks = 0;
  while (ScreenState == ScreenStart && ticks < 400) {
    tickStarts.emplace_back(scriptedNow, observedSteps.size());
    RunTimerTick(world);
    ++ticks;
    if (ScreenState != ScreenStart) {
      // The hand-over: the next screen's first tick follows at once, on a
      // grid anchored at this tick.
      EXPECT_EQ(world.arms.back(), 0);
      EXPECT_EQ(TickNumber, 1);
      EXPECT_EQ(TickOrigin, TickTime);
    } else {
      EXPECT_EQ(world.arms.back(), 0) << "loading ticks, and the hand-over, follow each other at once";
      EXPECT_EQ(TickOrigin, -20000);
    }
    if (drawnSteps.empty() || drawnSteps.back() != StartScreen.DrawnStep) {
      drawnSteps.push_back(StartScreen.DrawnStep);
      drawTimes.push_back(StartScreen.LastFrameTime);
      drawCosts.push_back(StartScreen.FrameCost);
    }
    if (!sawTune && StartScreen.Step >= 2 && StartScreen.Step < 300) {
      sawTune = true;
      ALint state = 0;
      alGetSourcei(StartScreen.LoadingTuneSources[0], AL_SOURCE_STATE, &state);
      EXPECT_EQ(state, AL_PLAYING) << "the loading tune plays";
      EXPECT_EQ(AlertLines[1], "Please wait while I load pictures and sounds");
    }
    if (!sawMiddleBar && StartScreen.DrawnStep >= 180 && StartScreen.DrawnStep < 200) {
      sawMiddleBar = true;
      // Progress of 180..199 / 360: the bright bar reaches x 470..483 over the dark one.
      EXPECT_GT(FramePixel(400, 110) >> 16, 0xE0u) << std::hex << FramePixel(400, 110);
      EXPECT_LT(FramePixel(540, 110) >> 16, 0xA0u) << std::hex << FramePixel(540, 110);
      EXPECT_GT(FramePixel(540, 110) >> 16, 0x60u) << std::hex << FramePixel(540, 110);
    }
  }
  StartScreenClock = realClock;
  StartStepObserver = nullptr;
  EXPECT_TRUE(sawTune && sawMiddleBar);
  // Every step ran once, in order, while frames were drawn at most once per
  // 16 ms of the clock and never sooner than nine times the last frame's
  // drawing time: the first step, the last, and about every fifth.
  std::vector<int32_t> allSteps(kStartScreenSteps);
  for (int32_t i = 0; i < kStartScreenSteps; ++i) allSteps[i] = i;
  EXPECT_EQ(observedSteps, allSteps);
  ASSERT_GE(drawnSteps.size(), 3u);
  EXPECT_EQ(drawnSteps.front(), 0);
  EXPECT_EQ(drawnSteps.back(), kStartScreenSteps - 1);
  EXPECT_LE(drawnSteps.size(), 2u + 3u * kStartScreenSteps / kLoadingFrameMs);
  // The next frame comes as soon as a step starts after the wait, so never
  // later than one step and one clock read (at most 39 ms) after it.
  bool slowFrame = false, verySlowFrame = false;
  for (size_t i = 1; i + 1 < drawTimes.size(); ++i) {
    const int32_t wait = std::clamp(kLoadingFrameCostFactor * drawCosts[i - 1], kLoadingFrameMs, kLoadingFrameMaxMs);
    EXPECT_EQ(LoadingFrameInterval(drawCosts[i - 1]), wait);
    EXPECT_GE(drawTimes[i] - drawTimes[i - 1], wait) << "frame " << i;
    EXPECT_LE(drawTimes[i] - drawTimes[i - 1], wait + 40) << "frame " << i;
    slowFrame = slowFrame || wait > kLoadingFrameMs;
    verySlowFrame = verySlowFrame || wait == kLoadingFrameMaxMs;
  }
  EXPECT_TRUE(slowFrame && verySlowFrame) << "the script has slow frames";
  // A tick ends with its frame, or before a step that would start once it
  // has run kLoadingTickWorkMs (the clock read that starts the tick's count
  // may add 9 ms): the slow steps and the long waits between frames are
  // spread over ticks, each step in one of them.
  EXPECT_GT(ticks, static_cast<int>(drawnSteps.size()) + 1) << "loading work outside the frames' ticks";
  tickStarts.emplace_back(scriptedNow, observedSteps.size());
  for (size_t t = 0; t + 1 < tickStarts.size(); ++t) {
    const auto [start, from] = tickStarts[t];
    const size_t to = tickStarts[t + 1].second;
    if (to == from) continue;  // the hand-over
    for (size_t k = from + 1; k < to; ++k)
      EXPECT_LT(observedStepTimes[k] - start, kLoadingTickWorkMs + 9) << "step " << observedSteps[k] << " in tick " << t;
  }
  EXPECT_EQ(StartScreen.Step, 360);
  EXPECT_EQ(ScreenState, ScreenInstall);
  EXPECT_TRUE(AlertLines[1].empty());
  // With the fixture's few small files the loading is over in moments; the
  // tune plays its phrase on over the next screen, and ends in a fade.
  ALint state = 0;
  alGetSourcei(StartScreen.LoadingTuneSources[0], AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING) << "the loading tune plays on past the loading";
  EXPECT_NEAR(QueuedTuneMs(), 4750, 1) << "the tune queued is its first line";
  const HeardTune tune = Heard(HeardToItsEnd(recording, [] { TendSoundsPlayingOut(false); }));
  EXPECT_GT(tune.peak, 10000) << "the loading tune is heard on the test sink's monitor";
  EXPECT_GT(tune.ms, 4500) << "the tune is heard as its first line, not a blip";
  EXPECT_LT(tune.endPeak, tune.peak / 5) << "the tune is cut off mid-wave";
  EXPECT_FALSE(alIsSource(StartScreen.LoadingTuneSources[0])) << "the tune's source is gone once it ended";
  EXPECT_NE(std::find(std::begin(kLoadingTunes), std::end(kLoadingTunes),
                      StartScreen.LoadingTunePath.substr(DataFolder.size())),
            std::end(kLoadingTunes));

  // The notation and the song mascot are drawn by no screen up to the lesson
  // menu: they are not read while the program starts.
  EXPECT_FALSE(SongMascotFramesA[0] || SongMascotFramesB[80] || IntroSceneTexture || CursorSpriteTextures[0]);
  EXPECT_FALSE(TrebleClefTexture || NoteTextures[27] || WideScoreTextures[0] || ColumnCoverTextures[1]);

  // The WAV samples are loaded; an Ogg sample is only checked, and decoded
  // (on a worker) when it is first asked for: its buffer is filled at a use
  // once that is done.
  for (int k = 0; k < kSampleBufferCount; ++k) {
    ALint size = -1;
    alGetBufferi(SampleBuffers[k], AL_SIZE, &size);
    const bool wav = (k >= 220 && k <= 247) || k == 279;
    const bool ogg = ((k >= 1 && k <= 253) || k >= 258) && !wav;
    if (wav) {
      EXPECT_GT(size, 0) << k;
    } else {
      EXPECT_EQ(size, 0) << k;
    }
    if (k >= 1 && k <= kSampleFileCount) {
      EXPECT_EQ(SamplePaths[k], DataFolder + "Sounds/" + SampleFileName(k));
    }
    EXPECT_FALSE(SampleLoaded(k)) << k;
    EXPECT_EQ(SampleBuffer(k), SampleBuffers[k]) << k;
    if (ogg) {
      alGetBufferi(SampleBuffers[k], AL_SIZE, &size);
      EXPECT_EQ(size, 0) << k << " was decoded where it was used";
    }
  }
  for (int k = 0; k < kSampleBufferCount; ++k) {
    ALint size = -1;
    const bool wav = (k >= 220 && k <= 247) || k == 279;
    const bool ogg = ((k >= 1 && k <= 253) || k >= 258) && !wav;
    if (ogg) {
      ASSERT_TRUE(AwaitDecoded(k)) << k;
      SampleBuffer(k);
    }
    alGetBufferi(SampleBuffers[k], AL_SIZE, &size);
    if (ogg) {
      EXPECT_GT(size, 0) << k;
      EXPECT_TRUE(SampleLoaded(k)) << k;
    } else if (!wav) {
      EXPECT_EQ(size, 0) << k;
    }
  }
  ReleaseSamples();
  for (ALuint s : Sources) {
    float gain = 0;
    alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.75f);
  }
  for (ALuint b : ToneBuffers) EXPECT_TRUE(alIsBuffer(b));
  // The start screen is never entered again: a further call keeps handing over.
  StartScreenDisplay();
  EXPECT_EQ(ScreenState, ScreenInstall);
}

// The tables of Images6 and Images7 fill before the first frame of the first
// screen past the lesson menu that may draw them, each picture once.
int displays = 0;
void CountingDisplay() { ++displays; }

std::vector<uint8_t> TexturePixels(uint32_t name, int width, int height) {
  std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// A loading that outlasts the tune's phrase (twenty frames that wait a
// quarter second each): the tune is still its first line, queued whole when
// it starts and faded out in its own samples. A next screen left at once:
// the tune is turned down in gain steps, and the monitor hears it reach
// silence rather than stop mid-wave.
TEST_F(StartScreenRun, TheTuneIsItsFirstLineFadedOutHoweverLongTheLoadingOrTheNextScreenLasts) {
  struct Case {
    const char* what;
    int slowFrames;       // frames of the loading that wait 250 ms each
    bool nextScreenLeft;  // the screen after the loading is left at once
    double minMs, maxMs;  // the tune as heard: a busy server's gaps only lengthen it
  } cases[] = {
      {"a loading that outlasts the phrase", 20, false, 4500, 1e9},
      {"a next screen left at once", 0, true, 0, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateStartScreenButtons();
    StartScreen.Step = 0;
    ScreenState = ScreenStart;
    StartScreenDisplay();  // phase 0
    mediatest::MonitorRecording recording(log.path() + "/monitor.raw");
    ASSERT_TRUE(recording.started());
    scriptedNow = 1000;
    int32_t (*const realClock)() = StartScreenClock;
    StartScreenClock = ScriptedStepClock;
    StartScreenWorld world;
    int waited = 0, ticks = 0;
    while (ScreenState == ScreenStart && ticks++ < 400) {
      RunTimerTick(world);
      if (StartScreen.Step < 2 || StartScreen.Cells.ScreenPhase == 2 || waited == c.slowFrames) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      ++waited;
    }
    StartScreenClock = realClock;
    EXPECT_EQ(ScreenState, ScreenInstall);
    EXPECT_NEAR(QueuedTuneMs(), 4750, 1) << "the tune queued is its first line";
    // Without the wait for the sound server, a quick loading could turn
    // the tune down before any of it reached the monitor.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mediatest::LoudestRmsOf(recording.SamplesSoFar()) < 0.1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const HeardTune tune = Heard(HeardToItsEnd(
        recording, c.nextScreenLeft ? +[] { TendSoundsPlayingOut(true); } : +[] { TendSoundsPlayingOut(false); }));
    EXPECT_GT(tune.peak, 10000) << "the loading tune is heard on the test sink's monitor";
    EXPECT_GE(tune.ms, c.minMs);
    EXPECT_LE(tune.ms, c.maxMs);
    EXPECT_LT(tune.endPeak, tune.peak / 5) << "the tune is cut off mid-wave";
    EXPECT_FALSE(SoundsPlayingOut());
    EXPECT_FALSE(alIsSource(StartScreen.LoadingTuneSources[0])) << "the tune's source is gone once it ended";
  }
}

TEST_F(StartScreenRun, PicturesPastTheMenuComeBeforeTheFirstScreenThatDrawsThem) {
  for (int32_t state : {ScreenUserSelect, ScreenLessonMenu, ScreenLessonLoader, ScreenIntroLesson, ScreenReplayPlayer})
    RegisterScreen(state, {.display = CountingDisplay});
  displays = 0;
  ScreenState = ScreenLessonMenu;
  DisplayCallback();
  EXPECT_FALSE(TrebleClefTexture || IntroSceneTexture || SongMascotFramesA[0]) << "the menu draws none of them";

  ScreenState = ScreenLessonLoader;
  DisplayCallback();
  EXPECT_TRUE(TrebleClefTexture && BassClefTexture);
  EXPECT_TRUE(AllLoaded(KeySignatureTextures, 15) && AllLoaded(TimeSignatureTextures, 21));
  EXPECT_TRUE(AllLoaded(NoteTextures, 4) && AllLoaded(NoteTextures + 6, 22));
  EXPECT_EQ(NoteTextures[4], 0u);
  EXPECT_EQ(NoteTextures[5], 0u);
  EXPECT_TRUE(AllLoaded(RestTextures, 27) && AllLoaded(ExtraNoteTextures, 3) && AllLoaded(WideScoreTextures, 3));
  EXPECT_TRUE(AllLoaded(SymbolTextures, 15) && AllLoaded(ColumnCoverTextures, 2));
  // Pack order: the whole note (last picture of Images7) came after the column covers.
  EXPECT_GT(NoteTextures[27], ColumnCoverTextures[1]);
  EXPECT_GT(ColumnCoverTextures[0], SymbolTextures[14]);
  EXPECT_FALSE(IntroSceneTexture || SongMascotFramesA[0]) << "no lesson screen has come yet";
  const uint32_t treble = TrebleClefTexture;

  // The introduction draws the one scene picture of Images6 (its 163rd).
  ScreenState = ScreenIntroLesson;
  DisplayCallback();
  ASSERT_NE(IntroSceneTexture, 0u);
  EXPECT_EQ(TexturePixels(IntroSceneTexture, 190, 210), mediatest::PatternPicture(190, 210, 163).rgba);
  EXPECT_FALSE(SongMascotFramesA[0] || CursorSpriteTextures[0]);
  const uint32_t scene = IntroSceneTexture;

  // The song screens draw the rest: read from their first frame on, taken
  // by the mascot's first drawing; what was loaded stays as it was.
  ScreenState = ScreenReplayPlayer;
  DisplayCallback();
  EXPECT_TRUE(PackPrefetchRunning());
  LoadSongMascotPictures();
  EXPECT_FALSE(PackPrefetchRunning());
  EXPECT_TRUE(AllLoaded(SongMascotFramesA, 81) && AllLoaded(SongMascotFramesB, 81));
  EXPECT_TRUE(AllLoaded(CursorSpriteTextures, 12));
  EXPECT_EQ(IntroSceneTexture, scene);
  EXPECT_EQ(TrebleClefTexture, treble);
  EXPECT_EQ(TexturePixels(SongMascotFramesB[80], 190, 210), mediatest::PatternPicture(190, 210, 162).rgba);
  EXPECT_EQ(TexturePixels(CursorSpriteTextures[11], 190, 211), mediatest::PatternPicture(190, 211, 175).rgba);

  // Back on the menu the song mascot's pictures are given back, the others
  // stay; the next song screen reads them again, the same.
  const uint32_t mascot[] = {SongMascotFramesA[0], SongMascotFramesB[80], CursorSpriteTextures[11]};
  ScreenState = ScreenLessonMenu;
  DisplayCallback();
  EXPECT_FALSE(AnyLoaded(SongMascotFramesA, 81) || AnyLoaded(SongMascotFramesB, 81) ||
               AnyLoaded(CursorSpriteTextures, 12));
  for (uint32_t name : mascot) EXPECT_FALSE(glIsTexture(name)) << name;
  EXPECT_EQ(IntroSceneTexture, scene);
  EXPECT_EQ(TrebleClefTexture, treble);
  ScreenState = ScreenReplayPlayer;
  DisplayCallback();
  EXPECT_TRUE(PackPrefetchRunning());
  LoadSongMascotPictures();
  EXPECT_TRUE(AllLoaded(SongMascotFramesA, 81) && AllLoaded(SongMascotFramesB, 81));
  EXPECT_TRUE(AllLoaded(CursorSpriteTextures, 12));
  EXPECT_EQ(TexturePixels(SongMascotFramesB[80], 190, 210), mediatest::PatternPicture(190, 210, 162).rgba);
  EXPECT_EQ(TexturePixels(CursorSpriteTextures[11], 190, 211), mediatest::PatternPicture(190, 211, 175).rgba);
  EXPECT_EQ(displays, 6) << "every screen drew its frame";

  // A song screen left before its mascot was drawn, then another lesson's
  // read ahead (a pitch lesson's) ends that one: the next song screen reads
  // the mascot again rather than leaving it all to its first drawing.
  const std::string images6 = DataFolder + "images.prod/Images6";
  ScreenState = ScreenLessonMenu;
  DisplayCallback();
  ScreenState = ScreenReplayPlayer;
  DisplayCallback();
  ASSERT_TRUE(PackPrefetchRunning(images6));
  ScreenState = ScreenLessonMenu;
  DisplayCallback();
  StartPackPrefetch(DataFolder + "images.prod/Images7", {});
  FinishPackPrefetch();
  ScreenState = ScreenReplayPlayer;
  DisplayCallback();
  EXPECT_TRUE(PackPrefetchRunning(images6));
  LoadSongMascotPictures();
  EXPECT_FALSE(PackPrefetchRunning());
  EXPECT_TRUE(AllLoaded(SongMascotFramesA, 81) && AllLoaded(SongMascotFramesB, 81));
  EXPECT_EQ(TexturePixels(SongMascotFramesB[80], 190, 210), mediatest::PatternPicture(190, 210, 162).rgba);
}

TEST_F(StartScreenRun, ExitDuringLoadingQuitsWithoutALoadingStep) {
  StartScreen.Cells.ScreenPhase = 1;
  StartScreen.Step = 50;
  // Press and release inside Exit (x 580..643, y 158..176; GLUT's y runs downwards).
  StartScreenMouse(0, 0, 611, 775 - 167);
  StartScreenMouse(0, 1, 611, 775 - 167);
  StartScreenPassiveMotion(10, 10);  // motion after the release: it still counts
  StartScreenDisplay();
  EXPECT_EQ(ScreenState, ScreenQuit);
  EXPECT_EQ(StartScreen.Step, 50);
}

TEST_F(StartScreenRun, KeysClearTheWaitingHintAndDismissAlerts) {
  StartScreen.Cells.ScreenPhase = 1;
  SetAlertLines("", "Please wait while I load pictures and sounds", "");
  StartScreenKeyboard('a', 0, 0);
  EXPECT_TRUE(AlertLines[1].empty());
  SetAlertLines("Something", "", "");
  StartScreenKeyboard('a', 0, 0);
  EXPECT_EQ(AlertLines[0], "Something") << "other keys leave an alert alone";
  StartScreenKeyboard(13, 0, 0);
  EXPECT_TRUE(AlertLines[0].empty());
  SetAlertLines("", "hint", "");
  StartScreenSpecialKey(100, 0, 0);
  EXPECT_TRUE(AlertLines[1].empty());
}

}  // namespace
