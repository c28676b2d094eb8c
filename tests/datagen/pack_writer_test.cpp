// The pack writer against the test's own reader, with streams cut at record
// boundaries in awkward places.
#include <gtest/gtest.h>

#include <random>

#include "../../tools/datagen/pack_writer.cpp"  // the writer is part of the data builder, not the library
#include "pack_reader.h"

namespace {

std::vector<uint8_t> Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (auto& b : px) b = static_cast<uint8_t>(rng());
  return px;
}

TEST(PackWriter, LengthFieldHoldsStreamLengthPlusArea) {
  // A 230 x 100 picture with a 12,345-byte stream has the field value 35,345.
  EXPECT_EQ(datagen::PackLengthField(12345, 230, 100), "   35345");
  EXPECT_EQ(datagen::PackLengthField(1, 1, 1), "       2");
  EXPECT_EQ(datagen::PackLengthField(99999999, 0, 0), "99999999");
  EXPECT_EQ(datagen::PackLengthField(99999999, 1, 1), "");  // would need nine digits
}

TEST(PackWriter, ManyPicturesAcrossRecordsReadBack) {
  // Incompressible pictures of varied sizes make streams and length fields
  // cross record boundaries at many offsets.
  datagen::PackWriter pack;
  std::vector<packtest::Size> sizes;
  std::vector<std::vector<uint8_t>> pixels;
  for (int i = 0; i < 40; ++i) {
    const int w = 7 + i * 13 % 97, h = 3 + i * 7 % 61;
    pixels.push_back(Noise(w, h, i));
    sizes.push_back({w, h});
    ASSERT_TRUE(pack.Add(w, h, pixels.back()));
  }
  const std::string file = pack.Finish();
  EXPECT_EQ(file.size() % 32768, 0u);
  EXPECT_GT(file.size(), 3u * 32768);
  std::vector<packtest::Picture> read;
  std::string why;
  ASSERT_TRUE(packtest::ReadPack(file, sizes, read, why)) << why;
  for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].rgba, pixels[i]) << "picture " << i;
}

TEST(PackWriter, RefusesWrongOrOversizedPictures) {
  datagen::PackWriter pack;
  EXPECT_FALSE(pack.Add(4, 4, std::vector<uint8_t>(4 * 4 * 4 - 1)));
  EXPECT_FALSE(pack.Add(0, 4, {}));
  // 2000 x 1000 RGBA is 8,000,000 bytes, beyond the reader's 7,999,999.
  EXPECT_FALSE(pack.Add(2000, 1000, std::vector<uint8_t>(8000000)));
  EXPECT_EQ(pack.count(), 0u);
  // An empty pack is the tag padded to one record.
  const std::string file = pack.Finish();
  ASSERT_EQ(file.size(), 32768u);
  EXPECT_EQ(file.substr(0, 6), "ZOMBRA");
}

}  // namespace
