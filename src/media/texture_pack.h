// Texture packs: runs of zlib-compressed RGBA pictures read in 32,768-byte
// records and turned, in file order, into OpenGL textures: mipmapped for a
// picture drawn smaller than it is, at its own size for one that is not.
//
// Stream layout: the tag "ZOMBRA", then per picture an 8-character field of
// digits and blanks (compressed length + width * height) and the zlib stream.
// The caller knows the sizes and the order of the pictures.
//
// Stops (hint 1 for a bad character in a length field, else 0):
//   4252 no path            4253 open failed       4254 first record unreadable
//   4261..4266 tag letters Z O M B R A
//   4269 next record unreadable before a length field
//   4270..4272 bad character in a length field (same record / before / after a boundary)
//   4273 file ends inside a length field
//   4267 length field without digits or beyond 32 bits
//   4255 compressed length negative, zero or beyond the 8,000,000-byte buffer
//   4256 picture size not positive or beyond the 7,999,999-byte pixel buffer
//   4274, 4275 file ends inside a compressed stream
//   4257 zlib stream broken   4258 zlib stream of the wrong pixel count
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kPackRecordSize = 32768;
constexpr int32_t kPackCompressedSize = 8000000;
constexpr int32_t kPackPixelsSize = 7999999;

// Opens the pack at path (a full path; it is resolved) and checks its tag.
void OpenTexturePack(const std::string& path);
// Reads the next picture of the open pack into a new texture and returns its
// name. wrap = 1 repeats the texture, any other value clamps it.
// The texture has every mipmap level, for a picture drawn scaled.
uint32_t LoadPackedTexture(int32_t width, int32_t height, int32_t wrap);
// The same for a picture drawn at its own size (or larger): one level, its
// pixels as they are, filtered linearly.
uint32_t LoadPackedPicture(int32_t width, int32_t height, int32_t wrap);
// The same for a picture drawn at its own size and only blended or alpha
// tested: the texture holds the picture without its fully transparent
// margins (gui/shapes.h: SetTextureCrop), which cost memory and show nothing.
uint32_t LoadTrimmedPicture(int32_t width, int32_t height);
// Deletes a texture made here (a trimmed picture's crop goes with it).
void DeletePackedTexture(uint32_t name);
// Reads past the next picture without unpacking it (its field and stream
// are checked as for a load).
void SkipPackedPicture(int32_t width, int32_t height);
// Closes the open pack.
void CloseTexturePack();
// A texture of one level from pixels read already (as LoadPackedPicture makes it).
uint32_t UploadPackedPicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t wrap);
// One small white texture of each kind the loads here make: a picture of odd
// and one of power-of-two sides, the same two trimmed (clamped to a clear
// border), and a mipmapped texture. For drawing each kind once
// (media/drawing_warmup.h); the caller deletes them with DeletePackedTexture.
std::vector<uint32_t> MakeTextureOfEachKind();

// The part of a picture (RGBA, top row first) a trimmed texture holds: its
// pixels of alpha above 0 and one pixel around them, so that a filtered
// sample next to a shown pixel reads the picture's own neighbours. A
// picture with nothing shown keeps one pixel.
struct PictureCrop {
  int32_t x, y, width, height;  // y: rows from the top
};
PictureCrop ShownPart(const uint8_t* pixels, int32_t width, int32_t height);

// A pack's pictures read and unpacked ahead on a worker thread, in file
// order (with the mipmap levels of a mipmapped picture of power-of-two
// sides), so that the screen's steps only make each taken picture into a
// texture on the window's thread, where the OpenGL context lives. One runs
// at a time, and it holds a few megabytes of pictures not taken at most:
// the worker reads on as they are taken. Pictures are taken in file order:
// taking or passing picture k gives up those before it not taken.
struct PackedPictureShape {
  int32_t width;
  int32_t height;
  bool mipmapped;  // LoadPackedTexture's texture, else LoadPackedPicture's
  bool trimmed = false;  // LoadTrimmedPicture's (not mipmapped)
  bool skipped = false;  // read past (as SkipPackedPicture does), no texture
};
void StartPackPrefetch(const std::string& path, std::vector<PackedPictureShape> shapes);
// Picture k (0-based) of the running prefetch of that pack (a full path as
// given to it) made into a texture, waiting for it to be read; its pixels
// go with that. 0 when no prefetch of that pack runs, or picture k was
// taken already or read past. A fault of the pack met at or before picture k
// stops the program with the stop that reading it here would have made.
uint32_t TakePrefetchedPicture(const std::string& path, int32_t k, int32_t width, int32_t height, int32_t wrap,
                               bool mipmapped);
// The same for a picture of one level (not mipmapped, not trimmed), made
// into its texture a band of rows per call, so that no tick copies megabytes:
// the call that takes the picture makes the texture at its size, the next
// ones fill it. The texture's name once it is whole; 0 while the picture is
// not read yet or not whole (call again, at a later tick), and when no
// prefetch of that pack runs (PackPrefetchRunning tells which).
uint32_t TakePrefetchedPictureInParts(const std::string& path, int32_t k, int32_t width, int32_t height,
                                      int32_t wrap);
// Picture k of the running prefetch of that pack, a skipped one, passed:
// waits until the worker has read past it (a fault of the pack met at or
// before it stops as TakePrefetchedPicture's). False when no prefetch of that
// pack runs.
bool PassPrefetchedPicture(const std::string& path, int32_t k);
// Whether picture k of that pack can be taken or passed without waiting: it
// is read (or a fault met before it), or no prefetch of that pack runs.
bool PrefetchedPictureReady(const std::string& path, int32_t k);
// Ends the prefetch without waiting for its worker, which finishes the
// picture in hand, frees what the prefetch read and goes on to the next.
void FinishPackPrefetch();
// Ends the prefetch and stops the worker, waiting for the picture in hand:
// the program's end.
void EndPackPrefetches();
// The ended prefetches whose worker has not finished them yet.
int32_t PackPrefetchesEnding();
bool PackPrefetchRunning();
// True when the running prefetch is of that pack (a full path).
bool PackPrefetchRunning(const std::string& path);
// The pictures the running prefetch holds unpacked and not taken yet.
int32_t PrefetchedPicturesHeld();

// The read position in the current record (0: the next byte is in a record
// not read yet); for tests of the record boundaries.
int32_t PackReadPosition();
// The pixels of the last picture read (width * height * 4 bytes, top row first).
const uint8_t* LastPackedPixels();
