// The shared pieces of the narrated lessons: the speaking mouth cycle and its
// rest mouths, the timeline look-up, the step-wise image-set loader on a real
// pack file, the clip release that must not delete its buffers twice, and the
// film's wait for its clip's mixer.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lessons/narrated/narrated_film.h"
#include "media/accompaniment_load.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/texture_pack.h"
#include "app/startup.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/program_cells.h"
#include "core/timer.h"
#include "lesson_fixture.h"
#include "../media/media_fixtures.h"
#include "support/helpers.h"
#include "support/stop_check.h"
#include "support/test_environment.h"

namespace {

TEST(NarratedMascot, SpeakingCycleAndRestMouths) {
  struct Case {
    int32_t frame, clipLength, rest;
    bool speaking;
    int32_t value;
  };
  const Case cases[] = {
      {0, 10, 3, true, 1},  {1, 10, 3, true, 2},  {2, 10, 3, true, 3}, {3, 10, 3, true, 3},
      {4, 10, 3, true, 2},  {5, 10, 3, true, 1},  {6, 10, 3, true, 1}, {9, 10, 3, true, 3},
      {10, 10, 3, false, 3},  // the clip's length itself already rests
      {0, 0, 3, false, 3},    // talk 0: silent from the first frame
      {50, 10, 5, false, 5},
  };
  for (const Case& c : cases) {
    const MouthChoice m = MascotMouth(c.frame, c.clipLength, c.rest);
    EXPECT_EQ(m.speaking, c.speaking) << c.frame << "/" << c.clipLength;
    EXPECT_EQ(m.value, c.value) << c.frame << "/" << c.clipLength;
  }
}

TEST(NarratedMascot, ThreeClipSpansAndAbsentThirdClip) {
  // Spans 0-25 and 28-65 with no third clip: rest1 between, rest3 after (rest2 never).
  struct Case {
    int32_t frame;
    bool speaking;
    int32_t value;
  };
  const Case cases[] = {{0, true, 1}, {24, true, 1}, {25, false, 0}, {27, false, 0}, {28, true, 1},
                        {30, true, 3}, {64, true, 1}, {65, false, 2}, {500, false, 2}};
  for (const Case& c : cases) {
    const MouthChoice m = MascotMouthThreeClips(c.frame, 25, 0, 28, 65, 1, 0, 0, 2);
    EXPECT_EQ(m.speaking, c.speaking) << c.frame;
    EXPECT_EQ(m.value, c.value) << c.frame;
  }
  // With a third clip the spans count from their own starts.
  EXPECT_EQ(MascotMouthThreeClips(82, 31, 3, 38, 72, 3, 80, 144, 3).value, 3);
  EXPECT_FALSE(MascotMouthThreeClips(75, 31, 3, 38, 72, 3, 80, 144, 3).speaking);
}

TEST(NarratedMascot, TimelineLookUpAndItsEnds) {
  const MascotScene scenes[] = {{24, 0, 0}, {84, 4, 73}, {159, 4, 43}, {825, 1, 0, {0, 25, 28, 65, 0, 0}, true}};
  const MascotTimeline t{scenes, 3461, 18286};
  struct Case {
    int32_t frame, index;
  };
  for (const Case c : {Case{23, -1}, {24, 0}, {83, 0}, {84, 1}, {158, 1}, {159, 2}, {824, 2}, {825, 3}, {3461, 3},
                       {3462, -1}})
    EXPECT_EQ(FindMascotScene(t, c.frame), c.index) << c.frame;
}

TEST(NarratedMascot, BubbleHeightsByLines) {
  EXPECT_EQ(BubbleHeight(1), 30);
  EXPECT_EQ(BubbleHeight(2), 50);
  EXPECT_EQ(BubbleHeight(3), 70);
}

// The film waits for its clip's mixer, and stops waiting only for a mixer
// whose play position has stood still for a second. Every clip is watched
// afresh: a later clip's first wait is at its first sample, where an earlier
// clip's first wait was too, and must still hold the film.
TEST(NarratedFilmClock, EachClipsMixerIsWatchedAfresh) {
  lessontest::StartNullOpenAl();
  ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
  ASSERT_EQ(alcIsExtensionPresent(device, "ALC_SOFT_pause_device"), ALC_TRUE);
  const auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
  const auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
  ALuint clips[2] = {};
  alGenBuffers(2, clips);
  const std::vector<int16_t> tone = testsupport::SineSamples(440, 1.0);
  for (ALuint clip : clips)
    alBufferData(clip, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), 44100);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
  TickDrawing = 1;
  // A paused device mixes nothing: every clip stays at its first sample.
  pause(device);
  StartFilmClip(clips[0], 100);
  EXPECT_TRUE(FilmFrameEarly(101)) << "the film did not wait for its clip";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_FALSE(FilmFrameEarly(101)) << "a mixer standing still for a second still held the film";
  StopFilmClip();
  StartFilmClip(clips[1], 200);
  EXPECT_TRUE(FilmFrameEarly(201)) << "the next clip's start was taken for the mixer that stood still before";
  StopFilmClip();
  resume(device);
  alDeleteBuffers(2, clips);
}

// A tick whose film frame has not come yet draws nothing, and the window
// keeps the frame on show: the display counts as a frame kept, not as one
// to show, and does not make the next frame be drawn whole.
TEST(NarratedFilmClock, AFrameWhoseMomentHasNotComeLeavesTheFrameOnShow) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
  testsupport::EnsureTestWindow();
  lessontest::StartNullOpenAl();
  ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
  const auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
  const auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
  ASSERT_TRUE(pause != nullptr && resume != nullptr);
  ALuint clip = 0;
  alGenBuffers(1, &clip);
  const std::vector<int16_t> tone = testsupport::SineSamples(440, 1.0);
  alBufferData(clip, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), 44100);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
  // A frame drawn by ticks from its own end state, as the film's are.
  const auto tick = [](bool (*early)()) {
    const RecordedDisplay display(true);
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (early()) return;
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3d(10, 10, 0);
    glVertex3d(60, 10, 0);
    glVertex3d(60, 60, 0);
    glVertex3d(10, 60, 0);
    glEnd();
    SafeGlutSwapBuffers();
  };
  const auto onTime = [] { return false; };
  tick(onTime), tick(onTime);
  TickDrawing = 1;
  pause(device);  // the clip stays at its first sample
  StartFilmClip(clip, 100);
  const FrameCounts before = RecordedFrameCounts();
  tick([] { return FilmFrameEarly(101); });
  const FrameCounts after = RecordedFrameCounts();
  EXPECT_EQ(after.kept - before.kept, 1) << "the early tick's display was not kept";
  EXPECT_EQ(after.shown, before.shown);
  StopFilmClip();
  resume(device);
  TickDrawing = 0;
  tick(onTime);
  EXPECT_EQ(RecordedFrameCounts().shown, after.shown) << "the frame after the early tick was drawn again";
  alDeleteBuffers(1, &clip);
}

// A pack with the given pictures of one colour each.
std::string SmallPack(const std::vector<TextureSize>& sizes) {
  std::string bytes = "ZOMBRA";
  for (const TextureSize& s : sizes) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(s.width * s.height * 4), 200);
    uLongf length = compressBound(rgba.size());
    std::string z(length, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &length, rgba.data(), rgba.size());
    z.resize(length);
    char field[16];
    // The field counts the stream and one byte per pixel on top.
    std::snprintf(field, sizeof field, "%8lu", static_cast<unsigned long>(length + s.width * s.height));
    bytes += field;
    bytes += z;
  }
  bytes.resize((bytes.size() / 32768 + 1) * 32768, '\0');  // the reader takes whole 32 KB records
  return bytes;
}

NarratedImageSet TestSet(std::span<const TextureSize> sizes, bool reports = true) {
  NarratedImageSet set;
  set.packNumber = 91;
  set.sizes = sizes;
  set.completingStepReports = reports;
  return set;
}

class NarratedImageSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestWindow();
    std::filesystem::create_directories(folder_ / "images.prod");
    testsupport::WriteFile(folder_ / "images.prod/Images91", SmallPack({kSizes, kSizes + 3}));
    savedData_ = DataFolder;
    DataFolder = folder_.path() + "/";
  }
  void TearDown() override { DataFolder = savedData_; }
  static constexpr TextureSize kSizes[3] = {{8, 4}, {8, 4}, {4, 8}};
  testsupport::TempDir folder_;
  std::string savedData_;
};

TEST_F(NarratedImageSetTest, StepsLoadOneTextureEachAndALoadedSetAnswersAtOnce) {
  NarratedImageSet set = TestSet(kSizes);
  EXPECT_FALSE(LoadNarratedImageSetStep(set, 0));  // opens the pack
  EXPECT_FALSE(LoadNarratedImageSetStep(set, 1));
  EXPECT_NE(set.Texture(1), 0u);
  EXPECT_EQ(set.Texture(2), 0u);
  EXPECT_FALSE(LoadNarratedImageSetStep(set, 2));
  EXPECT_TRUE(LoadNarratedImageSetStep(set, 3));  // the last texture completes and closes
  EXPECT_TRUE(set.loaded);
  const uint32_t third = set.Texture(3);
  EXPECT_NE(third, 0u);
  // A loaded set reads nothing more: any step reports it at once.
  EXPECT_TRUE(LoadNarratedImageSetStep(set, 0));
  EXPECT_EQ(set.Texture(3), third);
  FreeNarratedImageSet(set);
  EXPECT_FALSE(set.loaded);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(set.Texture(k), 0u);
  FreeNarratedImageSet(set);  // twice is harmless

  // Sets that report completion one call later; and loading at once.
  NarratedImageSet late = TestSet(kSizes, false);
  for (int32_t step = 0; step <= 3; ++step) EXPECT_FALSE(LoadNarratedImageSetStep(late, step)) << step;
  EXPECT_TRUE(LoadNarratedImageSetStep(late, 4));
  NarratedImageSet once = TestSet(kSizes);
  LoadNarratedImageSetAtOnce(once);
  EXPECT_TRUE(once.loaded);
  EXPECT_NE(once.Texture(3), 0u);
  FreeNarratedImageSet(late);
  FreeNarratedImageSet(once);
}

// A set drawn at its own size is made without mipmap levels, whether its
// pack is read ahead or as it is loaded, from the same pixels as a set drawn
// scaled, which has every level.
TEST_F(NarratedImageSetTest, SetsDrawnAtTheirOwnSizeHaveNoLevelsBelowThePicture) {
  struct Case {
    bool ownSize;
    bool readAhead;
  } const cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const NarratedPackReader saved = NarratedPacks;
  std::vector<std::vector<uint8_t>> firstPixels;
  for (const Case& c : cases) {
    NarratedPacks = RealNarratedPackReader();
    if (!c.readAhead) NarratedPacks.readAhead = nullptr;
    NarratedImageSet set = TestSet(kSizes);
    set.drawnAtOwnSize = c.ownSize;
    LoadNarratedImageSetAtOnce(set);
    for (int32_t k = 1; k <= 3; ++k) {
      const std::string where = "own size " + std::to_string(c.ownSize) + " read ahead " +
                                std::to_string(c.readAhead) + " picture " + std::to_string(k);
      const TextureSize size = kSizes[k - 1];
      glBindTexture(GL_TEXTURE_2D, set.Texture(k));
      GLint below = -1, minFilter = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &below);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
      EXPECT_EQ(below, c.ownSize ? 0 : std::max(1, size.width / 2)) << where;
      EXPECT_EQ(minFilter, c.ownSize ? GL_LINEAR : GL_NEAREST_MIPMAP_LINEAR) << where;
      std::vector<uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      if (firstPixels.size() < 3) firstPixels.push_back(pixels);
      EXPECT_EQ(pixels, firstPixels[static_cast<std::size_t>(k - 1)]) << where;
    }
    FreeNarratedImageSet(set);
  }
  NarratedPacks = saved;
}

// Pictures a lesson never draws are read past, read ahead or not: no
// texture is made of them, and the pictures after them are still the right
// ones (picture 3 is the 4 x 8 one).
TEST_F(NarratedImageSetTest, PicturesTheLessonDoesNotDrawAreReadPastAndNeverHeld) {
  static constexpr int32_t kDrawn[] = {1, 3};
  const NarratedPackReader saved = NarratedPacks;
  for (const bool readAhead : {false, true}) {
    NarratedPacks = RealNarratedPackReader();
    if (!readAhead) NarratedPacks.readAhead = nullptr;
    for (const bool ownSize : {false, true}) {
      const std::string where = "read ahead " + std::to_string(readAhead) + " own size " + std::to_string(ownSize);
      NarratedImageSet set = TestSet(kSizes);
      set.drawnAtOwnSize = ownSize;
      set.drawnPictures = kDrawn;
      for (int32_t step = 0; step <= 2; ++step) LoadNarratedImageSetStep(set, step);
      EXPECT_EQ(set.Texture(2), 0u) << where;
      // The worker has gone past picture 3: of the pictures not taken, only it is held.
      EXPECT_EQ(PassPrefetchedPicture(DataFolder + "images.prod/Images91", 2), readAhead) << where;
      EXPECT_EQ(PrefetchedPicturesHeld(), readAhead ? 1 : 0) << where;
      EXPECT_TRUE(LoadNarratedImageSetStep(set, 3)) << where;
      EXPECT_TRUE(set.loaded) << where;
      GLint width = 0, height = 0;
      glBindTexture(GL_TEXTURE_2D, set.Texture(3));
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
      EXPECT_EQ(width, 4) << where;
      EXPECT_EQ(height, 8) << where;
      EXPECT_TRUE(glIsTexture(set.Texture(1))) << where;
      FreeNarratedImageSet(set);
    }
  }
  NarratedPacks = saved;
}

// A reader that counts what the loader asks of it; its pictures are ready
// for the taking only when the test says so.
struct CountingReader {
  static inline int opens = 0, loads = 0, closes = 0, deletes = 0;
  static inline bool ready = false;
  static inline uint32_t next = 500;
  static NarratedPackReader Make() {
    opens = loads = closes = deletes = 0;
    ready = false;
    NarratedPackReader r{[](const std::string&) { ++opens; },
                         [](int32_t, int32_t, int32_t) { return ++loads, next++; },
                         [] { ++closes; },
                         [](uint32_t) { ++deletes; }};
    r.pictureReady = [] { return ready; };
    return r;
  }
};

// Within a tick, sets a page draws from its start are loaded a little per
// call and never by waiting for the read-ahead: a call takes only pictures
// that are ready, and the frame is told to wait until the last is in. A set
// begun before another pack was opened starts again without keeping its
// first textures; outside a tick the sets are loaded at once, as before.
TEST_F(NarratedImageSetTest, SetsForAPageLoadInTicksWithoutWaitingForTheReadAhead) {
  const NarratedPackReader saved = NarratedPacks;
  NarratedPacks = CountingReader::Make();
  TickDrawing = 1;
  NarratedImageSet first = TestSet(kSizes), second = TestSet(kSizes);
  second.packNumber = 92;
  EXPECT_FALSE(NarratedImageSetsReady({&first, &second}));
  EXPECT_EQ(CountingReader::opens, 1);  // the first pack opened, nothing waited for
  EXPECT_EQ(CountingReader::loads, 0);
  EXPECT_FALSE(NarratedImageSetsReady({&first, &second}));
  EXPECT_EQ(CountingReader::opens, 1);  // still waiting: not opened again
  EXPECT_EQ(CountingReader::loads, 0);
  CountingReader::ready = true;
  int calls = 0;
  while (!NarratedImageSetsReady({&first, &second}) && calls < 100) ++calls;
  EXPECT_TRUE(first.loaded);
  EXPECT_TRUE(second.loaded);
  EXPECT_EQ(CountingReader::loads, 6);
  EXPECT_EQ(CountingReader::closes, 2);
  EXPECT_TRUE(NarratedImageSetsReady({&first, &second}));  // loaded sets read nothing more
  EXPECT_EQ(CountingReader::loads, 6);
  FreeNarratedImageSet(first);
  FreeNarratedImageSet(second);

  // A set cut short by another pack's opening gives back what it had made.
  CountingReader::deletes = 0;
  LoadNarratedImageSetStep(first, 0);
  LoadNarratedImageSetStep(first, 1);
  LoadNarratedImageSetStep(second, 0);
  calls = 0;
  while (!NarratedImageSetsReady({&first}) && calls < 100) ++calls;
  EXPECT_TRUE(first.loaded);
  EXPECT_EQ(CountingReader::deletes, 1);
  FreeNarratedImageSet(first);
  FreeNarratedImageSet(second);

  TickDrawing = 0;
  CountingReader::ready = false;
  NarratedImageSet once = TestSet(kSizes);
  EXPECT_TRUE(NarratedImageSetsReady({&once}));
  EXPECT_TRUE(once.loaded);
  FreeNarratedImageSet(once);
  NarratedPacks = saved;
}

TEST_F(NarratedImageSetTest, PictureOfAReleasedSetStops) {
  NarratedImageSet set = TestSet(kSizes);
  LoadNarratedImageSetAtOnce(set);
  BindNarratedTexture(set.Texture(2));  // loaded: binds
  FreeNarratedImageSet(set);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_STOP(77, BindNarratedTexture(set.Texture(2)));
}

// The loading song goes into the accompaniment's buffer, which a lesson
// before may have left on the song source, or an accompaniment still
// loading puts there when it ends. Neither the song's workers nor this
// thread may write the buffer before the source has let go of it: the song
// plays from it, whole, once its workers have decoded it. The workers fill
// the buffer too (the whole song is too much for a tick of the main
// thread): it holds the song before the song is started.
struct SongBufferHolder {
  const char* name;
  bool accompanimentLoading;  // else the song of an earlier visit is on the source
};

class NarratedLoadingSong : public ::testing::TestWithParam<SongBufferHolder> {};

TEST_P(NarratedLoadingSong, PlaysFromTheAccompanimentBufferOnceItsSourceLetGoOfIt) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "Sounds");
  const std::string songPath = dir / "Sounds/HeIsAJollyGoodFellow.ogg";
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "1", songPath, "synth", "0.7", "sine", "392", "vol", "0.5"}));
  testsupport::WriteFile(dir / "accompaniment.wav",
                         mediatest::WavFile(testsupport::SineSamples(220, 0.3), 1, 44100));
  std::vector<uint8_t> song;
  ALenum format = 0;
  ALsizei rate = 0;
  ASSERT_EQ(DecodeOggInto(songPath, song, kPcmWorkBufferSize, format, rate), OggDecodeResult::Decoded);
  const std::string savedData = DataFolder;
  DataFolder = dir.path() + "/";
  const SongBufferHolder& c = GetParam();
  // A stop ends the program: the song is started in a child of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The song started as the chords introduction starts it; 0 when it plays
  // whole from its buffer.
  const auto start = [&]() -> int {
    lessontest::StartNullOpenAl();
    if (SampleBuffers[kAccompanimentBuffer] == 0) alGenBuffers(kSampleBufferCount, SampleBuffers);
    const ALuint buffer = SampleBuffers[kAccompanimentBuffer];
    if (c.accompanimentLoading) {
      StartAccompanimentLoad(dir / "accompaniment.wav", buffer, Sources[4], 9001);
    } else {
      static const int16_t kEarlier[100] = {};
      alBufferData(buffer, AL_FORMAT_MONO16, kEarlier, sizeof kEarlier, 44100);
      ResetSourceWithBuffer(Sources[4], buffer);
    }
    NarratorClips clips;
    PrefetchNarratedSounds(clips);
    // The song's workers are done with it before the song is started.
    while (OggPrefetchFileState(DataFolder + "Sounds/HeIsAJollyGoodFellow.ogg") == OggPrefetchState::Pending) std::this_thread::yield();
    ALint filled = 0;
    alGetBufferi(buffer, AL_SIZE, &filled);
    if (filled != static_cast<ALint>(song.size())) {
      std::fprintf(stderr, "the workers left the song's buffer at %d bytes (not %zu)\n", filled, song.size());
      return 5;
    }
    StartLoadingSong(18305, 18306, 18307);
    ALint onSource = 0, state = 0, size = 0;
    alGetSourcei(Sources[4], AL_BUFFER, &onSource);
    alGetSourcei(Sources[4], AL_SOURCE_STATE, &state);
    alGetBufferi(buffer, AL_SIZE, &size);
    FinishOggPrefetch();
    if (static_cast<ALuint>(onSource) != buffer || size != static_cast<ALint>(song.size())) {
      std::fprintf(stderr, "song source holds %d (not %u), buffer %d bytes (not %zu)\n", onSource, buffer, size,
                   song.size());
      return 3;
    }
    if (state != AL_PLAYING) {
      std::fprintf(stderr, "the song does not play\n");
      return 4;
    }
    return 0;
  };
  EXPECT_EXIT(std::_Exit(start()), ::testing::ExitedWithCode(0), "");
  DataFolder = savedData;
}

INSTANTIATE_TEST_SUITE_P(Holders, NarratedLoadingSong,
                         ::testing::Values(SongBufferHolder{"AccompanimentStillLoading", true},
                                           SongBufferHolder{"EarlierVisitsSong", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
