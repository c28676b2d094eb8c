// A small texture-pack reader for the tests, written from the format alone
// (not sharing code with the writer): the tag, then per picture an
// 8-character length field (digits and blanks) holding the compressed length
// plus width*height, and a zlib stream of RGBA rows; whole 32,768-byte records.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace packtest {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  uint8_t Alpha(int x, int yFromBottom) const {
    return rgba[(static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 4 + 3];
  }
};

struct Size {
  int width, height;
};

// Reads the pictures of the given sizes; false with a reason on any fault,
// including bytes other than zero padding after the last picture.
inline bool ReadPack(const std::string& file, const std::vector<Size>& sizes, std::vector<Picture>& out,
                     std::string& why) {
  out.clear();
  if (file.size() == 0 || file.size() % 32768 != 0) {
    why = "file size " + std::to_string(file.size()) + " is not whole records";
    return false;
  }
  if (file.compare(0, 6, "ZOMBRA") != 0) {
    why = "no tag";
    return false;
  }
  size_t pos = 6;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Size s = sizes[i];
    if (pos + 8 > file.size()) {
      why = "picture " + std::to_string(i) + ": file ends in its length field";
      return false;
    }
    long long v = 0;
    int digits = 0;
    for (int k = 0; k < 8; ++k) {
      const char c = file[pos + k];
      if (c == ' ') continue;
      if (c < '0' || c > '9') {
        why = "picture " + std::to_string(i) + ": bad character in its length field";
        return false;
      }
      v = v * 10 + (c - '0');
      ++digits;
    }
    pos += 8;
    const long long n = v - static_cast<long long>(s.width) * s.height;
    if (digits == 0 || n <= 0 || pos + n > file.size()) {
      why = "picture " + std::to_string(i) + ": stream length " + std::to_string(n) + " does not fit";
      return false;
    }
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.rgba.resize(static_cast<size_t>(s.width) * s.height * 4);
    uLongf length = p.rgba.size();
    if (uncompress(p.rgba.data(), &length, reinterpret_cast<const Bytef*>(file.data() + pos), n) != Z_OK ||
        length != p.rgba.size()) {
      why = "picture " + std::to_string(i) + ": stream does not decompress to " + std::to_string(s.width) + "x" +
            std::to_string(s.height) + " RGBA";
      return false;
    }
    pos += n;
    out.push_back(std::move(p));
  }
  // Only padding may follow, and no more than the rest of the last record.
  if (file.size() - pos >= 32768) {
    why = "a whole record or more after the last picture";
    return false;
  }
  for (size_t k = pos; k < file.size(); ++k)
    if (file[k] != '\0') {
      why = "data after the last picture";
      return false;
    }
  return true;
}

}  // namespace packtest
