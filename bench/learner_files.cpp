// The learners' files as the real program keeps them, side by side with
// another build of it (--baseline PROGRAM, the current main for one):
//
//   modes    an installation whose ResourceFiles was open to every account
//            (0755, its files 0644) run under the widest umask (0): the
//            modes afterwards of the folder, the users and score files, the
//            log, the take's sound and a lesson's rendered accompaniment,
//            and the lines of the log;
//   damaged  each damaged users or score file of the readers' tests
//            (tests/users/damaged_learner_files.h): whether the program
//            opens on it (and what its log then says) or stops (and with
//            which stop, and whether both files were kept byte for byte);
//   kills    a learner's take of lesson 4 (eight questions, all named right)
//            killed at each file call of the result screen's saves in turn,
//            counted from the score file's save on (bench/kill_at), then the
//            program started again: whether the users and score files agree
//            (both hold the take, or neither).
//
// bench_learner_files [--baseline PROGRAM] [--program PROGRAM] [--only modes|damaged|kills] [--kills N]
// (N runs of each build to kill, 300 when not given; each takes a take of
// eight questions, 1 to 2 minutes).
// It needs the display and the sound server of scripts/test-env.sh.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/learner.h"
#include "core/program_cells.h"
#include "support/program_run.h"
#include "users/damaged_learner_files.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
namespace fs = std::filesystem;
using benchrun::Program;

struct Build {
  std::string name;
  std::string program;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ModeText(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

int LogLines(const std::string& data) {
  const std::string log = Contents(data + "ResourceFiles/debug.txt");
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// How often a trace line has come so far.
int Seen(const Program& p, const std::string& line) {
  const std::string trace = p.Trace();
  int n = 0;
  for (std::size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
  return n;
}

bool Ended(const Program& p) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(p.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == p.pid();
}

// Waits until the line has come count times; false when the program ended first or in 120 s.
bool WaitForCount(const Program& p, const std::string& line, int count) {
  for (int waited = 0; waited < 120000; waited += 20) {
    if (Seen(p, line) >= count) return true;
    if (Ended(p)) return false;
    benchrun::SleepMs(20);
  }
  return false;
}

// Ends the program as a session's end does (its saves finish first); its exit status.
int EndProgram(const Program& p) {
  ::kill(p.pid(), SIGTERM);
  int status = 0;
  ::waitpid(p.pid(), &status, 0);
  return status;
}

// The lesson menu's button at that height clicked by the data's learner.
bool ChooseLesson(Program& p, const benchrun::AppData& app, const Build& b, int buttonY) {
  if (!benchrun::OpenLessonMenu(p, app, b.program)) return false;
  benchrun::SleepMs(1000);
  return p.ClickAt(160, buttonY);
}

// Lesson 8 chosen by the data's learner: its accompaniment is rendered into
// the lesson's folder (Lesson5) as it loads.
bool EnterLessonEight(Program& p, const benchrun::AppData& app, const Build& b) {
  return ChooseLesson(p, app, b, 425) && p.WaitForTrace("progress MakeSelections\n", 300000);
}

void Modes(const std::vector<Build>& builds, const std::string& dataRoot) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ResourceFiles/", "ResourceFiles/"},
      {"UsersFile", "ResourceFiles/UsersFile"},
      {"ScoreFile", "ResourceFiles/ScoreFile"},
      {"debug.txt", "ResourceFiles/debug.txt"},
      {"soundout.raw", "ResourceFiles/soundout.raw"},
      {"Lesson5/A050_00_Accompaniment.wav", "Lesson5/A050_00_Accompaniment.wav"},
      {"Lesson5/Accompaniment.aif", "Lesson5/Accompaniment.aif"},
      {"Lesson5/ConvAccompaniment.mid", "Lesson5/ConvAccompaniment.mid"},
  };
  std::vector<std::vector<std::string>> columns;
  for (const Build& b : builds) {
    benchrun::AppData app(dataRoot, 1, true);
    const std::string data = app.root() + "/Quarvelt/Sonoptra/";
    Put(data + "ResourceFiles/soundout.raw", std::string(4096, '\0'));
    Put(data + "ResourceFiles/debug.txt", "");
    for (const char* f : {"UsersFile", "ScoreFile", "soundout.raw", "debug.txt"})
      ::chmod((data + "ResourceFiles/" + f).c_str(), 0644);
    ::chmod((data + "ResourceFiles").c_str(), 0755);
    for (const auto& entry : fs::directory_iterator(data + "Lesson5"))
      if (entry.path().filename().string().ends_with("_Accompaniment.wav")) fs::remove(entry.path());
    std::vector<std::string> column;
    const mode_t before = ::umask(0);
    {
      Program p(b.program, app.root());
      const bool went = EnterLessonEight(p, app, b);
      ::umask(before);
      EndProgram(p);
      column.push_back(went ? "ran" : "did not get to lesson 8");
    }
    ::umask(before);
    for (const auto& [shown, path] : files) column.push_back(ModeText(data + path));
    column.push_back(std::to_string(LogLines(data) - 1));  // less the line of the ending signal
    {
      Program again(b.program, app.root());
      again.WaitForTrace("-> 3\n", 120000);
      EndProgram(again);
    }
    column.push_back(std::to_string(LogLines(data) - 1));
    columns.push_back(column);
  }
  std::printf("\nModes after a run under umask 0 of an installation open to all (0755, files 0644):\n");
  std::printf("%-36s", "");
  for (const Build& b : builds) std::printf(" %-24s", b.name.c_str());
  std::printf("\n");
  std::vector<std::string> rows = {"the run"};
  for (const auto& f : files) rows.push_back(f.first);
  rows.push_back("log lines of the first run");
  rows.push_back("log lines of the next run");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::printf("%-36s", rows[r].c_str());
    for (const auto& column : columns) std::printf(" %-24s", column[r].c_str());
    std::printf("\n");
  }
}

// What the program does with the files now in the data folder: opens on
// them (the log's lines then said), or stops.
std::string Outcome(const Build& b, const std::string& root) {
  const std::string data = root + "/Quarvelt/Sonoptra/";
  fs::remove(data + "ResourceFiles/debug.txt");
  Program p(b.program, root);
  if (p.WaitForTrace("-> 3\n", 120000)) {
    const std::string log = Contents(data + "ResourceFiles/debug.txt");
    EndProgram(p);
    const std::size_t lines = std::count(log.begin(), log.end(), '\n');
    return lines == 0 ? "opens, log silent" : "opens, log " + std::to_string(lines) + " line";
  }
  const std::string trace = p.Trace();
  const std::size_t stop = benchrun::StopLineAt(trace);
  EndProgram(p);
  if (stop == std::string::npos) return "neither opens nor stops";
  return trace.substr(stop, trace.find('\n', stop) - stop);
}

void Damaged(const std::vector<Build>& builds, const std::string& dataRoot) {
  std::vector<std::unique_ptr<benchrun::AppData>> apps;
  damagedfiles::LearnerFiles whole;
  for (std::size_t k = 0; k < builds.size(); ++k) {
    apps.push_back(std::make_unique<benchrun::AppData>(dataRoot));
    DataFolder = apps.back()->root() + "/Quarvelt/Sonoptra/";
    fs::create_directories(DataFolder + "ResourceFiles");
    whole = damagedfiles::MakeWholeFiles();
  }
  std::printf("\nDamaged learners' files:\n%-52s", "");
  for (const Build& b : builds) std::printf(" %-30s", b.name.c_str());
  std::printf("\n");
  std::vector<damagedfiles::Case> cases = damagedfiles::UsersFileCases();
  for (const damagedfiles::Case& c : damagedfiles::ScoreFileCases()) cases.push_back(c);
  for (const damagedfiles::Case& c : cases) {
    std::printf("%-52s", ((c.usersFile ? "users: " : "score: ") + std::string(c.what)).c_str());
    for (std::size_t k = 0; k < builds.size(); ++k) {
      const std::string data = apps[k]->root() + "/Quarvelt/Sonoptra/ResourceFiles/";
      std::string users = whole.users, scores = whole.scores;
      c.harm(c.usersFile ? users : scores);
      Put(data + "UsersFile", users);
      Put(data + "ScoreFile", scores);
      std::string said = Outcome(builds[k], apps[k]->root());
      // A refused file is the learner's still: it must stay byte for byte.
      if (said.starts_with("stop"))
        said += Contents(data + "UsersFile") == users && Contents(data + "ScoreFile") == scores ? ", kept" : ", CHANGED";
      std::printf(" %-30s", said.c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
  }
}

// Lesson 4's course: eight intervals (semitones), each named right for 20 points.
constexpr int kAsked[8] = {7, 4, 12, 3, 5, 9, 2, 11};

// A take of lesson 4 by the data's learner; false when it did not get to
// the result screen (a kill among its saves may end it just there, its
// trace line unwritten).
bool TakeLessonFour(Program& p, const benchrun::AppData& app, const Build& b) {
  if (!ChooseLesson(p, app, b, 511)) return false;
  for (int q = 0; q < 8; ++q) {
    if (!WaitForCount(p, "progress GetExerciseAnswer\n", q + 1)) return false;
    p.ClickAt(820, 173 + 23 * kAsked[q] + 9);
    if (!WaitForCount(p, "progress ExerciseFeedback\n", q + 1)) return false;
  }
  return WaitForCount(p, "-> 135\n", 1);
}

// The calls of the result screen's saves a kill can fall before, counted
// from the score file's first temporary on: each build makes fewer than 10
// (the score file's and the users file's temporaries, renames and folder
// flushes, and a note), so that the last points find the saves done.
constexpr int kKillPoints = 10;

void Kills(const std::vector<Build>& builds, const std::string& dataRoot, int kills) {
  std::printf("\nA take of lesson 4 killed just before the n-th file call from the score file's save on\n"
              "(n cycles through 1..%d), then started again: both files hold the take, neither, or they\n"
              "disagree (the learner's place moved without the score, or the other way round):\n%-6s",
              kKillPoints, "n");
  for (const Build& b : builds) std::printf(" %-34s", b.name.c_str());
  std::printf("\n");
  std::vector<int> disagreeing(builds.size(), 0), killedRuns(builds.size(), 0);
  for (int run = 0; run < kills; ++run) {
    const int at = run % kKillPoints + 1;
    std::printf("%-6d", at);
    for (std::size_t k = 0; k < builds.size(); ++k) {
      benchrun::AppData app(dataRoot, 4, true);
      DataFolder = app.root() + "/Quarvelt/Sonoptra/";
      std::string parts = "NameInterval\n1\n";
      for (int q = 0; q < 8; ++q)
        parts += std::to_string(q) + ";" + std::to_string(q) + ";f;27-" + std::to_string(27 + kAsked[q]) + ";a;27;n.\n";
      Put(DataFolder + "Lesson1/ExerciseParts.txt", parts);
      std::string killed = "not killed";
      {
        Program p(builds[k].program, app.root(),
                  {"LD_PRELOAD=" + std::string(SONOPTRA_KILL_AT_SHIM), "SONOPTRA_KILL_ARM=ScoreFile",
                   "SONOPTRA_KILL_AT=" + std::to_string(at)});
        const bool made = TakeLessonFour(p, app, builds[k]);
        for (int waited = 0; waited < 10000 && !Ended(p); waited += 20) benchrun::SleepMs(20);
        int status = 0;
        if (Ended(p)) {
          ::waitpid(p.pid(), &status, 0);
          if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) killed = "";
        } else {
          EndProgram(p);
        }
        if (!killed.empty() && !made) killed = "take not made";
      }
      {
        Program again(builds[k].program, app.root());
        again.WaitForTrace("-> 3\n", 120000);
        EndProgram(again);
      }
      Users.fill(UserRecord{});
      ReadUsersFile();
      ReadScoreFile();
      const int32_t id = Users[app.learnerRow()].Id;
      const int32_t place = GetUserLesson(id), score = GetUserScore(4, id);
      std::string said = place == 5 && score == 160 ? "both" : place == 4 && score == 0 ? "neither" : "DISAGREE";
      if (said == "DISAGREE") {
        ++disagreeing[k];
        said += " (place " + std::to_string(place) + ", score " + std::to_string(score) + ")";
      }
      if (killed.empty()) ++killedRuns[k];
      else said += ", " + killed;
      std::printf(" %-34s", said.c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  std::printf("%-6s", "runs");
  for (std::size_t k = 0; k < builds.size(); ++k) std::printf(" %-34d", kills);
  std::printf("\n%-6s", "killed");
  for (const int n : killedRuns) std::printf(" %-34d", n);
  std::printf("\n%-6s", "apart");
  for (const int d : disagreeing) std::printf(" %-34d", d);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = benchrun::ProgramNextTo(argv[0]);
  std::string baseline;
  std::string only;
  int kills = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--baseline" && i + 1 < argc) baseline = argv[++i];
    else if (a == "--program" && i + 1 < argc) program = argv[++i];
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--kills" && i + 1 < argc) kills = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_learner_files [--baseline PROGRAM] [--program PROGRAM] [--only modes|damaged|kills] [--kills N]\n");
      return 2;
    }
  }
  std::vector<Build> builds;
  if (!baseline.empty()) builds.push_back({"baseline", baseline});
  builds.push_back({"this", program});
  const std::string dataRoot = benchrun::DataRootNextTo(program);
  if (only.empty() || only == "modes") Modes(builds, dataRoot);
  if (only.empty() || only == "damaged") Damaged(builds, dataRoot);
  if (only.empty() || only == "kills") Kills(builds, dataRoot, kills);
  return 0;
}
