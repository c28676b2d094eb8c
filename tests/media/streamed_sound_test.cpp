// A long sound played while it is decoded (the loading tune): its pieces
// are the whole file's samples, and on the sound server it is heard through
// to its end, past the seconds its queue holds at the start.
#include "media/streamed_sound.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media_fixtures.h"
#include "support/helpers.h"
#include "tone_gaps.h"
#include "support/test_environment.h"

namespace {

// The pieces in order are the samples the whole decoder gives, to the byte,
// whatever the piece size (a quarter second, as the stream reads, one not a
// whole number of frames, and one smaller than a frame, which still gives one).
TEST(OggPieces, TogetherAreTheWholeDecodedFile) {
  testsupport::TempDir dir;
  const std::string path = dir / "stereo.ogg";
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "2", path, "synth", "4.05", "pinknoise", "vol", "0.3"}));
  std::vector<uint8_t> whole;
  ALenum format = 0;
  ALsizei rate = 0;
  ASSERT_EQ(DecodeOggInto(path, whole, kPcmWorkBufferSize, format, rate), OggDecodeResult::Decoded);
  for (const int64_t pieceBytes : {int64_t{44100}, int64_t{44100 * 4 / kStreamedPiecesPerSecond}, int64_t{1000003},
                                   int64_t{3}}) {
    OggPieceReader reader;
    ASSERT_EQ(reader.Open(path, kPcmWorkBufferSize), OggDecodeResult::Decoded);
    EXPECT_EQ(reader.format(), AL_FORMAT_STEREO16);
    EXPECT_EQ(reader.rate(), 44100);
    const int64_t most = std::max<int64_t>(pieceBytes / 4, 1) * 4;  // whole stereo frames
    std::vector<uint8_t> joined, piece;
    int64_t pieces = 0;
    for (;;) {
      ASSERT_EQ(reader.Next(piece, pieceBytes), OggDecodeResult::Decoded);
      if (piece.empty()) break;
      EXPECT_EQ(piece.size() % 4, 0u);
      EXPECT_LE(static_cast<int64_t>(piece.size()), most);
      joined.insert(joined.end(), piece.begin(), piece.end());
      ++pieces;
    }
    EXPECT_EQ(joined, whole) << pieceBytes << "-byte pieces";
    EXPECT_GE(pieces, static_cast<int64_t>(whole.size()) / most) << pieceBytes;
    ASSERT_EQ(reader.Next(piece, pieceBytes), OggDecodeResult::Decoded) << "after the end";
    EXPECT_TRUE(piece.empty());
  }
  // A sound longer than the work buffer is refused where it passes it.
  OggPieceReader reader;
  ASSERT_EQ(reader.Open(path, static_cast<int64_t>(whole.size()) - 4), OggDecodeResult::Decoded);
  std::vector<uint8_t> piece;
  OggDecodeResult read = OggDecodeResult::Decoded;
  int64_t total = 0;
  while ((read = reader.Next(piece, 44100)) == OggDecodeResult::Decoded && !piece.empty()) total += piece.size();
  EXPECT_EQ(read, OggDecodeResult::TooLarge);
  EXPECT_LE(total, static_cast<int64_t>(whole.size()) - 4);
  EXPECT_EQ(reader.Open(dir / "missing.ogg", kPcmWorkBufferSize), OggDecodeResult::Failed);
}

// Each kind of damage is found as the whole decoder finds it: at the opening
// when the cheap check sees it, otherwise at the piece where decoding meets it.
TEST(OggPieces, FindEveryDamageTheWholeDecoderFinds) {
  struct Case {
    mediatest::Damage damage;
    bool atOpening;
  };
  for (const Case c : {Case{mediatest::Damage::HalfTheBytes, true}, Case{mediatest::Damage::LastPageMissing, true},
                       Case{mediatest::Damage::NoSamples, true}, Case{mediatest::Damage::MiddlePageBroken, false},
                       Case{mediatest::Damage::ImpossibleLength, false},
                       Case{mediatest::Damage::FirstAudioPageBroken, true},
                       Case{mediatest::Damage::FirstAudioPageMissing, true},
                       Case{mediatest::Damage::FirstThreeAudioPagesMissing, true}}) {
    testsupport::TempDir dir;
    const std::string path = dir / "damaged.ogg";
    testsupport::WriteFile(path, mediatest::DamagedOggFile(c.damage, dir));
    OggPieceReader reader;
    const OggDecodeResult opened = reader.Open(path, kPcmWorkBufferSize);
    if (c.atOpening) {
      EXPECT_EQ(opened, OggDecodeResult::Damaged) << static_cast<int>(c.damage);
      continue;
    }
    ASSERT_EQ(opened, OggDecodeResult::Decoded) << static_cast<int>(c.damage);
    std::vector<uint8_t> piece;
    OggDecodeResult read = OggDecodeResult::Decoded;
    int pieces = 0;
    do {
      read = reader.Next(piece, 44100 / kStreamedPiecesPerSecond * 2);
      ++pieces;
    } while (read == OggDecodeResult::Decoded && !piece.empty() && pieces < 1000);
    EXPECT_EQ(read, OggDecodeResult::Damaged) << static_cast<int>(c.damage);
    EXPECT_TRUE(piece.empty());
  }
}

// A sine of seven seconds, more than twice what the queue holds when it
// starts, topped up whenever the source has finished a buffer: heard from the
// sink's monitor as one tone lasting the file's length. Without top-ups it
// would end after three seconds; a lost or late piece leaves a silence in it.
TEST(StreamedSoundOutput, IsHeardToTheEndOfTheFilePastItsFirstQueue) {
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  testsupport::TempDir dir;
  const std::string path = dir / "tune.ogg";
  ASSERT_TRUE(mediatest::Sox({"-n", "-r", "44100", "-c", "2", path, "synth", "7", "sine", "330", "vol", "0.5"}));
  mediatest::PrivateSink sink(dir / "pactl.out");
  ASSERT_TRUE(sink.ok()) << "pactl could not make a sink";
  ALCdevice* device = alcOpenDevice(nullptr);
  ASSERT_NE(device, nullptr) << "no sound output on the test sound server";
  ALCcontext* context = alcCreateContext(device, nullptr);
  ASSERT_NE(context, nullptr);
  alcMakeContextCurrent(context);
  ALuint source = 0;
  ALuint buffers[kStreamedSoundBuffers] = {};
  alGenSources(1, &source);
  alGenBuffers(kStreamedSoundBuffers, buffers);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);

  std::vector<int16_t> heard;
  {
    mediatest::MonitorRecording recording(dir / "monitor.raw");
    ASSERT_TRUE(recording.started());
    StreamedSound sound;
    sound.Play(path, source, buffers, 5254);
    ALint state = AL_PLAYING;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (state != AL_STOPPED && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      sound.TopUp();
      alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED) << "the sound ends with its file";
    // What the server still holds reaches the monitor a little later.
    while (recording.RecordedSeconds() < 8.0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sound.Stop();
    heard = recording.Samples();
  }
  alDeleteSources(1, &source);
  alDeleteBuffers(kStreamedSoundBuffers, buffers);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);

  // A loaded machine may leave short holes in what the monitor hears; the
  // tone still spans the file's seven seconds.
  const mediatest::ToneGapReport report = mediatest::FindToneGaps(heard, 44100, 1000);
  ASSERT_EQ(report.toneMs.size(), 1u) << "one tone, without a silence of a second in it";
  double spanMs = report.toneMs[0];
  for (const double gap : report.gapsMs) spanMs += gap;
  EXPECT_GE(spanMs, 6800.0);
  EXPECT_LE(spanMs, 7200.0);
}

}  // namespace
