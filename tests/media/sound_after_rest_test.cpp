// Sounds that wake the rested sound device: each kind the lessons play is
// heard on the sink's monitor from its first sample, and the helper that
// finds a known sound in a recording says to the sample what was lost.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/sound.h"
#include "media/streamed_sound.h"
#include "media_fixtures.h"
#include "platform/sound_output.h"
#include "support/child_process.h"
#include "support/heard_sample.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

constexpr int kRate = 44100;

std::vector<int16_t> Sine(double hz, double ms, double amplitude) {
  std::vector<int16_t> s(static_cast<std::size_t>(ms * kRate / 1000));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate)));
  return s;
}

std::vector<int16_t> Noise(double ms, double amplitude, unsigned seed) {
  std::vector<int16_t> s(static_cast<std::size_t>(ms * kRate / 1000));
  for (int16_t& v : s) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<int16_t>(std::lround(amplitude * ((seed >> 8 & 0xffff) / 32768.0 - 1.0)));
  }
  return s;
}

// A recording of silence with the sound at `at`, its first `lost` samples
// silent, at the given gain, with a little hiss over all of it.
std::vector<int16_t> Recorded(const std::vector<int16_t>& sound, std::size_t at, std::size_t lost, double gain) {
  std::vector<int16_t> r = Noise(1000, 30, 7);
  for (std::size_t i = lost; i < sound.size() && at + i < r.size(); ++i)
    r[at + i] = static_cast<int16_t>(std::lround(r[at + i] + gain * sound[i]));
  return r;
}

TEST(HeardSample, PlacesAKnownSoundByItsBodyAndCountsItsUnheardStart) {
  const std::vector<int16_t> tone = Sine(440, 300, 20000);
  const std::vector<int16_t> noise = Noise(250, 15000, 3);
  struct Case {
    const char* what;
    const std::vector<int16_t>& sound;
    std::size_t at, lost;
    double gain;
  } cases[] = {
      {"a whole sine", tone, 5000, 0, 0.7},
      {"a sine that lost 14 ms, more than its period", tone, 5000, 617, 0.7},
      {"a sine that lost 90 ms", tone, 12345, 3969, 0.5},
      {"a sine that lost 30 samples", tone, 12345, 30, 0.7},
      {"noise that lost 5 ms", noise, 7000, 220, 1.0},
      {"whole noise, quieter", noise, 20000, 0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::HeardSample h =
        testsupport::FindHeardSample(Recorded(c.sound, c.at, c.lost, c.gain), c.sound, 0, 30000);
    ASSERT_TRUE(h.found) << h.match;
    EXPECT_EQ(h.at, c.at);
    EXPECT_NEAR(h.gain, c.gain, 0.02);
    EXPECT_EQ(h.firstSamples, 441);
    // The sine's zero crossings are too quiet to tell: within a sample or two.
    EXPECT_NEAR(h.lost, static_cast<int>(std::min<std::size_t>(c.lost, 441)), 2);
    if (c.lost == 0) {
      EXPECT_EQ(h.heard(), 441);
    } else {
      EXPECT_LT(h.heard(), 441);
    }
  }
  EXPECT_FALSE(testsupport::FindHeardSample(Noise(1000, 30, 9), noise, 0, 30000).found) << "only hiss";
}

// One kind of sound as a lesson plays it: made ready (buffers filled, as a
// lesson does ahead), then set playing; known holds what it should sound.
struct Kind {
  const char* name;
  std::vector<int16_t> known;
  std::function<void()> play;
  std::vector<ALuint> sources;
};

void WaitUntilStopped(const std::vector<ALuint>& sources, StreamedSound* streamed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool playing = true; playing && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (streamed != nullptr) streamed->TopUp();
    playing = false;
    for (ALuint s : sources) {
      ALint state = AL_STOPPED;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      playing = playing || state == AL_PLAYING;
    }
  }
}

// In a process of its own (OpenAL reads its settings once per process):
// the program's settings, a sink of its own, each kind played after the
// device rested more than a second. Writes a line per kind to the report
// file; the exit code is the number of kinds not heard whole from their
// first sample.
int KindsHeardAfterRest(const std::string& settings, const std::string& scratch, const std::string& report) {
  mediatest::PrivateSink sink(scratch + "/pactl.out");
  if (!sink.ok()) return std::fprintf(stderr, "pactl could not make a sink\n"), 100;
  ::setenv("ALSOFT_DRIVERS", "pulse", 1);
  ::unsetenv("ALSOFT_CONF");
  UseSoundOutputSettings(settings);
  MediaUnitInit();
  // Opened as the program opens it: the threads the device starts run at a
  // real-time priority where the system allows it.
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  {
    SoundThreadPriority realTime;
    device = alcOpenDevice(nullptr);
    if (device != nullptr) context = alcCreateContext(device, nullptr);
  }
  if (context == nullptr) return std::fprintf(stderr, "no sound output\n"), 100;
  alcMakeContextCurrent(context);

  ALuint sources[6] = {}, buffers[6] = {}, streamBuffers[kStreamedSoundBuffers] = {};
  alGenSources(6, sources);
  alGenBuffers(6, buffers);
  alGenBuffers(kStreamedSoundBuffers, streamBuffers);
  StreamedSound streamed;
  std::vector<Kind> kinds;

  // A question chord: three voices of a sampled instrument, set playing together.
  {
    Kind k{"question chord", std::vector<int16_t>(Sine(262, 400, 1).size()), nullptr, {}};
    const double hz[3] = {261.6, 329.6, 392.0};
    for (int v = 0; v < 3; ++v) {
      const std::vector<int16_t> voice = Sine(hz[v], 400, 6000);
      for (std::size_t i = 0; i < voice.size(); ++i) k.known[i] = static_cast<int16_t>(k.known[i] + voice[i]);
      alBufferData(buffers[v], AL_FORMAT_MONO16, voice.data(), static_cast<ALsizei>(voice.size() * 2), kRate);
      float position[3] = {};
      SetVoiceSource(sources[v], buffers[v], 100, 0, 0, position);
      k.sources.push_back(sources[v]);
    }
    k.play = [s = sources] { alSourcePlayv(3, s); };
    kinds.push_back(std::move(k));
  }
  // A tone, synthesized.
  {
    Kind k{"tone", std::vector<int16_t>(kRate), nullptr, {sources[3]}};
    k.known.resize(static_cast<std::size_t>(BuildToneSamples(k.known.data(), kRate, 300, 440.0)));
    SynthesizeTone(sources[3], 300, buffers[3], 440.0);
    alSourcei(sources[3], AL_BUFFER, static_cast<ALint>(buffers[3]));
    k.play = [s = sources[3]] { PlaySource(s); };
    kinds.push_back(std::move(k));
  }
  // A narrator clip and a ding-dong: Ogg files, the clip decoded into its
  // buffer ahead, the ding-dong played while it is decoded.
  const auto oggOf = [&](const std::vector<int16_t>& samples, const std::string& name, std::vector<int16_t>& known) {
    const std::string wav = scratch + "/" + name + ".wav", ogg = scratch + "/" + name + ".ogg";
    testsupport::WriteFile(wav, mediatest::WavFile(samples, 1, kRate));
    if (!mediatest::Sox({wav, ogg})) return std::string();
    std::vector<uint8_t> pcm;
    ALenum format = 0;
    ALsizei rate = 0;
    if (DecodeOggInto(ogg, pcm, kPcmWorkBufferSize, format, rate) != OggDecodeResult::Decoded) return std::string();
    known.assign(reinterpret_cast<const int16_t*>(pcm.data()),
                 reinterpret_cast<const int16_t*>(pcm.data()) + pcm.size() / 2);
    return ogg;
  };
  {
    Kind k{"narrator clip", {}, nullptr, {sources[4]}};
    const std::string ogg = oggOf(Noise(500, 8000, 11), "clip", k.known);
    if (ogg.empty()) return std::fprintf(stderr, "sox could not make the clip\n"), 100;
    LoadOggIntoBuffer(ogg, buffers[4]);
    k.play = [s = sources[4], b = buffers[4]] { PlayBufferOnSourceFullGain(s, b); };
    kinds.push_back(std::move(k));
  }
  {
    Kind k{"ding-dong", {}, nullptr, {sources[5]}};
    std::vector<int16_t> dingDong = Sine(659.3, 250, 9000);
    const std::vector<int16_t> dong = Sine(523.3, 350, 9000);
    dingDong.insert(dingDong.end(), dong.begin(), dong.end());
    const std::string ogg = oggOf(dingDong, "dingdong", k.known);
    if (ogg.empty()) return std::fprintf(stderr, "sox could not make the ding-dong\n"), 100;
    k.play = [&streamed, s = sources[5], ogg, &streamBuffers] { streamed.Play(ogg, s, streamBuffers, 4005); };
    kinds.push_back(std::move(k));
  }
  // A grade clip: a WAV sample.
  {
    Kind k{"grade clip", Noise(350, 7000, 23), nullptr, {sources[0]}};
    const std::string wav = scratch + "/grade.wav";
    testsupport::WriteFile(wav, mediatest::WavFile(k.known, 1, kRate));
    LoadWavIntoBuffer(wav, buffers[5]);
    k.play = [s = sources[0], b = buffers[5]] { PlayBufferOnSource(s, b); };
    kinds.push_back(std::move(k));
  }

  mediatest::MonitorRecording monitor(scratch + "/monitor.raw");
  if (!monitor.started()) return std::fprintf(stderr, "no recorder\n"), 100;
  std::vector<std::size_t> playedAt;
  for (Kind& k : kinds) {
    // Rested, and more than a second so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RestSoundOutputWhenSilent(1000), !SoundOutputResting() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!SoundOutputResting()) return std::fprintf(stderr, "%s: the device never rested\n", k.name), 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    playedAt.push_back(static_cast<std::size_t>(monitor.RecordedSeconds() * kRate));
    k.play();
    WaitUntilStopped(k.sources, k.name == std::string("ding-dong") ? &streamed : nullptr);
    // The recorder writes the monitor's sound some time after it was mixed
    // (a busy machine delays it): the sound is looked for up to 2 s after it
    // was set playing, sooner than the next kind comes after its rest.
    const double wanted = (playedAt.back() + 2 * kRate + k.known.size()) / double(kRate) + 0.1;
    while (monitor.RecordedSeconds() < wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<int16_t> recording = monitor.Samples();
  streamed.Stop();

  int unheard = 0;
  std::string lines;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::size_t from = playedAt[i] > kRate / 2 ? playedAt[i] - kRate / 2 : 0;
    const testsupport::HeardSample h =
        testsupport::FindHeardSample(recording, kinds[i].known, from, playedAt[i] + 2 * kRate);
    char line[200];
    std::snprintf(line, sizeof line, "%s: %s, %d of the first %d samples heard (%.1f ms lost), match %.3f\n",
                  kinds[i].name, h.found ? "found" : "NOT FOUND", h.heard(), h.firstSamples, h.lost * 1000.0 / kRate,
                  h.match);
    lines += line;
    if (!h.found || h.lost != 0) ++unheard;
  }
  testsupport::WriteFile(report, lines);
  for (ALuint s : sources) alSourceStop(s);
  alDeleteSources(6, sources);
  alDeleteBuffers(6, buffers);
  alDeleteBuffers(kStreamedSoundBuffers, streamBuffers);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  return unheard;
}

TEST(SoundAfterRest, EveryKindOfSoundIsHeardFromItsFirstSample) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  const std::string settings = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/alsoft.conf";
  ASSERT_EQ(::access(settings.c_str(), R_OK), 0) << "the data folder is not built (build/data)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::DeathTestFolder shared;
  EXPECT_EXIT(
      {
        testsupport::TempDir dir;
        const int unheard = KindsHeardAfterRest(settings, dir.path(), shared / "heard.txt");
        std::fflush(stderr);
        std::_Exit(unheard);
      },
      ::testing::ExitedWithCode(0), "")
      << "every kind heard whole from its first sample after a rest";
  const std::string heard = testsupport::ReadFile(shared / "heard.txt");
  std::printf("%s", heard.c_str());
  EXPECT_NE(heard.find("grade clip:"), std::string::npos) << "every kind was played and looked for";
}

}  // namespace
