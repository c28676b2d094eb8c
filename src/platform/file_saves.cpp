#include "platform/file_saves.h"

#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/job_queue.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace {
struct FileBytes {
  std::string Path;
  std::vector<unsigned char> Bytes;
  int32_t Tag = 0;
};
// One file, or the files of a group, which are written together.
struct Save {
  std::vector<FileBytes> Files;
  bool Group = false;
};

// Buffers kept for the next saves: a users file is almost 2 MB, and copying
// it into fresh memory costs the caller a page fault every 4 KB (12 ms of a
// frame measured in the lesson menu's click).
constexpr std::size_t kSpareBuffers = 4;

struct Saver {
  std::mutex Lock;
  std::condition_variable Wake;  // to the thread: a save or the end
  std::condition_variable Done;  // to the waiters: a save finished
  std::deque<Save> Queue;        // not begun, the next first
  Save Gathered;                 // the saves of the group open, written when it closes
  std::vector<std::vector<unsigned char>> Spare;
  std::vector<std::size_t> Reserve;  // buffers to make (and touch) on the thread
  bool Failed = false;  // from the first failure on, nothing is written
  std::optional<FileSaveFailure> Failure;
  bool Ending = false;
  JobQueue Worker;  // runs SaveInTurn until the end
};

Saver* Running = nullptr;  // set and cleared by the main thread only
// Groups open now (main thread only); with the saver not running, a group's
// saves are gathered here.
int GroupDepth = 0;
Save GatheredAtOnce;
// Saves asked for and not yet on disk nor dropped; read by signal handlers.
std::atomic<int> Pending{0};
std::atomic<pid_t> SaverThreadId{0};
// A failure is waiting to be taken. Every frame asks; only a failure takes
// the saver's lock, so a frame never holds it where a signal could come.
std::atomic<bool> FailureWaiting{false};

void Finished(Saver& s, Save& save) {
  for (FileBytes& file : save.Files)
    if (s.Spare.size() < kSpareBuffers) s.Spare.push_back(std::move(file.Bytes));
  Pending.fetch_sub(1);
  s.Done.notify_all();
}

// Writes a save: one file as WriteFileAtomically does, a group's files
// together. On a failure, the file that failed.
std::optional<FileSaveFailure> Write(const Save& save) {
  if (save.Files.size() == 1 && !save.Group) {
    const FileBytes& f = save.Files.front();
    if (!WriteFileAtomically(f.Path, f.Bytes.data(), f.Bytes.size())) return FileSaveFailure{f.Path, errno, f.Tag};
  } else {
    std::vector<FileToWrite> files;
    for (const FileBytes& f : save.Files) files.push_back({f.Path, f.Bytes.data(), f.Bytes.size()});
    std::size_t failed = 0;
    if (const int error = WriteFilesTogether(files, failed); error != 0)
      return FileSaveFailure{save.Files[failed].Path, error, save.Files[failed].Tag};
  }
  for (const FileBytes& f : save.Files) TraceLine("saved " + f.Path);
  return std::nullopt;
}

// Puts a file's bytes into the save: over the same file's bytes there.
void PutFile(Save& save, FileBytes&& file) {
  for (FileBytes& f : save.Files)
    if (f.Path == file.Path) {
      f = std::move(file);
      return;
    }
  save.Files.push_back(std::move(file));
}

void SaveInTurn(Saver& s) {
  SaverThreadId.store(::gettid());
  std::unique_lock<std::mutex> hold(s.Lock);
  for (;;) {
    s.Wake.wait(hold, [&] { return s.Ending || !s.Queue.empty() || !s.Reserve.empty(); });
    if (!s.Reserve.empty()) {
      const std::size_t size = s.Reserve.back();
      s.Reserve.pop_back();
      hold.unlock();
      std::vector<unsigned char> room(size);  // its pages touched here, not by a caller
      hold.lock();
      if (s.Spare.size() < kSpareBuffers) s.Spare.push_back(std::move(room));
      continue;
    }
    if (s.Queue.empty()) return;  // ending with nothing left
    Save save = std::move(s.Queue.front());
    s.Queue.pop_front();
    hold.unlock();
    std::optional<FileSaveFailure> failure = Write(save);
    hold.lock();
    if (failure) {
      s.Failed = true;
      s.Failure = std::move(failure);
      FailureWaiting.store(true);
      // A later save may rely on this one being on disk first.
      Pending.fetch_sub(static_cast<int>(s.Queue.size()));
      s.Queue.clear();
    }
    Finished(s, save);
  }
}

// Signals sent to the program are held back while the main thread holds the
// saver's lock: a handler that waits for the saves would otherwise wait for a
// thread that waits for the lock. The faults an instruction raises stay open.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t sent;
    sigfillset(&sent);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&sent, fault);
    pthread_sigmask(SIG_BLOCK, &sent, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};
}  // namespace

void StartFileSaves() {
  if (Running != nullptr) return;
  auto* s = new Saver;
  s->Worker.Start(1);
  s->Worker.Hand([s] { SaveInTurn(*s); });
  Running = s;
}

void EndFileSaves() {
  GroupDepth = 0;
  GatheredAtOnce = Save{};
  Saver* s = Running;
  if (s == nullptr) return;
  {
    const std::lock_guard<std::mutex> hold(s->Lock);
    s->Ending = true;
  }
  s->Wake.notify_all();
  // The saver's job, begun or not, writes what is left before it ends.
  s->Worker.WaitUntilIdle();
  s->Worker.Stop();
  Running = nullptr;
  SaverThreadId.store(0);
  FailureWaiting.store(false);
  delete s;
}

int SaveWholeFile(const std::string& path, const void* data, std::size_t size, int32_t tag) {
  Saver* s = Running;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (s == nullptr) {
    if (GroupDepth == 0) return WriteFileAtomically(path, data, size) ? 0 : errno;
    PutFile(GatheredAtOnce, {path, std::vector<unsigned char>(bytes, bytes + size), tag});
    return 0;
  }
  const SignalsHeld held;
  const std::lock_guard<std::mutex> hold(s->Lock);
  if (s->Failed) return 0;  // the failure before it stops the program
  if (GroupDepth == 0 && !s->Queue.empty() && !s->Queue.back().Group && s->Queue.back().Files.front().Path == path) {
    s->Queue.back().Files.front().Bytes.assign(bytes, bytes + size);
    s->Queue.back().Files.front().Tag = tag;
    return 0;
  }
  FileBytes save{path, {}, tag};
  // The smallest spare that holds the bytes, so that a users file's buffer
  // is not spent on a score file.
  auto fits = s->Spare.end();
  for (auto it = s->Spare.begin(); it != s->Spare.end(); ++it)
    if (it->capacity() >= size && (fits == s->Spare.end() || it->capacity() < fits->capacity())) fits = it;
  if (fits != s->Spare.end()) {
    save.Bytes = std::move(*fits);
    s->Spare.erase(fits);
  }
  save.Bytes.assign(bytes, bytes + size);
  if (GroupDepth > 0) {
    PutFile(s->Gathered, std::move(save));
    return 0;
  }
  s->Queue.push_back(Save{{}, false});
  s->Queue.back().Files.push_back(std::move(save));
  Pending.fetch_add(1);
  s->Wake.notify_one();
  return 0;
}

void OpenFileSaveGroup() { ++GroupDepth; }

std::optional<FileSaveFailure> CloseFileSaveGroup() {
  if (GroupDepth == 0 || --GroupDepth > 0) return std::nullopt;
  Saver* s = Running;
  if (s == nullptr) {
    Save group = std::move(GatheredAtOnce);
    GatheredAtOnce = Save{};
    group.Group = true;
    return group.Files.empty() ? std::nullopt : Write(group);
  }
  {
    const SignalsHeld held;
    const std::lock_guard<std::mutex> hold(s->Lock);
    Save group = std::move(s->Gathered);
    s->Gathered = Save{};
    if (s->Failed || group.Files.empty()) return std::nullopt;
    group.Group = true;
    s->Queue.push_back(std::move(group));
    Pending.fetch_add(1);
  }
  s->Wake.notify_one();
  return std::nullopt;
}

void ReserveFileSaveRoom(std::size_t size, int count) {
  Saver* s = Running;
  if (s == nullptr) return;
  {
    const SignalsHeld held;
    const std::lock_guard<std::mutex> hold(s->Lock);
    for (int k = 0; k < count; ++k) s->Reserve.push_back(size);
  }
  s->Wake.notify_one();
}

std::optional<FileSaveFailure> TakeFileSaveFailure() {
  Saver* s = Running;
  if (s == nullptr || !FailureWaiting.load()) return std::nullopt;
  const SignalsHeld held;
  const std::lock_guard<std::mutex> hold(s->Lock);
  std::optional<FileSaveFailure> failure = std::move(s->Failure);
  s->Failure.reset();
  FailureWaiting.store(false);
  return failure;
}

void WaitForFileSaves() {
  Saver* s = Running;
  if (s == nullptr || Pending.load() == 0) return;
  const SignalsHeld held;
  std::unique_lock<std::mutex> hold(s->Lock);
  s->Done.wait(hold, [] { return Pending.load() == 0; });
}

bool WaitForFileSavesInSignal(int limitMs) {
  if (::gettid() == SaverThreadId.load()) return Pending.load() == 0;
  const timespec step{0, 1000000};
  for (int waited = 0; Pending.load() > 0 && waited < limitMs; ++waited) ::nanosleep(&step, nullptr);
  return Pending.load() == 0;
}

int PendingFileSaves() { return Pending.load(); }
