// Texture packs: a run of zlib-compressed RGBA pictures after the tag
// "ZOMBRA", cut into records of 32,768 bytes. There is no directory: the
// reader knows each picture's size, so every picture is preceded only by an
// 8-character decimal field holding its compressed length plus width*height.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

constexpr size_t kPackRecordSize = 32768;

class PackWriter {
 public:
  PackWriter();
  // rgba: width*height*4 bytes, the top row first. Returns false when the
  // picture cannot be stored (wrong size, too large for the reader).
  bool Add(int width, int height, const std::vector<uint8_t>& rgba);
  // The whole file: the stream padded with zero bytes to whole records.
  std::string Finish() const;
  size_t count() const { return count_; }

 private:
  std::string stream_;
  size_t count_ = 0;
};

// The length field of a picture: V = compressed length + width*height, right
// aligned in 8 characters with leading blanks. Empty when V needs more than 8 digits.
std::string PackLengthField(size_t compressedLength, int width, int height);

}  // namespace datagen
