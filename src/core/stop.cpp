#include "core/stop.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_saves.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "core/program_cells.h"

std::string LogFileName;

namespace {
FILE* LogFile = nullptr;
// The log's descriptor for the crash handler, which may not touch LogFile;
// -1 while the log is closed.
std::atomic<int> LogDescriptor{-1};

void ForgetLogFile() {
  LogDescriptor.store(-1);
  LogFile = nullptr;
}
}  // namespace

bool CreateLogFile(const std::string& name) {
  LogFileName = name;
  LogFile = nullptr;
  // The log names the learners' files and what befell them: its owner's
  // alone (a log that is no plain file, such as a device, is left as it is).
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnlyFileMode);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 &&
      (!S_ISREG(st.st_mode) || (st.st_mode & 07777) == kOwnerOnlyFileMode || ::fchmod(fd, kOwnerOnlyFileMode) == 0))
    LogFile = ::fdopen(fd, "wb");
  if (fd >= 0 && LogFile == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  LogDescriptor.store(LogFile != nullptr ? fileno(LogFile) : -1);
  return LogFile != nullptr;
}

void CloseLogFile() {
  if (LogFile == nullptr) return;
  FILE* const log = LogFile;
  ForgetLogFile();
  if (std::fclose(log) != 0) UnhandledError("CloseLogFile");
}

namespace {
struct CrashSignal {
  int number;
  const char* name;
  bool fault;  // the program's own fault, not an end asked from outside
};
// Every signal whose default action ends the program, but the one nothing
// can catch (SIGKILL), the stops and SIGXFSZ (ignored: a write past the
// file-size limit fails and is reported as such). A program that ends on
// its own otherwise never says why.
constexpr CrashSignal kCrashSignals[] = {
    {SIGSEGV, "SIGSEGV", true},     {SIGBUS, "SIGBUS", true},       {SIGFPE, "SIGFPE", true},
    {SIGILL, "SIGILL", true},       {SIGABRT, "SIGABRT", true},     {SIGSYS, "SIGSYS", true},
    {SIGTRAP, "SIGTRAP", true},     {SIGTERM, "SIGTERM", false},    {SIGINT, "SIGINT", false},
    {SIGHUP, "SIGHUP", false},      {SIGQUIT, "SIGQUIT", false},    {SIGPIPE, "SIGPIPE", false},
    {SIGALRM, "SIGALRM", false},    {SIGUSR1, "SIGUSR1", false},    {SIGUSR2, "SIGUSR2", false},
    {SIGXCPU, "SIGXCPU", false},    {SIGVTALRM, "SIGVTALRM", false}, {SIGPROF, "SIGPROF", false},
    {SIGIO, "SIGIO", false},        {SIGPWR, "SIGPWR", false},      {SIGSTKFLT, "SIGSTKFLT", false}};
constexpr char kCrashLead[] = "Vocoptra: crashed with signal ";
constexpr char kEndLead[] = "Vocoptra: ended by signal ";
// The real-time signals end a program too when nothing handles them; the C
// library keeps the lowest few for itself, so their range is known only at
// run time (and is read before any handler may need it).
int RealTimeFirst = 0;
int RealTimeLast = -1;

// Appends text to the line at length n (bounded by the line's size).
void Append(char* line, std::size_t size, std::size_t& n, const char* text) {
  while (*text != '\0' && n < size) line[n++] = *text++;
}

void AppendNumber(char* line, std::size_t size, std::size_t& n, int number) {
  char digits[12];
  int d = 0;
  unsigned value = static_cast<unsigned>(number);
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && d < 12);
  while (d > 0 && n < size) line[n++] = digits[--d];
}

// The line for a signal, built without the allocator (it runs in the handler).
std::size_t FormatCrashLine(int signal, char* line, std::size_t size) {
  std::size_t n = 0;
  const char* name = "unknown";
  bool fault = true;
  for (const CrashSignal& s : kCrashSignals)
    if (s.number == signal) name = s.name, fault = s.fault;
  const bool realTime = signal >= RealTimeFirst && signal <= RealTimeLast;
  if (realTime) fault = false;
  Append(line, size, n, fault ? kCrashLead : kEndLead);
  if (realTime) {
    Append(line, size, n, "SIGRTMIN");
    if (signal > RealTimeFirst) {
      Append(line, size, n, "+");
      AppendNumber(line, size, n, signal - RealTimeFirst);
    }
  } else {
    Append(line, size, n, name);
  }
  Append(line, size, n, " (");
  AppendNumber(line, size, n, signal);
  Append(line, size, n, ")");
  return n;
}

void WriteWhole(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// However the program ends, the learners' files saved before are on disk
// first; a signal waits a bounded time, since a disk that hangs must not keep
// the program from ending.
constexpr int kSignalSaveWaitMs = 20000;

void OnCrash(int signal) {
  const int savedErrno = errno;
  WaitForFileSavesInSignal(kSignalSaveWaitMs);
  char line[96];
  // Room is kept for the line's end, whatever the line's length.
  const std::size_t n = std::min(FormatCrashLine(signal, line, sizeof line - 2), sizeof line - 2);
  const int log = LogDescriptor.load();
  line[n] = '\r';
  line[n + 1] = '\n';
  if (log >= 0) WriteWhole(log, line, n + 2);
  line[n] = '\n';
  WriteWhole(STDERR_FILENO, line, n + 1);
  errno = savedErrno;
  // The handler was reset to the default as it ran: the signal, raised
  // again, ends the program as it would have (a core, the exit status)
  // once the handler returns; a fault that came from an instruction meets
  // the default as that instruction runs again.
  std::raise(signal);
}

// A stack overflow leaves no stack for the handler.
char CrashStack[64 * 1024];

// Signals a library may use for its own work (a profiler's timers, a
// threads library's wake-ups, asynchronous input): one that set its handler
// or ignores the signal before the program's start keeps it, and only a
// signal still at its default, which would end the program, is reported.
bool SignalLibrariesUse(int signal) { return signal == SIGIO || signal == SIGPROF || signal == SIGVTALRM; }

void ReportUnlessHandled(int signal, const struct sigaction& action) {
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) != 0) return;
  const bool atDefault = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
  if (atDefault) sigaction(signal, &action, nullptr);
}
}  // namespace

void ReportCrashes() {
  stack_t stack{};
  stack.ss_sp = CrashStack;
  stack.ss_size = sizeof CrashStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (const CrashSignal& s : kCrashSignals) {
    if (SignalLibrariesUse(s.number)) {
      ReportUnlessHandled(s.number, action);
    } else {
      sigaction(s.number, &action, nullptr);
    }
  }
  RealTimeFirst = SIGRTMIN;
  RealTimeLast = SIGRTMAX;
  for (int signal = RealTimeFirst; signal <= RealTimeLast; ++signal) ReportUnlessHandled(signal, action);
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

namespace {
// Every save asked for reaches the disk before the program ends; one that
// failed meanwhile is told, though the program ends for another cause.
void FinishFileSaves() {
  WaitForFileSaves();
  if (const std::optional<FileSaveFailure> failure = TakeFileSaveFailure()) {
    const std::string account = UnwritableFileAccount(failure->Path, failure->Error);
    std::fputs(account.c_str(), stderr);
    std::fflush(stderr);
    WriteLogNote("the file " + failure->Path + " could not be written (stop " + std::to_string(failure->Tag) + ")");
  }
}
}  // namespace

void StopOnFailedFileSave() {
  if (const std::optional<FileSaveFailure> failure = TakeFileSaveFailure())
    StopOnUnwritableFile(0, failure->Tag, failure->Path, failure->Error);
}

void StopProgram(int32_t errorHint, int32_t stopNumber) {
  if (stopNumber == 0) {
    // A save that fails at the end ends the program with its own stop.
    WaitForFileSaves();
    StopOnFailedFileSave();
    std::exit(0);
  }
  FinishFileSaves();
  TraceStop(stopNumber, errorHint);
  const std::string line = StopLogLine(errorHint, stopNumber);
  // The window just vanishes for the learner; a terminal at least says why.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (LogFile != nullptr) {
    // A log that cannot take the line (a full disk) must not hide which stop
    // ended the program: the exit code is the stop's all the same.
    const std::string logged = line + "\r\n";
    FILE* const log = LogFile;
    ForgetLogFile();
    std::fwrite(logged.data(), 1, logged.size(), log);
    std::fclose(log);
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
  const std::string data = WithoutDoubleSlashes(DataFolder);
  return "It belongs to the program's data folder" + (data.empty() ? std::string() : " " + data) +
         ": install that folder again (scripts/run.sh builds it and copies it there; the learners' files in "
         "ResourceFiles/ are kept), then start the program again.\n";
}

// The name of the account with this user id, or its number.
std::string AccountName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return "user number " + std::to_string(uid);
}

// The part of a path above it: "/a/b/" for "/a/b/c" and for "/a/b/c/"; "" above the root.
std::string PartAbove(const std::string& part) {
  if (part.size() <= 1) return "";
  const std::size_t slash = part.find_last_of('/', part.size() - 2);
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// What to do when the file of path, or the folder it is in, belongs to
// another account: no right a user gives itself helps there. A folder the
// program may not even look at is told by the nearest folder above it that
// it may. Empty when the user's own file and folder stand in the way.
std::string AnotherAccountsAdvice(const std::string& path) {
  struct stat st;
  auto advice = [&](const std::string& part) {
    const std::string owner = AccountName(st.st_uid);
    // The administrator's account is no account to run a program as.
    const std::string way = st.st_uid == 0 ? "ask the system's administrator to give it to you"
                                           : "run the program as " + owner;
    return std::string(S_ISDIR(st.st_mode) ? "The folder " : "The file ") + part + " belongs to another account (" +
           owner + "): " + way + ", or set SONOPTRA_APPDATA to a folder of your own, and start the program again.\n";
  };
  if (!path.ends_with('/') && ::stat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) return advice(path);
  for (std::string part = FolderOf(path); !part.empty(); part = PartAbove(part)) {
    if (::stat(part.c_str(), &st) != 0) continue;
    return st.st_uid != ::geteuid() ? advice(part) : "";
  }
  return "";
}

// The advice for a right the program lacks: the user's own to give, or
// another account's.
std::string RightAdvice(const std::string& path, const std::string& ownAdvice) {
  const std::string other = AnotherAccountsAdvice(path);
  return other.empty() ? ownAdvice : other;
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

std::string DamagedFileAccount(const std::string& path, const std::string& what) {
  const std::string p = WithoutDoubleSlashes(path);
  return kLead + std::string("the file ") + p + " is damaged: " + (what.empty() ? "what it holds cannot be used" : what) +
         ".\n" + RepairAdvice(p);
}

std::string UnreadableFileAccount(const std::string& path) {
  const std::string p = WithoutDoubleSlashes(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    if (errno == EACCES) {
      return kLead + std::string("it may not look into the folder of the file ") + p + ".\n" +
             RightAdvice(FolderOf(p), "Give your user the right to read " + FolderOf(p) +
                                          " and start the program again.\n");
    }
    return kLead + std::string("the file ") + p + " is missing.\n" + RepairAdvice(p);
  }
  if (S_ISDIR(st.st_mode)) {
    return kLead + std::string("where the file ") + p +
           " should be there is a folder.\nMove that folder away and start the program again.\n";
  }
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return kLead + std::string("it may not read the file ") + p + ".\n" +
           RightAdvice(p, "Give your user the right to read it and start the program again.\n");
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
      return kLead + std::string("it may not make the folder ") + p + ".\n" +
             RightAdvice(parent, "Give your user the right to write in " + parent + " and start the program again.\n");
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
      return kLead + std::string("it may not write the file ") + p + ".\n" +
             RightAdvice(p, "Give your user the right to write in " + folder + " and start the program again.\n");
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

void StopOnDamagedFile(int32_t errorHint, int32_t stopNumber, const std::string& path, const std::string& what) {
  StopWithAccount(errorHint, stopNumber, DamagedFileAccount(path, what));
}

void StopOnUnwritableFile(int32_t errorHint, int32_t stopNumber, const std::string& path, int error) {
  StopWithAccount(errorHint, stopNumber, UnwritableFileAccount(path, error));
}

void EndBeforeLog(int exitCode, const std::string& account) {
  FinishFileSaves();
  std::fputs(account.c_str(), stderr);
  std::fflush(stderr);
  std::exit(exitCode);
}

namespace {
void (*CloseSoundDevicesRoutine)() = nullptr;
}  // namespace

void RegisterSoundDeviceClosing(void (*close)()) { CloseSoundDevicesRoutine = close; }

void EndAfterWindowClosed() {
  // The log stays empty (a closed window is no fault), but a terminal
  // learns why the program went.
  FinishFileSaves();
  std::fputs("Sonoptra ended: its window was closed.\n", stderr);
  // The exit handlers are skipped (the window library's would talk to the
  // gone window); the sound devices are closed here instead.
  if (CloseSoundDevicesRoutine) CloseSoundDevicesRoutine();
  CloseLogFile();
  std::fflush(nullptr);
  std::_Exit(0);
}

void EndAfterDisplayLost(const char* display) {
  const std::string account = kLead + std::string("the connection to the display ") + (display ? display : "") +
                              " was lost.\nStart the program again once your desktop is back; what was saved "
                              "before is kept.\n";
  FinishFileSaves();
  std::fputs(account.c_str(), stderr);
  WriteLogNote(std::string("the connection to the display ") + (display ? display : "") + " was lost");
  FILE* const log = LogFile;
  ForgetLogFile();
  if (log != nullptr) std::fclose(log);
  std::fflush(nullptr);
  std::_Exit(1);
}

void EndAfterWindowSystemError(const std::string& what) {
  FinishFileSaves();
  std::fputs((kLead + what + ".\nStart the program again; what was saved before is kept.\n").c_str(), stderr);
  WriteLogNote(what);
  // The display still answers, but the window library cannot be trusted
  // to clean up after its own failure: its exit handlers are skipped.
  if (CloseSoundDevicesRoutine) CloseSoundDevicesRoutine();
  FILE* const log = LogFile;
  ForgetLogFile();
  if (log != nullptr) std::fclose(log);
  std::fflush(nullptr);
  std::_Exit(1);
}

void UnhandledError(const char* where) {
  FinishFileSaves();
  std::fprintf(stderr, "Error: An unhandled exception occurred at $%p (%s)\n",
               static_cast<const void*>(where), where);
  std::fflush(stderr);
  if (LogFile != nullptr) {
    WriteLogNote(std::string("unhandled error in ") + where);
    FILE* const log = LogFile;
    ForgetLogFile();
    std::fclose(log);
  }
  std::_Exit(217);
}
