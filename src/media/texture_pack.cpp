#include "media/texture_pack.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "gui/shapes.h"
#include "platform/job_queue.h"
#include "platform/paths.h"
#include "core/stop.h"

namespace {
// How a pack read fails: the stop and the routine that reports it.
enum class FaultKind { Plain, Unreadable, Damaged };
struct PackFault {
  FaultKind kind;
  int32_t hint;
  int32_t stop;
};

// One pack being read. On the main thread a fault stops the program at once;
// a reader on a worker thread throws it, for the main thread to stop with.
class PackReader {
 public:
  explicit PackReader(bool throws) : throws_(throws) {}
  ~PackReader() { Close(); }
  PackReader(const PackReader&) = delete;
  PackReader& operator=(const PackReader&) = delete;

  const std::string& path() const { return path_; }
  int32_t readPosition() const { return readPos_; }
  uint8_t* pixels() {
    if (!pixels_) pixels_.reset(new uint8_t[kPackPixelsSize]);
    return pixels_.get();
  }

  [[noreturn]] void Fail(FaultKind kind, int32_t hint, int32_t stop) const {
    if (throws_) throw PackFault{kind, hint, stop};
    Raise(PackFault{kind, hint, stop}, path_);
  }
  [[noreturn]] static void Raise(const PackFault& f, const std::string& path) {
    if (f.kind == FaultKind::Unreadable) StopOnUnreadableFile(f.hint, f.stop, path);
    if (f.kind == FaultKind::Damaged) StopOnDamagedFile(f.hint, f.stop, path);
    StopProgram(f.hint, f.stop);
  }

  void Open(const std::string& path) {
    if (file_ != nullptr) Close();
    if (path.empty()) Fail(FaultKind::Plain, 0, 4252);
    path_ = ResolvePath(path);
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) Fail(FaultKind::Unreadable, 0, 4253);
    if (!ReadRecord(record_)) Damaged(0, 4254);
    static constexpr char kTag[] = "ZOMBRA";
    for (int32_t i = 0; i < 6; ++i)
      if (record_[i] != static_cast<uint8_t>(kTag[i])) Damaged(0, 4261 + i);
    readPos_ = 6;
  }

  // False when closing failed.
  bool Close() {
    if (file_ == nullptr) return true;
    const int result = std::fclose(file_);
    file_ = nullptr;
    readPos_ = 0;
    return result == 0;
  }

  // Reads the next picture's compressed stream into the compressed buffer;
  // returns its length.
  int64_t ReadStream(int32_t width, int32_t height) {
    // A record boundary was reached at the end of the previous picture.
    if (readPos_ == 0 && !ReadRecord(record_)) Damaged(0, 4269);
    // The length field, possibly cut by a record boundary.
    std::string digits;
    if (readPos_ + 8 < kPackRecordSize) {
      TakeFieldCharacters(readPos_, readPos_ + 8, digits, 4270);
      readPos_ += 8;
    } else {
      const int32_t here = kPackRecordSize - readPos_;
      TakeFieldCharacters(readPos_, kPackRecordSize, digits, 4271);
      if (!ReadRecord(record_)) Damaged(0, 4273);
      readPos_ = 0;
      TakeFieldCharacters(0, 8 - here, digits, 4272);
      readPos_ = 8 - here;
    }
    // The stream length; the picture and the stream must fit the buffers.
    const int64_t area = static_cast<int64_t>(width) * height;
    if (width <= 0 || height <= 0 || area * 4 > kPackPixelsSize) Fail(FaultKind::Plain, 0, 4256);
    const int64_t n = static_cast<int64_t>(FieldValue(digits)) - area;
    if (n <= 0 || n > kPackCompressedSize) Damaged(0, 4255);
    if (!compressed_) compressed_.reset(new uint8_t[kPackCompressedSize]);
    uint8_t* const compressed = compressed_.get();
    // The stream, possibly running over several records.
    const int32_t left = kPackRecordSize - readPos_;
    if (n > left) {
      std::memcpy(compressed, record_ + readPos_, static_cast<std::size_t>(left));
      int64_t copied = left;
      while (n - copied >= kPackRecordSize) {
        if (!ReadRecord(compressed + copied)) Damaged(0, 4274);
        copied += kPackRecordSize;
      }
      readPos_ = 0;
      if (n > copied) {
        if (!ReadRecord(record_)) Damaged(0, 4275);
        const int32_t rest = static_cast<int32_t>(n - copied);
        std::memcpy(compressed + copied, record_, static_cast<std::size_t>(rest));
        readPos_ = rest;
      }
    } else {
      std::memcpy(compressed, record_ + readPos_, static_cast<std::size_t>(n));
      readPos_ += static_cast<int32_t>(n);
    }
    if (readPos_ == kPackRecordSize) readPos_ = 0;
    return n;
  }

  // Reads and unpacks the next picture's pixels into the pixel buffer, or
  // into `into` (room for width * height * 4 bytes) where one is given.
  void ReadPixels(int32_t width, int32_t height, uint8_t* into = nullptr) {
    const int64_t area = static_cast<int64_t>(width) * height;
    const int64_t n = ReadStream(width, height);
    const uLongf room = into != nullptr ? static_cast<uLongf>(area * 4) : kPackPixelsSize;
    if (into == nullptr) into = pixels();
    // A broken stream or one of the wrong size would leave stale pixels of
    // an earlier picture in the texture. A stream that holds more than the
    // picture fills a room of the picture's size and stops there.
    uLongf produced = room;
    const int result = uncompress(into, &produced, compressed_.get(), static_cast<uLong>(n));
    const bool overfull = result == Z_BUF_ERROR && produced == room && static_cast<int64_t>(room) == area * 4;
    if (result != Z_OK && !overfull) Damaged(0, 4257);
    if (overfull || static_cast<int64_t>(produced) != area * 4) Damaged(0, 4258);
  }

 private:
  // What the pack holds cannot be read as pictures.
  [[noreturn]] void Damaged(int32_t hint, int32_t stop) const { Fail(FaultKind::Damaged, hint, stop); }

  // A pack consists of whole records; a short read means the file ends early.
  bool ReadRecord(uint8_t* destination) {
    return file_ != nullptr && std::fread(destination, 1, kPackRecordSize, file_) == kPackRecordSize;
  }

  // Appends the length-field characters [from, to) of the current record to
  // the digit text; blanks are skipped, anything else is a bad field.
  void TakeFieldCharacters(int32_t from, int32_t to, std::string& digits, int32_t stopNumber) const {
    for (int32_t i = from; i < to; ++i) {
      const uint8_t c = record_[i];
      if (c == ' ') continue;
      if (c < '0' || c > '9') Damaged(1, stopNumber);
      digits.push_back(static_cast<char>(c));
    }
  }

  int32_t FieldValue(const std::string& digits) const {
    if (digits.empty()) Damaged(1, 4267);
    int64_t value = 0;
    for (char c : digits) {
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) Damaged(1, 4267);
    }
    return static_cast<int32_t>(value);
  }

  bool throws_;
  FILE* file_ = nullptr;
  uint8_t record_[kPackRecordSize];
  int32_t readPos_ = 0;
  // Made at the first picture and left unfilled: a small picture touches only
  // the pages it uses of these 8 MB.
  std::unique_ptr<uint8_t[]> compressed_;
  std::unique_ptr<uint8_t[]> pixels_;
  std::string path_;
};

// The main thread's reader, behind the open/load/close routines.
PackReader& Pack() {
  static PackReader* reader = new PackReader(false);
  return *reader;
}
}  // namespace

void OpenTexturePack(const std::string& path) { Pack().Open(path); }

namespace {
void ReadPackedPixels(int32_t width, int32_t height) { Pack().ReadPixels(width, height); }

// Binds a pack's texture with its mode and wrapping, ready to be filled.
void BindPackTexture(GLuint name, int32_t wrap) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLint mode = wrap == 1 ? GL_REPEAT : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// A new texture for the pixels read, bound while it is filled.
uint32_t NewTexture(int32_t wrap) {
  GLuint name = 0;
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &name);
  BindPackTexture(name, wrap);
  return name;
}

// A texture of every mipmap level, built from the picture's pixels; the
// filters stay at their defaults.
uint32_t UploadMipmapped(const uint8_t* pixels, int32_t width, int32_t height, int32_t wrap) {
  const uint32_t name = NewTexture(wrap);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glDisable(GL_TEXTURE_2D);
  return name;
}
}  // namespace

uint32_t LoadPackedTexture(int32_t width, int32_t height, int32_t wrap) {
  ReadPackedPixels(width, height);
  return UploadMipmapped(Pack().pixels(), width, height, wrap);
}

void SkipPackedPicture(int32_t width, int32_t height) { Pack().ReadStream(width, height); }

uint32_t LoadPackedPicture(int32_t width, int32_t height, int32_t wrap) {
  ReadPackedPixels(width, height);
  return UploadPackedPicture(Pack().pixels(), width, height, wrap);
}

uint32_t UploadPackedPicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t wrap) {
  // Building the levels below would cost more than reading the picture;
  // without them the texture is complete only with a linear minification.
  const uint32_t name = NewTexture(wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glDisable(GL_TEXTURE_2D);
  return name;
}

PictureCrop ShownPart(const uint8_t* pixels, int32_t width, int32_t height) {
  int32_t x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<std::size_t>(y) * width * 4;
    int32_t first = 0;
    while (first < width && row[first * 4 + 3] == 0) ++first;
    if (first == width) continue;
    int32_t last = width - 1;
    while (row[last * 4 + 3] == 0) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) return {0, 0, 1, 1};
  x0 = std::max(0, x0 - 1);
  y0 = std::max(0, y0 - 1);
  x1 = std::min(width - 1, x1 + 1);
  y1 = std::min(height - 1, y1 + 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {
bool Whole(const PictureCrop& c, int32_t width, int32_t height) {
  return c.x == 0 && c.y == 0 && c.width == width && c.height == height;
}

std::vector<uint8_t> CropPixels(const uint8_t* pixels, int32_t width, const PictureCrop& c) {
  std::vector<uint8_t> part(static_cast<std::size_t>(c.width) * c.height * 4);
  for (int32_t y = 0; y < c.height; ++y)
    std::memcpy(part.data() + static_cast<std::size_t>(y) * c.width * 4,
                pixels + (static_cast<std::size_t>(c.y + y) * width + c.x) * 4, static_cast<std::size_t>(c.width) * 4);
  return part;
}

// The bound texture made the trimmed picture of that crop: beyond its part
// the clear border, and the quad's coordinates noted for the texture.
void MarkCropped(uint32_t name, const PictureCrop& c, int32_t width, int32_t height) {
  static const GLfloat kClear[4] = {0, 0, 0, 0};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kClear);
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  SetTextureCrop(name, {static_cast<float>(-c.x) / w, static_cast<float>(width - c.x) / w, static_cast<float>(-c.y) / h,
                        static_cast<float>(height - c.y) / h});
}

// A trimmed picture's texture from the pixels of its part.
uint32_t UploadCroppedPicture(const uint8_t* part, const PictureCrop& c, int32_t width, int32_t height) {
  if (Whole(c, width, height)) return UploadPackedPicture(part, width, height, 0);
  const uint32_t name = NewTexture(0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, part);
  MarkCropped(name, c, width, height);
  glDisable(GL_TEXTURE_2D);
  return name;
}
}  // namespace

std::vector<uint32_t> MakeTextureOfEachKind() {
  const std::vector<uint8_t> white(5 * 5 * 4, 255);
  return {UploadPackedPicture(white.data(), 3, 3, 0), UploadPackedPicture(white.data(), 4, 4, 0),
          UploadCroppedPicture(white.data(), {0, 0, 3, 3}, 4, 4), UploadCroppedPicture(white.data(), {0, 0, 4, 4}, 5, 5),
          UploadMipmapped(white.data(), 4, 4, 0)};
}

uint32_t LoadTrimmedPicture(int32_t width, int32_t height) {
  ReadPackedPixels(width, height);
  const uint8_t* pixels = Pack().pixels();
  const PictureCrop c = ShownPart(pixels, width, height);
  if (Whole(c, width, height)) return UploadPackedPicture(pixels, width, height, 0);
  return UploadCroppedPicture(CropPixels(pixels, width, c).data(), c, width, height);
}

void DeletePackedTexture(uint32_t name) {
  ForgetTextureCrop(name);
  const GLuint n = name;
  glDeleteTextures(1, &n);
}

void CloseTexturePack() {
  if (!Pack().Close()) UnhandledError("CloseTexturePack");
}

int32_t PackReadPosition() { return Pack().readPosition(); }

const uint8_t* LastPackedPixels() { return Pack().pixels(); }

// --- pictures read ahead ------------------------------------------------------------------

namespace {
bool PowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The levels below a picture of power-of-two sides, each the 2 x 2 average
// of the one above, as the mipmap builder makes them.
void AddMipmapLevels(std::vector<std::vector<uint8_t>>& levels, int32_t width, int32_t height) {
  while (width > 1 || height > 1) {
    const int32_t w = std::max(1, width / 2), h = std::max(1, height / 2);
    const std::vector<uint8_t>& above = levels.back();
    std::vector<uint8_t> below(static_cast<std::size_t>(w) * h * 4);
    const int32_t dx = width > 1 ? 4 : 0, dy = height > 1 ? width * 4 : 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const std::size_t a = (static_cast<std::size_t>(y) * 2 * width + static_cast<std::size_t>(x) * 2) * 4;
        for (int32_t c = 0; c < 4; ++c) {
          // A row or column one pixel thin averages pairs, without rounding.
          const int value = dx == 0 || dy == 0
                                ? (above[a + c] + above[a + c + dx + dy]) / 2
                                : (above[a + c] + above[a + c + dx] + above[a + c + dy] + above[a + c + dy + dx] + 2) / 4;
          below[(static_cast<std::size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>(value);
        }
      }
    levels.push_back(std::move(below));
    width = w;
    height = h;
  }
}

// One picture read ahead: its levels, made into a texture where it is taken.
struct PrefetchedPicture {
  std::vector<std::vector<uint8_t>> levels;  // a trimmed picture's: its part
  PictureCrop crop{};                        // a trimmed picture's part
  std::size_t bytes() const {
    std::size_t n = 0;
    for (const std::vector<uint8_t>& level : levels) n += level.size();
    return n;
  }
};

// The unpacked pictures a read-ahead holds before the screen takes them: the
// worker reads on as the screen takes them, so a pack never lies in memory
// twice (once unpacked, once as textures). A picture larger than this is
// read all the same, alone.
constexpr std::size_t kReadAheadBytes = 16u << 20;

// The worker only reads and unpacks: textures are made on the window's
// thread, since a second context sharing the window's, making textures while
// the window draws, crashes Mesa's software renderer. The main thread and
// the read-ahead's job share it; the job frees it as it ends when the main
// thread has let go of it.
class PackPrefetch {
 public:
  PackPrefetch(std::string path, std::vector<PackedPictureShape> shapes)
      : path_(std::move(path)), shapes_(std::move(shapes)), pictures_(shapes_.size()) {}
  PackPrefetch(const PackPrefetch&) = delete;
  PackPrefetch& operator=(const PackPrefetch&) = delete;

  const std::string& path() const { return path_; }

  // The worker finishes the picture in hand and ends; what it read goes.
  void End() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    room_.notify_all();
  }

  bool Finished() {
    std::lock_guard<std::mutex> hold(lock_);
    return finished_;
  }

  // Waits for picture k; a fault met before it is raised here. Once taken
  // (claimed), the picture belongs to the caller, who gives its levels back.
  // The pictures before k not taken are no longer wanted.
  PrefetchedPicture* Take(int32_t k, bool claim) {
    if (k < 0 || k >= static_cast<int32_t>(pictures_.size())) return nullptr;
    std::unique_lock<std::mutex> hold(lock_);
    PassOver(k);
    ready_.wait(hold, [&] { return read_ > k || faulted_; });
    if (read_ > k) {
      PrefetchedPicture& picture = pictures_[static_cast<std::size_t>(k)];
      if (claim && !taken_[static_cast<std::size_t>(k)]) {
        taken_[static_cast<std::size_t>(k)] = true;
        held_ -= picture.bytes();
        PassOver(k + 1);
        room_.notify_all();
      }
      return &picture;
    }
    const PackFault fault = fault_;
    const std::string faultPath = faultPath_;
    hold.unlock();
    PackReader::Raise(fault, faultPath);
  }

  bool Ready(int32_t k) {
    std::lock_guard<std::mutex> hold(lock_);
    return read_ > k || faulted_;
  }

  int32_t Held() {
    std::lock_guard<std::mutex> hold(lock_);
    int32_t held = 0;
    for (int32_t k = 0; k < read_; ++k)
      if (!taken_[static_cast<std::size_t>(k)] && !pictures_[static_cast<std::size_t>(k)].levels.empty()) ++held;
    return held;
  }

  // The worker's job: the pack read in order until its end, a fault or End.
  void Read() {
    PackReader reader(true);
    try {
      reader.Open(path_);
      for (std::size_t k = 0; k < shapes_.size(); ++k) {
        bool wanted = false;
        {
          std::unique_lock<std::mutex> hold(lock_);
          room_.wait(hold, [&] { return stopping_ || held_ < kReadAheadBytes || wanted_ > static_cast<int32_t>(k); });
          if (stopping_) break;
          wanted = wanted_ <= static_cast<int32_t>(k);
        }
        const PackedPictureShape& shape = shapes_[k];
        PrefetchedPicture picture;
        if (shape.skipped || !wanted)
          reader.ReadStream(shape.width, shape.height);
        else
          Unpack(reader, shape, picture);
        std::lock_guard<std::mutex> hold(lock_);
        if (wanted_ <= static_cast<int32_t>(k)) {
          held_ += picture.bytes();
          pictures_[k] = std::move(picture);
        }
        read_ = static_cast<int32_t>(k) + 1;
        ready_.notify_all();
      }
    } catch (const PackFault& fault) {
      std::lock_guard<std::mutex> hold(lock_);
      fault_ = fault;
      faultPath_ = reader.path();
      faulted_ = true;
      ready_.notify_all();
    }
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
  }

 private:
  // Under the lock: the pictures before k are no longer wanted; those read
  // and not taken are freed.
  void PassOver(int32_t k) {
    for (; wanted_ < k; ++wanted_) {
      const std::size_t i = static_cast<std::size_t>(wanted_);
      if (wanted_ >= read_ || taken_[i]) continue;
      held_ -= pictures_[i].bytes();
      pictures_[i] = PrefetchedPicture();
    }
    room_.notify_all();
  }

  // The picture just reached in the pack unpacked, with its levels.
  static void Unpack(PackReader& reader, const PackedPictureShape& shape, PrefetchedPicture& picture) {
    std::vector<std::vector<uint8_t>>& levels = picture.levels;
    levels.resize(1);
    picture.crop = {0, 0, shape.width, shape.height};
    if (shape.trimmed && !shape.mipmapped) {
      reader.ReadPixels(shape.width, shape.height);
      picture.crop = ShownPart(reader.pixels(), shape.width, shape.height);
      levels[0] = CropPixels(reader.pixels(), shape.width, picture.crop);
    } else {
      levels[0].resize(static_cast<std::size_t>(shape.width) * shape.height * 4);
      reader.ReadPixels(shape.width, shape.height, levels[0].data());
    }
    if (shape.mipmapped && PowerOfTwo(shape.width) && PowerOfTwo(shape.height))
      AddMipmapLevels(levels, shape.width, shape.height);
  }

  const std::string path_;
  const std::vector<PackedPictureShape> shapes_;
  std::vector<PrefetchedPicture> pictures_;
  std::vector<bool> taken_ = std::vector<bool>(shapes_.size(), false);
  std::mutex lock_;
  std::condition_variable ready_;  // to the main thread: a picture read, or a fault
  std::condition_variable room_;   // to the worker: room to read on, or the end
  int32_t read_ = 0;               // pictures ready
  int32_t wanted_ = 0;             // the first picture the main thread may still take
  std::size_t held_ = 0;           // bytes of the pictures read, wanted and not taken
  bool faulted_ = false;
  PackFault fault_{};
  std::string faultPath_;
  bool stopping_ = false;
  bool finished_ = false;  // the job has ended
};

std::shared_ptr<PackPrefetch> Ahead;

// One worker reads ahead, one pack at a time: a read-ahead ended with a
// picture in hand finishes it before the next begins. Never destroyed: it
// is stopped as the program ends (EndPackPrefetches).
JobQueue& Reading() {
  static JobQueue* reading = new JobQueue;
  return *reading;
}
}  // namespace

void StartPackPrefetch(const std::string& path, std::vector<PackedPictureShape> shapes) {
  FinishPackPrefetch();
  // A program ending while the worker reads would close the pack under it.
  static const bool endAtExit = std::atexit(EndPackPrefetches) == 0;
  (void)endAtExit;
  Ahead = std::make_shared<PackPrefetch>(path, std::move(shapes));
  Reading().Start(1);
  Reading().Hand([prefetch = Ahead] { prefetch->Read(); });
}

void FinishPackPrefetch() {
  if (Ahead != nullptr) Ahead->End();
  Ahead = nullptr;
}

void EndPackPrefetches() {
  FinishPackPrefetch();
  Reading().Stop();
}

int32_t PackPrefetchesEnding() {
  const int32_t running = Ahead != nullptr && !Ahead->Finished() ? 1 : 0;
  return std::max(0, Reading().Unfinished() - running);
}

bool PackPrefetchRunning() { return Ahead != nullptr; }
bool PackPrefetchRunning(const std::string& path) { return Ahead != nullptr && Ahead->path() == path; }

int32_t PrefetchedPicturesHeld() { return Ahead != nullptr ? Ahead->Held() : 0; }

bool PrefetchedPictureReady(const std::string& path, int32_t k) {
  return Ahead == nullptr || Ahead->path() != path || Ahead->Ready(k);
}

bool PassPrefetchedPicture(const std::string& path, int32_t k) {
  if (Ahead == nullptr || Ahead->path() != path) return false;
  return Ahead->Take(k, false) != nullptr;
}

namespace {
// The bytes a call of TakePrefetchedPictureInParts copies into its texture.
constexpr std::size_t kUploadBytesPerCall = 1u << 20;

// The picture TakePrefetchedPictureInParts is filling its texture with.
struct PictureInParts {
  std::shared_ptr<PackPrefetch> from;
  int32_t k = -1;
  uint32_t name = 0;
  int32_t rowsFilled = 0;
  std::vector<uint8_t> pixels;
};
PictureInParts Filling;
}  // namespace

uint32_t TakePrefetchedPictureInParts(const std::string& path, int32_t k, int32_t width, int32_t height,
                                      int32_t wrap) {
  if (Ahead == nullptr || Ahead->path() != path) return 0;
  if (Filling.from != Ahead || Filling.k != k) {
    // A picture begun and left (its prefetch ended, another asked for) goes.
    if (Filling.name != 0) DeletePackedTexture(Filling.name);
    Filling = PictureInParts();
    if (!Ahead->Ready(k)) return 0;
    PrefetchedPicture* picture = Ahead->Take(k, true);
    if (picture == nullptr || picture->levels.empty()) return 0;
    Filling.from = Ahead;
    Filling.k = k;
    Filling.pixels = std::move(picture->levels[0]);
    picture->levels.clear();
    Filling.name = NewTexture(wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glDisable(GL_TEXTURE_2D);
    return 0;
  }
  const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>(kUploadBytesPerCall / (static_cast<std::size_t>(width) * 4)));
  const int32_t band = std::min(rows, height - Filling.rowsFilled);
  glBindTexture(GL_TEXTURE_2D, Filling.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, Filling.rowsFilled, width, band, GL_RGBA, GL_UNSIGNED_BYTE,
                  Filling.pixels.data() + static_cast<std::size_t>(Filling.rowsFilled) * width * 4);
  Filling.rowsFilled += band;
  if (Filling.rowsFilled < height) return 0;
  const uint32_t name = Filling.name;
  Filling = PictureInParts();
  return name;
}

uint32_t TakePrefetchedPicture(const std::string& path, int32_t k, int32_t width, int32_t height, int32_t wrap,
                               bool mipmapped) {
  if (Ahead == nullptr || Ahead->path() != path) return 0;
  PrefetchedPicture* picture = Ahead->Take(k, true);
  if (picture == nullptr) return 0;
  // The levels go once the texture holds them.
  const std::vector<std::vector<uint8_t>> levels = std::move(picture->levels);
  picture->levels.clear();
  if (levels.empty()) return 0;
  if (!mipmapped && !Whole(picture->crop, width, height))
    return UploadCroppedPicture(levels[0].data(), picture->crop, width, height);
  if (!mipmapped) return UploadPackedPicture(levels[0].data(), width, height, wrap);
  if (levels.size() == 1) return UploadMipmapped(levels[0].data(), width, height, wrap);
  const uint32_t name = NewTexture(wrap);
  int32_t w = width, h = height;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 levels[level].data());
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  glDisable(GL_TEXTURE_2D);
  return name;
}
