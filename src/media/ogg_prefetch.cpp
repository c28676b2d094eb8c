#include "media/ogg_prefetch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/stop.h"
#include "media/worker_handoff.h"
#include "platform/job_queue.h"

namespace {
class Prefetch {
 public:
  explicit Prefetch(std::vector<std::string> paths) {
    mayBuffer_ = context_.possible();
    workers_.Start(WorkerCount(3));
    Add(std::move(paths));
  }
  ~Prefetch() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    workers_.Stop();
  }
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // Files asked for later go after those still waiting (a file taken
  // before may be asked again: it gets a slot of its own).
  void Add(std::vector<std::string> paths) {
    const std::size_t added = paths.size();
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (std::string& path : paths) slots_.emplace_back().path = std::move(path);
    }
    HandJobs(added);
  }

  OggPrefetchState State(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    const Slot* slot = Find(path);
    if (slot == nullptr) return OggPrefetchState::NotHeld;
    return Ready(*slot) ? OggPrefetchState::Ready : OggPrefetchState::Pending;
  }

  bool mayBuffer() {
    std::lock_guard<std::mutex> hold(lock_);
    return mayBuffer_;
  }

  // Waits for the file; false when it is not in the prefetch. When a worker
  // filled the buffer asked for, buffered is set and alError holds OpenAL's
  // answer.
  bool Take(const std::string& path, ALuint buffer, DecodedOgg& decoded, bool& buffered, ALenum& alError) {
    std::unique_lock<std::mutex> hold(lock_);
    Slot* slot = Find(path, buffer);
    if (slot == nullptr) return false;
    // A worker that would fill another buffer than the one asked for is not
    // waited for (one filling it now is: the samples are in its hands).
    if (slot->buffer != buffer) slot->buffer = 0;
    ready_.wait(hold, [&] { return Ready(*slot); });
    decoded = std::move(slot->ogg);
    slot->ogg = DecodedOgg();
    slot->taken = true;
    buffered = buffer != 0 && slot->filled == buffer;
    alError = slot->alError;
    return true;
  }

  // Each buffer goes to one slot of its path: a path asked for twice fills
  // two buffers. A slot given another buffer than before gets that one
  // filled, also when a worker filled the one before or is filling it now.
  void SetBuffers(const std::vector<std::string>& paths, const std::vector<ALuint>& buffers) {
    HandJobs(GiveBuffers(paths, buffers));
  }

 private:
  // The buffers given to slots; how many.
  std::size_t GiveBuffers(const std::vector<std::string>& paths, const std::vector<ALuint>& buffers) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!mayBuffer_) return 0;
    std::vector<const Slot*> given;
    for (std::size_t i = 0; i < paths.size() && i < buffers.size(); ++i) {
      Slot* chosen = nullptr;
      for (Slot& s : slots_) {
        if (s.path != paths[i] || s.taken || std::find(given.begin(), given.end(), &s) != given.end()) continue;
        if (s.buffer == buffers[i]) {
          chosen = &s;
          break;
        }
        if (chosen == nullptr || (chosen->buffer != 0 && s.buffer == 0)) chosen = &s;
      }
      if (chosen == nullptr) continue;
      chosen->buffer = buffers[i];
      given.push_back(chosen);
    }
    return given.size();
  }

  struct Slot {
    std::string path;
    DecodedOgg ogg;
    ALuint buffer = 0;  // the buffer the samples are to go into; 0 none (yet)
    ALuint filled = 0;  // the buffer a worker put them into last
    bool decoded = false;
    bool filling = false;
    bool taken = false;
    ALenum alError = AL_NO_ERROR;  // OpenAL's answer to that filling
  };

  // The file's first slot not taken, one that fills the given buffer before
  // others (slots are never removed: pointers stay).
  Slot* Find(const std::string& path, ALuint buffer = 0) {
    Slot* first = nullptr;
    for (Slot& s : slots_) {
      if (s.path != path || s.taken) continue;
      if (buffer != 0 && s.buffer == buffer) return &s;
      if (first == nullptr) first = &s;
    }
    return first;
  }
  static bool Ready(const Slot& s) {
    return s.decoded && !s.filling &&
           (s.buffer == 0 || s.filled == s.buffer || s.ogg.result != OggDecodeResult::Decoded);
  }

  // A decoded file whose buffer is known and not filled yet.
  Slot* FillJob() {
    for (Slot& s : slots_)
      if (s.decoded && s.buffer != 0 && s.filled != s.buffer && !s.filling && !s.taken &&
          s.ogg.result == OggDecodeResult::Decoded)
        return &s;
    return nullptr;
  }

  // One job for each file and each buffer given: a worker's job does
  // whatever work it finds, so that a buffer given for a file still being
  // decoded is filled by the job that decodes it.
  void HandJobs(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) workers_.Hand([this] { Work(); });
  }

  void Work() {
    const bool entered = context_.Enter();
    std::unique_lock<std::mutex> hold(lock_);
    if (!entered && mayBuffer_) {
      // Without a context the files are buffered by the main thread as they are taken.
      mayBuffer_ = false;
      for (Slot& s : slots_)
        if (!s.filling) s.buffer = 0;
      ready_.notify_all();
    }
    while (!stopping_) {
      if (Slot* s = entered ? FillJob() : nullptr) {
        s->filling = true;
        const ALuint buffer = s->buffer;
        hold.unlock();
        alGetError();
        alBufferData(buffer, s->ogg.format, s->ogg.pcm.data(), static_cast<ALsizei>(s->ogg.pcm.size()), s->ogg.rate);
        const ALenum error = alGetError();
        hold.lock();
        s->alError = error;
        s->filling = false;
        s->filled = buffer;
        ready_.notify_all();
        continue;
      }
      if (next_ == slots_.size()) break;
      Slot& s = slots_[next_++];
      const std::string path = s.path;
      hold.unlock();
      DecodedOgg decoded;
      DecodeOggAhead(path, decoded);
      hold.lock();
      s.ogg = std::move(decoded);
      s.decoded = true;
      ready_.notify_all();
    }
    hold.unlock();
    if (entered) context_.Leave();
  }

  std::deque<Slot> slots_;
  std::size_t next_ = 0;  // the next file to decode
  std::mutex lock_;
  std::condition_variable ready_;
  bool stopping_ = false;
  bool mayBuffer_ = false;  // the workers may fill buffers
  WorkerAlContext context_;  // noted on the main thread, entered by the workers
  JobQueue workers_;
};

Prefetch* Running = nullptr;
}  // namespace

void StartOggPrefetch(std::vector<std::string> paths) {
  FinishOggPrefetch();
  Running = new Prefetch(std::move(paths));
}

void AddOggPrefetchFiles(std::vector<std::string> paths) {
  if (Running == nullptr) return StartOggPrefetch(std::move(paths));
  Running->Add(std::move(paths));
}

OggPrefetchState OggPrefetchFileState(const std::string& path) {
  return Running != nullptr ? Running->State(path) : OggPrefetchState::NotHeld;
}

void SetOggPrefetchBuffers(const std::vector<std::string>& paths, const std::vector<ALuint>& buffers) {
  if (Running == nullptr || !Running->mayBuffer()) return;
  std::vector<ALuint> given;
  for (std::size_t i = 0; i < paths.size() && i < buffers.size(); ++i)
    if (Running->State(paths[i]) != OggPrefetchState::NotHeld) given.push_back(buffers[i]);
  GiveBuffersToWorkers(given);
  Running->SetBuffers(paths, buffers);
}

void FinishOggPrefetch() {
  delete Running;
  Running = nullptr;
}

bool OggPrefetchRunning() { return Running != nullptr; }

void LoadPrefetchedOgg(const std::string& path, ALuint buffer, int32_t failStop, DecodedOgg& decoded) {
  bool buffered = false;
  ALenum error = AL_NO_ERROR;
  if (Running == nullptr || !Running->Take(path, buffer, decoded, buffered, error)) DecodeOggAhead(path, decoded);
  if (!buffered) return BufferDecodedOgg(decoded, buffer, failStop);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, 4009);
  if (error != AL_NO_ERROR) StopProgram(0, 4010);
}

void TakePrefetchedOgg(const std::string& path, DecodedOgg& decoded) {
  bool buffered = false;
  ALenum error = AL_NO_ERROR;
  if (Running == nullptr || !Running->Take(path, 0, decoded, buffered, error)) DecodeOggAhead(path, decoded);
}
