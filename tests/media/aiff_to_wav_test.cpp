/*
 * Builds small AIFF files byte by byte in memory, converts them through a temporary folder and
 * compares the WAV bytes with values worked out by hand. The big-endian writers feed the chunk
 * builders, whose fixed sizes let the refusal test cut or patch a file at known offsets. Results
 * are read back past a 44-byte header, so the size checks matter before samples are trusted. Other
 * tests cover which cached files count as usable and which malformed inputs stop the conversion.
 */
#include "media/aiff_to_wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "singing/singing_test_support.h"
#include "support/helpers.h"

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v)}; }

std::string Comm(uint32_t frames) {
  // The 18 bytes are channels (2), frame count (4), sample size (2) and an 80-bit extended rate
  // (10). The exponent 0x400E is 16383 + 15, which puts the top 16 mantissa bits, 0xAC44, at their
  // integer value: 44100.
  return "COMM" + Be32(18) + Be16(2) + Be32(frames) + Be16(16) + Be16(0x400E) + Be32(0xAC440000u) + Be32(0);
}

// An AIFF file of the given stereo frames; extra bytes follow the sound data.
std::string Aiff(const std::vector<std::pair<int16_t, int16_t>>& frames, const std::string& extra = "") {
  std::string data;
  for (auto [l, r] : frames) data += Be16(uint16_t(l)) + Be16(uint16_t(r));
  // The chunk size counts the two 4-byte offset and block fields too, so one stereo frame gives 8
  // + 4 = 12.
  const std::string ssnd = "SSND" + Be32(8 + uint32_t(data.size())) + Be32(0) + Be32(0) + data;
  const std::string body = "AIFF" + Comm(uint32_t(frames.size())) + ssnd + extra;
  return "FORM" + Be32(uint32_t(body.size())) + body;
}

std::vector<int16_t> WavSamples(const std::string& wav) {
  // Needs at least the 44 header bytes, as the subtraction is unsigned; an odd last byte is
  // dropped by the division.
  std::vector<int16_t> v((wav.size() - 44) / 2);
  std::memcpy(v.data(), wav.data() + 44, v.size() * 2);
  return v;
}

uint32_t Le32(const std::string& s, std::size_t at) {
  // Going through uint8_t keeps a byte such as 0xAC from being sign-extended and setting the
  // higher bits.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

std::string Convert(const std::string& aiff) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.aif", aiff);
  ConvertAiffToWav(dir / "a.aif", dir / "a.wav");
  EXPECT_FALSE(FileExists(dir / "a.wav.tmp"));
  return testsupport::ReadFile(dir / "a.wav");
}

TEST(AiffToWav, AveragesTheChannelsUnderTheProgramsHeader) {
  // The pairs probe rounding and range: -3 / 2 gives -1 and 3 / 2 gives 1, both towards zero,
  // while 32767 + 32767 only averages correctly in a type wider than 16 bits.
  const std::string wav = Convert(Aiff({{1000, 3000}, {-3, 0}, {32767, 32767}, {-32768, -32768}, {3, 0}}));
  ASSERT_EQ(wav.size(), 44u + 10);
  EXPECT_EQ(wav.substr(0, 44), WavFileHeader(10));
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 36 + 10 = 46.
  EXPECT_EQ(Le32(wav, 4), 46u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le32(wav, 24), 44100u);
  EXPECT_EQ(Le32(wav, 28), 88200u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le32(wav, 40), 10u);
  EXPECT_EQ(WavSamples(wav), (std::vector<int16_t>{2000, -1, 32767, -32768, 1}));
}

TEST(AiffToWav, SeveralReadsAndTrailingBytes) {
  std::vector<std::pair<int16_t, int16_t>> frames;
  for (int i = 0; i < 9; ++i) frames.push_back({int16_t(i * 10), int16_t(i * 10 + 2)});
  // Nine frames are eighteen values, so reads of four end with a partial one holding a single
  // frame.
  AiffReadRecords = 4;  // two frames per read
  std::string wav = Convert(Aiff(frames));
  std::vector<int16_t> expected;
  for (int i = 0; i < 9; ++i) expected.push_back(int16_t(i * 10 + 1));
  EXPECT_EQ(WavSamples(wav), expected);
  // A lone value and an odd byte at the end are dropped; the header keeps N.
  AiffReadRecords = 13230000;
  wav = Convert(Aiff({{4, 6}}, Be16(99) + "x"));
  EXPECT_EQ(Le32(wav, 40), 2u);
  EXPECT_EQ(WavSamples(wav), (std::vector<int16_t>{5}));
  // A following chunk is converted as if it were sound.
  wav = Convert(Aiff({{4, 6}}, Be16(100) + Be16(200)));
  EXPECT_EQ(WavSamples(wav), (std::vector<int16_t>{5, 150}));
  // Four bytes of sound were written, yet the header still states the one frame declared by the
  // source.
  EXPECT_EQ(Le32(wav, 40), 2u);
}

TEST(AiffToWav, ReplacesAnOldFileWhole) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.aif", Aiff({{8, 8}, {2, 4}}));
  // The old file is far longer than the new 44 + 4 bytes, so any leftover tail would show in the
  // size.
  testsupport::WriteFile(dir / "a.wav", std::string(5000, 'x'));
  ConvertAiffToWav(dir / "a.aif", dir / "a.wav");
  const std::string wav = testsupport::ReadFile(dir / "a.wav");
  EXPECT_EQ(wav.size(), 48u);
  EXPECT_EQ(WavSamples(wav), (std::vector<int16_t>{8, 3}));
  EXPECT_FALSE(FileExists(dir / "a.wav.tmp"));
}

// What the lessons may load from the cache, and what they build again.
TEST(AiffToWav, ACachedWavIsUsableOnlyWhenItHoldsWhatItsHeaderClaims) {
  testsupport::TempDir dir;
  const std::string converted = Convert(Aiff({{8, 8}, {2, 4}}));
  // The patched cases change header bytes in place: 22 is the channel count, and 24 is the low
  // byte of the rate, turning 0xAC44 (44100) into 0xAC22 (44066).
  struct Case {
    const char* what;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"as converted", converted, true},
      {"no sound at all", WavFileHeader(0), true},
      {"bytes after the sound", converted + "xy", true},
      {"missing", "", false},
      {"empty", "", false},
      {"cut in its header", converted.substr(0, 43), false},
      {"one sound byte short", converted.substr(0, converted.size() - 1), false},
      {"four gigabytes claimed", WavFileHeader(0xFFFFFFF8u) + "abcd", false},
      {"stereo", [&] { std::string s = converted; s[22] = 2; return s; }(), false},
      {"another rate", [&] { std::string s = converted; s[24] = 0x22; return s; }(), false},
      {"not RIFF", [&] { std::string s = converted; s[0] = 'X'; return s; }(), false},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "c.wav";
    // The cases share one path, so the previous file must go first or "missing" would find it.
    std::remove(path.c_str());
    if (std::string(c.what) != "missing") testsupport::WriteFile(path, c.bytes);
    EXPECT_EQ(WavCacheUsable(path), c.usable) << c.what;
  }
}

TEST(AiffToWavDeath, Refusals) {
  testsupport::TempDir dir;
  auto run = [&](const std::string& aiff) {
    testsupport::WriteFile(dir / "b.aif", aiff);
    ConvertAiffToWav(dir / "b.aif", dir / "b.wav");
  };
  const std::string good = Aiff({{1, 1}});
  EXPECT_STOP(kStopAiffOpen, ConvertAiffToWav(dir / "none.aif", dir / "b.wav"));
  // The three cuts fall inside the 12-byte form header, inside the common chunk (bytes 12 to 37)
  // and inside the sound chunk's header, which starts at 38.
  EXPECT_STOP(kStopAiffForm, run(good.substr(0, 10)));
  EXPECT_STOP(kStopAiffComm, run(good.substr(0, 30)));
  EXPECT_STOP(kStopAiffSsnd, run(good.substr(0, 44)));
  std::string notComm = good;
  notComm.replace(12, 4, "CHAN");
  EXPECT_STOP(kStopAiffNotComm, run(notComm));
  // A chunk between the common chunk and the sound chunk.
  std::string between = good;
  between.insert(38, "ANNO" + Be32(0));
  EXPECT_STOP(kStopAiffNotSsnd, run(between));
  // A sound chunk shorter than its own 8-byte offset and block fields.
  for (const uint32_t size : {0u, 7u}) {
    std::string shortSsnd = good;
    shortSsnd.replace(42, 4, Be32(size));
    // Guards the fixed offsets: if the builders' layout shifted, the size patched at 42 would land
    // elsewhere and the case would test something different.
    ASSERT_EQ(shortSsnd.substr(38, 4), "SSND");
    EXPECT_STOP(kStopAiffShortSsnd, run(shortSsnd));
  }
  EXPECT_FALSE(FileExists(dir / "b.wav"));
  EXPECT_FALSE(FileExists(dir / "b.wav.tmp"));
}

}  // namespace
