// The exported WAV file of a take: header and length, the samples, the safe
// replacement of an old file, sox reading it back, the stops, the failures
// that go back to the save box, the hidden temporaries and their clean-up,
// and the export flow through the save box (a cancelled box writes nothing).
#include <gtest/gtest.h>
#include <fcntl.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/hint_bar.h"
#include "gui/picture.h"
#include "core/screens.h"
#include "gui/save_box.h"
#include "platform/paths.h"
#include "app/startup.h"
#include "singing/capture.h"
#include "singing/wav_export.h"
#include "support/helpers.h"
#include "support/stop_check.h"
#include "support/test_environment.h"

namespace {

// Reads four bytes with the lowest first, the order a WAV header uses, whatever the byte order of
// the machine running the test.
uint32_t U32(const std::string& b, std::size_t at) {
  // Each char goes through uint8_t so that a byte of 0x80 or more does not spread its sign over
  // the higher bits. The top byte is widened to 32 unsigned bits before its shift by 24, which
  // could overflow an int. The caller must have at least four bytes from `at` on.
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// The two-byte counterpart of U32, for the short fields of the format chunk.
uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A take of n samples: a lead of zeros, then a ramp through the whole range.
void MakeTake(int32_t n) {
  // 7919 is odd, so the ramp meets each 16-bit value once in any 65536 consecutive steps, and
  // neighbours lie far apart: a shifted, dropped or swapped sample shows up. Past the lead, i =
  // 3000 gives 23757000, which leaves 32968 after the modulo and is stored as 200.
  for (int32_t i = 0; i < n; ++i)
    RecordingBuffer[i] = i < kCaptureBlockSamples ? 0 : static_cast<int16_t>((i * 7919) % 65536 - 32768);
  // The count is what makes the buffer a take; samples of an earlier, longer take may still lie
  // behind it.
  RecordedSampleCount = n;
}

// Checks the header field by field at its byte offsets, for an empty take, a single sample,
// lengths on both sides of a 2048 boundary, and a long take.
TEST(WavExport, HeaderLengthAndSamples) {
  testsupport::TempDir dir;
  for (int32_t n : {0, 1, 2048, 2049, 100000}) {
    SCOPED_TRACE(n);
    MakeTake(n);
    const std::string path = dir / ("take" + std::to_string(n) + ".wav");
    EXPECT_EQ(ExportRecordingWav(path), "");
    const std::string b = testsupport::ReadFile(path);
    // 44 bytes of header and two per sample: n = 2049 gives 4142 bytes. This is an ASSERT because
    // the reads below index into the string.
    ASSERT_EQ(b.size(), 44u + 2u * n);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own eight bytes, the tag and the size: for n = 2049 it is 4098
    // + 36 = 4134, eight less than the file.
    EXPECT_EQ(U32(b, 4), 2u * n + 36);
    EXPECT_EQ(b.substr(8, 4), "WAVE");
    EXPECT_EQ(b.substr(12, 4), "fmt ");
    // A format chunk of 16 bytes is the plain PCM form; the fields after it are format 1 (PCM) and
    // one channel.
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1);
    EXPECT_EQ(U16(b, 22), 1);
    EXPECT_EQ(U32(b, 24), 44100u);
    // Bytes per second follow from the other fields: 44100 samples of one channel at two bytes
    // each. The two fields after it are the bytes per sample frame and the bits per sample.
    EXPECT_EQ(U32(b, 28), 88200u);
    EXPECT_EQ(U16(b, 32), 2);
    EXPECT_EQ(U16(b, 34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(U32(b, 40), 2u * n);
    std::vector<int16_t> samples(static_cast<std::size_t>(n));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (n > 0) std::memcpy(samples.data(), b.data() + 44, 2u * n);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), RecordingBuffer)) << "the take's samples, lead first";
    EXPECT_EQ(AlertLines[0], "File exported successfully to " + path);
  }
  // The alert lines are global and outlive the test; later tests read the first one to see that no
  // success was reported.
  ClearAlertLines();
}

// An independent reader must find the same samples, so a header that agrees only with this test's
// own idea of the format would not pass.
TEST(WavExport, SoxReadsTheFile) {
  testsupport::TempDir dir;
  MakeTake(44100 + 2048);
  ExportRecordingWav(dir / "take.wav");
  // Raw output in the take's own sample format has no header, so sox's result can be compared with
  // the buffer byte for byte.
  const testsupport::ProcessResult convert =
      testsupport::RunProcess({"/usr/bin/sox", dir / "take.wav", "-t", "raw", "-e", "signed", "-b", "16", dir / "take.raw"}, {},
                              20000);
  ASSERT_EQ(convert.exitCode, 0) << convert.stderrText;
  const std::string raw = testsupport::ReadFile(dir / "take.raw");
  // The size is settled first, as memcmp below reads that many bytes from the recording buffer
  // too.
  ASSERT_EQ(raw.size(), 2u * RecordedSampleCount);
  EXPECT_EQ(std::memcmp(raw.data(), RecordingBuffer, raw.size()), 0);
}

// The old file is far longer than the new one, 500000 bytes against 6044, so writing over its
// start without cutting the rest would show in the size.
TEST(WavExport, ReplacesAnOldFileWholeAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "old.wav", std::string(500000, 'x'));
  MakeTake(3000);
  ExportRecordingWav(dir / "old.wav");
  EXPECT_EQ(testsupport::ReadFile(dir / "old.wav").size(), 44u + 6000u);
  int files = 0;
  // The iterator lists hidden names too, so a temporary left behind would raise the count to two.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files, (void)entry;
  EXPECT_EQ(files, 1);
  ClearAlertLines();
}

// Only a fault of the program itself stops it: no path at all, or a take
// longer than the recording buffer.
TEST(WavExportDeathTest, OnlyTheProgramsOwnFaultsStop) {
  // This style starts the program afresh for each death statement and runs the test's body up to
  // it, so the sample counts set here hold in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  MakeTake(10);
  EXPECT_STOP(kStopExportWavName, ExportRecordingWav(""));
  // Only the count is raised, one past the buffer; no sample is written there. The export has to
  // stop on the count itself.
  RecordedSampleCount = kRecordingBufferSamples + 1;
  EXPECT_STOP(kStopExportWavLength, ExportRecordingWav(dir / "take.wav"));
  // The stop happens in the child, so the test's own process still holds the count that is out of
  // range and must drop it before other tests run.
  RecordedSampleCount = 0;
}

// One system call of the export made to fail with an error, the others real.
struct InjectedFault {
  const char* call;  // "open", "write", "fsync" or "rename"
  int error;
};
// Stays in force until it is set again: every call of the named kind fails, not just the next one.
InjectedFault Fault{"", 0};
// Full paths of the files the export tried to open, in order, including those whose open was made
// to fail.
std::vector<std::string> TempsOpened;

// The path of the folder a name is taken in.
std::string FolderPath(int folder) {
  // The kernel's link for an open descriptor gives the folder's real path with links resolved, so
  // tests compare it with a canonical path.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder)).string();
}

// Gives 0 when the real call should run, or -1 with errno set, just as a failing system call
// reports itself.
int FailOrReal(const char* call) {
  if (std::strcmp(Fault.call, call) != 0) return 0;
  errno = Fault.error;
  return -1;
}

// The entries are matched by position: open, write, fsync, close, rename, unlink. Close and unlink
// stay real, so an export that fails can still clean up after itself.
const FileSystemCalls kFaultyCalls = {
    [](int folder, const char* name, int flags, mode_t mode) {
      // Opening a folder goes straight to the real call, so an "open" fault hits the file and not
      // the way to it.
      if (!(flags & O_DIRECTORY)) {
        // Noted before the fault is applied, and joined to its folder because the name is relative
        // to that descriptor.
        TempsOpened.push_back(FolderPath(folder) + "/" + name);
        if (FailOrReal("open") != 0) return -1;
      }
      return RealFileSystemCalls.open(folder, name, flags, mode);
    },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
      if (FailOrReal("write") != 0) return -1;
      return RealFileSystemCalls.write(fd, data, size);
    },
    [](int fd) { return FailOrReal("fsync") != 0 ? -1 : RealFileSystemCalls.fsync(fd); },
    RealFileSystemCalls.close,
    [](int folder, const char* from, const char* to) {
      return FailOrReal("rename") != 0 ? -1 : RealFileSystemCalls.rename(folder, from, to);
    },
    RealFileSystemCalls.unlink,
};

// Swaps the global table of system calls for the faulty one during each test and puts the real one
// back after it, so tests outside this fixture are not affected.
class WavExportFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    AtomicWriteCalls = kFaultyCalls;
    Fault = {"", 0};
    TempsOpened.clear();
  }
  void TearDown() override {
    AtomicWriteCalls = RealFileSystemCalls;
    ClearAlertLines();
  }
  // Sorted, as a directory is listed in no set order; hidden names are included, which is how
  // leftover temporaries are caught.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  testsupport::TempDir dir_;
};

// Faults at different steps of the export, from opening the temporary to the final rename, must
// each give a reason the learner can act on. An error with no text of its own, here EIO, falls
// back to the system's description.
TEST_F(WavExportFaults, AFailedWriteIsAReasonTheTakeAndTheOldFileStay) {
  struct Case {
    InjectedFault fault;
    const char* reason;
  } cases[] = {
      {{"write", ENOSPC}, "The disk is full: free some space or choose another folder"},
      {{"write", EDQUOT}, "The disk is full: free some space or choose another folder"},
      {{"fsync", ENOSPC}, "The disk is full: free some space or choose another folder"},
      {{"open", EACCES}, "You may not write in this folder: choose another one"},
      {{"open", EROFS}, "You may not write in this folder: choose another one"},
      {{"write", EFBIG}, "The file would be too big here: choose another folder"},
      {{"open", ENAMETOOLONG}, "This name is too long for the system"},
      {{"rename", EIO}, "The file could not be written (Input/output error)"},
  };
  testsupport::WriteFile(dir_ / "old.wav", "the old take");
  MakeTake(5000);
  // A copy made before the first failure, to show afterwards that no failed export touched the
  // buffer.
  const std::vector<int16_t> take(RecordingBuffer, RecordingBuffer + 5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault.call) + " " + std::strerror(c.fault.error));
    Fault = c.fault;
    EXPECT_EQ(ExportRecordingWav(dir_ / "old.wav"), c.reason);
    // The old content must survive even a fault at the rename, the last step before the new file
    // would take its place.
    EXPECT_EQ(testsupport::ReadFile(dir_ / "old.wav"), "the old take");
    EXPECT_EQ(Names(), std::vector<std::string>{"old.wav"}) << "no temporary left";
    EXPECT_EQ(AlertLines[0], "") << "no success reported";
  }
  EXPECT_EQ(RecordedSampleCount, 5000);
  EXPECT_TRUE(std::equal(take.begin(), take.end(), RecordingBuffer));
  Fault = {"", 0};
  // Nothing is recorded again in between: the success rests on the count and samples the failures
  // left alone, 5000 samples making 10044 bytes.
  EXPECT_EQ(ExportRecordingWav(dir_ / "old.wav"), "") << "the same take written once the fault is gone";
  EXPECT_EQ(testsupport::ReadFile(dir_ / "old.wav").size(), 44u + 10000u);
}

TEST_F(WavExportFaults, RealFoldersThatCannotTakeTheFile) {
  MakeTake(100);
  // A folder under the very name the export is asked to write, for the second case below.
  std::filesystem::create_directory(dir_ / "take.wav");
  EXPECT_EQ(ExportRecordingWav(dir_ / "missing/take.wav"), "This folder does not exist");
  EXPECT_EQ(ExportRecordingWav(dir_ / "take.wav"), "This name is a folder");
  // No one may create files in the kernel's own folder, whoever runs the test.
  const std::string reason = ExportRecordingWav("/sys/take.wav");
  EXPECT_TRUE(reason == "You may not write in this folder: choose another one") << reason;
}

// By the pattern of the stale names used in the next test, a temporary is 21 characters longer
// than its file: 200 gives 221, but 251 would give 272, over the limit of 255. Long names must
// therefore be shortened and still be recognised.
TEST_F(WavExportFaults, TemporariesAreHiddenRecognisableAndFitTheNameLimit) {
  MakeTake(10);
  for (std::size_t length : {5u, 200u, 251u, 252u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'L') + ".wav";
    // Emptied each round so that the first entry belongs to this length.
    TempsOpened.clear();
    ASSERT_EQ(ExportRecordingWav(dir_ / name), "");
    ASSERT_FALSE(TempsOpened.empty());
    const std::string temp = std::filesystem::path(TempsOpened[0]).filename();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_EQ(temp[0], '.');
    EXPECT_TRUE(IsExportTempName(temp)) << temp;
    // The rename into place works only within one file system, which the file's own folder
    // ensures.
    EXPECT_EQ(std::filesystem::path(TempsOpened[0]).parent_path(), std::filesystem::canonical(dir_.path())) << "in the file's own folder";
    EXPECT_EQ(testsupport::ReadFile(dir_ / name).size(), 64u);
    std::filesystem::remove(dir_ / name);
  }
  EXPECT_NE(ExportTempName("a.wav"), ExportTempName("a.wav")) << "two exports never share a temporary";
}

TEST_F(WavExportFaults, AnExportRemovesOnlyTheProgramsOwnStaleTemporariesInItsFolder) {
  std::filesystem::create_directories(dir_ / "other");
  // The pattern is a leading dot, the file's name, the program's mark and six letters or digits.
  const std::string stale = "." + std::string("old.wav") + ".sonoptra-tmp-Ab12Cd";
  testsupport::WriteFile(dir_ / stale, "a killed export");
  testsupport::WriteFile(dir_ / ".x.sonoptra-tmp-ABCDEF", "another killed export");
  testsupport::WriteFile(dir_ / ("other/" + stale), "another folder");
  testsupport::WriteFile(dir_ / "notes.sonoptra-tmp-ABCDEF", "not hidden: the learner's");
  testsupport::WriteFile(dir_ / ".old.wav.sonoptra-tmp-Ab1", "not the pattern");
  testsupport::WriteFile(dir_ / ".old.wav.tmp", "not the pattern");
  // A folder whose name fits the pattern: the clean-up removes files only, so it must still be
  // there.
  std::filesystem::create_directory(dir_ / ".d.sonoptra-tmp-ABCDEF");
  MakeTake(10);
  ASSERT_EQ(ExportRecordingWav(dir_ / "take.wav"), "");
  // Only the two stale files are gone. The near misses, the folder and the new take remain, in
  // byte order with the dotted names first.
  EXPECT_EQ(Names(), (std::vector<std::string>{".d.sonoptra-tmp-ABCDEF", ".old.wav.sonoptra-tmp-Ab1", ".old.wav.tmp",
                                               "notes.sonoptra-tmp-ABCDEF", "other", "take.wav"}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / ("other/" + stale)));
  for (const char* name : {".a.sonoptra-tmp-abcdef", ".a.wav.sonoptra-tmp-A1b2C3"}) EXPECT_TRUE(IsExportTempName(name));
  // In turn: no leading dot, three characters at the end instead of six, a hyphen among the six,
  // and nothing after the mark.
  for (const char* name : {"a.sonoptra-tmp-abcdef", ".a.sonoptra-tmp-abc", ".a.sonoptra-tmp-abc-ef", ".sonoptra-tmp-"})
    EXPECT_FALSE(IsExportTempName(name)) << name;
}

// The save box's keys, one per round of the window's loop.
std::vector<std::string> Script;
// The next entry of Script to type; set to 0 together with each new script.
std::size_t ScriptAt = 0;
// Stands in for the window's loop: each call types one whole entry through the program's own
// keyboard callback.
void ScriptedPump() {
  ASSERT_LT(ScriptAt, Script.size()) << "the box asked for more keys than the script holds";
  const std::string& step = Script[ScriptAt++];
  for (char c : step) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
}

TEST(WavExport, ExportThroughTheSaveBox) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  testsupport::TempDir dir;
  // The working folder is global, so it is put back at the end for the tests that follow.
  const std::string saved = WorkingFolder;
  WorkingFolder = dir.path() + "/";
  MakeTake(5000);
  // Cancelled: nothing is written and no alert is shown.
  Script = {"\x1b"};
  // Each script starts from its first entry; without this the pump would look for keys past the
  // end.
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
  // Twelve backspaces clear exactly "soundout.wav" and leave the folder before it.
  Script = {"\r", "n", std::string(12, '\b') + "second.wav\r"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  // The sizes tell the takes apart: 10044 bytes for the first with 5000 samples, 5044 for the
  // second with 2500.
  EXPECT_EQ(testsupport::ReadFile(dir / "soundout.wav").size(), 44u + 10000u) << "not replaced";
  EXPECT_EQ(testsupport::ReadFile(dir / "second.wav").size(), 44u + 5000u);
  Script = {"\r", "y"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_EQ(testsupport::ReadFile(dir / "soundout.wav").size(), 44u + 5000u) << "replaced after the confirmation";
  // A name typed into the fresh box replaces the preset.
  Script = {"mytake\r"};
  ScriptAt = 0;
  ExportRecording(ScriptedPump);
  EXPECT_EQ(testsupport::ReadFile(dir / "mytake.wav").size(), 44u + 5000u);
  // The name that would result if the typed text were added to the preset.
  EXPECT_FALSE(std::filesystem::exists(dir / "soundout.wavmytake.wav"));
  ClearAlertLines();
  WorkingFolder = saved;
}

// Steps of the learner at the box, one per round of the window's loop.
std::vector<std::function<void()>> Steps;
// The next entry of Steps to run; it also tells the tests afterwards how many steps were used.
std::size_t StepAt = 0;
// Like ScriptedPump, but each round runs a function, which can look at the box and change faults
// or folders before it types.
void StepPump() {
  ASSERT_LT(StepAt, Steps.size()) << "the box asked for more steps than the learner takes";
  Steps[StepAt++]();
}
void Type(const std::string& keys) {
  for (char c : keys) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
}

TEST_F(WavExportFaults, AFailedExportGoesBackToTheBoxAndAnotherNameIsWritten) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  const std::string saved = WorkingFolder;
  WorkingFolder = dir_.path() + "/";
  // The box and the alert show the path with links resolved, so the expected texts are built from
  // the canonical folder.
  const std::string folder = std::filesystem::canonical(dir_.path()).string();
  MakeTake(3000);
  Fault = {"write", ENOSPC};
  Steps = {
      [] { Type(std::string(12, '\b') + "full\r"); },
      [&] {
        EXPECT_TRUE(SaveBoxOpen()) << "back in the box";
        EXPECT_EQ(SaveBox.Message, "The disk is full: free some space or choose another folder");
        EXPECT_EQ(SaveBox.Text, folder + "/full.wav");
        EXPECT_EQ(Names(), std::vector<std::string>{});
        // Lifted while the box is still open, so the second name is written within the same call
        // of ExportRecording.
        Fault = {"", 0};
        // Eight backspaces take away "full.wav", extension included, and keep the folder.
        Type(std::string(8, '\b') + "other\r");
      },
  };
  StepAt = 0;
  ExportRecording(StepPump);
  // Both steps must have run; a box that closed after the failure would leave the second one, and
  // its checks, unused.
  EXPECT_EQ(StepAt, Steps.size());
  EXPECT_EQ(Names(), std::vector<std::string>{"other.wav"});
  EXPECT_EQ(testsupport::ReadFile(dir_ / "other.wav").size(), 44u + 6000u) << "the take was kept for the second name";
  EXPECT_EQ(AlertLines[0], "File exported successfully to " + folder + "/other.wav");
  WorkingFolder = saved;
}

// While "Replace it?" shows, the learner's folder is swapped for a link to
// the data folder: the export checks the folder it writes through after the
// confirmation, refuses, and goes back to the box; the data folder stays
// byte for byte and the moved folder's file too.
TEST_F(WavExportFaults, AFolderSwappedForALinkWhileTheBoxAsksIsRefused) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  const std::string savedData = DataFolder, savedWorking = WorkingFolder;
  // A data folder of the test's own inside the temporary folder, which the global is pointed at
  // below.
  const std::string data = dir_ / "Quarvelt/Sonoptra";
  std::filesystem::create_directories(data + "/ResourceFiles");
  testsupport::WriteFile(data + "/ResourceFiles/UsersFile", "records");
  testsupport::WriteFile(data + "/ResourceFiles/ScoreFile", "scores");
  // Has the name of the take, so an export that followed the link into this subfolder would
  // replace an existing file.
  testsupport::WriteFile(data + "/ResourceFiles/take.wav", "a file of the data folder");
  testsupport::WriteFile(data + "/Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
  std::filesystem::create_directories(dir_ / "race");
  testsupport::WriteFile(dir_ / "race/take.wav", "the learner's old take");
  DataFolder = data + "/";
  WorkingFolder = dir_.path() + "/";
  // Taken once before both rounds, so a change made in either one would show.
  const auto before = testsupport::FolderContents(data);
  MakeTake(3000);
  // The link leads once to the data folder itself and once to a folder inside it; both must be
  // refused.
  for (const std::string inside : {"", "/ResourceFiles"}) {
    SCOPED_TRACE("a link to the data folder" + inside);
    Steps = {
        [] { Type("race/take\r"); },
        [&] {
          // The swap is meaningful only while the question is open, after the box has accepted the
          // path.
          ASSERT_EQ(SaveBox.Phase, SaveBoxPhase::ConfirmReplace);
          std::filesystem::rename(dir_ / "race", dir_ / "race.old");
          // The path the learner confirmed is unchanged as text but now leads into the data
          // folder.
          std::filesystem::create_directory_symlink(data + inside, dir_ / "race");
          Type("y");
        },
        [&] {
          EXPECT_TRUE(SaveBoxOpen()) << "back in the box";
          EXPECT_EQ(SaveBox.Message, "Recordings cannot be saved in the program's data folder");
          EXPECT_FALSE(SaveBox.Preset) << "the path stays for editing";
          // Escape ends the box, as the refused path is still in it and nothing else would close
          // it.
          Type("\x1b");
        },
    };
    StepAt = 0;
    ExportRecording(StepPump);
    EXPECT_EQ(StepAt, Steps.size());
    EXPECT_EQ(testsupport::ChangedEntries(before, testsupport::FolderContents(data)), "");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "race.old/take.wav"), "the learner's old take");
    EXPECT_EQ(AlertLines[0], "") << "no success reported";
    // Removes the link itself, not the folder it leads to; the real folder then gets its name back
    // for the next round.
    std::filesystem::remove(dir_ / "race");
    std::filesystem::rename(dir_ / "race.old", dir_ / "race");
  }
  DataFolder = savedData;
  WorkingFolder = savedWorking;
}

}  // namespace
