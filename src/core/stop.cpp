#include "core/stop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"
#include "core/program_cells.h"

std::string LogFileName;

namespace {
FILE* LogFile = nullptr;
}

bool CreateLogFile(const std::string& name) {
  LogFileName = name;
  LogFile = std::fopen(name.c_str(), "wb");
  return LogFile != nullptr;
}

void CloseLogFile() {
  if (LogFile == nullptr) return;
  if (std::fclose(LogFile) != 0) {
    LogFile = nullptr;
    UnhandledError("CloseLogFile");
  }
  LogFile = nullptr;
}

int StopExitCode(int32_t stopNumber) {
  if (stopNumber == 0) return 0;
  int code = static_cast<int>(static_cast<uint32_t>(stopNumber) % 250u);
  if (stopNumber < 0) code = static_cast<int>(((stopNumber % 250) + 250) % 250);
  return code == 0 ? 1 : code;
}

std::string StopLogLine(int32_t errorHint, int32_t stopNumber) {
  return "Vocoptra: strange situation detected stopNumber=" + std::to_string(stopNumber) +
         " errorHint=" + std::to_string(errorHint);
}

void WriteLogNote(const std::string& line) {
  if (LogFile == nullptr) return;
  // A log that cannot take the note is no reason to end the program.
  const std::string text = "Vocoptra: " + line + "\r\n";
  std::fwrite(text.data(), 1, text.size(), LogFile);
  std::fflush(LogFile);
}

void StopProgram(int32_t errorHint, int32_t stopNumber) {
  if (stopNumber == 0) std::exit(0);
  TraceStop(stopNumber, errorHint);
  const std::string line = StopLogLine(errorHint, stopNumber);
  // The window just vanishes for the learner; a terminal at least says why.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (LogFile != nullptr) {
    // A log that cannot take the line (a full disk) must not hide which stop
    // ended the program: the exit code is the stop's all the same.
    const std::string logged = line + "\r\n";
    std::fwrite(logged.data(), 1, logged.size(), LogFile);
    std::fclose(LogFile);
    LogFile = nullptr;
  }
  std::exit(StopExitCode(stopNumber));
}

namespace {

constexpr const char* kLead = "Sonoptra stopped: ";

enum class Place { Records, Resource, Data, Elsewhere };

std::string WithoutDoubleSlashes(std::string path) {
  for (std::size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at)) path.erase(at, 1);
  return path;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// Where a file lies decides what a person can do about it.
Place PlaceOf(const std::string& path) {
  if (DataFolder.empty()) return Place::Elsewhere;
  const std::string data = WithoutDoubleSlashes(DataFolder);
  if (!path.starts_with(data)) return Place::Elsewhere;
  const std::string inside = path.substr(data.size());
  if (inside == "ResourceFiles/UsersFile" || inside == "ResourceFiles/ScoreFile") return Place::Records;
  if (inside.starts_with("ResourceFiles/")) return Place::Resource;
  return Place::Data;
}

std::string ReinstallAdvice() {
  return "It belongs to the program's data folder " + WithoutDoubleSlashes(DataFolder) +
         ": install that folder again (scripts/run.sh builds it and copies it there; the learners' files in "
         "ResourceFiles/ are kept), then start the program again.\n";
}

// What to do about a file that is missing or damaged.
std::string RepairAdvice(const std::string& path) {
  switch (PlaceOf(path)) {
    case Place::Records:
      return "It holds the learners' records. Put back a copy from a backup; or, to start afresh, move UsersFile "
             "and ScoreFile out of " +
             FolderOf(path) + " (the next start then asks for a new administrator, and the old records are lost).\n";
    case Place::Resource:
      return "The program makes this file itself: remove it and start the program again.\n";
    case Place::Data:
      return ReinstallAdvice();
    case Place::Elsewhere:
      break;
  }
  return "Put the file back in its place and start the program again.\n";
}

}  // namespace

std::string DamagedFileAccount(const std::string& path) {
  const std::string p = WithoutDoubleSlashes(path);
  return kLead + std::string("the file ") + p + " is damaged: what it holds cannot be used.\n" + RepairAdvice(p);
}

std::string UnreadableFileAccount(const std::string& path) {
  const std::string p = WithoutDoubleSlashes(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    if (errno == EACCES) {
      return kLead + std::string("it may not look into the folder of the file ") + p +
             ".\nGive your user the right to read " + FolderOf(p) + " and start the program again.\n";
    }
    return kLead + std::string("the file ") + p + " is missing.\n" + RepairAdvice(p);
  }
  if (S_ISDIR(st.st_mode)) {
    return kLead + std::string("where the file ") + p +
           " should be there is a folder.\nMove that folder away and start the program again.\n";
  }
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return kLead + std::string("it may not read the file ") + p +
           ".\nGive your user the right to read it and start the program again.\n";
  }
  ::close(fd);
  return DamagedFileAccount(p);
}

namespace {
// A folder the program makes for its files (the path ends with "/").
std::string FolderAccount(const std::string& p, int error) {
  const std::string parent = FolderOf(p.substr(0, p.size() - 1));
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return kLead + std::string("the disk is full, so the folder ") + p +
             " cannot be made.\nFree some space on that disk and start the program again.\n";
    case EACCES:
    case EPERM:
      return kLead + std::string("it may not make the folder ") + p + ".\nGive your user the right to write in " +
             parent + " and start the program again.\n";
    case EROFS:
      return kLead + std::string("the disk that should hold ") + p +
             " is read-only.\nMake that disk writable and start the program again.\n";
    case EEXIST:
    case ENOTDIR: {
      // The first part of the path that is something other than a folder.
      std::string blocker = p;
      for (std::size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1)) {
        struct stat st;
        if (::stat(p.substr(0, at).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
          blocker = p.substr(0, at);
          break;
        }
      }
      return kLead + std::string("the file ") + blocker + " is in the way of the folder " + p +
             ".\nMove that file away and start the program again.\n";
    }
    default:
      return kLead + std::string("the folder ") + p + " cannot be made (" + std::strerror(error) +
             ").\nCheck the disk that should hold it and start the program again.\n";
  }
}
}  // namespace

std::string UnwritableFileAccount(const std::string& path, int error) {
  const std::string p = WithoutDoubleSlashes(path);
  if (p.ends_with('/')) return FolderAccount(p, error);
  const std::string folder = FolderOf(p);
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return kLead + std::string("the disk is full, so the file ") + p +
             " could not be written.\nFree some space on that disk and start the program again; what was saved "
             "before is kept.\n";
    case EACCES:
    case EPERM:
      return kLead + std::string("it may not write the file ") + p + ".\nGive your user the right to write in " +
             folder + " and start the program again.\n";
    case EROFS:
      return kLead + std::string("the disk that holds ") + p +
             " is read-only.\nMake that disk writable and start the program again.\n";
    case EFBIG:
      return kLead + std::string("the file ") + p +
             " is larger than this session lets a program write.\nRaise the file-size limit (ulimit -f) and "
             "start the program again.\n";
    case ENOENT:
    case ENOTDIR:
      return kLead + std::string("the folder ") + folder + " is missing, so the file " + p +
             " could not be written.\n" +
             (PlaceOf(p) == Place::Elsewhere ? "Make that folder and start the program again.\n"
                                             : ReinstallAdvice());
    case EEXIST:
    case EISDIR:
      return kLead + std::string("something else is in the way of ") + p +
             ".\nMove it away and start the program again.\n";
    default:
      return kLead + std::string("the file ") + p + " could not be written (" + std::strerror(error) +
             ").\nCheck the disk that holds it and start the program again.\n";
  }
}

std::string NoSoundOutputAccount() {
  return kLead + std::string("no sound output device could be opened.\nConnect speakers or headphones, or "
                             "choose an output in your desktop's sound settings, and start the program again.\n");
}

std::string NoDataFolderAccount() {
  return kLead + std::string("it finds no folder for its data: none of SONOPTRA_APPDATA, XDG_DATA_HOME and HOME is "
                             "set.\nSet HOME to your home folder (or SONOPTRA_APPDATA to a folder of your own) and "
                             "start the program again.\n");
}

void StopWithAccount(int32_t errorHint, int32_t stopNumber, const std::string& account) {
  if (!account.empty()) {
    std::fputs(account.c_str(), stderr);
    std::fflush(stderr);
  }
  StopProgram(errorHint, stopNumber);
}

void StopOnUnreadableFile(int32_t errorHint, int32_t stopNumber, const std::string& path) {
  StopWithAccount(errorHint, stopNumber, UnreadableFileAccount(path));
}

void StopOnDamagedFile(int32_t errorHint, int32_t stopNumber, const std::string& path) {
  StopWithAccount(errorHint, stopNumber, DamagedFileAccount(path));
}

void StopOnUnwritableFile(int32_t errorHint, int32_t stopNumber, const std::string& path, int error) {
  StopWithAccount(errorHint, stopNumber, UnwritableFileAccount(path, error));
}

void EndBeforeLog(int exitCode, const std::string& account) {
  std::fputs(account.c_str(), stderr);
  std::fflush(stderr);
  std::exit(exitCode);
}

void EndAfterWindowClosed() {
  // The exit handlers are skipped (the window library's would talk to the
  // gone window); the sound devices are closed here instead.
  CloseSoundDevices();
  CloseLogFile();
  std::fflush(nullptr);
  std::_Exit(0);
}

void EndAfterDisplayLost(const char* display) {
  const std::string account = kLead + std::string("the connection to the display ") + (display ? display : "") +
                              " was lost.\nStart the program again once your desktop is back; what was saved "
                              "before is kept.\n";
  std::fputs(account.c_str(), stderr);
  WriteLogNote(std::string("the connection to the display ") + (display ? display : "") + " was lost");
  if (LogFile != nullptr) std::fclose(LogFile);
  LogFile = nullptr;
  std::fflush(nullptr);
  std::_Exit(1);
}

void UnhandledError(const char* where) {
  std::fprintf(stderr, "Error: An unhandled exception occurred at $%p (%s)\n",
               static_cast<const void*>(where), where);
  std::fflush(stderr);
  if (LogFile != nullptr) {
    WriteLogNote(std::string("unhandled error in ") + where);
    std::fclose(LogFile);
    LogFile = nullptr;
  }
  std::_Exit(217);
}
