/*
 * Sets up what tests need around the code they check, and cleans up after them. Each temporary
 * folder is entered in a process-wide list under a lock and leaves it when destroyed; an exit
 * handler removes what is still listed, and folders of child processes are found by the parent's
 * number in their names. Programs are spawned with an edited environment and polled until they end
 * or run out of time. The pixel and texture helpers need a current GL context, which
 * EnsureTestWindow makes, and a window picture passes from the back buffer through WriteRgbPng to
 * the disk.
 */
#include "support/helpers.h"

#include <AL/alut.h>

#include "support/sung_notes.h"

#include <GL/freeglut.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/startup.h"

extern char** environ;

namespace testsupport {

namespace {
// The folders of this process still alive. A test that ends its process
// (a fatal stop inside a death test) skips the destructors; the exit handler
// removes what that process made. Never freed: exit handlers may run late.
struct LiveFolders {
  // Held for each read or change of folders.
  std::mutex lock;
  std::set<std::pair<pid_t, std::string>> folders;
};
// Built on first use, so a TempDir made during another file's static initialisation finds the list
// ready.
LiveFolders& Live() {
  static LiveFolders* live = new LiveFolders;
  return *live;
}

// The process the test binary was started as; a forked child is another.
const pid_t kStartedAs = ::getpid();

// A death test's child, or a child forked to run a test's code, may end
// by a signal or at once, without its exit handlers: it makes its folders
// under its parent's number, and the parent removes them when the test
// has ended. A child a death test started afresh runs its test from the
// start, before the test asks for that style: only its flag tells it is one.
std::string FolderPrefix() {
  const bool child = ::getpid() != kStartedAs || ::testing::internal::InDeathTestChild() ||
                     !GTEST_FLAG_GET(internal_run_death_test).empty();
  // A child of process 4321 gets "sonoptra-test-of-4321-", the same text RemoveChildrensFolders
  // builds from its own number in process 4321. The two must be changed together.
  return child ? "sonoptra-test-of-" + std::to_string(::getppid()) + "-" : "sonoptra-test-";
}

// Entries stay in the list, so a second call tries the same paths again; remove_all does not count
// a missing path as an error. The inner block ends the lock before /tmp is searched.
void RemoveLeftFolders() {
  {
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    for (const auto& [pid, path] : live.folders) {
      // A forked child shares its parent's list; it removes only its own.
      if (pid != ::getpid()) continue;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
  RemoveChildrensFolders();
}
}  // namespace

void RemoveFoldersLeftBehind() { RemoveLeftFolders(); }

void RemoveChildrensFolders() {
  // The closing dash keeps numbers apart: without it process 432 would also remove the folders of
  // 4321's children.
  const std::string prefix = "sonoptra-test-of-" + std::to_string(::getpid()) + "-";
  std::error_code ec;
  // If /tmp cannot be opened, ec is set and the loop has nothing to visit.
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove_all(entry.path(), ec);
}

TempDir::TempDir() {
  std::string tmpl = "/tmp/" + FolderPrefix() + "XXXXXX";
  // mkdtemp writes over the six X's in place, so it gets the string's own buffer. The folder it
  // makes is open to its owner alone.
  char* p = ::mkdtemp(tmpl.data());
  path_ = p ? p : "";
  if (path_.empty()) {
    ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
    return;
  }
  static std::once_flag handler;
  // Registered by the first folder a process makes. A forked child inherits the registration
  // together with the flag, so it does not register twice.
  std::call_once(handler, [] { std::atexit(RemoveLeftFolders); });
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  live.folders.insert({::getpid(), path_});
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The folder goes before its entry in the list, so that an exit between the two steps still
  // finds it listed.
  std::filesystem::remove_all(path_, ec);
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  live.folders.erase({::getpid(), path_});
}

// A file that cannot be opened reads as "", just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int timeoutMs, void (*onStarted)(int, void*), void* ctx) {
  ProcessResult result;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    // Split at the first '=' only, so "A=b=c" keeps the value "b=c".
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : env) {
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> envStrings;
  for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers are taken only once envStrings is complete: growing the vector could move the
  // strings and leave earlier pointers dangling. envStrings must also outlive the spawn call.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // A copy, because the argument vector wants writable char pointers and argv is const.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  char errPath[] = "/tmp/sonoptra-stderr-XXXXXX";
  // Standard error goes to a file and not a pipe, since nothing reads it until the child has ended
  // and a full pipe would block the child.
  int errFd = ::mkstemp(errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  // A program that reads its input gets end of file at once and does not wait on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be the program's path, and argv must not be
  // empty.
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ::close(errFd);
    ::unlink(errPath);
    result.stderrText = "spawn failed";
    return result;
  }
  // Runs on this thread before the deadline is set, so the time it takes does not count towards
  // timeoutMs.
  if (onStarted) onStarted(pid, ctx);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // Reached only when the child was still running a moment ago, so one that has already ended is
    // not reported as timed out. After the kill, a blocking wait collects the child so that no
    // zombie stays behind.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // After a timeout exitCode and signal keep their defaults, -1 and 0, although status records the
  // SIGKILL.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (!result.timedOut && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  ::close(errFd);
  // Read after the child has been collected, so all it wrote itself is in the file.
  result.stderrText = ReadFile(errPath);
  ::unlink(errPath);
  return result;
}

std::string ProgramPath() { return SONOPTRA_BINARY; }
bool StartTestOpenAl() {
  if (std::getenv("PULSE_SERVER") == nullptr) ::setenv("ALSOFT_DRIVERS", "null", 1);
  return alutInit(nullptr, nullptr) == AL_TRUE;
}

std::string BuiltDataRoot() { return std::string(SONOPTRA_BUILD_DIR) + "/data"; }

std::vector<std::string> OnSmallDisk(const std::string& folder, int bytes) {
  return {SONOPTRA_SMALL_DISK, folder, std::to_string(bytes)};
}

std::map<std::string, std::string> FolderContents(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be recorded as "folder".
    if (entry.is_symlink())
      contents[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      contents[name] = "folder";
    else {
      const std::string bytes = ReadFile(entry.path());
      // std::hash promises equal results only within one run of a program, so such records must
      // not be stored and compared with a later run's.
      contents[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return contents;
}

std::string ChangedEntries(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string changes;
  // Removed and changed names come first, in name order, then the added ones. With a and b before,
  // and a different b and a new c after, the result is "removed a", "changed b", "added c". A file
  // replaced by a folder counts as changed.
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end()) changes += "removed " + name + "\n";
    else if (now->second != bytes) changes += "changed " + name + "\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.contains(name)) changes += "added " + name + "\n";
  return changes;
}

bool SmallDisksWork() {
  TempDir dir;
  std::vector<std::string> argv = OnSmallDisk(dir.path(), 4096);
  argv.push_back("/bin/true");
  // A real trial: /bin/true itself exits with 0, so a failed spawn, a timeout or an error from the
  // runner all give false.
  return RunProcess(argv, {}, 10000).exitCode == 0;
}

bool CopyBuiltData(const std::string& root) {
  std::error_code ec;
  const std::string source = BuiltDataRoot() + "/Quarvelt";
  if (!std::filesystem::exists(source)) return false;
  // root must exist already, as only the last folder of the target path is created. Files of the
  // same name are replaced; others already there stay.
  std::filesystem::copy(source, root + "/Quarvelt",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  // As scripts/run.sh installs it: the learners' folder is its owner's alone.
  std::filesystem::permissions(root + "/Quarvelt/Sonoptra/ResourceFiles", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return !ec;
}

void MakeOwnerOnly(const std::string& folder) {
  namespace fs = std::filesystem;
  // Goes one level deep: subfolders keep their permissions. These overloads throw when a change
  // fails.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file())
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

bool WriteMicrophoneSamples(const std::vector<int16_t>& samples) {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (!pipe || !*pipe) return false;
  // Opening a pipe for writing would normally wait for a reader; with O_NONBLOCK it fails at once
  // when there is none, so the test does not hang.
  int fd = ::open(pipe, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  // Back to blocking writes now that a reader is known to be there.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const char* p = reinterpret_cast<const char*>(samples.data());
  std::size_t left = samples.size() * sizeof(int16_t);
  while (left > 0) {
    // One call may take fewer bytes than asked, so p and left move on by what was really written.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

MicrophoneLock::MicrophoneLock() {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  const std::string path = std::string(pipe && *pipe ? pipe : "/tmp/sonoptra-mic") + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs the test starts; one that inherited it would
  // hold the lock for as long as it ran.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Waits until any other holder, in this process or another, has closed its descriptor. The pipe
  // is drained only after that, or the sound of a test still running would be lost.
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  // Whatever an earlier test left in the pipe is not this test's sound.
  DrainMicrophonePipe();
}

MicrophoneLock::~MicrophoneLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<int16_t> SineSamples(double frequencyHz, double seconds, double amplitude) {
  // The length is cut to whole samples: 0.5 s gives 22,050. An amplitude of 1 peaks at 32,767, the
  // most int16_t can hold, so larger ones do not fit.
  const std::size_t n = static_cast<std::size_t>(seconds * 44100.0);
  std::vector<int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequencyHz * i / 44100.0)));
  return out;
}

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

void EnsureTestWindow() {
  static bool created = false;
  if (created) return;
  created = true;
  int argc = 1;
  char name[] = "sonoptra-test";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  // Without an alpha plane glReadPixels would return 255 for alpha whatever was drawn.
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA);
  glutInitWindowPosition(25, 25);
  glutInitWindowSize(1124, 775);
  glutCreateWindow("sonoptra");
  // Set by hand, since no reshape callback is registered here to do it.
  WindowWidth = 1124;
  WindowHeight = 775;
  glViewport(0, 0, 1124, 775);
  InitProjection();
  glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
}

uint32_t ReadPixel(int x, int y) {
  unsigned char px[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // Red ends up in the top byte: (255, 128, 0, 255) becomes 0xFF8000FF, and ReadPixelRgb shifts
  // that to 0xFF8000. Read before a swap, which leaves the back buffer undefined.
  return (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8) | px[3];
}

uint32_t ReadPixelRgb(int x, int y) { return ReadPixel(x, y) >> 8; }

uint32_t SolidTexture(unsigned char r, unsigned char g, unsigned char b) {
  const unsigned char px[4] = {r, g, b, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return name;
}

namespace {
// PNG stores numbers with the highest byte first: 1124 is written as 00 00 04 64.
void PutBE32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PngChunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum below covers the type and the data.
  PutBE32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBE32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}
}  // namespace

bool WriteRgbPng(const std::string& path, int w, int h, const std::string& rgbRows) {
  if (w <= 0 || h <= 0 || rgbRows.size() != static_cast<std::size_t>(w) * h * 3) return false;
  std::string raw;
  raw.reserve(static_cast<std::size_t>(h) * (w * 3 + 1));
  for (int row = 0; row < h; ++row) {
    // Each row starts with its filter type, 0 for none, so a 2 x 2 picture has 2 * (1 + 6) = 14
    // raw bytes.
    raw.push_back(0);
    raw.append(rgbRows, static_cast<std::size_t>(row) * w * 3, static_cast<std::size_t>(w) * 3);
  }
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6) != Z_OK)
    return false;
  // compress2 has put the real length in zlen; the rest of the worst-case buffer is cut off.
  z.resize(zlen);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(w));
  PutBE32(ihdr, static_cast<uint32_t>(h));
  // Eight bits per channel, colour type RGB, then the standard compression and filter methods and
  // no interlacing. The length is given because the text would otherwise end at its first zero
  // byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  PngChunk(png, "IHDR", ihdr);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", "");
  WriteFile(path, png);
  return true;
}

bool SaveWindowPng(const std::string& path) {
  const int w = WindowWidth, h = WindowHeight;
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::string rows;
  rows.reserve(static_cast<std::size_t>(h) * w * 3);
  // OpenGL's row 0 is the bottom one and PNG starts at the top, so the rows are taken in reverse;
  // alpha is dropped.
  for (int row = h - 1; row >= 0; --row) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &px[(static_cast<std::size_t>(row) * w + x) * 4];
      rows.append(reinterpret_cast<const char*>(p), 3);
    }
  }
  return WriteRgbPng(path, w, h, rows);
}

}  // namespace testsupport
