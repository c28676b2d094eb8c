// The whole accompaniment chain on a lesson's MIDI file: tempo conversion,
// rendering to AIFF and the mono WAV, checked for layout, length and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/media_layer.h"
#include "platform/paths.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "media/midi_convert.h"
#include "singing_test_support.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise spread its sign over the higher bytes.
uint32_t Be32(const std::string& s, std::size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}
uint32_t Be16(const std::string& s, std::size_t at) { return uint32_t(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]); }

// Length in seconds of a MIDI file with one tempo, read back by midicsv.
double MidiSeconds(const std::string& path) {
  testsupport::TempDir dir;
  auto r = testsupport::RunProcess({"/usr/bin/midicsv", path, dir / "m.csv"}, {}, 20000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::istringstream in(testsupport::ReadFile(dir / "m.csv"));
  std::string line;
  // These are the values used until a Header or Tempo row replaces them; 500,000 microseconds a
  // beat is what MIDI assumes for a file without a tempo event.
  double division = 480, tempo = 500000, endTick = 0;
  while (std::getline(in, line)) {
    long long a = 0, b = 0, c = 0, d = 0, e = 0;
    char kind[32] = {};
    // A row is track, tick, kind and then up to three numbers. End_track rows have no numbers, so
    // three matched fields are enough; c, d and e then stay 0. The width 31 leaves room for the
    // terminator in kind.
    if (std::sscanf(line.c_str(), "%lld, %lld, %31[A-Za-z_], %lld, %lld, %lld", &a, &b, kind, &c, &d, &e) < 3)
      continue;
    const std::string k = kind;
    // The header's numbers are format, track count and division, so the division is the third one,
    // e.
    if (k == "Header") division = static_cast<double>(e);
    if (k == "Tempo") tempo = static_cast<double>(c);
    // Tracks may end at different ticks; the file lasts as long as its longest track.
    if (k == "End_track" && b > endTick) endTick = static_cast<double>(b);
  }
  // Ticks over division gives beats, and tempo is microseconds a beat: 16 beats at 1,200,000 make
  // 19.2 seconds. A file with several tempos would be measured wholly at its last one.
  return endTick / division * tempo / 1e6;
}

// Progress values in the order the export reports them. They live at namespace scope because the
// observer is a lambda without captures; a test clears them before it exports.
std::vector<int32_t> Percents;

TEST(Accompaniment, LessonMidiRenderedToAiffAndWav) {
  const std::string lesson = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Lesson5/Accompaniment.mid";
  ASSERT_TRUE(FileExists(lesson)) << "build the data folder first";
  testsupport::TempDir dir;
  // At 50 beats per minute, the lesson's own tempo.
  SetMidiTransposeAndTempo(0, 60000.0 / 50);
  // The tempo is not an argument here: the conversion uses what the preceding call set, so that
  // call has to come first.
  ConvertMidiFile(lesson, dir / "ConvAccompaniment.mid");
  // A file already stands at the output path, so the export has to replace it; left as it was, it
  // would fail the size check below.
  testsupport::WriteFile(dir / "Accompaniment.aif", "an older rendering");
  Percents.clear();
  ExportProgressObserver = [](int32_t p) { Percents.push_back(p); };
  RunQtExport(dir / "ConvAccompaniment.mid", dir / "Accompaniment.aif");
  // Without this reset, later exports in the same process would go on adding to Percents.
  ExportProgressObserver = nullptr;
  ConvertAiffToWav(dir / "Accompaniment.aif", dir / "A050_00_Accompaniment.wav");

  const double midiSeconds = MidiSeconds(dir / "ConvAccompaniment.mid");
  EXPECT_NEAR(midiSeconds, 16 * 1.2, 1e-6);  // four bars of four beats

  // The AIFF file as the WAV conversion reads it.
  const std::string aiff = testsupport::ReadFile(dir / "Accompaniment.aif");
  // 54 bytes come before the sound: 12 of FORM, 26 of COMM and 16 of SSND with its two leading
  // fields. The fixed offsets read below all lie within them, hence an assertion that ends the
  // test.
  ASSERT_GT(aiff.size(), 54u);
  EXPECT_EQ(aiff.substr(0, 4), "FORM");
  // The size field of a chunk leaves out its own eight-byte header.
  EXPECT_EQ(Be32(aiff, 4), aiff.size() - 8);
  EXPECT_EQ(aiff.substr(8, 4), "AIFF");
  EXPECT_EQ(aiff.substr(12, 4), "COMM");
  EXPECT_EQ(Be32(aiff, 16), 18u);
  EXPECT_EQ(Be16(aiff, 20), 2u);
  const uint32_t frames = Be32(aiff, 22);
  EXPECT_EQ(Be16(aiff, 26), 16u);
  // The sample rate field is a ten-byte floating-point number. The length is given explicitly
  // because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(aiff.substr(28, 10), std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10));
  EXPECT_EQ(aiff.substr(38, 4), "SSND");
  // The chunk counts its offset and block size fields, 8 bytes, and then 4 bytes a frame: two
  // channels of 16 bits.
  EXPECT_EQ(Be32(aiff, 42), 8 + frames * 4);
  EXPECT_EQ(Be32(aiff, 46), 0u);
  EXPECT_EQ(Be32(aiff, 50), 0u);
  EXPECT_EQ(aiff.size(), 54 + std::size_t{frames} * 4);
  EXPECT_NEAR(frames / 44100.0, midiSeconds, 0.05);

  const std::string wav = testsupport::ReadFile(dir / "A050_00_Accompaniment.wav");
  // The WAV has a 44-byte header and one 16-bit sample for each stereo frame, so mixing down to
  // mono must neither drop nor add a frame.
  ASSERT_EQ(wav.size(), 44 + std::size_t{frames} * 2);
  std::vector<int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  EXPECT_NEAR(samples.size() / 44100.0, midiSeconds, 0.05);
  double sum = 0;
  int peak = 0;
  for (int16_t s : samples) {
    // The squares are summed as double, since three full-scale samples would already overflow a
    // 32-bit integer.
    sum += double(s) * s;
    peak = std::max(peak, std::abs(int(s)));
  }
  const double rms = std::sqrt(sum / samples.size());
  EXPECT_GT(rms, 300.0);
  EXPECT_GT(peak, 3000);
  // Sound in every beat: the drums keep time throughout.
  const std::size_t beat = static_cast<std::size_t>(44100 * 1.2);
  // A beat is 52,920 samples, so 19.2 seconds hold 16 of them. The condition leaves out an
  // incomplete beat at the end, which keeps the inner loop inside the vector.
  for (std::size_t s = 0; s + beat <= samples.size(); s += beat) {
    int beatPeak = 0;
    for (std::size_t i = s; i < s + beat; ++i) beatPeak = std::max(beatPeak, std::abs(int(samples[i])));
    EXPECT_GT(beatPeak, 500) << "beat " << s / beat;
  }
  ASSERT_FALSE(Percents.empty());
  EXPECT_EQ(Percents.back(), 100);
  for (std::size_t i = 1; i < Percents.size(); ++i) EXPECT_GE(Percents[i], Percents[i - 1]);
}

TEST(Accompaniment, TempoSetsTheRenderedLength) {
  const std::string lesson = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Lesson5/Accompaniment.mid";
  testsupport::TempDir dir;
  // 60000 / 120 is 500 ms a beat, so the same 16 beats must now last 8 seconds instead of 19.2.
  // The tempo stays set between tests, so each one sets its own before converting.
  SetMidiTransposeAndTempo(0, 60000.0 / 120);
  ConvertMidiFile(lesson, dir / "c.mid");
  RunQtExport(dir / "c.mid", dir / "c.AIF");
  const std::string aiff = testsupport::ReadFile(dir / "c.AIF");
  ASSERT_GT(aiff.size(), 54u);
  EXPECT_NEAR(Be32(aiff, 22) / 44100.0, 16 * 0.5, 0.05);
}

// A one-track MIDI file (480 ticks a beat, 120 beats a minute): events as
// {delta ticks, bytes}.
std::string MidiFile(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events) {
  std::string track;
  for (const auto& [delta, bytes] : events) {
    // Five groups of seven bits hold any 32-bit delta.
    uint8_t v[5];
    int n = 0;
    uint32_t d = delta;
    // The groups are collected lowest first and written out in reverse, with the high bit set on
    // all but the last byte written. A delta of 480 is 3 * 128 + 96 and becomes 0x83 0x60.
    v[n++] = d & 0x7F;
    while ((d >>= 7) != 0) v[n++] = static_cast<uint8_t>(0x80 | (d & 0x7F));
    while (n > 0) track.push_back(static_cast<char>(v[--n]));
    track.append(bytes.begin(), bytes.end());
  }
  auto be32 = [](uint32_t x) {
    return std::string{char(x >> 24), char(x >> 16), char(x >> 8), char(x)};
  };
  // The six header bytes are format 0, one track and 0x01E0 = 480 ticks a beat. With no tempo
  // event written, MIDI's default of 120 beats a minute applies.
  return "MThd" + be32(6) + std::string("\0\0\0\x01\x01\xE0", 6) + "MTrk" + be32(static_cast<uint32_t>(track.size())) +
         track;
}

// Conversions share one synthesizer: the SoundFont is loaded once for the run,
// and nothing of one conversion sounds into the next.
TEST(Accompaniment, ConversionsShareOneSynthesizerAndStartAfresh) {
  if (FindSoundFont().empty()) SONOPTRA_MISSING() << "no General MIDI SoundFont";
  testsupport::TempDir dir;
  // A loud organ chord still held, with its reverb, when the file ends.
  testsupport::WriteFile(dir / "ringing.mid", MidiFile({{0, {0xC0, 19}},
                                                        {0, {0xB0, 91, 127}},
                                                        {0, {0x90, 48, 127}},
                                                        {0, {0x90, 60, 127}},
                                                        {0, {0x90, 67, 127}},
                                                        {960, {0xFF, 0x2F, 0x00}}}));
  // Half a second of silence before its first note.
  testsupport::WriteFile(dir / "late.mid", MidiFile({{0, {0xFF, 0x01, 0x00}},
                                                     {480, {0x90, 72, 100}},
                                                     {480, {0x80, 72, 0}},
                                                     {0, {0xFF, 0x2F, 0x00}}}));
  std::vector<int16_t> ringing, late, ringingAgain;
  ASSERT_TRUE(RenderMidiToFrames(dir / "ringing.mid", ringing));
  // Read after the first rendering, so it does not matter whether this test or an earlier one
  // caused the load; from here on the count must stand still.
  const int32_t loads = AccompanimentSoundFontLoads();
  EXPECT_GE(loads, 1);
  int loudest = 0;
  for (int16_t v : ringing) loudest = std::max(loudest, std::abs(int(v)));
  EXPECT_GT(loudest, 3000) << "the chord sounds";
  ASSERT_TRUE(RenderMidiToFrames(dir / "late.mid", late));
  ASSERT_TRUE(RenderMidiToFrames(dir / "ringing.mid", ringingAgain));
  EXPECT_EQ(AccompanimentSoundFontLoads(), loads) << "the SoundFont is not loaded again";
  // Only the lengths are compared, not the samples.
  EXPECT_EQ(ringingAgain.size(), ringing.size());
  // The first 0.45 s of the late file are silent but for the dither.
  ASSERT_GT(late.size(), 2u * 44100);
  int leaked = 0;
  // 19,845 frames are 0.45 s at 44,100 a second, doubled for the two interleaved channels. The
  // note starts at tick 480, which is 0.5 s, so the window ends just before it.
  for (std::size_t i = 0; i < 2 * 19845; ++i) leaked = std::max(leaked, std::abs(int(late[i])));
  EXPECT_LE(leaked, 4) << "the chord of the file before rings on";
  int lateLoudest = 0;
  for (int16_t v : late) lateLoudest = std::max(lateLoudest, std::abs(int(v)));
  EXPECT_GT(lateLoudest, 1000) << "its own note sounds";
}

TEST(ExportOptions, ArgumentsAndExporterChoice) {
  const std::vector<std::string> args = {"./qt_toolsp", "--replacefile", "/in/a.mid", "/out/b.aif"};
  std::string text;
  int32_t value = -1;
  // A number as the name asks for a positional argument: the program's own name and the options
  // are not counted, so "2" is the output path and "3" finds nothing.
  EXPECT_EQ(FindExportArgument(4, args, 20, "2", nullptr, &text), 1);
  EXPECT_EQ(text, "/out/b.aif");
  EXPECT_EQ(FindExportArgument(4, args, 20, "3", nullptr, &text), 0);
  // An option given without a value reads as 1.
  EXPECT_EQ(FindExportArgument(4, args, 20, "replacefile", &value, nullptr), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(FindExportArgument(4, {"x", "--verbosity=3"}, 20, "verbosity", &value, nullptr), 1);
  EXPECT_EQ(value, 3);
  // The asked name need only begin the option: --helpme is found as help.
  EXPECT_EQ(FindExportArgument(2, {"x", "--helpme"}, 20, "help", nullptr, nullptr), 1);
  EXPECT_EQ(SameTextIgnoringCase("AIF", "aif"), 1);
  EXPECT_EQ(SameTextIgnoringCase("aif", "aiff"), 0);
  // The dot in the folder name must not be taken for the start of the extension.
  EXPECT_EQ(FileNameExtension("a.b/c.mid"), "mid");
  EXPECT_EQ(FileNameExtension("noext"), "");

  ExportOptions o;
  ASSERT_EQ(ParseExportOptions(4, args, 20, o), 0);
  EXPECT_EQ(o.InputPath, "/in/a.mid");
  EXPECT_EQ(o.OutputPath, "/out/b.aif");
  EXPECT_EQ(o.ReplaceFile, 1);
  EXPECT_EQ(o.ExporterSubtype, MakeFourCharCode("AIFF"));
  EXPECT_EQ(o.ExporterManufacturer, MakeFourCharCode("musi"));
  o.InputPath = "x.MID";
  o.OutputPath = "y.AIFF";
  // Works on the options in place, so the steps below change one path at a time and choose again.
  // Upper-case extensions count like lower-case ones.
  ExporterTypeForExtension(o);
  EXPECT_EQ(o.ExporterManufacturer, MakeFourCharCode("musi"));
  o.InputPath = "x.wav";
  ExporterTypeForExtension(o);
  EXPECT_EQ(o.ExporterManufacturer, MakeFourCharCode("soun"));
  o.OutputPath = "y.mov";
  ExporterTypeForExtension(o);
  EXPECT_EQ(o.ExporterSubtype, MakeFourCharCode("MooV"));
  // With only one path there is no output, and parsing reports -1.
  EXPECT_EQ(ParseExportOptions(3, {"x", "--replacefile", "/in/a.mid"}, 20, o), -1);
}

TEST(ExportDeath, WhatThisPlatformCannotExport) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "not.mid", "RIFF but not a MIDI file");
  EXPECT_STOP(kStopExportNoMovie, RunQtExport(dir / "not.mid", dir / "out.aif"));
  EXPECT_STOP(kStopExportNoMovie, RunQtExport(dir / "missing.mid", dir / "out.aif"));
  // The input is no MIDI file here either, yet the stop is the one for the exporter: the output's
  // type is settled before the input is opened.
  EXPECT_STOP(kStopExportNoExporter, RunQtExport(dir / "not.mid", dir / "out.wav"));
  EXPECT_FALSE(FileExists(dir / "out.aif"));
}

// A SoundFont with a whole header and a damaged body passes the start-up's
// look at it; the rendering names it and says what to do, in one account.
TEST(ExportDeath, ADamagedSoundFontIsNamedWithWhatToDo) {
  const std::string real = FindSoundFont();
  if (real.empty()) SONOPTRA_MISSING() << "no General MIDI SoundFont installed";
  const std::string lesson = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Lesson5/Accompaniment.mid";
  ASSERT_TRUE(FileExists(lesson)) << "build the data folder first";
  testsupport::TempDir dir;
  const std::string cut = dir / "cut.sf2";
  const std::string garbage = dir / "garbage.sf2";
  testsupport::WriteFile(cut, testsupport::ReadFile(real).substr(0, 4096));
  // The length 12 keeps the zero bytes of the size field, which holds 10,000, the number of junk
  // bytes added below.
  std::string junk("RIFF\x10\x27\x00\x00sfbk", 12);
  for (int i = 0; i < 10000; ++i) junk.push_back(static_cast<char>((i * 7919) >> 3));
  testsupport::WriteFile(garbage, junk);
  for (const std::string& soundFont : {cut, garbage}) {
    SCOPED_TRACE(soundFont);
    // The child processes of the checks below inherit this variable, so their rendering picks the
    // damaged file.
    setenv("SONOPTRA_SOUNDFONT", soundFont.c_str(), 1);
    EXPECT_STOP(kStopExportSoundFont, RunQtExport(lesson, dir / "out.aif"));
    EXPECT_EXIT(RunQtExport(lesson, dir / "out.aif"), ::testing::ExitedWithCode(StopExitCode(kStopExportSoundFont)),
                "Sonoptra stopped: the SoundFont .*\\.sf2 is damaged: FluidSynth cannot load it.*\n"
                "Set SONOPTRA_SOUNDFONT to a General MIDI SoundFont file that loads");
    EXPECT_FALSE(FileExists(dir / "out.aif"));
  }
  // Removes the override, so that later tests in this process do not render with a damaged file.
  unsetenv("SONOPTRA_SOUNDFONT");
  // Debian's own SoundFont: its package is named.
  EXPECT_NE(SoundFontAccount("/usr/share/sounds/sf2/FluidR3_GM.sf2", "")
                .find("Install the Debian package fluid-soundfont-gm again"),
            std::string::npos);
  // The path alone decides which package is named; neither path has to exist for this check.
  EXPECT_NE(SoundFontAccount("/usr/share/sounds/sf2/TimGM6mb.sf2", "x").find("timgm6mb-soundfont again"),
            std::string::npos);
  EXPECT_NE(SoundFontAccount("", "").find("no General MIDI SoundFont can be read"), std::string::npos);
}

TEST(ExportProgressBox, NothingWithoutAWindowOrATotal) {
  // Neither call may touch the windowing library when there is no window:
  // freeglut ends a process that calls it before glutInit. In a fresh
  // process, where no earlier test made a window.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first call has a total of 0, the second a real total but no window. Exit code 0 is reached
  // only if both calls return.
  EXPECT_EXIT(
      {
        ShowRecalculatingMessage(10, 0);
        ShowRecalculatingMessage(50, 100);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
