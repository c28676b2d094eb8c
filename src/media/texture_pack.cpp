#include "media/texture_pack.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "core/stop.h"

namespace {
FILE* PackFile = nullptr;
uint8_t PackRecord[kPackRecordSize];
int32_t PackReadPos = 0;
uint8_t PackCompressed[kPackCompressedSize];
uint8_t PackPixels[kPackPixelsSize];
std::string PackPath;

// What the pack holds cannot be read as pictures.
[[noreturn]] void PackDamaged(int32_t errorHint, int32_t stopNumber) {
  StopOnDamagedFile(errorHint, stopNumber, PackPath);
}

// A pack consists of whole records; a short read means the file ends early.
bool ReadPackRecord(uint8_t* destination) {
  return PackFile != nullptr && std::fread(destination, 1, kPackRecordSize, PackFile) == kPackRecordSize;
}

// Appends the length-field characters [from, to) of the current record to
// the digit text; blanks are skipped, anything else is a bad field.
void TakeFieldCharacters(int32_t from, int32_t to, std::string& digits, int32_t stopNumber) {
  for (int32_t i = from; i < to; ++i) {
    const uint8_t c = PackRecord[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') PackDamaged(1, stopNumber);
    digits.push_back(static_cast<char>(c));
  }
}

int32_t FieldValue(const std::string& digits) {
  if (digits.empty()) PackDamaged(1, 4267);
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) PackDamaged(1, 4267);
  }
  return static_cast<int32_t>(value);
}
}  // namespace

void OpenTexturePack(const std::string& path) {
  if (PackFile != nullptr) CloseTexturePack();
  if (path.empty()) StopProgram(0, 4252);
  PackPath = ResolvePath(path);
  PackFile = std::fopen(PackPath.c_str(), "rb");
  if (PackFile == nullptr) StopOnUnreadableFile(0, 4253, PackPath);
  if (!ReadPackRecord(PackRecord)) PackDamaged(0, 4254);
  static constexpr char kTag[] = "ZOMBRA";
  for (int32_t i = 0; i < 6; ++i)
    if (PackRecord[i] != static_cast<uint8_t>(kTag[i])) PackDamaged(0, 4261 + i);
  PackReadPos = 6;
}

namespace {
// Steps 1 to 4: the next picture's stream into PackCompressed; its length.
int64_t ReadPackedStream(int32_t width, int32_t height) {
  // 1. A record boundary was reached at the end of the previous picture.
  if (PackReadPos == 0 && !ReadPackRecord(PackRecord)) PackDamaged(0, 4269);

  // 2. The length field, possibly cut by a record boundary.
  std::string digits;
  if (PackReadPos + 8 < kPackRecordSize) {
    TakeFieldCharacters(PackReadPos, PackReadPos + 8, digits, 4270);
    PackReadPos += 8;
  } else {
    const int32_t here = kPackRecordSize - PackReadPos;
    TakeFieldCharacters(PackReadPos, kPackRecordSize, digits, 4271);
    if (!ReadPackRecord(PackRecord)) PackDamaged(0, 4273);
    PackReadPos = 0;
    TakeFieldCharacters(0, 8 - here, digits, 4272);
    PackReadPos = 8 - here;
  }

  // 3. The stream length; the picture and the stream must fit the buffers.
  const int64_t area = static_cast<int64_t>(width) * height;
  if (width <= 0 || height <= 0 || area * 4 > kPackPixelsSize) StopProgram(0, 4256);
  const int64_t n = static_cast<int64_t>(FieldValue(digits)) - area;
  if (n <= 0 || n > kPackCompressedSize) PackDamaged(0, 4255);

  // 4. The stream, possibly running over several records.
  const int32_t left = kPackRecordSize - PackReadPos;
  if (n > left) {
    std::memcpy(PackCompressed, PackRecord + PackReadPos, static_cast<std::size_t>(left));
    int64_t copied = left;
    while (n - copied >= kPackRecordSize) {
      if (!ReadPackRecord(PackCompressed + copied)) PackDamaged(0, 4274);
      copied += kPackRecordSize;
    }
    PackReadPos = 0;
    if (n > copied) {
      if (!ReadPackRecord(PackRecord)) PackDamaged(0, 4275);
      const int32_t rest = static_cast<int32_t>(n - copied);
      std::memcpy(PackCompressed + copied, PackRecord, static_cast<std::size_t>(rest));
      PackReadPos = rest;
    }
  } else {
    std::memcpy(PackCompressed, PackRecord + PackReadPos, static_cast<std::size_t>(n));
    PackReadPos += static_cast<int32_t>(n);
  }
  if (PackReadPos == kPackRecordSize) PackReadPos = 0;
  return n;
}

// Steps 1 to 5: the next picture's pixels into PackPixels.
void ReadPackedPixels(int32_t width, int32_t height) {
  const int64_t area = static_cast<int64_t>(width) * height;
  const int64_t n = ReadPackedStream(width, height);

  // 5. A broken stream or one of the wrong size would leave stale pixels of
  // an earlier picture in the texture.
  uLongf produced = kPackPixelsSize;
  if (uncompress(PackPixels, &produced, PackCompressed, static_cast<uLong>(n)) != Z_OK) PackDamaged(0, 4257);
  if (static_cast<int64_t>(produced) != area * 4) PackDamaged(0, 4258);
}

// Step 6: a new texture of the pixels read, bound while it is filled.
uint32_t NewTexture(int32_t wrap) {
  GLuint name = 0;
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLint mode = wrap == 1 ? GL_REPEAT : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return name;
}
}  // namespace

uint32_t LoadPackedTexture(int32_t width, int32_t height, int32_t wrap) {
  ReadPackedPixels(width, height);
  // All mipmap levels; the filters stay at their defaults.
  const uint32_t name = NewTexture(wrap);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, PackPixels);
  glDisable(GL_TEXTURE_2D);
  return name;
}

void SkipPackedPicture(int32_t width, int32_t height) { ReadPackedStream(width, height); }

uint32_t LoadPackedPicture(int32_t width, int32_t height, int32_t wrap) {
  ReadPackedPixels(width, height);
  // Building the levels below would cost more than reading the picture;
  // without them the texture is complete only with a linear minification.
  const uint32_t name = NewTexture(wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, PackPixels);
  glDisable(GL_TEXTURE_2D);
  return name;
}

void CloseTexturePack() {
  if (PackFile == nullptr) return;
  const int result = std::fclose(PackFile);
  PackFile = nullptr;
  PackReadPos = 0;
  if (result != 0) UnhandledError("CloseTexturePack");
}

int32_t PackReadPosition() { return PackReadPos; }
const uint8_t* LastPackedPixels() { return PackPixels; }
