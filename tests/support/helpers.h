// Shared test helpers: temporary folders, running the real program, the
// microphone pipe and a GLUT window for screen tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under /tmp, removed with its contents when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes the folders of TempDirs this process made and did not destroy (a
// process that ends without unwinding), and those of its children; run at exit.
void RemoveFoldersLeftBehind();
// Removes the folders of TempDirs this process's children made (a death
// test's child, a forked child: they make theirs under their parent's
// number, since they may end without unwinding or exit handlers); run after
// each test.
void RemoveChildrensFolders();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Every entry below a folder (links not followed), by its path below it:
// a file's length and a hash of its bytes, "link to " and a link's target,
// or "folder".
std::map<std::string, std::string> FolderContents(const std::string& root);
// The names that were added, removed or changed between two such records,
// one line each ("" when none).
std::string ChangedEntries(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after);

struct ProcessResult {
  int exitCode = -1;    // -1 when killed by a signal or by the time limit
  int signal = 0;       // the signal that ended it (not the time limit's)
  bool timedOut = false;
  std::string stderrText;
};

// Runs a program with an argument vector (never through a shell), with the
// given variables added to (or, with an empty value, removed from) the
// environment. Kills it after timeoutMs. onStarted, when given, is called
// with the child's pid once it runs.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int timeoutMs, void (*onStarted)(int pid, void* ctx) = nullptr, void* ctx = nullptr);

// The built program and the built data folder (build/data), for end-to-end tests.
std::string ProgramPath();
std::string BuiltDataRoot();  // the folder that holds "Quarvelt/Sonoptra"
// The runner that gives a program a small disk of its own on a folder
// (tests/support/small_disk_main.cpp): {runner, folder, bytes} comes before
// the program's arguments. SmallDisksWork tells whether it can make one here.
std::vector<std::string> OnSmallDisk(const std::string& folder, int bytes);
bool SmallDisksWork();
// Copies the built data folder below root (as an application-data folder).
bool CopyBuiltData(const std::string& root);
// A learners' folder made by a test as the program keeps its own: the folder
// and the files in it their owner's alone (0700, 0600), so that the start
// has nothing to narrow and nothing to say of it in the log.
void MakeOwnerOnly(const std::string& folder);

// Writes 16-bit mono 44,100 Hz samples into the test sound server's
// microphone pipe ($SONOPTRA_MIC_PIPE). Returns false when there is none.
bool WriteMicrophoneSamples(const std::vector<int16_t>& samples);
// Holds the test microphone for one test: tests that capture or sing take it
// first, so that tests running side by side never hear each other.
class MicrophoneLock {
 public:
  MicrophoneLock();
  ~MicrophoneLock();
  MicrophoneLock(const MicrophoneLock&) = delete;
  MicrophoneLock& operator=(const MicrophoneLock&) = delete;

 private:
  int fd_ = -1;
};

// A sine of the given frequency and length, at the given amplitude (0..1).
std::vector<int16_t> SineSamples(double frequencyHz, double seconds, double amplitude = 0.5);

// True when an X display is reachable (the test script starts Xvfb).
// Starts OpenAL as the program does (ALUT: the default device, one current
// context): under scripts/test.sh the test sound server's silent sink, else
// the null device. OpenAL picks its backends once per process, at its first
// start, so the null device is chosen only where no test of the process can
// reach the test sound server anyway. The next test's reset ends it.
bool StartTestOpenAl();

bool HaveDisplay();

// Creates the program's 1124 x 775 window once per process, with the
// projection the program uses, so screen tests can drive real callbacks.
void EnsureTestWindow();

// Reads back the pixel at window position (x, y), y upwards, as RGBA bytes.
uint32_t ReadPixel(int x, int y);
// The same pixel as 0xRRGGBB.
uint32_t ReadPixelRgb(int x, int y);
// A new 1 x 1 texture of one colour, nearest-filtered, left bound; its name.
uint32_t SolidTexture(unsigned char r, unsigned char g, unsigned char b);
// Saves the current back buffer as a PNG file (for review of screen tests).
bool SaveWindowPng(const std::string& path);
// Writes w x h pixels, given as RGB rows from the top, as a PNG file.
bool WriteRgbPng(const std::string& path, int w, int h, const std::string& rgbRows);

}  // namespace testsupport
