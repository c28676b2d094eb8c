// The texture-pack reader on good packs (record boundaries in every place
// they can fall) and on a table of broken ones, each of which must end with
// its own logged stop and never with a crash or a texture of stale pixels.
#include "media/texture_pack.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "media_fixtures.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "media/image_sets.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {
using mediatest::PackBuilder;
using mediatest::Picture;

std::vector<uint8_t> TexturePixels(uint32_t name, int width, int height) {
  std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

class TexturePack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
    testsupport::EnsureTestWindow();
  }
  std::string Write(const PackBuilder& pack, const std::string& name = "Images7") {
    const std::string path = dir / name;
    testsupport::WriteFile(path, pack.File());
    return path;
  }
  // Reads every picture of the pack in order and compares the pixels the
  // reader unpacked (and, for power-of-two sizes, the texture's own level 0).
  void ReadAllAndCompare(const PackBuilder& pack) {
    OpenTexturePack(Write(pack));
    for (std::size_t i = 0; i < pack.pictures().size(); ++i) {
      const Picture& p = pack.pictures()[i];
      const uint32_t name = LoadPackedTexture(p.width, p.height, 0);
      ASSERT_NE(name, 0u) << "picture " << i;
      ASSERT_EQ(0, std::memcmp(LastPackedPixels(), p.rgba.data(), p.rgba.size())) << "picture " << i;
      if (PowerOfTwo(p.width) && PowerOfTwo(p.height)) {
        EXPECT_EQ(TexturePixels(name, p.width, p.height), p.rgba) << "picture " << i;
      }
    }
    CloseTexturePack();
  }
  testsupport::TempDir dir;
};

TEST_F(TexturePack, PicturesComeBackInFileOrderWithTheirWrapMode) {
  PackBuilder pack;
  pack.Add(mediatest::PatternPicture(64, 64, 1));
  pack.Add(mediatest::PatternPicture(16, 8, 2));
  pack.Add(mediatest::PatternPicture(230, 100, 3));  // not a power of two: scaled for the mipmaps
  OpenTexturePack(Write(pack));
  const uint32_t a = LoadPackedTexture(64, 64, 1);
  const uint32_t b = LoadPackedTexture(16, 8, 0);
  const uint32_t c = LoadPackedTexture(230, 100, 7);
  EXPECT_EQ(0, std::memcmp(LastPackedPixels(), pack.pictures()[2].rgba.data(), pack.pictures()[2].rgba.size()));
  CloseTexturePack();
  EXPECT_TRUE(a != b && b != c && a != c);
  EXPECT_EQ(TexturePixels(a, 64, 64), pack.pictures()[0].rgba);
  EXPECT_EQ(TexturePixels(b, 16, 8), pack.pictures()[1].rgba);
  struct Wrap {
    uint32_t name;
    GLint mode;
  } wraps[] = {{a, GL_REPEAT}, {b, GL_CLAMP}, {c, GL_CLAMP}};
  for (const Wrap& w : wraps) {
    GLint s = 0, t = 0;
    glBindTexture(GL_TEXTURE_2D, w.name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(s, w.mode);
    EXPECT_EQ(t, w.mode);
  }
  GLboolean on = GL_TRUE;
  glGetBooleanv(GL_TEXTURE_2D, &on);
  EXPECT_EQ(on, GL_FALSE) << "texturing is left off";
}

// A picture drawn at its own size keeps its size and pixels in one level,
// filtered linearly (the default filter would want the levels below); a
// picture read past is not unpacked but leaves the reader at the next one.
TEST_F(TexturePack, PicturesAtTheirOwnSizeAndPicturesReadPast) {
  PackBuilder pack;
  pack.Add(mediatest::PatternPicture(190, 210, 1));
  pack.Add(mediatest::PatternPicture(119, 82, 2));
  pack.Add(mediatest::PatternPicture(230, 100, 3));
  pack.Add(mediatest::PatternPicture(50, 67, 4));
  pack.Add(mediatest::PatternPicture(20, 28, 5));
  OpenTexturePack(Write(pack));
  const uint32_t first = LoadPackedPicture(190, 210, 0);
  SkipPackedPicture(119, 82);
  EXPECT_EQ(0, std::memcmp(LastPackedPixels(), pack.pictures()[0].rgba.data(), pack.pictures()[0].rgba.size()))
      << "nothing unpacked for the picture read past";
  const uint32_t third = LoadPackedPicture(230, 100, 1);
  SkipPackedPicture(50, 67);
  const uint32_t fifth = LoadPackedPicture(20, 28, 0);
  CloseTexturePack();
  struct Expect {
    uint32_t name;
    const Picture& picture;
    GLint wrap;
  } expects[] = {{first, pack.pictures()[0], GL_CLAMP},
                 {third, pack.pictures()[2], GL_REPEAT},
                 {fifth, pack.pictures()[4], GL_CLAMP}};
  for (const Expect& e : expects) {
    glBindTexture(GL_TEXTURE_2D, e.name);
    GLint w = 0, h = 0, minFilter = 0, wrap = 0, below = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &below);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(w, e.picture.width);
    EXPECT_EQ(h, e.picture.height);
    EXPECT_EQ(below, 0) << "no level below the picture";
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(wrap, e.wrap);
    EXPECT_EQ(TexturePixels(e.name, e.picture.width, e.picture.height), e.picture.rgba);
  }
}

// Every level of a texture, level 0 first.
std::vector<std::vector<uint8_t>> TextureLevels(uint32_t name) {
  std::vector<std::vector<uint8_t>> levels;
  glBindTexture(GL_TEXTURE_2D, name);
  for (GLint level = 0;; ++level) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    if (w == 0 || h == 0) return levels;
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    levels.push_back(std::move(px));
  }
}

// A texture's parameters and each level's internal format.
std::vector<GLint> TextureParameters(uint32_t name) {
  std::vector<GLint> p(4);
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &p[0]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &p[1]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &p[2]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &p[3]);
  for (GLint level = 0;; ++level) {
    GLint w = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    if (w == 0) return p;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
    p.push_back(format);
  }
}

// What making a texture leaves behind: the binding, texturing switched off,
// the unpacking alignment.
std::vector<GLint> StateLeft() {
  GLint bound = 0, alignment = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  return {bound, glIsEnabled(GL_TEXTURE_2D), alignment};
}

// Pictures read ahead on the worker make the same textures, level for
// level and parameter for parameter, as pictures read when they are loaded:
// square, oblong, one pixel wide, not a power of two, and at their own size,
// clamped and repeated. Each taken picture's pixels go with it.
TEST_F(TexturePack, PicturesReadAheadMakeTheSameTexturesAsPicturesReadInPlace) {
  PackBuilder pack;
  struct Shape {
    PackedPictureShape shape;
    int32_t wrap;
  };
  const Shape shapes[] = {{{64, 64, true}, 0},    {{32, 8, true}, 1},     {{1, 16, true}, 0},
                          {{230, 100, true}, 1}, {{190, 210, false}, 0}, {{1024, 1024, false}, 1}};
  int seed = 1;
  for (const Shape& s : shapes) pack.Add(mediatest::NoisePicture(s.shape.width, s.shape.height, seed++));
  const std::string path = Write(pack);
  std::vector<uint32_t> inPlace;
  std::vector<std::vector<GLint>> inPlaceLeft;
  OpenTexturePack(path);
  for (const Shape& s : shapes) {
    inPlace.push_back(s.shape.mipmapped ? LoadPackedTexture(s.shape.width, s.shape.height, s.wrap)
                                        : LoadPackedPicture(s.shape.width, s.shape.height, s.wrap));
    inPlaceLeft.push_back(StateLeft());
  }
  CloseTexturePack();
  std::vector<PackedPictureShape> prefetched;
  for (const Shape& s : shapes) prefetched.push_back(s.shape);
  StartPackPrefetch(path, prefetched);
  EXPECT_EQ(TakePrefetchedPicture(path + "x", 0, 64, 64, 0, true), 0u) << "another pack is not read ahead";
  std::vector<uint32_t> aheadNames;
  for (std::size_t k = 0; k < std::size(shapes); ++k) {
    const Shape& s = shapes[k];
    const uint32_t ahead =
        TakePrefetchedPicture(path, static_cast<int32_t>(k), s.shape.width, s.shape.height, s.wrap, s.shape.mipmapped);
    ASSERT_NE(ahead, 0u) << "picture " << k;
    aheadNames.push_back(ahead);
    const std::vector<GLint> left = StateLeft();
    EXPECT_EQ(TakePrefetchedPicture(path, static_cast<int32_t>(k), s.shape.width, s.shape.height, s.wrap,
                                    s.shape.mipmapped),
              0u)
        << "picture " << k << " taken twice";
    EXPECT_EQ(left[0], static_cast<GLint>(ahead)) << "picture " << k;
    EXPECT_EQ(left[0] != 0, inPlaceLeft[k][0] != 0);
    EXPECT_EQ(std::vector<GLint>(left.begin() + 1, left.end()),
              std::vector<GLint>(inPlaceLeft[k].begin() + 1, inPlaceLeft[k].end()))
        << "picture " << k;
    EXPECT_EQ(TextureParameters(ahead), TextureParameters(inPlace[k])) << "picture " << k;
    const auto want = TextureLevels(inPlace[k]);
    const auto got = TextureLevels(ahead);
    ASSERT_EQ(got.size(), want.size()) << "picture " << k;
    for (std::size_t level = 0; level < want.size(); ++level)
      EXPECT_EQ(got[level], want[level]) << "picture " << k << " level " << level;
  }
  EXPECT_EQ(PrefetchedPicturesHeld(), 0) << "taken pictures' pixels are given back";
  EXPECT_TRUE(PackPrefetchRunning());
  FinishPackPrefetch();
  EXPECT_FALSE(PackPrefetchRunning());
  for (const uint32_t name : aheadNames) EXPECT_TRUE(glIsTexture(name)) << "a taken texture outlives the prefetch";
}

// A picture taken in parts makes the texture the picture read in place
// makes, the call that takes it making the texture and each later call
// filling a band of at most a megabyte: a large one, a wide one, one a
// pixel wide. No call returns the name before the texture is whole.
TEST_F(TexturePack, APictureTakenInPartsIsThePictureReadInPlace) {
  PackBuilder pack;
  const struct {
    int32_t width, height, wrap;
  } shapes[] = {{1024, 1024, 0}, {700, 900, 1}, {1, 300, 0}};
  int seed = 3;
  for (const auto& s : shapes) pack.Add(mediatest::NoisePicture(s.width, s.height, seed++));
  const std::string path = Write(pack);
  std::vector<uint32_t> inPlace;
  OpenTexturePack(path);
  for (const auto& s : shapes) inPlace.push_back(LoadPackedPicture(s.width, s.height, s.wrap));
  CloseTexturePack();
  std::vector<PackedPictureShape> prefetched;
  for (const auto& s : shapes) prefetched.push_back({s.width, s.height, false});
  StartPackPrefetch(path, prefetched);
  for (std::size_t k = 0; k < std::size(shapes); ++k) {
    const auto& s = shapes[k];
    // Waits for the worker (a tick would come back later instead).
    ASSERT_TRUE(PassPrefetchedPicture(path, static_cast<int32_t>(k)));
    uint32_t name = 0;
    int calls = 0;
    while (name == 0 && calls < 100000) {
      name = TakePrefetchedPictureInParts(path, static_cast<int32_t>(k), s.width, s.height, s.wrap);
      ++calls;
    }
    ASSERT_NE(name, 0u) << "picture " << k;
    const std::size_t bytes = static_cast<std::size_t>(s.width) * s.height * 4;
    EXPECT_GE(calls, static_cast<int>(1 + (bytes + (1 << 20) - 1) / (1 << 20))) << "picture " << k;
    EXPECT_EQ(TextureParameters(name), TextureParameters(inPlace[k])) << "picture " << k;
    EXPECT_EQ(TextureLevels(name), TextureLevels(inPlace[k])) << "picture " << k;
  }
  FinishPackPrefetch();
  EXPECT_EQ(TakePrefetchedPictureInParts(path, 0, 1024, 1024, 0), 0u) << "no prefetch runs";
}

// The notation pictures read ahead, then loaded; the count of differences
// from the pack read in place, picture by picture in file order.
int NotationReadAheadFaults() {
  DataFolder = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  ReadNotationPicturesAhead();
  int faults = PackPrefetchRunning() ? 0 : 1;
  LoadNotationPictures();
  if (PackPrefetchRunning()) ++faults;
  // The tables in file order, each with its size; the wide score symbols are drawn scaled.
  struct Run {
    uint32_t* names;
    int count;
    int width;
    int height;
    bool scaled;
  } const runs[] = {{&TrebleClefTexture, 1, 86, 144, false},   {&BassClefTexture, 1, 70, 70, false},
                    {KeySignatureTextures, 15, 95, 115, false}, {TimeSignatureTextures, 21, 60, 140, false},
                    {NoteTextures, 4, 50, 67, false},           {NoteTextures + 6, 21, 50, 67, false},
                    {RestTextures, 27, 50, 67, false},          {ExtraNoteTextures, 3, 50, 67, false},
                    {WideScoreTextures, 3, 73, 30, true},       {SymbolTextures, 15, 20, 28, false},
                    {ColumnCoverTextures, 2, 50, 199, false},   {NoteTextures + 27, 1, 50, 67, false}};
  OpenTexturePack(DataFolder + "images.prod/Images7");
  for (const Run& run : runs)
    for (int i = 0; i < run.count; ++i) {
      const uint32_t inPlace =
          run.scaled ? LoadPackedTexture(run.width, run.height, 0) : LoadPackedPicture(run.width, run.height, 0);
      if (run.names[i] == 0 || TextureLevels(run.names[i]) != TextureLevels(inPlace)) {
        std::fprintf(stderr, "differs: %dx%d entry %d\n", run.width, run.height, i);
        ++faults;
      }
    }
  CloseTexturePack();
  return faults;
}

// The notation pack read ahead (from the lesson menu) makes the same
// textures, level for level, as the pack read in place. In a process of its
// own, as the pictures are loaded once per program.
TEST_F(TexturePack, NotationPicturesReadAheadAreThePackReadInPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(NotationReadAheadFaults()), ::testing::ExitedWithCode(0), "");
}

// A prefetch ended before its pictures were taken (the screen was left)
// stops its worker, also in the middle of a long pack.
TEST_F(TexturePack, APrefetchEndedEarlyStopsItsWorker) {
  PackBuilder pack;
  for (int i = 0; i < 40; ++i) pack.Add(mediatest::NoisePicture(256, 256, i));
  const std::string path = Write(pack);
  StartPackPrefetch(path, std::vector<PackedPictureShape>(40, {256, 256, true}));
  const uint32_t taken = TakePrefetchedPicture(path, 0, 256, 256, 0, true);
  EXPECT_NE(taken, 0u);
  // The pictures read ahead and never taken go with the prefetch.
  for (int waited = 0; PrefetchedPicturesHeld() < 2 && waited < 120000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(PrefetchedPicturesHeld(), 2);
  FinishPackPrefetch();
  EXPECT_FALSE(PackPrefetchRunning());
  EXPECT_EQ(PrefetchedPicturesHeld(), 0);
  EXPECT_EQ(TakePrefetchedPicture(path, 1, 256, 256, 0, true), 0u);
  EXPECT_TRUE(glIsTexture(taken));
}

// A prefetch ended in the middle of a long pack reads no further than the
// picture in hand: the pack comes through a pipe, whose writer learns how
// much of it the worker took. The writer sends a few pictures, holds the rest
// until the prefetch is being ended, then sends as long as anyone reads.
TEST_F(TexturePack, APrefetchEndedInTheMiddleOfALongPackReadsNoFurther) {
  constexpr int kPictures = 60;
  PackBuilder pack;
  for (int i = 0; i < kPictures; ++i) pack.Add(mediatest::NoisePicture(256, 256, i));
  const std::string file = pack.File();
  const std::string path = dir / "Images7";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::atomic<bool> ending{false};
  std::size_t sent = 0;
  std::thread writer([&] {
    // A closed reading end is a failed write here, not a signal for the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    auto send = [&](std::size_t until) {
      while (sent < until) {
        const ssize_t n = write(fd, file.data() + sent, std::min<std::size_t>(until - sent, 65536));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
      }
      return true;
    };
    if (send(file.size() * 4 / kPictures)) {
      ending.wait(false);
      send(file.size());
    }
    close(fd);
  });
  StartPackPrefetch(path, std::vector<PackedPictureShape>(kPictures, {256, 256, true}));
  EXPECT_NE(TakePrefetchedPicture(path, 0, 256, 256, 0, true), 0u);
  ending = true;
  ending.notify_all();
  FinishPackPrefetch();
  writer.join();
  EXPECT_FALSE(PackPrefetchRunning());
  EXPECT_LT(sent, file.size() / 2) << "the worker read on after its prefetch was ended";
}

// A prefetch is ended without waiting for its worker, whose picture in hand
// (here: the pack's opening, which waits for the pipe's writer) would hold
// the tick that turned the page: the worker ends on its own once it has
// finished, and frees what it read.
TEST_F(TexturePack, APrefetchIsEndedWithoutWaitingForItsWorker) {
  const std::string path = dir / "Images7";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  StartPackPrefetch(path, std::vector<PackedPictureShape>(4, {256, 256, true}));
  auto ending = std::async(std::launch::async, [] { FinishPackPrefetch(); });
  const bool endedAtOnce = ending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The writer comes either way, so that no worker is left waiting: an empty pack.
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  close(fd);
  ending.wait();
  EXPECT_TRUE(endedAtOnce) << "ending the prefetch waited for its worker";
  EXPECT_FALSE(PackPrefetchRunning());
  for (int waited = 0; PackPrefetchesEnding() > 0 && waited < 60000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(PackPrefetchesEnding(), 0) << "the ended prefetch's worker did not end";
}

// A program that ends while the worker is reading pictures ends cleanly
// with its own exit code: the worker is stopped before its buffers go. In a
// process of its own, which owns its window.
TEST_F(TexturePack, AProgramEndingWhileTexturesAreMadeAheadEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PackBuilder pack;
  for (int i = 0; i < 24; ++i) pack.Add(mediatest::NoisePicture(512, 512, i));
  const std::string path = Write(pack);
  EXPECT_EXIT(
      {
        StartPackPrefetch(path, std::vector<PackedPictureShape>(24, {512, 512, false}));
        if (TakePrefetchedPicture(path, 0, 512, 512, 0, false) == 0) std::_Exit(98);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(TexturePack, LengthFieldsWithBlanksAnywhere) {
  const Picture p = mediatest::PatternPicture(32, 16, 5);
  const std::string z = mediatest::Compress(p.rgba, 9);
  const std::string v = std::to_string(z.size() + 32 * 16);
  ASSERT_LE(v.size(), 4u);
  const std::string padded = std::string(6 - v.size(), '0') + v;  // "  000123" style
  std::string spread;                                               // "1 2 3   " style
  for (char c : v) spread += std::string(1, c) + " ";
  spread.resize(8, ' ');
  for (const std::string& field : {"  " + padded, spread}) {
    PackBuilder pack;
    pack.AddRaw(field + z);
    OpenTexturePack(Write(pack));
    LoadPackedTexture(32, 16, 0);
    EXPECT_EQ(0, std::memcmp(LastPackedPixels(), p.rgba.data(), p.rgba.size())) << "field '" << field << "'";
    CloseTexturePack();
  }
}

TEST_F(TexturePack, FieldAndStreamBoundariesAtEveryPlaceOfARecord) {
  struct Case {
    const char* what;
    std::size_t fieldAt;  // where the tested picture's field starts
  } cases[] = {
      {"field cut 5 + 3 by the record end", 32768 - 5},
      {"field ends exactly at the record end", 32768 - 8},
      {"field one byte before the last full fit", 32768 - 9},
      {"field starts a record", 32768},
  };
  for (const Case& c : cases) {
    PackBuilder pack;
    pack.FillTo(c.fieldAt);
    ASSERT_EQ(pack.size(), c.fieldAt) << c.what;
    pack.Add(mediatest::PatternPicture(32, 32, 9));
    pack.Add(mediatest::PatternPicture(8, 8, 10));
    SCOPED_TRACE(c.what);
    ReadAllAndCompare(pack);
  }
}

TEST_F(TexturePack, StreamEndingExactlyAtTheRecordEndLeavesPositionZero) {
  PackBuilder pack;
  const Picture last = mediatest::PatternPicture(16, 16, 4);
  const std::size_t lastLength = mediatest::Compress(last.rgba, 0).size();
  pack.FillTo(32768 - 8 - lastLength);
  pack.Add(last, 0);
  ASSERT_EQ(pack.size(), 32768u);
  pack.Add(mediatest::PatternPicture(4, 4, 11));
  OpenTexturePack(Write(pack));
  for (std::size_t i = 0; i + 1 < pack.pictures().size(); ++i)
    LoadPackedTexture(pack.pictures()[i].width, pack.pictures()[i].height, 0);
  EXPECT_EQ(PackReadPosition(), 0);
  LoadPackedTexture(4, 4, 0);
  EXPECT_EQ(0, std::memcmp(LastPackedPixels(), pack.pictures().back().rgba.data(), 64));
  CloseTexturePack();
}

TEST_F(TexturePack, StreamsLongerThanThreeRecords) {
  PackBuilder pack;
  pack.Add(mediatest::PatternPicture(8, 8, 1));
  pack.Add(mediatest::NoisePicture(256, 128, 2));  // about 131 KB of stream
  ASSERT_GT(pack.size(), 4u * 32768u);
  pack.Add(mediatest::NoisePicture(128, 128, 3));
  pack.Add(mediatest::PatternPicture(2, 2, 4));
  ReadAllAndCompare(pack);
}

TEST_F(TexturePack, MascotSizedWorkedExample) {
  // 230 x 100 with a stream of n bytes has the field value n + 23,000.
  PackBuilder pack;
  pack.Add(mediatest::PatternPicture(230, 100, 6));
  const std::string& s = pack.stream();
  const long long n = static_cast<long long>(s.size()) - 14;
  EXPECT_EQ(std::stoll(s.substr(6, 8)), n + 23000);
  ReadAllAndCompare(pack);
}

// ---- broken packs ------------------------------------------------------------

struct Broken {
  const char* what;
  int32_t stop;
  int32_t hint;
  // Builds the file; returns the sizes of the pictures to read in order.
  std::string (*make)(std::vector<std::pair<int, int>>& reads);
};

std::string GoodOne(std::vector<std::pair<int, int>>& reads) {
  PackBuilder pack;
  pack.Add(mediatest::PatternPicture(16, 16, 1));
  reads = {{16, 16}};
  return pack.File();
}

const Broken kBroken[] = {
    {"empty file", 4254, 0, [](auto&) { return std::string(); }},
    {"shorter than one record", 4254, 0, [](auto& r) { return GoodOne(r).substr(0, 100); }},
    {"first tag letter wrong (and the last)", 4261, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       f[0] = 'X';
       f[5] = 'X';
       return f;
     }},
    {"last tag letter wrong", 4266, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       f[5] = 'a';
       return f;
     }},
    {"letter in a length field", 4270, 1,
     [](auto& r) {
       std::string f = GoodOne(r);
       f[9] = 'x';
       return f;
     }},
    {"length field of blanks only", 4267, 1,
     [](auto& r) {
       std::string f = GoodOne(r);
       f.replace(6, 8, "        ");
       return f;
     }},
    {"length field below the picture's area (negative stream length)", 4255, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       f.replace(6, 8, mediatest::Field(100));
       return f;
     }},
    {"length field beyond the stream buffer", 4255, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       f.replace(6, 8, mediatest::Field(99999999));
       return f;
     }},
    {"length field larger than the rest of the file", 4275, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       f.replace(6, 8, mediatest::Field(16 * 16 + 40000));
       return f;
     }},
    {"file cut inside a long stream", 4274, 0,
     [](auto& r) {
       PackBuilder pack;
       pack.Add(mediatest::NoisePicture(256, 128, 2));
       r = {{256, 128}};
       return pack.File().substr(0, 2 * 32768);
     }},
    {"file ends where the next picture should be", 4269, 0,
     [](auto& r) {
       PackBuilder pack;
       pack.FillTo(32768);
       for (const Picture& p : pack.pictures()) r.push_back({p.width, p.height});
       r.push_back({4, 4});
       return pack.File();
     }},
    {"file ends inside a length field", 4273, 0,
     [](auto& r) {
       PackBuilder pack;
       pack.FillTo(32768 - 3);
       for (const Picture& p : pack.pictures()) r.push_back({p.width, p.height});
       r.push_back({4, 4});
       pack.AddRaw("   ");
       return pack.File();
     }},
    {"corrupt zlib stream", 4257, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       for (int i = 16; i < 40; ++i) f[i] = static_cast<char>(f[i] ^ 0x5a);
       return f;
     }},
    {"stream of a smaller picture", 4258, 0,
     [](auto& r) {
       PackBuilder pack;
       const Picture small = mediatest::PatternPicture(8, 8, 3);
       const std::string z = mediatest::Compress(small.rgba, 9);
       pack.AddRaw(mediatest::Field(static_cast<long long>(z.size()) + 16 * 16) + z);
       r = {{16, 16}};
       return pack.File();
     }},
    {"stream of a larger picture", 4258, 0,
     [](auto& r) {
       PackBuilder pack;
       const Picture big = mediatest::PatternPicture(32, 32, 3);
       const std::string z = mediatest::Compress(big.rgba, 9);
       pack.AddRaw(mediatest::Field(static_cast<long long>(z.size()) + 16 * 16) + z);
       r = {{16, 16}};
       return pack.File();
     }},
    {"picture larger than the pixel buffer", 4256, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       r = {{2000, 1000}};
       return f;
     }},
    {"picture of width 0", 4256, 0,
     [](auto& r) {
       std::string f = GoodOne(r);
       r = {{0, 16}};
       return f;
     }},
};

class BrokenPack : public ::testing::TestWithParam<Broken> {
 protected:
  // Writes the case's pack, reads its pictures with read(path, sizes) in a
  // child that owns the window, and checks the child's stop and log line.
  void ExpectStop(const std::function<void(const std::string&, const std::vector<std::pair<int, int>>&)>& read) {
    const Broken& c = GetParam();
    testsupport::TempDir dir;
    std::vector<std::pair<int, int>> reads;
    const std::string file = c.make(reads);
    if (reads.empty()) reads = {{16, 16}};
    testsupport::WriteFile(dir / "Images6", file);
    const std::string log = dir / "debug.txt";
    EXPECT_EXIT(
        {
          if (!CreateLogFile(log)) std::_Exit(99);
          // The window belongs to the child: a forked GL context cannot end cleanly.
          testsupport::EnsureTestWindow();
          read(dir / "Images6", reads);
          std::_Exit(98);  // the broken pack was read without a stop
        },
        ::testing::ExitedWithCode(StopExitCode(c.stop)), "");
    EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(c.hint, c.stop) + "\r\n");
  }
};

TEST_P(BrokenPack, EndsWithItsStopAndLogLine) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
  ExpectStop([](const std::string& pack, const std::vector<std::pair<int, int>>& reads) {
    OpenTexturePack(pack);
    for (auto [w, h] : reads) LoadPackedTexture(w, h, 0);
  });
}

// Read ahead on the worker, the same broken pack ends with the same stop and
// log line once the picture it fails at is taken.
TEST_P(BrokenPack, ReadAheadEndsWithTheSameStopAndLogLine) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
  ExpectStop([](const std::string& pack, const std::vector<std::pair<int, int>>& reads) {
    std::vector<PackedPictureShape> shapes;
    for (auto [w, h] : reads) shapes.push_back({w, h, true});
    StartPackPrefetch(pack, shapes);
    for (std::size_t k = 0; k < reads.size(); ++k)
      TakePrefetchedPicture(pack, static_cast<int32_t>(k), reads[k].first, reads[k].second, 0, true);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenPack, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name + "_" + std::to_string(info.param.stop);
                         });

TEST(TexturePackOpen, MissingPackStopsWith4253) {
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        OpenTexturePack(dir / "images.prod/Images99");
      },
      ::testing::ExitedWithCode(StopExitCode(4253)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 4253) + "\r\n");
}

}  // namespace
