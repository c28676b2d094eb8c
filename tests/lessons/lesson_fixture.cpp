#include "lesson_fixture.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "singing/take_cells.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "lessons/ear/name_interval_lesson.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace lessontest {

void StartNullOpenAl() {
  if (alcGetCurrentContext() != nullptr) return;  // started by this test already
  ASSERT_TRUE(testsupport::StartTestOpenAl()) << alutGetErrorString(alutGetError());
  alGenSources(kSourceCount, Sources);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
}

namespace {
int32_t ClockMs() { return SafeGlutGet(GLUT_ELAPSED_TIME); }
}  // namespace

struct FilmWorld final : TimerWorld {
  explicit FilmWorld(FilmRun& r) : run(r) {}
  int32_t ElapsedMs() override { return ClockMs(); }
  int32_t CapturedSamplesWaiting() override { return 0; }
  void Display() override { run.Draw(); }
  bool WindowExists() override { return true; }
  void WindowGone() override {}
  void Arm(int32_t delayMs) override { run.delay_ = delayMs; }
  FilmRun& run;
};

namespace {
// The current device's clock in ms, -1 where the library cannot tell it.
double SoundClockMs() {
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* device = context != nullptr ? alcGetContextsDevice(context) : nullptr;
  if (device == nullptr || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return -1;
  static const auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
  if (get == nullptr) return -1;
  ALCint64SOFT ns = 0;
  get(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  return ns / 1e6;
}

// Where the clip on the source began on the device's clock: the clock and
// the clip's play position are taken from the same mix, so the time the
// caller spent since it set the clip playing (a busy machine may take it
// off the processor for half a second) does not move the start. -1 where
// the source no longer plays the buffer or the library cannot tell.
double ClipStartOnSoundClockMs(ALuint source, ALuint buffer) {
  if (alIsExtensionPresent("AL_SOFT_source_latency") != AL_TRUE) return -1;
  static const auto get = reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
  ALint state = 0, onSource = 0, rate = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  alGetSourcei(source, AL_BUFFER, &onSource);
  alGetBufferi(buffer, AL_FREQUENCY, &rate);
  ALint64SOFT offsetAndClock[2] = {0, 0};
  if (get != nullptr) get(source, AL_SAMPLE_OFFSET_CLOCK_SOFT, offsetAndClock);
  alGetError();
  if (get == nullptr || state != AL_PLAYING || static_cast<ALuint>(onSource) != buffer || rate <= 0) return -1;
  // The offset is in samples with 32 bits of fraction; the clock in ns.
  const double playedMs = std::ldexp(static_cast<double>(offsetAndClock[0]), -32) * 1000.0 / rate;
  return offsetAndClock[1] / 1e6 - playedMs;
}
}  // namespace

void FilmRun::Draw() {
  const int32_t frame = *frame_;
  for (auto it = slow_.begin(); it != slow_.end(); ++it)
    if (it->first == frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
      slow_.erase(it);
      break;
    }
  const auto records = FilmClipRecords();
  endFrames_.resize(records.size(), -1);
  ticks_.resize(records.size(), 0);
  if (!records.empty() && endFrames_.back() < 0) {
    ALint state = 0, buffer = 0;
    alGetSourcei(Sources[1], AL_SOURCE_STATE, &state);
    alGetSourcei(Sources[1], AL_BUFFER, &buffer);
    alGetError();  // a query's error must not be taken for the lesson's own
    if (state != AL_PLAYING || static_cast<ALuint>(buffer) != records.back().buffer) endFrames_.back() = frame;
    ++ticks_.back();
  }
  display_();
  // A frame drawn (the film moved on past it) while the film's last clip
  // sounds, with the clip's play position read after the drawing: the film
  // must not have been ahead of it even then.
  const auto now = FilmClipRecords();
  if (*frame_ != frame && !now.empty()) {
    // In whole samples: the position in seconds is a float, a hair short of
    // a frame's share that has sounded exactly.
    ALint state = 0, buffer = 0, samples = 0, rate = 0;
    alGetSourcei(Sources[1], AL_SOURCE_STATE, &state);
    alGetSourcei(Sources[1], AL_BUFFER, &buffer);
    alGetSourcei(Sources[1], AL_SAMPLE_OFFSET, &samples);
    alGetBufferi(now.back().buffer, AL_FREQUENCY, &rate);
    alGetError();
    if (state == AL_PLAYING && static_cast<ALuint>(buffer) == now.back().buffer && rate > 0)
      drawn_.push_back({now.size() - 1, {frame, 1000.0 * samples / rate, samples, rate}});
  }
  // The clips this frame started, on the clock of what the mixer has mixed:
  // a mixer starved and then catching up runs a clip out sooner than the
  // wall clock says, and the next clip still follows it in the sound. The
  // one still on the clip source is placed by its own play position; one
  // already cut or ended, at the clock now (no sooner than it began).
  const auto started = FilmClipRecords();
  if (soundMs_.size() < started.size()) {
    soundMs_.resize(started.size(), SoundClockMs());
    const double own = ClipStartOnSoundClockMs(Sources[1], started.back().buffer);
    if (own >= 0) soundMs_.back() = own;
  }
}

void FilmRun::AwaitDeviceMixing() {
  const double first = SoundClockMs();
  if (first < 0) return;
  // A device that never mixes fails the run's own checks; this only waits.
  const int32_t deadline = ClockMs() + 10000;
  while (SoundClockMs() == first && ClockMs() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool FilmRun::RunUntil(int32_t frame, int maxMs) {
  FilmWorld world(*this);
  const int32_t deadline = ClockMs() + maxMs;
  LastTimerArm = ClockMs();
  while (*frame_ < frame) {
    if (ClockMs() > deadline) return false;
    RunTimerTick(world);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
  }
  return true;
}

bool FilmRun::RunUntilStarted(uint32_t buffer, int maxMs) {
  FilmWorld world(*this);
  const int32_t deadline = ClockMs() + maxMs;
  LastTimerArm = ClockMs();
  while (ClipsOf(buffer).empty()) {
    if (ClockMs() > deadline) return false;
    RunTimerTick(world);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
  }
  return true;
}

std::vector<FilmRun::Clip> FilmRun::ClipsOf(uint32_t buffer) const {
  std::vector<Clip> of;
  const auto records = FilmClipRecords();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FilmClipRecord& c = records[i];
    const int32_t end = i < endFrames_.size() ? endFrames_[i] : -1;
    if (c.buffer != buffer) continue;
    of.push_back({c.buffer, c.frame, static_cast<double>(c.startMs), i < soundMs_.size() ? soundMs_[i] : -1.0,
                  c.lengthMs, c.cutAtMs, end, {}, i < ticks_.size() ? ticks_[i] : 0});
    for (const auto& [record, d] : drawn_)
      if (record == i) of.back().drawn.push_back(d);
  }
  return of;
}

int32_t FilmRun::Clip::FrameAhead() const {
  for (const Drawn& d : drawn)
    if (d.playedSamples < std::llround((d.frame - frame) * kTickPeriodMs * d.rate / 1000.0)) return d.frame;
  return -1;
}

void LoadBuiltStaffPictures() {
  // Loaded for each test (the reset before the next one deletes them), and
  // again by a test that drew with other pictures.
  const std::string root = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  if (!std::filesystem::exists(root + "images.prod/Images7")) return;
  const std::string own = DataFolder;
  DataFolder = root;
  for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
  DataFolder = own;
}

void MakeVoiceSources(uint32_t (&sources)[5]) {
  ALuint made[4] = {0, 0, 0, 0};
  alGenSources(4, made);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
  for (int32_t v = 1; v <= 4; ++v) sources[v] = made[v - 1];
}

void FrameOrderLayer::PlaySource(uint32_t source) {
  const FrameCounts n = RecordedFrameCounts();
  finishedAtStart.push_back(n.shown + n.kept);
  RecordingLayer::PlaySource(source);
}

void FrameOrderLayer::RecordedFrame(const std::function<void()>& display) {
  const std::size_t started = finishedAtStart.size();
  const FrameCounts before = RecordedFrameCounts();
  {
    const RecordedDisplay recording(true);
    display();
  }
  for (std::size_t i = started; i < finishedAtStart.size(); ++i)
    EXPECT_EQ(finishedAtStart[i], before.shown + before.kept) << "a voice started after its frame was finished";
}

void FrameOrderLayer::Replace(RecordingLayer& layer) {
  for (int32_t v = 1; v <= 4; ++v) sources[v] = layer.sources[v];
  replaced_ = &layer;
  SetVoiceSoundLayer(this);
}

FrameOrderLayer::~FrameOrderLayer() {
  if (replaced_ == nullptr || CurrentVoiceSoundLayer() != this) return;
  StopAllVoices();
  SetVoiceSoundLayer(replaced_);
}

VoiceSoundLayer* UseRecordingLayer(RecordingLayer& layer) {
  StartNullOpenAl();
  MakeVoiceSources(layer.sources);
  return SetVoiceSoundLayer(&layer);
}

namespace {
struct Rgb {
  int r, g, b;
};

// The pixels of a window rectangle (x1..x2, y1..y2 inclusive, y upwards).
std::vector<Rgb> Region(int x1, int x2, int y1, int y2) {
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x1, y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::vector<Rgb> out;
  for (size_t i = 0; i < px.size(); i += 4) out.push_back({px[i], px[i + 1], px[i + 2]});
  return out;
}

bool Near(const Rgb& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}
bool White(const Rgb& p) { return Near(p, 255, 255, 255); }
bool Black(const Rgb& p) { return Near(p, 0, 0, 0); }
bool LegendGreen(const Rgb& p) { return Near(p, 23, 115, 23); }
bool Magenta(const Rgb& p) { return Near(p, 255, 0, 255); }

int Count(const std::vector<Rgb>& px, bool (*match)(const Rgb&)) {
  int n = 0;
  for (const Rgb& p : px) n += match(p) ? 1 : 0;
  return n;
}
}  // namespace

LoadingPagePixels ReadLoadingPage() {
  LoadingPagePixels page;
  const std::vector<Rgb> title = Region(128, 215, 676, 696);
  page.whiteTitle = Count(title, White);
  page.blackTitle = Count(title, Black);
  // Above the box's top edge (y 74), below the quit label.
  const std::vector<Rgb> legend = Region(618, 720, 77, 96);
  page.greenLegend = Count(legend, LegendGreen);
  page.blackLegend = Count(legend, Black);
  // A column right of the Quit button.
  page.boxTopAt74 = Count(Region(950, 950, 73, 75), LegendGreen) > 0;
  page.boxTopAt70 = Count(Region(950, 950, 69, 71), LegendGreen) > 0;
  // Left of the loading bar and right of it.
  page.bottomRule =
      Count(Region(300, 300, 119, 121), Magenta) > 0 && Count(Region(1000, 1000, 119, 121), Magenta) > 0;
  return page;
}

bool AlertLayoutShown() {
  // The last six characters of "Click anywhere to dismiss Alert>" (x 141 +
  // 9 per character, baseline 35): no other line of the bar reaches there.
  const std::vector<Rgb> px = Region(141 + 9 * 26, 141 + 9 * 32 - 1, 32, 47);
  auto luminance = [](const Rgb& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; };
  int lightest = 0;
  for (const Rgb& p : px) lightest = std::max(lightest, luminance(p));
  int text = 0;
  for (const Rgb& p : px) text += luminance(p) < lightest - 60 ? 1 : 0;
  return text > 20;
}

void ExpectMarks(const std::string& scene, std::initializer_list<Mark> marks) {
  EXPECT_GT(marks.size(), 0u) << scene << ": a scene is checked where it puts its mark";
  for (const Mark& m : marks) {
    const uint32_t got = testsupport::ReadPixelRgb(m.x, m.y);
    bool near = true;
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>(got >> shift & 0xff), b = static_cast<int>(m.rgb >> shift & 0xff);
      near = near && std::abs(a - b) <= 16;
    }
    EXPECT_TRUE(near) << scene << " at (" << m.x << ", " << m.y << "): " << std::hex << got << " where its mark is "
                      << m.rgb;
  }
}

std::string BuiltClip() {
  const std::string clip = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/PurrloDingDong.ogg";
  return std::filesystem::exists(clip) ? clip : std::string();
}

void EarLessonTest::SetUp() {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
  const std::string clip = BuiltClip();
  if (clip.empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
  testsupport::EnsureTestWindow();
  previousLayer_ = UseRecordingLayer(layer_);
  FreshRun();
}

void EarLessonTest::FreshRun() {
  const std::string clip = BuiltClip();
  data_ = dir_.path() + "/";
  std::filesystem::create_directories(data_ + "Sounds");
  std::filesystem::create_directories(data_ + "ResourceFiles");
  std::filesystem::copy_file(clip, data_ + "Sounds/PurrloDingDong.ogg",
                             std::filesystem::copy_options::overwrite_existing);
  testsupport::WriteFile(data_ + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
  DataFolder = data_;
  CreateUsersFile("Admin", "HushCode42");
  ReadUsersFile();
  userId_ = AddUser("Lena");
  ASSERT_GT(userId_, 0);
  CurrentUserId = userId_;
  CurrentUserIndex = FindUserIndex(userId_);
  CurrentTessitura = 2;
  CurrentLesson = 4;
  CurrentKey = 0;
  NextTickDelay = 30;

  SetParts({{0, 1, 0, 27, 31, 27}, {2, 3, 2, 27, 39, 27}});
  // The screen's cells as the program starts them: a run before this one
  // leaves its answer and question behind until the next question is built.
  NameInterval = NameIntervalLessonCells{};
  CreateNameIntervalLessonButtons();
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  ListOpen = 0;
  OpenListId = 0;
  EditFieldCode = 0;
  ClearAlertLines();
  ScreenState = ScreenNameIntervalLesson;
  NameIntervalPoints = 0;
  layer_.starts.clear();
  SeedRandom(1234);
}

void EarLessonTest::TearDown() {
  if (CurrentVoiceSoundLayer() == &layer_) {
    StopAllVoices();
    SetVoiceSoundLayer(previousLayer_);
  }
}

void EarLessonTest::SetParts(const std::vector<PartLine>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    ExercisePart p;
    p.FirstNote = parts[i].first;
    p.LastNote = parts[i].last;
    p.Mode = parts[i].mode;
    p.LowNote = parts[i].low;
    p.HighNote = parts[i].high;
    p.BaseNote = parts[i].base;
    p.RandomNote = parts[i].low;
    p.Kind = i + 1 == parts.size() ? 9 : 5;
    ExerciseParts[i] = p;
  }
  ExercisePart end;
  end.FirstNote = end.LastNote = parts.back().last + 1;
  ExerciseParts[parts.size()] = end;
}

void EarLessonTest::Frame() {
  layer_.frame = NameInterval.Frame.Frame.value;
  NameIntervalLessonDisplay();
}

void EarLessonTest::Frames(int32_t n) {
  for (int32_t i = 0; i < n; ++i) Frame();
}

bool EarLessonTest::RunUntilStep(LessonStep step, int32_t max) {
  for (int32_t i = 0; i < max; ++i) {
    if (ScreenState != ScreenNameIntervalLesson) return false;
    if (EarProgressStep(ProgressList::P1, NameInterval.Frame.Progress) == step) return true;
    Frame();
  }
  return false;
}

void EarLessonTest::EnterAndReachQuestion() {
  ASSERT_TRUE(RunUntilStep(LessonStep::GetExerciseAnswer));
  Frame();  // builds the question and draws it
  ASSERT_EQ(NameInterval.Frame.QuestionReady, 1);
}

void EarLessonTest::Act(int32_t code) {
  NameInterval.Frame.Actions.PendingAction = code;
  NameInterval.Frame.Actions.QueuedAction = code;
  Frame();
  ASSERT_EQ(NameInterval.Frame.Actions.PendingAction, 0) << "code " << code << " was not performed";
}

}  // namespace lessontest
