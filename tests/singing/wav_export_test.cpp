// The exported WAV file of a take: header and length, the samples, the safe
// replacement of an old file, sox reading it back, the stops, and the export
// flow through the save box (a cancelled box writes nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/hint_bar.h"
#include "gui/picture.h"
#include "shell/screens.h"
#include "gui/save_box.h"
#include "shell/startup.h"
#include "singing/capture.h"
#include "singing/wav_export.h"
#include "support/helpers.h"
#include "support/stop_check.h"

namespace {

uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A take of n samples: a lead of zeros, then a ramp through the whole range.
void MakeTake(int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    RecordingBuffer[i] = i < kCaptureBlockSamples ? 0 : static_cast<int16_t>((i * 7919) % 65536 - 32768);
  RecordedSampleCount = n;
}

TEST(WavExport, HeaderLengthAndSamples) {
  testsupport::TempDir dir;
  for (int32_t n : {0, 1, 2048, 2049, 100000}) {
    SCOPED_TRACE(n);
    MakeTake(n);
    const std::string path = dir / ("take" + std::to_string(n) + ".wav");
    ExportRecordingWav(path);
    const std::string b = testsupport::ReadFile(path);
    ASSERT_EQ(b.size(), 44u + 2u * n);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(b, 4), 2u * n + 36);
    EXPECT_EQ(b.substr(8, 4), "WAVE");
    EXPECT_EQ(b.substr(12, 4), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1);
    EXPECT_EQ(U16(b, 22), 1);
    EXPECT_EQ(U32(b, 24), 44100u);
    EXPECT_EQ(U32(b, 28), 88200u);
    EXPECT_EQ(U16(b, 32), 2);
    EXPECT_EQ(U16(b, 34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(U32(b, 40), 2u * n);
    std::vector<int16_t> samples(static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(samples.data(), b.data() + 44, 2u * n);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), RecordingBuffer)) << "the take's samples, lead first";
    EXPECT_EQ(AlertLines[0], "File exported successfully to " + path);
  }
  ClearAlertLines();
}

TEST(WavExport, SoxReadsTheFile) {
  testsupport::TempDir dir;
  MakeTake(44100 + 2048);
  ExportRecordingWav(dir / "take.wav");
  const testsupport::ProcessResult convert =
      testsupport::RunProcess({"/usr/bin/sox", dir / "take.wav", "-t", "raw", "-e", "signed", "-b", "16", dir / "take.raw"}, {},
                              20000);
  ASSERT_EQ(convert.exitCode, 0) << convert.stderrText;
  const std::string raw = testsupport::ReadFile(dir / "take.raw");
  ASSERT_EQ(raw.size(), 2u * RecordedSampleCount);
  EXPECT_EQ(std::memcmp(raw.data(), RecordingBuffer, raw.size()), 0);
}

TEST(WavExport, ReplacesAnOldFileWholeAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "old.wav", std::string(500000, 'x'));
  MakeTake(3000);
  ExportRecordingWav(dir / "old.wav");
  EXPECT_EQ(testsupport::ReadFile(dir / "old.wav").size(), 44u + 6000u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files, (void)entry;
  EXPECT_EQ(files, 1);
  ClearAlertLines();
}

TEST(WavExportDeathTest, NoNameOrNoFolderStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  MakeTake(10);
  EXPECT_STOP(kStopExportWavName, ExportRecordingWav(""));
  EXPECT_STOP(kStopExportWavName, ExportRecordingWav(dir / "missing/take.wav"));
  EXPECT_STOP(kStopExportWavWrite, ExportRecordingWav(dir.path()));  // a folder is no file
  RecordedSampleCount = kRecordingBufferSamples + 1;
  EXPECT_STOP(kStopExportWavLength, ExportRecordingWav(dir / "take.wav"));
  RecordedSampleCount = 0;
}

// The save box's keys, one per round of the window's loop.
std::vector<std::string> Script;
std::size_t ScriptAt = 0;
void ScriptedPump() {
  ASSERT_LT(ScriptAt, Script.size()) << "the box asked for more keys than the script holds";
  const std::string& step = Script[ScriptAt++];
  for (char c : step) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
}

TEST(WavExport, ExportThroughTheSaveBox) {
  if (!testsupport::HaveDisplay()) GTEST_SKIP() << "no display";
  guitest::EnsureMappedWindow();
  testsupport::TempDir dir;
  const std::string saved = WorkingFolder;
  WorkingFolder = dir.path() + "/";
  MakeTake(5000);
  // Cancelled: nothing is written and no alert is shown.
  Script = {"\x1b"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(AlertLines[0], "");
  // Return on the preset name: a new file soundout.wav in the working folder.
  Script = {"\r"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_EQ(testsupport::ReadFile(dir / "soundout.wav").size(), 44u + 10000u);
  // The same name again asks before replacing; "n" goes back, a new name is typed.
  MakeTake(2500);
  Script = {"\r", "n", std::string(12, '\b') + "second.wav\r"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_EQ(testsupport::ReadFile(dir / "soundout.wav").size(), 44u + 10000u) << "not replaced";
  EXPECT_EQ(testsupport::ReadFile(dir / "second.wav").size(), 44u + 5000u);
  Script = {"\r", "y"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_EQ(testsupport::ReadFile(dir / "soundout.wav").size(), 44u + 5000u) << "replaced after the confirmation";
  ClearAlertLines();
  WorkingFolder = saved;
}

}  // namespace
