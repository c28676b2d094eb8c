// Fuzz driver of the Ogg reader: any bytes, read as a sample file. It is
// built only in a configuration of its own, with the reader's unit under the
// undefined-behaviour and address sanitizers (CMakeLists.txt, SONOPTRA_FUZZ),
// and mutates its seed files itself:
//   ogg_reader_fuzz ROUNDS SEED.ogg...
// LLVMFuzzerTestOneInput is the one-input entry libFuzzer would call too.
#include <ogg/ogg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/sound.h"

namespace {
// Small, so that the bound's refusal is met as often as a whole decode.
constexpr int64_t kCapacity = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; an empty file is tested elsewhere
  FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (stream == nullptr) return 0;
  std::vector<uint8_t> pcm;
  ALenum format = 0;
  ALsizei rate = 0;
  const OggDecodeResult result = DecodeOggStream(stream, pcm, kCapacity, format, rate);
  // What is taken is a whole number of frames of some sound, within the bound.
  if (result == OggDecodeResult::Decoded) {
    const std::size_t frameBytes = format == AL_FORMAT_STEREO16 ? 4 : 2;
    if (pcm.empty() || pcm.size() % frameBytes != 0 || rate <= 0 ||
        (format != AL_FORMAT_MONO16 && format != AL_FORMAT_STEREO16))
      std::abort();
  }
  if (static_cast<int64_t>(pcm.size()) > kCapacity) std::abort();
  // The same bytes as a file, through the loader's copy into its block
  // (past the bound it stops the program, as it should).
  if (result == OggDecodeResult::TooLarge) return 0;
  const int fd = ::memfd_create("ogg", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    static std::vector<uint8_t> block(kCapacity);
    ALsizei bytes = -1;
    const bool taken =
        DecodeOggFile("/proc/self/fd/" + std::to_string(fd), block.data(), kCapacity, format, rate, bytes);
    if (taken != (result == OggDecodeResult::Decoded) || (taken && bytes != static_cast<ALsizei>(pcm.size())))
      std::abort();
  }
  ::close(fd);
  return 0;
}

namespace {
// The damages a file meets: cut short, bits flipped, bytes overwritten, a
// run of bytes lost or repeated, another file's tail spliced on.
std::string Mutate(std::string bytes, const std::vector<std::string>& seeds, std::mt19937& random) {
  auto below = [&random](std::size_t n) { return n == 0 ? std::size_t{0} : std::size_t(random() % n); };
  const int steps = 1 + static_cast<int>(random() % 4);
  for (int k = 0; k < steps && !bytes.empty(); ++k) {
    switch (random() % 6) {
      case 0: bytes.resize(below(bytes.size()) + 1); break;
      case 1: bytes[below(bytes.size())] ^= static_cast<char>(1 << (random() % 8)); break;
      case 2:
        for (int n = 1 + static_cast<int>(random() % 16); n > 0; --n) bytes[below(bytes.size())] = char(random());
        break;
      case 3: {
        const std::size_t at = below(bytes.size());
        bytes.erase(at, below(bytes.size() - at) + 1);
        break;
      }
      case 4: {
        const std::size_t at = below(bytes.size());
        bytes.insert(at, bytes.substr(at, below(4096) + 1));
        break;
      }
      default: {
        const std::string& other = seeds[below(seeds.size())];
        bytes = bytes.substr(0, below(bytes.size())) + other.substr(below(other.size()));
        break;
      }
    }
  }
  return bytes;
}

// Gives every page found its right checksum again, so that the damage
// reaches the decoder (a granule position, a lacing value, a packet) instead
// of being dropped with the page.
void ResealPages(std::string& bytes) {
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) {
    if (bytes.size() - at < 27) break;
    const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
    if (bytes.size() - at < 27 + segments) break;
    std::size_t body = 0;
    for (std::size_t k = 0; k < segments; ++k) body += static_cast<unsigned char>(bytes[at + 27 + k]);
    if (bytes.size() - at - 27 - segments < body) break;
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&bytes[at]);
    page.header_len = static_cast<long>(27 + segments);
    page.body = reinterpret_cast<unsigned char*>(&bytes[at + 27 + segments]);
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROUNDS SEED.ogg...\n", argv[0]);
    return 2;
  }
  const long rounds = std::atol(argv[1]);
  std::vector<std::string> seeds;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::mt19937 random(20261215);
  for (const std::string& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  for (long round = 0; round < rounds; ++round) {
    std::string bytes = Mutate(seeds[round % seeds.size()], seeds, random);
    if (round % 2 == 1) ResealPages(bytes);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%ld rounds over %zu seeds: no fault\n", rounds, seeds.size());
  return 0;
}
