/*
 * Loads lessons through the loader's global cells and checks the notes, parts, screen and sound
 * that come out. Each load needs CurrentLesson set first, then PrepareExerciseOptions, then any
 * option a test overrides, then the load itself. One fixture copies the built lesson folders and
 * runs the whole load up to the OpenAL buffer, with a worker reading the WAV, so a test has to
 * await it or start playback before it looks at the buffer. The other writes three small text
 * files and loads only those, without sound. The globals outlive a test, so the fixtures set and
 * reset them.
 */
#include "singing/lesson_loader.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "singing/song_player.h"
#include "singing/take_cells.h"
#include "users/lesson_menu.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "music/song_events.h"
#include "course/course_test_support.h"
#include "platform/paths.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/util.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "support/helpers.h"
#include "support/stop_check.h"

namespace fs = std::filesystem;

namespace {

// The accompaniment needs an OpenAL context; the null device serves tests.
void EnsureOpenAl() {
  ASSERT_TRUE(testsupport::StartTestOpenAl()) << alutGetErrorString(alutGetError());
  // Just the two slots the accompaniment uses are made: buffer 254 holds its sound and source 4
  // plays it. OpenAL keeps the first error until it is read, so the single check below covers both
  // calls.
  alGenBuffers(1, &SampleBuffers[254]);
  alGenSources(1, &Sources[4]);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
}

// A data folder holding the built lesson folders.
class BuiltLessons : public ::testing::Test {
 protected:
  // The tests delete and overwrite lesson files, so they work on a copy and leave the built folder
  // as it was.
  void SetUp() override {
    EnsureOpenAl();
    const fs::path built = fs::path(testsupport::BuiltDataRoot()) / "Quarvelt" / "Sonoptra";
    ASSERT_TRUE(fs::exists(built / "Lesson1" / "Accompaniment.mid")) << "build the data folder first";
    for (const auto& entry : fs::directory_iterator(built))
      if (entry.is_directory() && entry.path().filename() != "ResourceFiles")
        fs::copy(entry.path(), fs::path(dir_.path()) / entry.path().filename(), fs::copy_options::recursive);
    // The slash is needed: lesson file names are made by appending straight to DataFolder.
    DataFolder = dir_.path() + "/";
    CurrentTessitura = 0;
    // A fixed seed makes the random variations of the notes the same on every run.
    SeedRandom(11);
  }
  void TearDown() override {
    // The folder goes: no worker may still be reading from it.
    FinishAccompanimentLoad();
    CurrentLesson = 0;
  }
  // The built folder holds every lesson's accompaniment at its own tempo;
  // without them the loader converts the MIDI files again.
  void RemoveReadyAccompaniments() {
    // Every entry here must be a folder, which holds because SetUp copies nothing else. The
    // underscore in the suffix matters: a lesson's own WaveAccompaniment.wav does not match and
    // stays.
    for (const auto& lesson : fs::directory_iterator(dir_.path()))
      for (const auto& f : fs::directory_iterator(lesson.path()))
        if (f.path().filename().string().ends_with("_Accompaniment.wav")) fs::remove(f.path());
  }
  testsupport::TempDir dir_;
};

// Line 1 of every lesson's exercise file.
int32_t ExpectedType(int32_t lesson) {
  // Written out by hand rather than read from the files, so that a wrong first line in an exercise
  // file shows up. Lessons 8, 11, 13, 19, 24 and 25 take the default.
  switch (lesson) {
    case 1: case 2: return ExercisePitch;
    case 4: return ExerciseNameInterval;
    case 5: return ExerciseLeftOrRight;
    case 6: return ExerciseHowManyNotes;
    case 7: return ExerciseNoteInChord;
    case 9: return ExerciseWhichNote;
    case 10: case 12: case 14: case 17: case 20: case 26: case 28: return ExerciseEarTraining;
    case 15: case 16: case 18: return ExerciseTriad;
    case 21: case 22: case 23: case 29: return ExerciseSeventhChord;
    case 27: return ExerciseMoveNotes;
    default: return ExerciseSingleChordNote;
  }
}

TEST_F(BuiltLessons, EveryLessonLoadsAndBuildsItsAccompanimentOnce) {
  RemoveReadyAccompaniments();
  for (int32_t lesson = 1; lesson <= kLessonCount; ++lesson) {
    // Lesson 3 has no files: its names come back empty from LessonFileNamesFor.
    if (lesson == 3) continue;
    SCOPED_TRACE("lesson " + std::to_string(lesson));
    CurrentLesson = lesson;
    PrepareExerciseOptions();
    SkipLessonIntro = 1;
    LessonLoaderDisplay();
    EXPECT_EQ(CurrentExerciseType, ExpectedType(lesson));
    // These two have to be assertions, because the count is used as an index just below.
    ASSERT_GE(ExercisePartCount, 1);
    ASSERT_LE(ExercisePartCount, 101);
    EXPECT_EQ(ExerciseParts[ExercisePartCount - 1].Kind, 9);
    EXPECT_GT(NoteCount, 0);
    EXPECT_GT(ChordCount, 0);
    EXPECT_TRUE(MeterUnit == 2 || MeterUnit == 4 || MeterUnit == 8);
    EXPECT_EQ(LessonOptionsCells.Tempo, LessonOptionTable[lesson].Tempo);
    // AccompanimentWavName joins folder and file with a backslash, so the name must go through
    // ResolvePath before it is used on disk.
    const std::string wav = ResolvePath(AccompanimentWavName(LessonFolderNames[lesson], LessonOptionsCells.Tempo));
    EXPECT_TRUE(FileExists(wav)) << wav;
    AwaitAccompaniment();
    ALint size = 0;
    alGetBufferi(SampleBuffers[254], AL_SIZE, &size);
    // 44100 samples of 2 bytes, in mono, make one second.
    EXPECT_GT(size, 44100 * 2) << "at least a second of accompaniment";
    ALint attached = 0;
    alGetSourcei(Sources[4], AL_BUFFER, &attached);
    EXPECT_EQ(static_cast<ALuint>(attached), SampleBuffers[254]);
    // With the introduction skipped, a direct-start lesson goes to its own screen and the others
    // stop at the exercise options.
    const int32_t expectedScreen = IsDirectStartLesson(lesson) ? LessonScreenState(lesson) : ScreenExerciseOptions;
    EXPECT_EQ(ScreenState, expectedScreen);
    if (lesson == 1) {
      EXPECT_EQ(NoteCount, 9);
    }
    if (lesson == 6) {
      EXPECT_EQ(NoteCount, 14);
    }
  }
  // The second time the cached WAV is used: without the MIDI source the
  // conversion would stop the program.
  fs::remove(fs::path(dir_.path()) / "Lesson5" / "Accompaniment.mid");
  // Lesson 8 reads the folder Lesson5, as folder numbers run three behind lesson numbers. A
  // converted MIDI file left there by the first load goes too, so that nothing remains to convert
  // from.
  fs::remove(fs::path(dir_.path()) / "Lesson5" / "ConvAccompaniment.mid");
  CurrentLesson = 8;
  PrepareExerciseOptions();
  SkipLessonIntro = 0;
  LessonLoaderDisplay();
  EXPECT_EQ(ScreenState, ScreenLessonOverview);
}

// The data folder brings every lesson's accompaniment at the lesson's tempo:
// the loader reads it and converts nothing (with the MIDI files gone, a
// conversion would stop the program).
TEST_F(BuiltLessons, EveryLessonFindsItsAccompanimentReady) {
  // The count of sound font loads is compared at the end: if it has not moved, no lesson was
  // rendered from MIDI.
  const int32_t loads = AccompanimentSoundFontLoads();
  for (int32_t lesson = 1; lesson <= kLessonCount; ++lesson) {
    if (lesson == 3) continue;
    SCOPED_TRACE("lesson " + std::to_string(lesson));
    const fs::path folder = fs::path(dir_.path()) / LessonFolderNames[lesson];
    const std::string wav = ResolvePath(AccompanimentWavName(LessonFolderNames[lesson], LessonOptionTable[lesson].Tempo));
    // Checked before the MIDI file is deleted: with an unusable WAV the load below would try to
    // convert and stop the whole test program.
    ASSERT_TRUE(WavCacheUsable(wav)) << wav;
    fs::remove(folder / "Accompaniment.mid");
    CurrentLesson = lesson;
    PrepareExerciseOptions();
    SkipLessonIntro = 1;
    LessonLoaderDisplay();
    AwaitAccompaniment();
    ALint size = 0;
    alGetBufferi(SampleBuffers[254], AL_SIZE, &size);
    // What the buffer holds is the file without its 44-byte header.
    EXPECT_EQ(size, FileSize(wav) - 44);
    EXPECT_FALSE(fs::exists(folder / "ConvAccompaniment.mid"));
  }
  EXPECT_EQ(AccompanimentSoundFontLoads(), loads);
}

TEST_F(BuiltLessons, LessonTwentyNinePrefersItsReadyAccompaniment) {
  const fs::path folder = fs::path(dir_.path()) / "Lesson26";
  std::string wav = testsupport::ReadFile(testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Lesson26/ABC-Notes.txt");
  // A ready-made file of half a second of silence.
  std::string bytes;
  {
    // In bytes, not samples: 44100 bytes are 22050 samples of 16 bits, half a second at 44100 Hz.
    const uint32_t n = 44100;
    // WAV numbers are stored low byte first.
    auto put32 = [&](uint32_t v) { for (int s = 0; s < 32; s += 8) bytes.push_back(char(v >> s)); };
    auto put16 = [&](uint32_t v) { bytes.push_back(char(v)); bytes.push_back(char(v >> 8)); };
    // The RIFF size counts what follows it: the sound plus the remaining 36 bytes of the header.
    // The format is PCM (1) with one channel.
    bytes += "RIFF"; put32(n + 36); bytes += "WAVEfmt "; put32(16); put16(1); put16(1); put32(44100);
    // 88200 bytes a second are 44100 samples of 2 bytes, followed by the 2 bytes of a sample frame
    // and its 16 bits.
    put32(88200); put16(2); put16(16); bytes += "data"; put32(n);
    bytes += std::string(n, '\0');
  }
  testsupport::WriteFile((folder / "WaveAccompaniment.wav").string(), bytes);
  // With neither MIDI file nor cached WAV left, the sound can only come from
  // WaveAccompaniment.wav, and its 44100 data bytes are what the buffer must hold.
  fs::remove(folder / "Accompaniment.mid");
  RemoveReadyAccompaniments();
  CurrentLesson = 29;
  PrepareExerciseOptions();
  LessonLoaderDisplay();
  AwaitAccompaniment();
  ALint size = 0;
  alGetBufferi(SampleBuffers[254], AL_SIZE, &size);
  EXPECT_EQ(size, 44100);
  EXPECT_FALSE(FileExists(ResolvePath(AccompanimentWavName("Lesson26", LessonOptionsCells.Tempo))));
}

// A damaged cached WAV is built again from the lesson's MIDI file rather than
// stopping every later load of the lesson.
TEST_F(BuiltLessons, ADamagedCachedWavIsBuiltAgain) {
  const std::string wav = ResolvePath(AccompanimentWavName("Lesson7", LessonOptionTable[10].Tempo));
  // Each case fails a different check: no bytes at all, 30 of the 44 header bytes, a claim near
  // the 32-bit limit with 16 bytes behind it, a claim of 88200 bytes with 100 behind it, and a
  // full-length file without any WAV marks.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut inside its header", WavFileHeader(88200).substr(0, 30)},
      {"four gigabytes claimed", WavFileHeader(0xFFFFFFF8u) + std::string(16, '\0')},
      {"more sound claimed than held", WavFileHeader(88200) + std::string(100, '\0')},
      {"not a WAV", std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(wav, c.bytes);
    CurrentLesson = 10;
    PrepareExerciseOptions();
    LessonLoaderDisplay();
    // Asked before the worker is awaited: the file has to be rebuilt by the time the load returns,
    // since only the reading is left to the worker.
    EXPECT_TRUE(WavCacheUsable(wav));
    const long long bytes = FileSize(wav);
    AwaitAccompaniment();
    ALint size = 0;
    alGetBufferi(SampleBuffers[254], AL_SIZE, &size);
    EXPECT_EQ(size, bytes - 44);
    EXPECT_GT(size, 44100 * 2);
  }
}

// The WAV is read on a worker while the lesson starts: a lesson that plays
// its accompaniment at once, right after its own load or after another
// lesson's load was still running, plays the whole of its own WAV.
TEST_F(BuiltLessons, AnAccompanimentPlayedRightAfterTheLoadIsWhole) {
  // In the cases with several lessons the size is compared with the last lesson's file, so sound
  // arriving late from an earlier load would show.
  struct Case {
    std::vector<int32_t> lessons;  // loaded in turn without a pause; the last one plays
  } cases[] = {{{10}}, {{28}}, {{13}}, {{4, 28}}, {{28, 10, 13}}};
  for (const Case& c : cases) {
    const int32_t lesson = c.lessons.back();
    SCOPED_TRACE("lessons ending with " + std::to_string(lesson));
    for (int32_t l : c.lessons) {
      CurrentLesson = l;
      PrepareExerciseOptions();
      SkipLessonIntro = 1;
      LessonLoaderDisplay();
    }
    // No AwaitAccompaniment before this on purpose: starting playback has to wait for the worker
    // by itself.
    CurrentSongSoundIo().PlayFrom(kAccompanimentSource, 0);
    ALint attached = 0, size = 0, frequency = 0, channels = 0, bits = 0, state = 0;
    alGetSourcei(Sources[4], AL_BUFFER, &attached);
    alGetSourcei(Sources[4], AL_SOURCE_STATE, &state);
    alGetBufferi(SampleBuffers[254], AL_SIZE, &size);
    alGetBufferi(SampleBuffers[254], AL_FREQUENCY, &frequency);
    alGetBufferi(SampleBuffers[254], AL_CHANNELS, &channels);
    alGetBufferi(SampleBuffers[254], AL_BITS, &bits);
    EXPECT_EQ(static_cast<ALuint>(attached), SampleBuffers[254]);
    EXPECT_EQ(state, AL_PLAYING);
    const std::string wav = ResolvePath(AccompanimentWavName(LessonFolderNames[lesson], LessonOptionsCells.Tempo));
    EXPECT_EQ(size, FileSize(wav) - 44);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    CurrentSongSoundIo().Stop(kAccompanimentSource);
    // Reports the first OpenAL error since the last read, so it covers the loads as well as the
    // playback.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
  }
}

// A cached WAV whose header is right but which holds no sound cannot be
// loaded: the program stops with the loader's number, as it did when the
// file was read inside the load.
TEST_F(BuiltLessons, ACachedWavWithoutSoundStops) {
  const std::string wav = ResolvePath(AccompanimentWavName("Lesson7", LessonOptionTable[10].Tempo));
  testsupport::WriteFile(wav, WavFileHeader(0));
  // The case depends on this: were the file judged unusable, the loader would build it again and
  // nothing would stop.
  ASSERT_TRUE(WavCacheUsable(wav));
  CurrentLesson = 10;
  PrepareExerciseOptions();
  // The worker and the sound library may have threads running. In this style GoogleTest starts the
  // test program afresh for the child process instead of relying on a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Playback belongs inside the block, because the load may return before the worker has met the
  // empty file.
  EXPECT_STOP(kStopLoaderWavLoad, {
    LessonLoaderDisplay();
    CurrentSongSoundIo().PlayFrom(kAccompanimentSource, 0);
  });
}

TEST_F(BuiltLessons, TempoChangesMakeANewCachedFile) {
  CurrentLesson = 10;
  PrepareExerciseOptions();
  // Set after PrepareExerciseOptions, which puts the table's tempo into the cell.
  LessonOptionsCells.Tempo = 120;
  // The note file names the table's tempo; without a Q: field the option holds.
  testsupport::WriteFile(dir_ / "Lesson7/ABC-Notes.txt", "M:4/4\nL:1/4\nK:C\nC D E F | G A B c | d e |]\n");
  LessonLoaderDisplay();
  EXPECT_TRUE(FileExists(ResolvePath(AccompanimentWavName("Lesson7", 120))));
  // The tempo is padded to three digits, so 60 becomes 060.
  EXPECT_EQ(AccompanimentWavName("Lesson7", 60), DataFolder + "Lesson7\\A060_00_Accompaniment.wav");
}

// ---- the files and tables alone, on fixture lessons ------------------------

class FixtureLesson : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFolder = dir_.path() + "/";
    CurrentTessitura = 0;
    SeedRandom(3);
  }
  void TearDown() override {
    CurrentLesson = 0;
    CurrentTessitura = 0;
  }
  // Lesson 15's folder, written as "Lesson12" while the loader asks for "lesson12".
  void Write(const std::string& notes, const std::string& chords, const std::string& parts,
             const std::string& folder = "Lesson12") {
    // The parts text holds the exercise type, a number that scales the display, and then one line
    // for each part. Such a line starts with the first and last note index, a mode letter and a
    // pitch range, and ends with a transposition: "0;3;f;0-51;a;0;u5." covers notes 0 to 3, kept
    // as written, with every second one moved up 5.
    MakeFolders(dir_ / folder);
    testsupport::WriteFile(dir_ / (folder + "/ABC-Notes.txt"), notes);
    testsupport::WriteFile(dir_ / (folder + "/ABC-Chords.txt"), chords);
    testsupport::WriteFile(dir_ / (folder + "/ExerciseParts.txt"), parts);
  }
  // Reads and varies the notes only; no accompaniment is made and no screen is chosen.
  void Load(int32_t lesson = 15) {
    CurrentLesson = lesson;
    PrepareExerciseOptions();
    LoadLessonFiles();
  }
  testsupport::TempDir dir_;
};

TEST_F(FixtureLesson, RandomWhiteKeysFollowTheTessitura) {
  Write("L:1/4\nC D E F G A B c C D E F\n", "z\n", "Triad\n1\n0;11;c;39-41;a;0;n.\n");
  // Of the range 39-41 only 39 and 41 are white keys, C and D. Tessitura 2 lowers them by an
  // octave to 27 and 29, while 0 and 3 leave them. The 120 picks for each value must give both
  // keys and no other.
  for (int32_t tessitura : {0, 3, 2}) {
    CurrentTessitura = tessitura;
    std::set<int32_t> pitches;
    for (int round = 0; round < 10; ++round) {
      Load();
      for (int32_t i = 0; i < 12; ++i) pitches.insert(SongNotes[i].Pitch);
    }
    if (tessitura == 2)
      EXPECT_EQ(pitches, (std::set<int32_t>{27, 29}));
    else
      EXPECT_EQ(pitches, (std::set<int32_t>{39, 41}));
  }
  // Lowering by the tessitura never gives a pitch below 0.
  Write("L:1/4\nC D E F\n", "z\n", "Triad\n1\n0;3;r;0-10;a;0;n.\n");
  CurrentTessitura = 1;
  Load();
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(SongNotes[i].Pitch, 0);
    EXPECT_EQ(SongNotes[i].StaffCode, 20);
  }
  EXPECT_EQ(ExerciseParts[0].LastPitch, 36);  // only pitch 0: no sounding pitch
}

TEST_F(FixtureLesson, TranspositionSetsEverySecondNote) {
  Write("L:1/4\nC C C C E E\n", "z z z z z z\n", "Triad\n1\n0;3;f;0-51;a;0;u5.\n4;5;f;0-51;a;0;d3.\n");
  Load();
  // The pairs are written as equal notes, so the shift can be read off: 27 + 5 = 32 in the first
  // part and 31 - 3 = 28 in the second.
  EXPECT_EQ(SongNotes[0].Pitch, 27);
  EXPECT_EQ(SongNotes[1].Pitch, 32);
  EXPECT_EQ(SongNotes[2].Pitch, 27);
  EXPECT_EQ(SongNotes[3].Pitch, 32);
  EXPECT_EQ(SongNotes[5].Pitch, 28);
  EXPECT_EQ(SongNotes[5].Descending, 1);
  // Notes and chords of equal count: the chord names follow the new notes.
  EXPECT_EQ(SongChords[1].SymbolText, "F");
  EXPECT_EQ(SongChords[5].SymbolText, "C#");  // written with a sharp in C
  // LastPitch follows the transposed last note of each part, notes 3 and 5.
  EXPECT_EQ(ExerciseParts[0].LastPitch, 32);
  EXPECT_EQ(ExerciseParts[1].LastPitch, 28);
  // The loaded copies hold the varied notes.
  EXPECT_EQ(LoadedSongNotes[1].Pitch, 32);
}

TEST_F(FixtureLesson, SlursAndTiesKeepAPartAsWritten) {
  Write("L:1/4\n(C D E) F- F G\n", "z\n", "Triad\n1\n0;2;s;0-51;a;0;n.\n3;5;r;0-51;a;0;n.\n");
  // Modes s and r would change these notes if the slur and the tie did not hold them. It is
  // repeated because one shuffle could leave three notes in order by chance.
  for (int round = 0; round < 5; ++round) {
    Load();
    EXPECT_EQ(SongNotes[0].Pitch, 27);
    EXPECT_EQ(SongNotes[1].Pitch, 29);
    EXPECT_EQ(SongNotes[2].Pitch, 31);
    EXPECT_EQ(SongNotes[3].Pitch, 32);
    EXPECT_EQ(SongNotes[5].Pitch, 34);
  }
}

TEST_F(FixtureLesson, ShuffledPartsKeepTheirTimesAndCounts) {
  Write("M:4/4\nL:1/4\nC D E F | G A B c |\n", "z\n", "Triad\n1\n0;3;s;0-51;a;0;n.\n4;7;f;0-51;a;0;n.\n");
  std::set<int32_t> firstPitches;
  for (int round = 0; round < 20; ++round) {
    Load();
    // A multiset, so that a pitch lost or doubled by the shuffle is noticed.
    std::multiset<int32_t> pitches;
    for (int32_t i = 0; i < 4; ++i) {
      pitches.insert(SongNotes[i].Pitch);
      // Only pitches move; the time grid stays. A quarter note is 16 units and 4 count entries, so
      // note 2 starts at unit 32, sits at entry 8 and is counted as '3'.
      EXPECT_DOUBLE_EQ(SongNotes[i].StartUnits, 16.0 * i);
      EXPECT_EQ(SongNotes[i].BeatIndex, 4 * i);
      EXPECT_EQ(CountEventTable[4 * i].NoteIndex, i);
      EXPECT_EQ(CountEventTable[4 * i].CountChar, '1' + i);
    }
    EXPECT_EQ(pitches, (std::multiset<int32_t>{27, 29, 31, 32}));
    firstPitches.insert(SongNotes[0].Pitch);
    EXPECT_EQ(SongNotes[4].Pitch, 34);  // a part of mode f stays
  }
  // Guards against a shuffle that does nothing, which the checks inside the loop would let
  // through.
  EXPECT_GT(firstPitches.size(), 1u);
}

TEST_F(FixtureLesson, HiddenNotesOfIntervalTypes) {
  Write("L:1/4\nC D E F\n", "z\n", "IntervalFirst\n1\n0;1;f;0-51;a;0;n.\n2;3;f;0-51;a;0;n.\n");
  Load();
  EXPECT_EQ(SongNotes[0].Hidden, 0);
  // IntervalFirst shows the first note of each part and hides the second.
  EXPECT_EQ(SongNotes[1].Hidden, 1);
  EXPECT_EQ(SongNotes[2].Hidden, 0);
  EXPECT_EQ(SongNotes[3].Hidden, 1);
  Write("L:1/4\nC D E F\n", "z\n", "IntervalLast\n1\n0;1;f;0-51;a;0;n.\n2;3;f;0-51;a;0;n.\n");
  Load();
  // IntervalLast turns this round. Note 1 was hidden by the load before, so this also shows that
  // the mark is set anew.
  EXPECT_EQ(SongNotes[0].Hidden, 1);
  EXPECT_EQ(SongNotes[1].Hidden, 0);
}

TEST_F(FixtureLesson, ScaleAndFlatsFromTheSong) {
  Write("K:Eb\nL:1/4\nE\n", "z\n", "Triad\n25\n0;0;f;0-51;a;0;n.\n");
  Load();
  EXPECT_EQ(PreferFlats, 1);
  // The 25 is the second line of the parts text. At 1000 ms a beat, for example, this gives 1.785
  // pixels per ms, and 1280 pixels then span 717 ms.
  EXPECT_NEAR(PixelsPerMs, (2100.0 / MsPerBeat) * 0.034 * 25, 1e-4);
  EXPECT_EQ(VisibleSpanMs, Round(1280.0 / PixelsPerMs));
}

TEST(LessonLoader, FileNamesOfTheCourse) {
  // Only names are built here, so the folder need not exist.
  DataFolder = "/d/";
  EXPECT_EQ(LessonFileNamesFor(1).notes, "/d/Introduction/ABC-Notes.txt");
  EXPECT_EQ(LessonFileNamesFor(2).parts, "/d/Introduction/ExerciseParts.txt");
  EXPECT_EQ(LessonFileNamesFor(3).notes, "");
  EXPECT_EQ(LessonFileNamesFor(9).chords, "/d/Lesson6/ABC-Chords.txt");
  EXPECT_EQ(LessonFileNamesFor(10).notes, "/d/Lesson7/ABC-Notes.txt");
  // The notes and parts of one lesson differ in the case of their folder, so finding them on disk
  // must not depend on case.
  EXPECT_EQ(LessonFileNamesFor(10).parts, "/d/lesson7/ExerciseParts.txt");
  EXPECT_EQ(LessonFileNamesFor(11).notes, "/d/lesson8/ABC-Notes.txt");
  EXPECT_EQ(LessonFileNamesFor(29).chords, "/d/lesson26/ABC-Chords.txt");
  EXPECT_EQ(LessonFileNamesFor(30).notes, "");
}

TEST_F(FixtureLesson, NextScreenByLesson) {
  // Only the choice of screen runs, so no lesson files are written. Lesson 9 appears with both
  // values of the flag: skipping the introduction leads to 21, not skipping it to 13.
  struct Case {
    int32_t lesson;
    uint8_t skip;
    int32_t state;
  } cases[] = {{8, 1, ScreenExerciseOptions}, {9, 1, 21}, {1, 1, 8}, {2, 1, 9}, {27, 1, 12}, {28, 1, 40}, {9, 0, 13}};
  for (const Case& c : cases) {
    CurrentLesson = c.lesson;
    SkipLessonIntro = c.skip;
    LessonLoaderNextScreen();
    EXPECT_EQ(ScreenState, c.state) << c.lesson;
  }
}

TEST_F(FixtureLesson, IntroductionTempoMustMatchTheTable) {
  Write("Q:1/4=90\nL:1/4\nA A A A A A A A A\n", "z\n", "Pitch\n1\n0;8;f;27-39;a;36;n.\n", "Introduction");
  // A Q: field of 90 disagrees with the table's tempo, and the load stops the program.
  EXPECT_STOP(kStopLoaderTempo, Load(1));
  Write("Q:1/4=60\nL:1/4\nA A A A A A A A A\n", "z\n", "Pitch\n1\n0;8;f;27-39;a;36;n.\n", "Introduction");
  // Lesson 2 reads the same Introduction folder as lesson 1, so the corrected file serves it as
  // well.
  Load(2);
  EXPECT_EQ(LessonOptionsCells.Tempo, 60);
}

}  // namespace
