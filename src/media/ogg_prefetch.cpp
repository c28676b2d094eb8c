#include "media/ogg_prefetch.h"

#include <AL/alc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/stop.h"

namespace {
class Prefetch {
 public:
  explicit Prefetch(std::vector<std::string> paths) {
    for (std::string& path : paths) slots_.emplace_back().path = std::move(path);
    setThreadContext_ = reinterpret_cast<ALCboolean (*)(ALCcontext*)>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    ALCcontext* current = alcGetCurrentContext();
    device_ = current != nullptr ? alcGetContextsDevice(current) : nullptr;
    mayBuffer_ = setThreadContext_ != nullptr && device_ != nullptr;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned workers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Prefetch() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      work_.notify_all();
    }
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    if (context_ != nullptr) alcDestroyContext(context_);
  }
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // Files asked for later go after those still waiting (a file taken
  // before may be asked again: it gets a slot of its own).
  void Add(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> hold(lock_);
    for (std::string& path : paths) slots_.emplace_back().path = std::move(path);
    work_.notify_all();
  }

  OggPrefetchState State(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    const Slot* slot = Find(path);
    if (slot == nullptr) return OggPrefetchState::NotHeld;
    return Ready(*slot) ? OggPrefetchState::Ready : OggPrefetchState::Pending;
  }

  void SetBuffers(const std::vector<std::string>& paths, const std::vector<ALuint>& buffers) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!mayBuffer_) return;
    for (std::size_t i = 0; i < paths.size() && i < buffers.size(); ++i)
      for (Slot& s : slots_)
        if (s.path == paths[i] && !s.taken) s.buffer = buffers[i];
    work_.notify_all();
  }

  // Waits for the file; false when it is not in the prefetch. When a worker
  // filled its buffer, buffered is set and alError holds OpenAL's answer.
  bool Take(const std::string& path, ALuint buffer, DecodedOgg& decoded, bool& buffered, ALenum& alError) {
    std::unique_lock<std::mutex> hold(lock_);
    Slot* slot = Find(path);
    if (slot == nullptr) return false;
    // A worker that will fill another buffer than the one asked for is not waited for.
    if (slot->buffer != buffer && !slot->filling) slot->buffer = 0;
    ready_.wait(hold, [&] { return Ready(*slot); });
    decoded = std::move(slot->ogg);
    slot->ogg = DecodedOgg();
    slot->taken = true;
    buffered = slot->buffered && slot->buffer == buffer;
    alError = slot->alError;
    return true;
  }

 private:
  struct Slot {
    std::string path;
    DecodedOgg ogg;
    ALuint buffer = 0;  // the buffer a worker fills; 0 none yet
    bool decoded = false;
    bool filling = false;
    bool buffered = false;
    bool taken = false;
    ALenum alError = AL_NO_ERROR;
  };

  // The file's slot not taken yet (slots are never removed: pointers stay).
  Slot* Find(const std::string& path) {
    for (Slot& s : slots_)
      if (s.path == path && !s.taken) return &s;
    return nullptr;
  }
  static bool Ready(const Slot& s) {
    return s.decoded && !s.filling && (s.buffer == 0 || s.buffered || s.ogg.result != OggDecodeResult::Decoded);
  }

  // A decoded file whose buffer is known and not filled yet.
  Slot* FillJob() {
    for (Slot& s : slots_)
      if (s.decoded && s.buffer != 0 && !s.filling && !s.buffered && !s.taken &&
          s.ogg.result == OggDecodeResult::Decoded)
        return &s;
    return nullptr;
  }

  void Work() {
    // Making a context costs tens of milliseconds: the first worker makes it.
    std::call_once(contextMade_, [this] {
      ALCcontext* made = mayBuffer_ ? alcCreateContext(device_, nullptr) : nullptr;
      std::lock_guard<std::mutex> hold(lock_);
      context_ = made;
      if (made != nullptr) return;
      // Without one the files are buffered by the main thread as they are taken.
      mayBuffer_ = false;
      for (Slot& s : slots_)
        if (!s.filling) s.buffer = 0;
      ready_.notify_all();
    });
    if (context_ != nullptr) setThreadContext_(context_);
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      work_.wait(hold, [&] { return stopping_ || next_ < slots_.size() || FillJob() != nullptr; });
      if (stopping_) break;
      if (Slot* s = FillJob()) {
        s->filling = true;
        const ALuint buffer = s->buffer;
        hold.unlock();
        alGetError();
        alBufferData(buffer, s->ogg.format, s->ogg.pcm.data(), static_cast<ALsizei>(s->ogg.pcm.size()), s->ogg.rate);
        const ALenum error = alGetError();
        hold.lock();
        s->alError = error;
        s->filling = false;
        s->buffered = true;
        ready_.notify_all();
        continue;
      }
      Slot& s = slots_[next_++];
      hold.unlock();
      DecodedOgg decoded;
      DecodeOggAhead(s.path, decoded);
      hold.lock();
      s.ogg = std::move(decoded);
      s.decoded = true;
      ready_.notify_all();
    }
    hold.unlock();
    if (context_ != nullptr) setThreadContext_(nullptr);
  }

  std::deque<Slot> slots_;
  std::size_t next_ = 0;  // the next file to decode
  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable ready_;
  bool stopping_ = false;
  ALCboolean (*setThreadContext_)(ALCcontext*) = nullptr;
  ALCdevice* device_ = nullptr;
  bool mayBuffer_ = false;  // the workers may fill buffers
  std::once_flag contextMade_;
  ALCcontext* context_ = nullptr;
  std::vector<std::thread> threads_;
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
  if (Running != nullptr) Running->SetBuffers(paths, buffers);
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
