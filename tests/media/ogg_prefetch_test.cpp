// The Ogg prefetch's own states: buffers given to its workers (taken off
// the sources first), a buffer replaced by another, a path asked for twice,
// and a prefetch whose workers have no OpenAL context. Needs the test sound
// server of scripts/test.sh.
#include "media/ogg_prefetch.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/worker_handoff.h"
#include "media_fixtures.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

class OggPrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
    device_ = alcOpenDevice(nullptr);
    ASSERT_NE(device_, nullptr) << "no sound output on the test sound server";
    context_ = alcCreateContext(device_, nullptr);
    ASSERT_NE(context_, nullptr);
    alcMakeContextCurrent(context_);
    // The shared sources, which the hand-off looks through.
    std::copy(std::begin(Sources), std::end(Sources), saved_);
    alGenSources(kSourceCount, Sources);
    alGenBuffers(4, buffers_);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    path_ = dir_ / "clip.ogg";
    ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "1", path_, "synth", "0.5", "sine", "440", "vol", "0.5"}));
    ASSERT_EQ(DecodeOggInto(path_, pcm_, kPcmWorkBufferSize, format_, rate_), OggDecodeResult::Decoded);
  }
  void TearDown() override {
    FinishOggPrefetch();
    // As the program ends its pools before it closes the device.
    EndWorkerAlContext();
    if (context_ == nullptr) return;
    for (ALuint source : Sources) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteSources(kSourceCount, Sources);
    alDeleteBuffers(4, buffers_);
    std::copy(std::begin(saved_), std::end(saved_), Sources);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  static ALint BufferSize(ALuint buffer) {
    ALint size = -1;
    alGetBufferi(buffer, AL_SIZE, &size);
    return size;
  }
  static ALint SourceInt(ALuint source, ALenum what) {
    ALint v = -1;
    alGetSourcei(source, what, &v);
    return v;
  }
  // A short sound of another length than the file's, so a buffer the
  // workers fill is told from one they left alone.
  static void FillOther(ALuint buffer) {
    static const int16_t kOther[100] = {};
    alBufferData(buffer, AL_FORMAT_MONO16, kOther, sizeof kOther, 44100);
  }
  // Waits until the first ask of the path not taken yet is ready.
  void AwaitReady() const {
    while (OggPrefetchFileState(path_) == OggPrefetchState::Pending) std::this_thread::yield();
  }
  ALint FileBytes() const { return static_cast<ALint>(pcm_.size()); }

  testsupport::TempDir dir_;
  std::string path_;
  std::vector<uint8_t> pcm_;
  ALenum format_ = 0;
  ALsizei rate_ = 0;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint saved_[kSourceCount] = {};
  ALuint buffers_[4] = {};
};

// The threads of this process, by their numbers.
std::set<std::string> ThreadsNow() {
  std::set<std::string> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    threads.insert(task.path().filename().string());
  return threads;
}

// Ending a prefetch with many files still queued ends its workers before it
// returns (each finishes the file in its hands): none is left to open a
// file of the queue later, into a prefetch that is gone.
TEST_F(OggPrefetchTest, EndingItWithManyFilesQueuedLeavesNoWorkerToOpenOne) {
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {
    paths.push_back(dir_ / ("clip" + std::to_string(i) + ".ogg"));
    std::filesystem::copy_file(path_, paths.back());
  }
  // The workers' OpenAL context, made as the program's start makes it (its
  // library runs a thread of its own for it).
  MakeWorkerAlContext();
  const std::set<std::string> before = ThreadsNow();
  StartOggPrefetch(paths);
  ASSERT_TRUE(OggPrefetchRunning());
  FinishOggPrefetch();
  EXPECT_FALSE(OggPrefetchRunning());
  std::vector<std::string> left;
  const std::set<std::string> after = ThreadsNow();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
  for (const std::string& thread : left) ADD_FAILURE() << "thread " << thread << " (" << testsupport::ReadFile("/proc/self/task/" + thread + "/comm") << ") runs on after the prefetch ended";
  EXPECT_EQ(OggPrefetchFileState(paths.back()), OggPrefetchState::NotHeld);
}

// OpenAL refuses to fill a buffer a source holds, playing or stopped: the
// prefetch takes it off every source before a worker may fill it.
TEST_F(OggPrefetchTest, ABufferSourcesHoldIsTakenOffThemBeforeAWorkerFillsIt) {
  const ALuint a = buffers_[0];
  FillOther(a);
  alSourcei(Sources[1], AL_BUFFER, static_cast<ALint>(a));
  alSourcei(Sources[4], AL_BUFFER, static_cast<ALint>(a));
  alSourcei(Sources[4], AL_LOOPING, AL_TRUE);
  alSourcePlay(Sources[4]);
  alSourcei(Sources[6], AL_BUFFER, static_cast<ALint>(buffers_[1]));
  ASSERT_EQ(alGetError(), AL_NO_ERROR);

  StartOggPrefetch({path_});
  SetOggPrefetchBuffers({path_}, {a});
  for (const int s : {1, 4}) {
    EXPECT_EQ(SourceInt(Sources[s], AL_BUFFER), 0) << s;
    EXPECT_NE(SourceInt(Sources[s], AL_SOURCE_STATE), AL_PLAYING) << s;
  }
  EXPECT_EQ(SourceInt(Sources[6], AL_BUFFER), static_cast<ALint>(buffers_[1])) << "another buffer stays";
  AwaitReady();
  ASSERT_EQ(BufferSize(a), FileBytes()) << "the worker filled the buffer";
  DecodedOgg decoded;
  LoadPrefetchedOgg(path_, a, 4005, decoded);
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_EQ(OggPrefetchFileState(path_), OggPrefetchState::NotHeld);
}

// An accompaniment still loading into the buffer ends first (putting the
// buffer on its source), and the source lets go of it.
TEST_F(OggPrefetchTest, AnAccompanimentLoadingIntoTheBufferEndsAndLetsGoOfItFirst) {
  const ALuint a = buffers_[0];
  testsupport::WriteFile(dir_ / "accompaniment.wav", mediatest::WavFile(testsupport::SineSamples(220, 0.3), 1, 44100));
  StartAccompanimentLoad(dir_ / "accompaniment.wav", a, Sources[4], 9001);
  StartOggPrefetch({path_});
  SetOggPrefetchBuffers({path_}, {a});
  EXPECT_EQ(PendingAccompanimentBuffer(), 0u) << "the load ended";
  EXPECT_EQ(SourceInt(Sources[4], AL_BUFFER), 0);
  AwaitReady();
  ASSERT_EQ(BufferSize(a), FileBytes()) << "the worker filled the buffer";
  DecodedOgg decoded;
  LoadPrefetchedOgg(path_, a, 4005, decoded);
  EXPECT_EQ(decoded.pcm, pcm_);
}

// A buffer given in place of the one a worker filled (or fills) is filled
// in turn; a take into a buffer never given is buffered by the taker.
TEST_F(OggPrefetchTest, ABufferGivenInPlaceOfAnotherIsTheOneFilled) {
  const ALuint a = buffers_[0], b = buffers_[1], c = buffers_[2];
  for (const ALuint buffer : {a, b, c}) FillOther(buffer);
  StartOggPrefetch({path_});
  SetOggPrefetchBuffers({path_}, {a});
  AwaitReady();
  ASSERT_EQ(BufferSize(a), FileBytes());
  SetOggPrefetchBuffers({path_}, {b});
  AwaitReady();
  ASSERT_EQ(BufferSize(b), FileBytes()) << "the new buffer is filled, not taken for filled";
  DecodedOgg decoded;
  LoadPrefetchedOgg(path_, b, 4005, decoded);
  EXPECT_EQ(BufferSize(b), FileBytes());

  // Asked again: given a, taken into c at once.
  AddOggPrefetchFiles({path_});
  SetOggPrefetchBuffers({path_}, {a});
  LoadPrefetchedOgg(path_, c, 4005, decoded);
  EXPECT_EQ(BufferSize(c), FileBytes());
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_EQ(OggPrefetchFileState(path_), OggPrefetchState::NotHeld);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// A path asked for twice is decoded for each ask and each ask fills its
// own buffer, whichever is taken first; asked again once taken, it is
// decoded again.
TEST_F(OggPrefetchTest, APathAskedTwiceFillsABufferForEachAsk) {
  const ALuint a = buffers_[0], b = buffers_[1];
  FillOther(a);
  FillOther(b);
  StartOggPrefetch({path_, path_});
  SetOggPrefetchBuffers({path_, path_}, {a, b});
  AwaitReady();
  ASSERT_EQ(BufferSize(a), FileBytes()) << "the first ask fills the first buffer";
  DecodedOgg decoded;
  LoadPrefetchedOgg(path_, b, 4005, decoded);
  EXPECT_EQ(BufferSize(b), FileBytes());
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_NE(OggPrefetchFileState(path_), OggPrefetchState::NotHeld) << "the other ask is still held";
  LoadPrefetchedOgg(path_, a, 4005, decoded);
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_EQ(OggPrefetchFileState(path_), OggPrefetchState::NotHeld);

  AddOggPrefetchFiles({path_});
  EXPECT_NE(OggPrefetchFileState(path_), OggPrefetchState::NotHeld);
  TakePrefetchedOgg(path_, decoded);
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_EQ(OggPrefetchFileState(path_), OggPrefetchState::NotHeld);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Started where no OpenAL context is current, the workers only decode: a
// buffer given to them is neither filled nor taken off its source, and the
// taker buffers the file.
TEST_F(OggPrefetchTest, WithoutAContextTheWorkersOnlyDecode) {
  const ALuint a = buffers_[0], held = buffers_[1];
  FillOther(a);
  FillOther(held);
  alSourcei(Sources[4], AL_BUFFER, static_cast<ALint>(held));
  alcMakeContextCurrent(nullptr);
  StartOggPrefetch({path_, path_});
  alcMakeContextCurrent(context_);
  SetOggPrefetchBuffers({path_, path_}, {a, held});
  EXPECT_EQ(SourceInt(Sources[4], AL_BUFFER), static_cast<ALint>(held)) << "a buffer no worker fills stays on its source";
  AwaitReady();
  EXPECT_EQ(BufferSize(a), 200) << "no worker filled it";
  DecodedOgg decoded;
  LoadPrefetchedOgg(path_, a, 4005, decoded);
  EXPECT_EQ(BufferSize(a), FileBytes());
  EXPECT_EQ(decoded.pcm, pcm_);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Making a context holds the device's lock, which the main thread's device
// clock waits for: the pools of a device (a prefetch, an accompaniment load
// after it) share one worker context, made once, never the main thread's;
// after it is ended, one made beforehand is the one the workers enter, and
// it works.
TEST_F(OggPrefetchTest, ThePoolsOfADeviceShareOneWorkerContext) {
  using GetThreadContext = ALCcontext* (*)();
  const auto threadContext =
      reinterpret_cast<GetThreadContext>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
  ASSERT_NE(threadContext, nullptr) << "OpenAL without thread-local contexts";
  const auto entered = [&](WorkerAlContext& pool) {
    ALCcontext* seen = nullptr;
    std::thread([&] {
      if (!pool.Enter()) return;
      seen = threadContext();
      pool.Leave();
    }).join();
    return seen;
  };
  WorkerAlContext first, second;
  ALCcontext* a = entered(first);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, context_) << "a worker entered the main thread's context";
  EXPECT_EQ(entered(second), a) << "a second pool made a context of its own";
  EXPECT_EQ(entered(first), a);
  EndWorkerAlContext();
  // Made beforehand (as the program's start makes it), it is the one entered.
  ALCcontext* c = MakeWorkerAlContext();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, context_);
  EXPECT_EQ(alcGetContextsDevice(c), device_);
  WorkerAlContext third;
  EXPECT_EQ(entered(third), c) << "the workers made another context than the one made beforehand";
  // The new context fills a buffer as the workers do.
  const ALuint buffer = buffers_[0];
  StartOggPrefetch({path_});
  SetOggPrefetchBuffers({path_}, {buffer});
  AwaitReady();
  EXPECT_EQ(BufferSize(buffer), FileBytes()) << "the worker filled the buffer";
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
