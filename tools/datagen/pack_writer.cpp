/*
 * Compresses pictures into one stream in memory and hands out a padded copy of it. Pictures lie in
 * the file in the order of the Add calls.
 */
#include "pack_writer.h"

#include <zlib.h>

#include <cstdio>

namespace datagen {

namespace {
// The reader's buffers: 8,000,000 bytes of stream and 7,999,999 of pixels.
constexpr size_t kMaxCompressed = 8000000;
constexpr size_t kMaxPixels = 7999999;
}  // namespace

PackWriter::PackWriter() : stream_("ZOMBRA") {}

// 1,000 compressed bytes of a 64x64 picture give 1000 + 4096 = 5096, written as four blanks and
// "5096".
std::string PackLengthField(size_t compressedLength, int width, int height) {
  const unsigned long long v =
      static_cast<unsigned long long>(compressedLength) + static_cast<unsigned long long>(width) * height;
  if (v > 99999999ull) return {};
  char field[16];
  std::snprintf(field, sizeof field, "%8llu", v);
  return std::string(field, 8);
}

// Every check comes before the first append, so a refused picture leaves the stream and the count
// unchanged.
bool PackWriter::Add(int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const size_t pixels = static_cast<size_t>(width) * height * 4;
  if (rgba.size() != pixels || pixels > kMaxPixels) return false;
  uLongf length = compressBound(pixels);
  std::vector<uint8_t> packed(length);
  if (compress2(packed.data(), &length, rgba.data(), pixels, 9) != Z_OK) return false;
  if (length > kMaxCompressed) return false;
  const std::string field = PackLengthField(length, width, height);
  if (field.empty()) return false;
  stream_ += field;
  stream_.append(reinterpret_cast<const char*>(packed.data()), length);
  ++count_;
  return true;
}

std::string PackWriter::Finish() const {
  std::string file = stream_;
  // A stream of 40,000 bytes gets 25,536 zeros and becomes 65,536 long; one that already ends on a
  // record gets none.
  const size_t rest = file.size() % kPackRecordSize;
  if (rest != 0) file.append(kPackRecordSize - rest, '\0');
  return file;
}

}  // namespace datagen
