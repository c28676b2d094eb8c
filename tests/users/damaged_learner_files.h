// Users and score files harmed in the ways a file can break the rules the
// program writes it by, each with what the program does on reading it:
// refuse it (the stop, its hint and what the account says is wrong), mend
// it in memory (what the log's one line says), or take it as it is. Shared
// by the readers' tests and bench_damaged_files, which runs the real
// program (and an earlier build beside it) on each.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace damagedfiles {

// A users file and a score file as the program writes them: the
// administrator "Teacher" (id 1) and the learners "Ann" (2, statistics and
// the best score of exercise 4), "José" in Latin-1 (3) and "Lena" (4, at
// place 30, every lesson done, with the best of exercise 25), made with the
// program's own routines in the data folder DataFolder names.
struct LearnerFiles {
  std::string users;
  std::string scores;
};
LearnerFiles MakeWholeFiles();

enum class Outcome { Refused, Mended, Taken };

struct Case {
  const char* what;
  bool usersFile;  // which file is harmed: the users file, else the score file
  std::function<void(std::string& bytes)> harm;
  Outcome outcome;
  int32_t stop = 0;  // Refused: the stop and its hint
  int32_t hint = 0;
  std::string says;  // Refused: what the account says is wrong; Mended: a part of the log's line
};
const std::vector<Case>& UsersFileCases();
const std::vector<Case>& ScoreFileCases();

}  // namespace damagedfiles
