// Tone synthesis, source placement, and Ogg and WAV loading into OpenAL
// buffers (the OpenAL tests need the test sound server of scripts/test.sh).
#include "media/sound.h"

#include <AL/alut.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "media_fixtures.h"
#include "core/stop.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// A cent is a hundredth of a semitone and an octave is 1200 cents, so 880 against 440 gives 1200
// and 440 against 880 gives -1200. The sign tells sharp from flat; the tests take the absolute
// value before they compare.
double Cents(double measured, double wanted) { return 1200.0 * std::log2(measured / wanted); }
// The reference wave, computed straight from the sample index so that no error adds up along a
// long tone. It has amplitude 1 and the fixed rate of 44,100 Hz; the tests use its sign to find
// where cycles begin.
double ToneSine(int64_t i, double f) { return std::sin(2 * M_PI * static_cast<double>(i) * f / 44100.0); }

// ---- tone samples (no sound device needed) ----------------------------------

TEST(ToneSamples, WorkedExample440Hz10ms) {
  // At 440 Hz a cycle is 44100 / 440 = 100.23 samples, so five cycles end at 501.1. Index 501 is
  // the last sample inside the fifth cycle, and counting from index 0 that makes 502 samples.
  std::vector<int16_t> s(10000);
  // N = 441 falls in the positive half of the fifth cycle: the tone runs on
  // to index 501, the last sample before the sixth cycle starts.
  EXPECT_EQ(BuildToneSamples(s.data(), 10000, 10, 440), 502);
  EXPECT_EQ(s[0], 0);
  EXPECT_LT(s[501], 0);
  EXPECT_GE(ToneSine(502, 440), 0);
}

// Checks the rule for the end of a tone on its properties instead of on fixed counts. For 7.3 ms
// at 3000 Hz, n is 322, which lies at 21.9 cycles of 14.7 samples; the 22nd cycle ends at 323.4,
// so the last index is 323 and the count 324.
TEST(ToneSamples, EndsAtTheNextUpwardCrossingAndNeverBefore) {
  struct Case {
    double ms, hz;
  } cases[] = {{10, 440}, {11, 440}, {250, 261.6256}, {333, 55}, {1000, 1760.5}, {0, 440}, {7.3, 3000}};
  std::vector<int16_t> s(200000);
  for (const Case& c : cases) {
    // The index of the nominal end. The rounding is done by nearbyint, which takes halves to the
    // even number; llround then only turns the whole value into an integer. 11 ms gives 485.1 and
    // so 485.
    const int64_t n = std::llround(std::nearbyint(c.ms * 44.1));
    const int64_t count = BuildToneSamples(s.data(), static_cast<int64_t>(s.size()), c.ms, c.hz);
    SCOPED_TRACE(testing::Message() << c.ms << " ms " << c.hz << " Hz");
    // Index n itself belongs to the tone, so even a length of 0 ms yields at least one sample.
    ASSERT_GE(count, n + 1);
    // Less than one period added, and no upward crossing among the added samples.
    EXPECT_LT(count - 1 - n, 44100.0 / c.hz + 1);
    // Each step compares a sample with the one before it, beginning with the pair n and n + 1. A
    // step from negative to non-negative means a new cycle began inside the tone, which should
    // have ended one sample earlier.
    for (int64_t i = n + 1; i < count; ++i) EXPECT_FALSE(ToneSine(i - 1, c.hz) < 0 && ToneSine(i, c.hz) >= 0) << i;
    // The last sample is negative (or the tone has none) and the next one would start a cycle.
    EXPECT_GE(ToneSine(count, c.hz), 0);
    // A tone of one sample holds only index 0, where the sine is 0 and not negative, so the check
    // of the sign applies only to longer tones.
    if (count > 1) {
      EXPECT_LT(ToneSine(count - 1, c.hz), 0);
    }
  }
}

TEST(ToneSamples, NegativeHalfEndsWithoutAnotherPositiveHalf) {
  // 11 ms at 440 Hz: N = 485 lies at 4.84 cycles, in a negative half.
  std::vector<int16_t> s(2000);
  // Sample 485 is already in the negative half, so only the rest of that half may follow: 501 -
  // 485 = 16 samples. The bound below is worked out in integers as 100 / 2 = 50, half a cycle.
  const int64_t count = BuildToneSamples(s.data(), 2000, 11, 440);
  EXPECT_LT(ToneSine(485, 440), 0);
  EXPECT_LE(count - 1 - 485, 44100 / 440 / 2);
  EXPECT_EQ(count, 502);  // the same end as 10 ms: the fifth cycle's end
}

// Two seconds are 88,200 samples plus at most one cycle, which is 802 samples at 55 Hz, so the
// buffer of 200,000 has room for each pitch. The length gives the frequency measurement many
// cycles and keeps the first and the last second from being the same stretch.
TEST(ToneSamples, FrequencyWithinOneCentAndConstantAmplitude) {
  std::vector<int16_t> s(200000);
  for (double hz : {55.0, 110.0, 261.6256, 440.0, 987.7666, 1760.5, 4186.009}) {
    const int64_t count = BuildToneSamples(s.data(), static_cast<int64_t>(s.size()), 2000, hz);
    const double measured = mediatest::MeasureFrequency(s.data(), static_cast<std::size_t>(count), 44100);
    EXPECT_LT(std::abs(Cents(measured, hz)), 1.0) << hz << " Hz measured " << measured;
    // Peak 28,000 in the first and in the last second alike.
    for (int64_t from : {int64_t{0}, count - 44100}) {
      int peak = 0;
      // The sample is widened to int before its sign is dropped, and the larger of the two halves'
      // peaks counts.
      for (int64_t i = from; i < from + 44100; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
      EXPECT_LE(peak, 28000) << hz;
      // High tones have few samples in a cycle, about 10.5 at 4186 Hz, so their samples can miss
      // the crest of the wave by more. They get the looser lower bound of 27,000.
      EXPECT_GE(peak, hz < 2000 ? 27990 : 27000) << hz;
    }
    EXPECT_NEAR(static_cast<double>(count), 2000 * 44.1, 44100.0 / hz + 1) << hz;
  }
}

// A refusal is the return value -1, not a shortened tone. 100 ms needs at least 4,410 samples
// where 1,000 fit, and a negative length has no samples at all. At 0.01 Hz one cycle is 4,410,000
// samples, so even 1 ms cannot reach its cycle's end in the buffer.
TEST(ToneSamples, RefusesWhatDoesNotFit) {
  std::vector<int16_t> s(1000);
  EXPECT_EQ(BuildToneSamples(s.data(), 1000, 100, 440), -1);
  EXPECT_EQ(BuildToneSamples(s.data(), 1000, -5, 440), -1);
  // A very low tone would run on for seconds to finish its cycle.
  EXPECT_EQ(BuildToneSamples(s.data(), 1000, 1, 0.01), -1);
}

// ---- OpenAL -----------------------------------------------------------------

class OpenAl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: without PULSE_SERVER in the environment alutInit is not called at all, so
    // no device is opened. The result is kept because TearDown has to know whether there is
    // anything to release.
    ready_ = std::getenv("PULSE_SERVER") != nullptr && alutInit(nullptr, nullptr) == AL_TRUE;
    if (!ready_) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
    // Reading the error also clears it, so the assertion below judges only the two generate calls.
    alGetError();
    alGenSources(1, &source);
    alGenBuffers(2, buffers);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
  }
  void TearDown() override {
    // Without a sound server no source or buffer was generated and no context is there to take the
    // calls below.
    if (!ready_) return;
    alSourceStop(source);
    // OpenAL refuses to delete a buffer that is still attached to a source, so the source lets go
    // of it first.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(2, buffers);
  }
  ALint BufferInt(ALuint b, ALenum what) {
    // A query that fails leaves the variable alone, and -1 matches none of the sizes, rates or
    // channel counts the tests expect.
    ALint v = -1;
    alGetBufferi(b, what, &v);
    return v;
  }
  bool ready_ = false;
  ALuint source = 0;
  ALuint buffers[2] = {};
  testsupport::TempDir dir;
};

TEST_F(OpenAl, SynthesizeToneFillsTheBufferWithTheWholeTone) {
  // Another buffer is attached beforehand, so that finding 0 afterwards shows that the call
  // detached it and not that the source was empty from the start.
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[1]));
  ALuint b = buffers[0];
  ASSERT_TRUE(SynthesizeTone(source, 10, b, 440));
  // 10 ms at 440 Hz are 502 samples, as in the worked example above, of two bytes each.
  EXPECT_EQ(BufferInt(b, AL_SIZE), 1004);
  EXPECT_EQ(BufferInt(b, AL_FREQUENCY), 44100);
  EXPECT_EQ(BufferInt(b, AL_CHANNELS), 1);
  ALint attached = -1;
  alGetSourcei(source, AL_BUFFER, &attached);
  EXPECT_EQ(attached, 0) << "the source is detached so the buffer can be refilled";
  // The synthesis leaves its samples in the shared work buffer, which lets the test look at them
  // without reading back from OpenAL. The next synthesis overwrites them.
  const auto* s = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
  // Index 25 is next to the crest of the first cycle, a quarter of 100.23 samples, so this also
  // pins the amplitude of 28,000.
  EXPECT_EQ(s[25], static_cast<int16_t>(std::nearbyint(28000 * ToneSine(25, 440))));
}

// The expected parts are built one by one and compared with the joined sound. The first tone has
// 502 samples; the second has 936, because 882 samples are 13.2 cycles of 66.8 and the 14th cycle
// is finished. Without a gap that makes 2876 bytes.
TEST_F(OpenAl, TwoTonesWithAndWithoutAGap) {
  std::vector<int16_t> one(5000), two(5000);
  const int64_t c1 = BuildToneSamples(one.data(), 5000, 10, 440);
  const int64_t c2 = BuildToneSamples(two.data(), 5000, 20, 660);
  ALuint b = buffers[0];
  ASSERT_TRUE(SynthesizeTwoTones(source, 10, 20, 440, 660, 0, b));
  EXPECT_EQ(BufferInt(b, AL_SIZE), 2 * (c1 + c2));
  const auto* s = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
  EXPECT_TRUE(std::equal(two.begin(), two.begin() + c2, s + c1)) << "tone 2 starts at phase 0 right after tone 1";

  ASSERT_TRUE(SynthesizeTwoTones(source, 10, 20, 440, 660, 10, b));
  // A gap of 10 ms takes 442 samples, one more than 10 * 44.1 = 441, just as a tone counts its end
  // index too. The whole is 2 * (502 + 442 + 936) = 3760 bytes.
  EXPECT_EQ(BufferInt(b, AL_SIZE), 2 * (c1 + 442 + c2));
  for (int64_t i = c1; i < c1 + 442; ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_TRUE(std::equal(one.begin(), one.begin() + c1, s));
  EXPECT_TRUE(std::equal(two.begin(), two.begin() + c2, s + c1 + 442));
}

// Between -100 and 100 the source sits on a half circle of radius 1.5: x is 1.5 * pan / 100 and y
// completes the radius. Pan 50 gives x = 0.75 and y = sqrt(2.25 - 0.5625) = 1.299. Beyond that
// range x grows on in a straight line and y is 0, so 250 gives x = 3.75.
TEST_F(OpenAl, SetSourcePanOnTheHalfCircle) {
  struct Case {
    int pan;
    float x, y;
  } cases[] = {{0, 0, 1.5f},    {100, 1.5f, 0},   {-100, -1.5f, 0},       {50, 0.75f, 1.2990381f},
               {-150, -2.25f, 0}, {250, 3.75f, 0}, {-30, -0.45f, 1.4309088f}};
  for (const Case& c : cases) {
    // The 9s must both be replaced, while the third value has to come through unchanged, to the
    // caller's array and to the source alike.
    float position[3] = {9, 9, 2.5f};
    SetSourcePan(source, c.pan, position);
    SCOPED_TRACE(c.pan);
    EXPECT_NEAR(position[0], c.x, 1e-5);
    EXPECT_NEAR(position[1], c.y, 1e-5);
    EXPECT_EQ(position[2], 2.5f) << "z is the caller's";
    float x = 0, y = 0, z = 0;
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-5);
    EXPECT_NEAR(y, c.y, 1e-5);
    EXPECT_EQ(z, 2.5f);
    if (c.pan >= -100 && c.pan <= 100) {
      EXPECT_NEAR(std::hypot(x, y), 1.5, 1e-5);
    }
  }
}

// Volume and pan are hundredths here: 60 becomes a gain of 0.6 and -40 an x of -0.4, while y is
// taken from the caller's array. For rows 0 to 4 the depth is 0.5 * (row + 1), so row 3 lies at
// 2.0. The rows tried outside that range, 7 and -1, both get 3.0.
TEST_F(OpenAl, VoiceSourceRowsAndReset) {
  struct Case {
    int row;
    float z;
  } cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 1.5f}, {3, 2.0f}, {4, 2.5f}, {7, 3.0f}, {-1, 3.0f}};
  for (const Case& c : cases) {
    float position[3] = {0, 0.7f, 0};
    SetVoiceSource(source, buffers[0], 60, -40, c.row, position);
    float x = 0, y = 0, z = 0, gain = 0;
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(x, -0.4f);
    EXPECT_FLOAT_EQ(y, 0.7f);
    EXPECT_FLOAT_EQ(z, c.z) << c.row;
    EXPECT_FLOAT_EQ(gain, 0.6f);
  }
  // Looping and pitch are moved off their defaults, and the gain is 0.6 from the loop, so the
  // reset has something to undo in each.
  alSourcei(source, AL_LOOPING, AL_TRUE);
  alSourcef(source, AL_PITCH, 1.5f);
  ResetSource(source);
  // The starting values differ from the expected ones, so a query that wrote nothing would fail
  // the test. Note that the gain after a reset is 0.75 and not OpenAL's default of 1.
  float gain = 0, pitch = 0, x = 1, y = 1, z = 1;
  ALint buffer = -1, looping = -1;
  alGetSourcef(source, AL_GAIN, &gain);
  alGetSourcef(source, AL_PITCH, &pitch);
  alGetSource3f(source, AL_POSITION, &x, &y, &z);
  alGetSourcei(source, AL_BUFFER, &buffer);
  alGetSourcei(source, AL_LOOPING, &looping);
  EXPECT_FLOAT_EQ(gain, 0.75f);
  EXPECT_FLOAT_EQ(pitch, 1.0f);
  EXPECT_EQ(x + y + z, 0.0f);
  EXPECT_EQ(buffer, 0);
  EXPECT_EQ(looping, AL_FALSE);
}

// The tone lasts half a second so that it is still sounding when the state is read right after the
// start. The half gain stands before the second full gain, which shows that the full one is set
// and not merely left over.
TEST_F(OpenAl, PlayVariantsSetTheirGainAndStopStops) {
  ALuint b = buffers[0];
  ASSERT_TRUE(SynthesizeTone(source, 500, b, 440));
  struct Case {
    void (*play)(ALuint, ALuint);
    float gain;
  } cases[] = {{PlayBufferOnSource, 1.0f},
               {PlayBufferOnSourceHalfGain, 0.5f},
               {PlayBufferOnSourceFullGain, 1.0f},
               {PlayBufferOnSourceQuarterGain, 0.25f}};
  for (const Case& c : cases) {
    c.play(source, b);
    ALint state = 0;
    float gain = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_FLOAT_EQ(gain, c.gain);
    StopSource(source);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
  }
}

// Each file holds one second, so the decoded size is rate * 2 bytes * channels: 176,400 for stereo
// at 44,100 Hz. The direct decode is checked first, and its size then serves as the expected size
// of the OpenAL buffer.
TEST_F(OpenAl, OggFilesDecodeInTuneWithTheirChannelFormat) {
  struct Case {
    int channels;
    int rate;
    ALenum format;
  } cases[] = {{1, 44100, AL_FORMAT_MONO16}, {2, 44100, AL_FORMAT_STEREO16}, {1, 22050, AL_FORMAT_MONO16}};
  for (const Case& c : cases) {
    const std::string path = dir / ("tone" + std::to_string(c.channels) + "_" + std::to_string(c.rate) + ".ogg");
    ASSERT_TRUE(mediatest::Sox({"-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels), path, "synth",
                                "1.0", "sine", "440", "vol", "0.5"}));
    ALenum format = 0;
    ALsizei rate = 0, size = 0;
    ASSERT_TRUE(DecodeOggFile(path, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size));
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(size, c.rate * 2 * c.channels);
    // The first channel's pitch.
    std::vector<int16_t> mono(static_cast<std::size_t>(size / 2 / c.channels));
    const auto* s = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
    // Stereo samples alternate between the channels, so stepping by the channel count picks the
    // first one; a mix of both would not have the same period.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = s[i * c.channels];
    EXPECT_LT(std::abs(Cents(mediatest::MeasureFrequency(mono.data(), mono.size(), c.rate), 440)), 2.0);

    ALuint b = buffers[0];
    ASSERT_TRUE(LoadOggIntoBuffer(path, b));
    EXPECT_EQ(BufferInt(b, AL_SIZE), size);
    EXPECT_EQ(BufferInt(b, AL_CHANNELS), c.channels);
    EXPECT_EQ(BufferInt(b, AL_FREQUENCY), c.rate);
  }
}

TEST_F(OpenAl, WavFilesLoadWithTheirChannelsAndRate) {
  const auto samples = testsupport::SineSamples(440, 0.25);
  testsupport::WriteFile(dir / "mono.wav", mediatest::WavFile(samples, 1, 44100));
  std::vector<int16_t> stereo;
  // Each value goes in twice, for left and right, so the vector counts samples of both channels
  // and its size times 2 is the size in bytes.
  for (int16_t v : testsupport::SineSamples(330, 0.1)) stereo.insert(stereo.end(), {v, v});
  // Written with capitals and asked for below in small letters: on a file system that tells them
  // apart, the load must find the file itself.
  testsupport::WriteFile(dir / "Stereo.WAV", mediatest::WavFile(stereo, 2, 22050));
  ASSERT_TRUE(LoadWavIntoBuffer(dir / "mono.wav", buffers[0]));
  EXPECT_EQ(BufferInt(buffers[0], AL_SIZE), static_cast<ALint>(samples.size() * 2));
  EXPECT_EQ(BufferInt(buffers[0], AL_CHANNELS), 1);
  EXPECT_EQ(BufferInt(buffers[0], AL_FREQUENCY), 44100);
  // The program's paths may differ from the files in letter case.
  ASSERT_TRUE(LoadWavIntoBuffer(dir / "stereo.wav", buffers[1]));
  EXPECT_EQ(BufferInt(buffers[1], AL_SIZE), static_cast<ALint>(stereo.size() * 2));
  EXPECT_EQ(BufferInt(buffers[1], AL_CHANNELS), 2);
  EXPECT_EQ(BufferInt(buffers[1], AL_FREQUENCY), 22050);
}

// A RIFF WAVE file put together chunk by chunk.
std::string Le(uint32_t v, int bytes) {
  std::string s;
  // Lowest byte first, as RIFF wants it: 44100 is 0xAC44, so four bytes come out as 44 AC 00 00.
  // At most four bytes may be asked for, since a shift by 32 is undefined for a 32-bit value.
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}
// The size field counts the body alone, without the pad byte that brings an odd chunk to an even
// length. "INFOabc" is declared as 7 and takes 8 bytes after its header. The id must have exactly
// four characters.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le(static_cast<uint32_t>(body.size()), 4) + body + (body.size() % 2 == 1 ? std::string(1, '\0') : "");
}
std::string Fmt(int tag, int channels, int rate, int bits, const std::string& extra = "") {
  // Bytes in one frame: 2 channels of 16 bits give 4, and at 22,050 Hz a byte rate of 88,200. The
  // fields add up to 16 bytes, and the extra text follows them inside the same chunk.
  const int block = channels * bits / 8;
  return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) + Le(block, 2) + Le(bits, 2) +
                           extra);
}
// The outer size counts "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size itself,
// hence the 4.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(static_cast<uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks; }

// The forms of WAV file the reader takes, each read with its format, its
// rate and exactly its sound chunk's bytes.
TEST(WavReader, ReadsPcmOfOneOrTwoChannelsWhereverItsChunksSit) {
  const std::string sound8(301, '\x90');  // odd: a pad byte follows
  std::vector<int16_t> sine = testsupport::SineSamples(440, 0.02);
  sine.resize(800);  // whole frames of two channels
  std::string sound16;
  for (int16_t v : sine) sound16 += Le(static_cast<uint16_t>(v), 2);
  // WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask and the PCM subformat's GUID.
  const std::string pcmGuid = Le(1, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  struct Case {
    const char* name;
    std::string file;
    ALenum format;
    ALsizei rate;
    // Points at one of the strings above, which therefore have to outlive the table. It is
    // compared byte for byte, so the odd 8-bit sound must come back as 301 bytes, without its pad.
    const std::string* sound;
  };
  const Case cases[] = {
      {"8-bit mono", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", sound8)), AL_FORMAT_MONO8, 8000, &sound8},
      {"16-bit stereo", Riff(Fmt(1, 2, 22050, 16) + Chunk("data", sound16)), AL_FORMAT_STEREO16, 22050, &sound16},
      {"8-bit stereo", Riff(Fmt(1, 2, 11025, 8) + Chunk("data", sound16)), AL_FORMAT_STEREO8, 11025, &sound16},
      {"chunks before and between", Riff(Chunk("LIST", "INFOabc") + Fmt(1, 1, 44100, 16) + Chunk("fact", "1234") +
                                         Chunk("data", sound16)),
       AL_FORMAT_MONO16, 44100, &sound16},
      {"extensible", Riff(Fmt(0xFFFE, 1, 44100, 16, Le(22, 2) + Le(16, 2) + Le(4, 4) + pcmGuid) + Chunk("data", sound16)),
       AL_FORMAT_MONO16, 44100, &sound16},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "x.wav";
    testsupport::WriteFile(path, c.file);
    // Made anew for each case, so nothing read from the file before can pass for this one's
    // result.
    WavSamples w;
    ASSERT_TRUE(DecodeWav(path, w)) << c.name;
    EXPECT_EQ(w.format, c.format) << c.name;
    EXPECT_EQ(w.frequency, c.rate) << c.name;
    EXPECT_EQ(std::string(w.pcm.begin(), w.pcm.end()), *c.sound) << c.name;
  }
}

// ---- one outcome for every bad sample file -------------------------------------

struct BadFile {
  const char* name;
  bool ogg;
  // An empty text is a different case from nullptr: the file then exists and holds no bytes.
  const char* content;  // nullptr: the file is missing
};

class BadSampleFile : public ::testing::TestWithParam<BadFile> {};

// A stop ends the process, so the load runs in the child that EXPECT_EXIT starts, and the parent
// reads the log the child left. Exit code 98 means the loader returned instead of stopping, 99
// that the log could not be created. The comparison covers the whole log, so the stop must write
// its one line and nothing else.
TEST_P(BadSampleFile, StopsWithTheCallersNumber) {
  const BadFile& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir / (c.ogg ? "x.ogg" : "x.wav");
  if (c.content) testsupport::WriteFile(path, c.content);
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        if (c.ogg)
          LoadOggIntoBuffer(path, 0, 5503);
        else
          LoadWavIntoBuffer(path, 0, 5534);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(c.ogg ? 5503 : 5534)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, c.ogg ? 5503 : 5534) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, BadSampleFile,
                         ::testing::Values(BadFile{"MissingOgg", true, nullptr}, BadFile{"EmptyOgg", true, ""},
                                           BadFile{"NotAnOgg", true, "OggS but not really a vorbis stream at all"},
                                           BadFile{"MissingWav", false, nullptr}, BadFile{"EmptyWav", false, ""},
                                           BadFile{"NotAWav", false, "RIFF....WAVEjunkjunkjunkjunk"}),
                         [](const auto& info) { return std::string(info.param.name); });

// WAV files that hold no sound the reader can take: each is the caller's
// stop, never a read past the file or a buffer of the wrong size.
struct BadWav {
  const char* name;
  // A plain function, so each table row can use a lambda without captures and the bytes are put
  // together only when the case runs.
  std::string (*file)();
};

class BadWavSample : public ::testing::TestWithParam<BadWav> {};

// The reader is asked twice: directly, where it must return false and leave no samples behind, and
// then through the loader in a child process, where the same refusal becomes the caller's stop.
TEST_P(BadWavSample, StopsWithTheCallersNumber) {
  testsupport::TempDir dir;
  const std::string path = dir / "x.wav";
  testsupport::WriteFile(path, GetParam().file());
  WavSamples w;
  EXPECT_FALSE(DecodeWav(path, w));
  EXPECT_TRUE(w.pcm.empty());
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        LoadWavIntoBuffer(path, 0, 5534);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(5534)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 5534) + "\r\n");
}

// The sizes are the point of several rows. "SoundPastTheEnd" declares 1000 bytes and has 10.
// "ChunkPastTheEnd" has its body at offset 44, and 44 + 0xFFFFFFF0 in 32 bits wraps to 28, back
// inside the file. "ShortFormat" gives 8 of the 16 format bytes, and "HalfAFrame" 3 bytes where a
// frame takes 4.
INSTANTIATE_TEST_SUITE_P(
    Table, BadWavSample,
    ::testing::Values(
        BadWav{"SoundPastTheEnd", [] { return Riff(Fmt(1, 1, 44100, 16) + "data" + Le(1000, 4) + std::string(10, 'x')); }},
        BadWav{"ChunkPastTheEnd", [] { return Riff(Fmt(1, 1, 44100, 16) + "LIST" + Le(0xFFFFFFF0u, 4) + "abcd"); }},
        BadWav{"Compressed", [] { return Riff(Fmt(2, 1, 44100, 4) + Chunk("data", std::string(100, 'x'))); }},
        BadWav{"ThreeChannels", [] { return Riff(Fmt(1, 3, 44100, 16) + Chunk("data", std::string(60, 'x'))); }},
        BadWav{"NoRate", [] { return Riff(Fmt(1, 1, 0, 16) + Chunk("data", std::string(60, 'x'))); }},
        BadWav{"ShortFormat", [] { return Riff(Chunk("fmt ", Le(1, 2) + Le(1, 2) + Le(44100, 4))); }},
        BadWav{"NoSoundChunk", [] { return Riff(Fmt(1, 1, 44100, 16)); }},
        BadWav{"SoundBeforeItsFormat", [] { return Riff(Chunk("data", std::string(60, 'x')) + Fmt(1, 1, 44100, 16)); }},
        BadWav{"NoSound", [] { return Riff(Fmt(1, 1, 44100, 16) + Chunk("data", "")); }},
        BadWav{"HalfAFrame", [] { return Riff(Fmt(1, 2, 44100, 16) + Chunk("data", "abc")); }},
        BadWav{"NotWave", [] { return "RIFF" + Le(20, 4) + "AVI " + Fmt(1, 1, 44100, 16); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a sample Ogg that is not whole -------------------------------------------

struct DamagedOgg {
  const char* name;
  mediatest::Damage damage;
  bool decodedAhead;  // through the loaders' worker (the sample bank, the prefetch)
  bool foundByCheck;  // the cheap check without decoding finds it
};

class DamagedOggSample : public ::testing::TestWithParam<DamagedOgg> {};

// One damaged file goes through each way in: the decode into a vector, the check without decoding,
// the decode into a fixed buffer, and last a load that stops the process. The stop must also name
// the file on standard error, which the pattern of EXPECT_EXIT matches.
TEST_P(DamagedOggSample, IsRefusedWithTheCallersNumberAndNamedDamaged) {
  const DamagedOgg& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir / "maleC4.ogg";
  testsupport::WriteFile(path, mediatest::DamagedOggFile(c.damage, dir));
  std::vector<uint8_t> pcm;
  ALenum format = 0;
  ALsizei rate = 0;
  EXPECT_EQ(DecodeOggInto(path, pcm, kPcmWorkBufferSize, format, rate), OggDecodeResult::Damaged);
  // Where the check does not see the damage it reports the file as decoded, so passing it is no
  // proof that the file is whole.
  EXPECT_EQ(CheckOggFile(path), c.foundByCheck ? OggDecodeResult::Damaged : OggDecodeResult::Decoded);
  // Starts at -1 so that the 0 expected after the refusal must have been written by the call.
  ALsizei size = -1;
  EXPECT_FALSE(DecodeOggFile(path, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size));
  EXPECT_EQ(size, 0);
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        if (c.decodedAhead) {
          DecodedOgg decoded;
          // This step is given no stop number. The outcome travels in the struct, and the caller's
          // number comes into play only when the result is put into a buffer.
          DecodeOggAhead(path, decoded);
          BufferDecodedOgg(decoded, 0, 5503);
        } else {
          LoadOggIntoBuffer(path, 0, 5503);
        }
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(5503)), "maleC4.ogg is damaged: what it holds cannot be used");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 5503) + "\r\n");
}

// Two kinds of damage, a broken middle page and an impossible length, get past the cheap check and
// are caught by decoding alone. Half the bytes and no samples each run through both load paths.
INSTANTIATE_TEST_SUITE_P(Table, DamagedOggSample,
                         ::testing::Values(DamagedOgg{"HalfTheBytes", mediatest::Damage::HalfTheBytes, false, true},
                                           DamagedOgg{"HalfTheBytesAhead", mediatest::Damage::HalfTheBytes, true, true},
                                           DamagedOgg{"LastPageMissing", mediatest::Damage::LastPageMissing, false, true},
                                           DamagedOgg{"MiddlePageBroken", mediatest::Damage::MiddlePageBroken, true, false},
                                           DamagedOgg{"NoSamples", mediatest::Damage::NoSamples, false, true},
                                           DamagedOgg{"NoSamplesAhead", mediatest::Damage::NoSamples, true, true},
                                           DamagedOgg{"ImpossibleLength", mediatest::Damage::ImpossibleLength, false, false},
                                           // Decoded from the first page found, each would pass for whole.
                                           DamagedOgg{"FirstAudioPageBroken", mediatest::Damage::FirstAudioPageBroken, false, true},
                                           DamagedOgg{"FirstAudioPageMissing", mediatest::Damage::FirstAudioPageMissing, true, true},
                                           DamagedOgg{"FirstThreeAudioPagesMissing", mediatest::Damage::FirstThreeAudioPagesMissing, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same sound whole decodes to the length it declares, to the sample.
TEST(WholeOgg, DecodesToTheLengthItDeclares) {
  testsupport::TempDir dir;
  const std::string path = dir / "whole.ogg";
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "1", path, "synth", "4.05", "pinknoise", "vol", "0.3"}));
  std::vector<uint8_t> pcm;
  ALenum format = 0;
  ALsizei rate = 0;
  ASSERT_EQ(DecodeOggInto(path, pcm, kPcmWorkBufferSize, format, rate), OggDecodeResult::Decoded);
  // 4.05 s * 44,100 Hz = 178,605 samples of two bytes. The comparison is exact, so neither a lost
  // tail nor padding at the end would pass.
  EXPECT_EQ(pcm.size(), std::size_t{178605} * 2);
}

// The data builder's files are whole to the reader that refuses a damaged
// one: every Ogg of the built data folder decodes to what it declares and
// passes the start-up check.
TEST(WholeOgg, EveryOggOfTheBuiltDataFolder) {
  const std::string root = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra";
  if (!std::filesystem::exists(root + "/Sounds")) SONOPTRA_MISSING() << "the data folder is not built";
  int files = 0;
  std::vector<uint8_t> pcm;
  // The walk goes on after a bad file, and the path in each message tells which files failed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || !path.ends_with(".ogg")) continue;
    ALenum format = 0;
    ALsizei rate = 0;
    EXPECT_EQ(DecodeOggInto(path, pcm, kPcmWorkBufferSize, format, rate), OggDecodeResult::Decoded) << path;
    EXPECT_EQ(CheckOggFile(path), OggDecodeResult::Decoded) << path;
    ++files;
  }
  // Guards against a walk that finds hardly any files and would otherwise succeed without having
  // checked much.
  EXPECT_GT(files, 900);
}

TEST(OggBound, DecodingStopsBeforeItWouldOverrunItsDestination) {
  testsupport::TempDir dir;
  const std::string path = dir / "short.ogg";
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "1", path, "synth", "0.5", "sine", "440"}));
  // The decoder is told of 30,000 bytes, while half a second of mono takes 22,050 * 2 = 44,100, so
  // the limit is reached midway through the sound.
  std::vector<uint8_t> small(30000 + 64, 0xEE);
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        ALenum format = 0;
        ALsizei rate = 0;
        ALsizei size = 0;
        DecodeOggFile(path, small.data(), 30000, format, rate, size);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(4007)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 4007) + "\r\n");
}

TEST(OggBound, AFileLargerThanTheWorkBufferStops4007) {
  // 91 s of stereo at 44,100 Hz decode to 16,052,400 bytes.
  testsupport::TempDir dir;
  const std::string path = dir / "long.ogg";
  // The option -C -1 asks for the strongest Vorbis compression, which keeps the file small; the
  // decoded size does not depend on it.
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "2", "-C", "-1", path, "synth", "91", "sine", "200", "vol",
                              "0.1"}));
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        LoadOggIntoBuffer(path, 0, 5254);
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(StopExitCode(4007)), "");
  // The log shows 4007 although the caller passed 5254: a sound too large for the work buffer has
  // a stop number of its own.
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 4007) + "\r\n");
}

// The steps build on one another, since each starts at the position the last one left. Reads count
// whole items as fread does. Seeking by -3 from the end of ten bytes gives 7, and seeking to 2
// from the start makes the next byte read '2'.
TEST(OggStream, CallbacksOverAFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bytes", "0123456789");
  FILE* f = std::fopen((dir / "bytes").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(OggStreamRead(buf, 3, 2, f), 2u);  // six bytes, two items
  EXPECT_EQ(OggStreamTell(f), 6);
  EXPECT_EQ(OggStreamRead(buf, 4, 2, f), 1u);  // four bytes left: one whole item
  EXPECT_EQ(OggStreamRead(buf, 0, 2, f), 0u);
  EXPECT_EQ(OggStreamSeek(f, -3, 2), 0);
  EXPECT_EQ(OggStreamTell(f), 7);
  EXPECT_EQ(OggStreamSeek(f, 1, 7), 0);  // unknown origin: nothing moves
  EXPECT_EQ(OggStreamTell(f), 7);
  EXPECT_EQ(OggStreamSeek(f, 2, 0), 0);
  EXPECT_EQ(OggStreamRead(buf, 1, 1, f), 1u);
  EXPECT_EQ(buf[0], '2');
  EXPECT_EQ(OggStreamClose(f), 0);
}

}  // namespace
