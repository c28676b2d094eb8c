// End to end with the real program and the test sound server: a learner
// sings a take of lesson 8 into the pipe microphone (notes rendered from the
// sung samples), replays it from the result screen, replays it again with a
// wider pitch sensitivity, pauses, seeks and resumes, and exports the take
// through the save box after refused names (the data folder, a folder no one
// may write, a path through a link to the data folder, a full disk, and a
// folder swapped for a link to the data folder while the box asks whether to
// replace a file). The program's trace tells where the replay's sound
// (its OpenAL source's sample offset) and its score (the song's block)
// stand. Pictures: build/replay_options_program.png, build/replay_player_program.png,
// build/replay_save_box_program.png.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "core/util.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "support/program_driver.h"
#include "support/sung_notes.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {
constexpr std::size_t kRate = 44100;
using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int Count(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Waits until the trace holds the line n times.
bool WaitForNth(int pid, const std::string& line, int n, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (Count(testsupport::TraceSoFar(pid), line) >= n) return true;
    Sleep(30);
  }
  return false;
}

struct Position {
  int block = -1, sound = -1, clock = -1;
};

// The nth (1-based) "replay <what>:" line's numbers.
Position PositionLine(int pid, const std::string& what, int n) {
  const std::string trace = testsupport::TraceSoFar(pid);
  const std::regex line("replay " + what + ": block (-?\\d+) sound (-?\\d+) clock (-?\\d+)");
  int seen = 0;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), line); it != std::sregex_iterator(); ++it)
    if (++seen == n) return {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])};
  return {};
}

struct Judged {
  int blocks = -1, hits = -1, samples = -1;
};
Judged JudgedLine(int pid, int n) {
  const std::string trace = testsupport::TraceSoFar(pid);
  const std::regex line("replay judged: blocks (\\d+) hits (\\d+) sensitivity \\d+ samples (\\d+)");
  int seen = 0;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), line); it != std::sregex_iterator(); ++it)
    if (++seen == n) return {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])};
  return {};
}

struct Session : testsupport::ProgramRun {
  std::string usersFile;
  std::string fullFolder;  // a small disk of the program's own, when one can be made here
  std::string exportTyped, exportPath;
  std::string dataFolder, linkedTyped, raceFolder;
  std::string dataChanges = "not compared";  // what changed in the data folder during the refusals
  Judged first, wider;
  std::vector<Position> paused, resumed;
  Position seek;
  int seekRelX = 200;
};

bool IsWhite(int r, int g, int b) { return r > 245 && g > 245 && b > 245; }
bool IsRed(int r, int g, int b) { return r > 150 && g < 80 && b < 80; }

// Waits until a part of the save box shows (or no longer shows) pixels of a colour.
bool WaitForBoxPixels(const Session& s, int x1, int x2, int y1, int y2, bool (*colour)(int, int, int), bool shown) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
  while (Clock::now() < deadline) {
    const int n = testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1, y2, 1, colour);
    if ((n > 20) == shown) return true;
    Sleep(50);
  }
  return false;
}

// Waits until the box's red line ends after the given number of characters.
bool WaitForReason(const Session& s, std::size_t length) {
  const int end = 182 + 9 * static_cast<int>(length);
  const auto deadline = Clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
  while (Clock::now() < deadline) {
    if (testsupport::CountWindowPixels(s.display, s.window.id, end - 18, end, 336, 354, 1, IsRed) > 0 &&
        testsupport::CountWindowPixels(s.display, s.window.id, end + 2, end + 60, 336, 354, 1, IsRed) == 0)
      return true;
    Sleep(50);
  }
  return false;
}

void Screenshot(const Session& s, const std::string& name) {
  s.SavePicture(std::string(SONOPTRA_BUILD_DIR) + "/" + name);
}

// The left edge of the navigation slider's handle (dark, on the bar
// 490..940 x 72..88, at 490 for the take's first block and at 940 for its
// last); -1 where none is seen.
int HandleX(const Session& s) {
  const auto darkUpTo = [&s](int x) {
    return testsupport::CountWindowPixels(s.display, s.window.id, 490, x, 74, 86, 1,
                                          [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; }) > 0;
  };
  if (!darkUpTo(944)) return -1;
  int low = 489, high = 944;  // no dark pixel up to low; one up to high
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    (darkUpTo(middle) ? high : low) = middle;
  }
  return high;
}

// Each screen and step takes input from its first frame on, which its trace
// line follows: one click or key goes on. The replay player takes input in
// its count-off, while it replays and while it is frozen.
std::string Steps(int pid, Session& s) {
  constexpr int kStep = testsupport::kProgramStepMs;
  if (!s.TraceSince("-> 3\n")) return "no user selection";
  s.Click(260, 577);
  if (!s.TraceSince("-> 6\n")) return "no lesson menu";
  s.Click(160, 416 + 9);  // lesson 8, the last row of the first page
  if (!s.TraceSince("-> 13\n")) return "no lesson overview";
  s.Click(720, 167);  // Start
  if (!s.TraceSince("-> 20\n")) return "the lesson did not start";
  if (!s.TraceSince("progress MakeSelections\n")) return "no options step";
  s.Click(820, 162);  // Go: the chord, then the take
  if (!s.TraceSince("20 -> 135\n")) return "the take did not end on the result screen";
  s.Click(880, 217);  // Replay
  // The options are not asked for (the menu's Show Options is off): the replay starts at once.
  if (!WaitForNth(pid, "136 -> 137\n", 1, kStep)) return "the replay did not start";
  if (!WaitForNth(pid, "replay judged:", 1, kStep)) return "the take was not judged";
  s.first = JudgedLine(pid, 1);
  if (!WaitForNth(pid, "137 -> 136\n", 1, kStep)) return "the replay did not end on the options";
  Screenshot(s, "replay_options_program.png");

  // A wider pitch sensitivity; Return on the field, Return again replays.
  // The field (276..316 x 259..277) is drawn blue while it is edited.
  const auto fieldEdited = [&s] {
    return testsupport::CountWindowPixels(s.display, s.window.id, 278, 314, 261, 275, 1,
                                          [](int, int g, int b) { return b > g + 40; }) > 20;
  };
  std::size_t mark = s.TraceMark();
  s.Click(296, 269);
  if (!s.WaitFor(fieldEdited)) return "the sensitivity field was not edited";
  testsupport::Xdo(s.display, {"key", "--delay", "40", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  testsupport::TypeText(s.display, "150");
  testsupport::PressReturn(s.display);
  if (!s.WaitFor([&] { return !fieldEdited(); })) return "the sensitivity was not taken";
  testsupport::PressReturn(s.display);
  if (!WaitForNth(pid, "136 -> 137\n", 2, kStep)) return "the second replay did not start";
  if (!WaitForNth(pid, "replay judged:", 2, kStep)) return "the take was not judged again";
  s.wider = JudgedLine(pid, 2);

  // Pause once the replay has played a few blocks, seek, resume, pause
  // again once it replays, resume to the end.
  if (!s.TraceSince("progress Replay\n", mark)) return "the second replay did not play";
  // Past its first blocks: its handle seen moving right of them (where the
  // judging left it, it stands still).
  int handle = -1;
  if (!s.WaitFor([&] {
        const int x = HandleX(s);
        const bool moving = handle >= 497 && x > handle && x < 930;
        handle = x;
        return moving;
      }))
    return "the replay stood still";
  s.Click(671, 25);
  if (!WaitForNth(pid, "replay paused:", 1, kStep)) return "no pause";
  s.paused.push_back(PositionLine(pid, "paused", 1));
  Screenshot(s, "replay_player_program.png");
  s.Click(490 + s.seekRelX, 80);
  if (!WaitForNth(pid, "replay seek:", 1, kStep)) return "no seek";
  s.seek = PositionLine(pid, "seek", 1);
  mark = s.TraceMark();
  s.Click(671, 25);  // Resume
  if (!WaitForNth(pid, "replay resumed:", 1, kStep)) return "no resume";
  s.resumed.push_back(PositionLine(pid, "resumed", 1));
  if (!s.TraceSince("progress Replay\n", mark)) return "the resumed replay did not play";
  s.Click(671, 25);
  if (!WaitForNth(pid, "replay paused:", 2, kStep)) return "no second pause";
  s.paused.push_back(PositionLine(pid, "paused", 2));
  s.Click(671, 25);
  if (!WaitForNth(pid, "replay resumed:", 2, kStep)) return "no second resume";
  s.resumed.push_back(PositionLine(pid, "resumed", 2));
  if (!WaitForNth(pid, "137 -> 136\n", 2, kStep)) return "the second replay did not end";

  // Export. The save box refuses the users file (the data folder), a folder
  // no one may write and a full disk, each time with its reason in red in
  // the box (told apart by where the line ends); then a name with ".." and
  // no extension is written as a .wav where it leads.
  const auto dataBefore = testsupport::FolderContents(s.dataFolder);
  s.Click(810, 125);
  if (!WaitForBoxPixels(s, 182, 942, 372, 390, IsWhite, true)) return "no save box";
  struct Refusal {
    std::string typed;
    std::size_t reasonLength;
  };
  std::vector<Refusal> refusals = {
      {s.usersFile, std::string("Recordings cannot be saved in the program's data folder").size()},
      {"/sys/take", std::string("You may not write in this folder: choose another one").size()},
      // ".." after a folder that does not exist, then a link to the data folder.
      {s.linkedTyped, std::string("This folder does not exist").size()}};
  if (!s.fullFolder.empty())
    refusals.push_back({s.fullFolder + "/take", std::string("The disk is full: free some space or choose another folder").size()});
  for (const Refusal& refusal : refusals) {
    testsupport::Xdo(s.display, {"key", "--delay", "2", "--repeat", "300", "BackSpace"});
    testsupport::TypeText(s.display, refusal.typed);
    if (!WaitForBoxPixels(s, 182, 900, 336, 354, IsRed, false)) return "a reason stayed while typing";
    testsupport::PressReturn(s.display);
    if (!WaitForBoxPixels(s, 182, 900, 336, 354, IsRed, true)) return "no reason shown for " + refusal.typed;
    const int end = 182 + 9 * static_cast<int>(refusal.reasonLength);
    if (testsupport::CountWindowPixels(s.display, s.window.id, end - 18, end, 336, 354, 1, IsRed) == 0 ||
        testsupport::CountWindowPixels(s.display, s.window.id, end + 2, end + 60, 336, 354, 1, IsRed) != 0)
      return "another reason than expected for " + refusal.typed;
  }
  // The learner's folder is swapped for a link to the data folder while
  // "Replace it?" shows: the export, after the confirmation, refuses it.
  testsupport::Xdo(s.display, {"key", "--delay", "2", "--repeat", "300", "BackSpace"});
  testsupport::TypeText(s.display, s.raceFolder + "/take");
  testsupport::PressReturn(s.display);
  if (!WaitForReason(s, std::string("This file exists already. Replace it?").size())) return "no question";
  std::filesystem::rename(s.raceFolder, s.raceFolder + ".old");
  std::filesystem::create_directory_symlink(s.dataFolder + "ResourceFiles", s.raceFolder);
  testsupport::Xdo(s.display, {"key", "y"});
  if (!WaitForReason(s, std::string("Recordings cannot be saved in the program's data folder").size()))
    return "the swapped folder was not refused";
  s.dataChanges = testsupport::ChangedEntries(dataBefore, testsupport::FolderContents(s.dataFolder));
  Screenshot(s, "replay_save_box_program.png");
  testsupport::Xdo(s.display, {"key", "--delay", "2", "--repeat", "300", "BackSpace"});
  testsupport::TypeText(s.display, s.exportTyped);
  testsupport::PressReturn(s.display);
  // The take is written whole under another name and then renamed.
  if (!s.WaitFor([&s] { return std::filesystem::exists(s.exportPath); })) return "nothing was exported";
  s.Close();
  return "";
}

class ReplayProgram : public testsupport::ProgramTest {};

TEST_F(ReplayProgram, ASungTakeReplayedRejudgedPausedSeekedAndExported) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (pipe == nullptr || *pipe == 0) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh starts it)";
  if (testsupport::DecodeBuiltSample("maleC4.ogg").empty()) SONOPTRA_MISSING() << "build the data folder first";
  testsupport::MicrophoneLock microphoneLock;
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Mira");
  SetUserTessitura(id, 3);
  SetUserLesson(id, 8);
  SetSkipIntroFlag(8, id, true);
  // One take of a C major chord on C4 or C#4 (the seed chooses): the learner
  // sings the lowest note.
  testsupport::WriteFile(DataFolder + "Lesson5/ExerciseParts.txt", "SingleChordNote\n1\n0;4;f;27-28;a;27;n.\n");

  // The learner sings C4 and C#4 by turns, 300 ms each, for the whole
  // session: at the lesson's sensitivity only one of the two is the note;
  // at 150 cents both are.
  std::vector<int16_t> script(kRate * 150, 0);
  const std::vector<int16_t> c4 = testsupport::SungNote(27, 290), cis4 = testsupport::SungNote(28, 290);
  ASSERT_FALSE(c4.empty() || cis4.empty());
  for (std::size_t at = 0; at + kRate < script.size(); at += kRate * 6 / 10) {
    std::copy(c4.begin(), c4.end(), script.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(cis4.begin(), cis4.end(), script.begin() + static_cast<std::ptrdiff_t>(at + kRate * 3 / 10));
  }
  testsupport::ScriptedMicrophone microphone(script);

  Session s;
  s.usersFile = DataFolder + "ResourceFiles/UsersFile";
  s.exportTyped = dir_ / "Quarvelt/../take";
  s.dataFolder = DataFolder;
  std::filesystem::create_directories(dir_ / "home");
  std::filesystem::create_directory_symlink(DataFolder, dir_ / "home/datalink");
  s.linkedTyped = dir_ / "home/nx/../datalink/ResourceFiles/x";
  s.raceFolder = dir_ / "race";
  std::filesystem::create_directories(s.raceFolder);
  testsupport::WriteFile(s.raceFolder + "/take.wav", "the learner's old take");
  s.exportPath = dir_ / "take.wav";
  // The program runs with a full small disk of its own where the learner
  // tries to save once, when such a disk can be made here.
  std::vector<std::string> runner;
  if (testsupport::SmallDisksWork()) {
    s.fullFolder = dir_ / "full";
    std::filesystem::create_directory(s.fullFolder);
    runner = testsupport::OnSmallDisk(s.fullFolder, 65536);
  }
  const testsupport::ProcessResult r =
      Run(s, 140000, [&] { s.failure = Steps(s.pid, s); }, {{"SONOPTRA_SEED", "31"}}, runner);
  microphone.Stop();
  testsupport::DrainMicrophonePipe();
  ASSERT_EQ(s.failure, "") << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  // The re-judging: the take's blocks, more hits at the wider sensitivity.
  ASSERT_GT(s.first.blocks, 20);
  EXPECT_EQ(s.wider.blocks, s.first.blocks);
  EXPECT_GT(s.first.hits, 0) << "the note was sung";
  EXPECT_LT(s.first.hits, s.first.blocks) << "the other note was not counted";
  EXPECT_GT(s.wider.hits, s.first.hits);
  std::printf("re-judged hits: %d of %d blocks at the lesson's sensitivity, %d at 150 cents\n", s.first.hits,
              s.first.blocks, s.wider.hits);

  // Sound and score on the same block: at each pause the source stands
  // within the sound path's latency of the block the score reached (here 1
  // to 2 blocks ahead; three blocks, 139 ms, at most); after the seek and at each resume the source starts at
  // exactly the score's block (less than one block of playing read back).
  const int lastBlock = s.first.blocks - 1;
  EXPECT_EQ(s.seek.block, Round(s.seekRelX / 450.0 * lastBlock));
  ASSERT_EQ(s.resumed.size(), 2u);
  EXPECT_EQ(s.resumed[0].block, s.seek.block);
  for (const Position& p : s.resumed) {
    EXPECT_GE(p.sound, p.block * 2048);
    EXPECT_LT(p.sound, p.block * 2048 + 2048);
    EXPECT_EQ(p.clock, Round(p.block * 2048 / 44.1));
  }
  EXPECT_EQ(s.resumed[1].block, s.paused[1].block) << "a plain pause and resume";
  for (const Position& p : s.paused) {
    EXPECT_GT(p.block, 0);
    EXPECT_LE(std::abs(p.sound - p.block * 2048), 3 * 2048) << "sound " << p.sound << " block " << p.block;
    std::printf("paused at block %d: the sound at sample %d (%+.1f ms from the block)\n", p.block, p.sound,
                (p.sound - p.block * 2048) / 44.1);
  }

  EXPECT_EQ(s.dataChanges, "") << "every file of the data folder byte for byte through the refusals";
  EXPECT_EQ(testsupport::ReadFile(s.raceFolder + ".old/take.wav"), "the learner's old take");
  const std::string users = testsupport::ReadFile(s.usersFile);
  EXPECT_EQ(users.size(), static_cast<std::size_t>(UsersFileSize)) << "the learners' records were not replaced";
  EXPECT_NE(users.substr(0, 4), "RIFF");
  // The exported take: header and length, samples equal to the take's raw
  // file, and sox reads it.
  const std::string wav = testsupport::ReadFile(s.exportPath);
  const std::string raw = testsupport::ReadFile(DataFolder + "ResourceFiles/soundout.raw");
  const int n = s.first.samples;
  ASSERT_EQ(wav.size(), 44u + 2u * static_cast<std::size_t>(n));
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(36, 4), "data");
  ASSERT_GE(raw.size(), 2u * static_cast<std::size_t>(n));
  EXPECT_TRUE(wav.compare(44, std::string::npos, raw, 0, 2 * static_cast<std::size_t>(n)) == 0);
  const testsupport::ProcessResult sox = testsupport::RunProcess({"/usr/bin/sox", s.exportPath, "-n", "stat"}, {}, 10000);
  EXPECT_EQ(sox.exitCode, 0);
  std::smatch read;
  ASSERT_TRUE(std::regex_search(sox.stderrText, read, std::regex("Samples read:\\s+(\\d+)"))) << sox.stderrText;
  EXPECT_EQ(std::stoi(read[1]), n);
}

}  // namespace
