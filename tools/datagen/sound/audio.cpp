/*
 * Turns blocks of interleaved float samples into Ogg Vorbis or WAV files, reads WAV back, and
 * measures and reshapes the samples in between. Sample c of frame i sits at i * channels + c. The
 * editing functions work in place, while ToMono and Resample return a new block. Nothing is
 * remembered between calls: filters start from silence each time. The measuring functions feed the
 * others: Loudness drives LevelToLoudness, Rms drives LevelTo and SteadySpan, and the
 * single-frequency probe serves both the pitch estimator and PartialLevel. The flute and guitar
 * builders trim, fade, level and then write, so the loudness is measured on the faded sound.
 */
#include "sound/audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>

#include "framework.h"

namespace datagen::sound {
namespace {

// Writes the low byte first, as RIFF wants, whatever the machine's own byte order: 0x01020304
// becomes 04 03 02 01.
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
// The caller makes sure that four bytes exist at `at`. The cast to unsigned char matters: a plain
// char of 0x80 or more may be negative, and its sign bits would spill over the bytes already
// gathered.
uint32_t GetU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint16_t GetU16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Clamping comes before scaling, so a sample beyond full scale stays at the end of the range and
// cannot wrap round. 1.0 gives 32767 and -1.0 gives -32767.
int16_t ToInt16(float v) {
  const float c = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lrint(c));
}

// The page points into memory owned by the ogg stream, which later stream calls reuse, so its
// bytes are copied out at once.
void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// The value at 0 is the limit of the quotient; without this case the centre tap of the resampler
// would be 0 / 0.
double Sinc(double x) {
  if (std::fabs(x) < 1e-12) return 1.0;
  return std::sin(M_PI * x) / (M_PI * x);
}

}  // namespace

// The whole stream is built in memory and goes to disk only once it is complete, so a refused
// encoder setup leaves no file behind.
bool WriteOggFile(const std::string& path, const Pcm& pcm, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "sonoptra-data");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  uint32_t serial = 2166136261u;
  // Only the name after the last slash is hashed, so the output folder does not alter the bytes.
  // Without a slash, npos + 1 wraps to 0 and the whole path is used.
  for (char c : path.substr(path.find_last_of('/') + 1)) serial = (serial ^ static_cast<unsigned char>(c)) * 16777619u;
  // The mask drops the top bit, so the serial is never negative as an int.
  ogg_stream_init(&os, static_cast<int>(serial & 0x7fffffff));

  std::string out;
  ogg_packet header, headerComm, headerCode;
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
  // The three Vorbis headers go in first and in this order. They are then flushed rather than
  // paged out, because the first audio packet must begin on a fresh page.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComm);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

  const size_t frames = pcm.Frames();
  const size_t chunk = 4096;
  size_t done = 0;
  bool eos = false;
  // Moves whatever the encoder has ready from blocks to packets to pages. It runs after every
  // write, including the final empty one. The packets come from the bitrate manager, hence the
  // null packet given to vorbis_analysis. Once a page carries the end-of-stream mark, no more
  // pages are taken.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  };
  // Feeding in pieces keeps the encoder's buffer small: 10,000 frames go in as 4096, 4096 and
  // 1808.
  while (done < frames) {
    const size_t n = std::min(chunk, frames - done);
    // libvorbis wants one array per channel, so the interleaved samples are pulled apart here.
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (int c = 0; c < pcm.channels; ++c)
      for (size_t i = 0; i < n; ++i) buffer[c][i] = pcm.samples[(done + i) * pcm.channels + c];
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
    done += n;
  }
  // Writing zero frames tells the encoder that the input has ended. Only then does it release its
  // last blocks and mark the final packet as end of stream.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (!eos && ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

  // The order matters: the block refers to the dsp state and the dsp state to vi, so vi is cleared
  // last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return WriteWholeFile(path, out);
}

bool WriteWavFile(const std::string& path, const Pcm& pcm) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::string out;
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36. One second of mono at 44,100 Hz has 88,200 data bytes, so 88,236 is
  // written.
  PutU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(pcm.channels));
  PutU32(out, static_cast<uint32_t>(pcm.rate));
  // Bytes per second, then bytes per frame: stereo at 44,100 Hz gives 176,400 and 4.
  PutU32(out, static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
  PutU16(out, static_cast<uint16_t>(pcm.channels * 2));
  PutU16(out, 16);
  out += "data";
  PutU32(out, dataBytes);
  // The cast to unsigned keeps the two's complement bits, so -1 is stored as FF FF.
  for (float v : pcm.samples) PutU16(out, static_cast<uint16_t>(ToInt16(v)));
  return WriteWholeFile(path, out);
}

// Walks the chunks until it meets the data chunk, passing over those it does not know. `pcm` is
// untouched unless the format has been accepted, so a false return leaves the caller's block as it
// was.
bool ReadWavFile(const std::string& path, Pcm& pcm) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 4, "WAVE") != 0)
    return false;
  size_t at = 12;
  int channels = 0, bits = 0, rate = 0;
  // The test guarantees a whole chunk header, which also keeps bytes.size() - body below from
  // going under zero.
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    size_t len = GetU32(bytes, at + 4);
    const size_t body = at + 8;
    // Some writers leave the data length at its maximum; the file size bounds it.
    if (len > bytes.size() - body) len = bytes.size() - body;
    if (id == "fmt " && len >= 16) {
      if (GetU16(bytes, body) != 1) return false;
      channels = GetU16(bytes, body + 2);
      rate = static_cast<int>(GetU32(bytes, body + 4));
      bits = GetU16(bytes, body + 14);
    } else if (id == "data") {
      // The format must already be known here, so a file whose data chunk comes before its fmt
      // chunk is refused.
      if (channels < 1 || bits != 16 || rate <= 0) return false;
      pcm.rate = rate;
      pcm.channels = channels;
      const size_t count = len / 2;
      pcm.samples.resize(count);
      for (size_t i = 0; i < count; ++i)
        pcm.samples[i] = static_cast<int16_t>(GetU16(bytes, body + 2 * i)) / 32768.0f;
      // Drops an incomplete last frame: 5 stereo samples make 2 frames, so 4 samples stay.
      pcm.samples.resize(pcm.Frames() * channels);
      return true;
    }
    // RIFF chunks are padded to an even length: a 5-byte chunk is followed by one filler byte, so
    // the walk moves on by 6.
    at = body + len + (len & 1);
  }
  return false;
}

// Averages rather than sums, so the mix cannot be louder than the loudest channel.
Pcm ToMono(const Pcm& in) {
  Pcm out;
  out.rate = in.rate;
  out.channels = 1;
  const size_t frames = in.Frames();
  out.samples.resize(frames);
  for (size_t i = 0; i < frames; ++i) {
    float s = 0;
    for (int c = 0; c < in.channels; ++c) s += in.samples[i * in.channels + c];
    out.samples[i] = s / static_cast<float>(in.channels);
  }
  return out;
}

// Each output frame is a sum of input frames around its position t, weighted by a windowed sinc.
// Rate change and pitch change are one and the same here: both only set how far t moves per output
// frame.
Pcm Resample(const Pcm& in, int outRate, double pitchFactor) {
  // Input frames advanced per output frame.
  const double step = static_cast<double>(in.rate) / outRate * pitchFactor;
  // When the input is read faster than one frame at a time, the cutoff falls with it, or high
  // frequencies would fold back as false tones. Step 2 gives 0.485; step 0.5 gives 0.97. The small
  // margin leaves room for the filter's slope.
  const double cutoff = std::min(1.0, 1.0 / step) * 0.97;
  const int half = 24;  // zero crossings each side
  // A lower cutoff stretches the sinc, so the window widens to hold the same 24 crossings: about
  // 25 frames each side at cutoff 0.97, about 49 at 0.485.
  const double reach = half / cutoff;
  Pcm out;
  out.rate = outRate;
  out.channels = in.channels;
  const size_t inFrames = in.Frames();
  // The last position must not pass the last input frame: 10 frames at step 2 give floor(9 / 2) +
  // 1 = 5, read at 0, 2, 4, 6 and 8.
  const size_t outFrames = static_cast<size_t>(std::floor((inFrames - 1) / step)) + 1;
  out.samples.assign(outFrames * in.channels, 0.0f);
  std::vector<double> acc(in.channels);
  for (size_t j = 0; j < outFrames; ++j) {
    const double t = j * step;
    const long lo = static_cast<long>(std::ceil(t - reach));
    const long hi = static_cast<long>(std::floor(t + reach));
    std::fill(acc.begin(), acc.end(), 0.0);
    // Frames beyond either end count as silence.
    for (long i = std::max(0L, lo); i <= std::min<long>(hi, static_cast<long>(inFrames) - 1); ++i) {
      const double x = i - t;
      const double w = 0.5 + 0.5 * std::cos(M_PI * x / reach);  // Hann window
      // The factor `cutoff` makes up for the wider sinc, so the level stays the same at any step.
      const double k = cutoff * Sinc(cutoff * x) * w;
      for (int c = 0; c < in.channels; ++c) acc[c] += k * in.samples[i * in.channels + c];
    }
    for (int c = 0; c < in.channels; ++c) out.samples[j * in.channels + c] = static_cast<float>(acc[c]);
  }
  return out;
}

// An empty or reversed range gives 0, which LevelTo takes as nothing to scale.
double Rms(const Pcm& pcm, size_t from, size_t to) {
  to = std::min(to, pcm.Frames());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from * pcm.channels; i < to * pcm.channels; ++i) sum += double(pcm.samples[i]) * pcm.samples[i];
  return std::sqrt(sum / double((to - from) * pcm.channels));
}

double Peak(const Pcm& pcm) {
  float p = 0;
  for (float v : pcm.samples) p = std::max(p, std::fabs(v));
  return p;
}

void Scale(Pcm& pcm, double gain) {
  for (float& v : pcm.samples) v = static_cast<float>(v * gain);
}

void RemoveDc(Pcm& pcm) {
  for (int c = 0; c < pcm.channels; ++c) {
    double x1 = 0, y1 = 0;
    for (size_t i = 0; i < pcm.Frames(); ++i) {
      float& v = pcm.samples[i * pcm.channels + c];
      // A steady input cancels itself in v - x1, and what is left in y1 dies away by 0.1% per
      // sample. The corner moves with the sample rate: 7 Hz holds at 44,100 Hz.
      const double y = v - x1 + 0.999 * y1;
      // `v` refers to the sample itself, so the input must be saved before the output overwrites
      // it.
      x1 = v;
      y1 = y;
      v = static_cast<float>(y);
    }
  }
}

void LevelTo(Pcm& pcm, double rms, size_t from, size_t to, double peakLimit) {
  const double now = Rms(pcm, from, to);
  if (now <= 0) return;
  double gain = rms / now;
  const double peak = Peak(pcm) * gain;
  // The peak is taken over the whole block, not just the measured range. With a gain of 2 and a
  // peak of 0.6, the result would be 1.2, so a limit of 0.89 cuts the gain to about 1.48.
  if (peak > peakLimit) gain *= peakLimit / peak;
  Scale(pcm, gain);
}

namespace {
// Second-order filter with coefficients already divided by a0. It carries the last two inputs and
// outputs, so each channel needs an instance of its own.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must move before the newer ones replace them.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two K-weighting stages at any sample rate, from their analog prototypes.
Biquad HeadShelf(double rate) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(M_PI * f0 / rate);
  const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  // The values fill b0, b1, b2, a1, a2 in declaration order, and the history keeps its zeros. The
  // gain is 1 at the bottom and vh, about 1.585, at the top of the spectrum.
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
Biquad LowCut(double rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(M_PI * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  // The numerator 1, -2, 1 sums to zero, so a constant offset adds nothing to the loudness once
  // the filter has settled.
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
}  // namespace

double Loudness(const Pcm& pcm) {
  const size_t frames = pcm.Frames();
  if (frames == 0 || pcm.channels == 0) return -200.0;
  // Squared K-weighted samples, summed over the channels (all weighted 1).
  std::vector<double> power(frames, 0.0);
  for (int c = 0; c < pcm.channels; ++c) {
    Biquad shelf = HeadShelf(pcm.rate), cut = LowCut(pcm.rate);
    for (size_t i = 0; i < frames; ++i) {
      const double y = cut.Run(shelf.Run(pcm.samples[i * pcm.channels + c]));
      power[i] += y * y;
    }
  }
  // Running sums make each block's energy a single subtraction, however much the blocks overlap.
  std::vector<double> prefix(frames + 1, 0.0);
  for (size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + power[i];
  // At 44,100 Hz a block is 17,640 frames and a hop 4410, so one second gives 7 blocks. The
  // minimum hop of 1 keeps the loop below moving at very low rates.
  const size_t block = std::min(frames, static_cast<size_t>(0.4 * pcm.rate));
  const size_t hop = std::max<size_t>(1, static_cast<size_t>(0.1 * pcm.rate));
  std::vector<double> blocks;
  for (size_t at = 0; at + block <= frames; at += hop) blocks.push_back((prefix[at + block] - prefix[at]) / block);
  auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(std::max(meanSquare, 1e-30)); };
  // Averages the energies of the blocks above the gate, not their decibel values. 0 means that no
  // block passed.
  auto gatedMean = [&](double gate) {
    double sum = 0;
    size_t n = 0;
    for (double z : blocks)
      if (lufs(z) > gate) sum += z, ++n;
    return n ? sum / n : 0.0;
  };
  // The first mean only sets the second gate: at -20 LUFS, blocks at or below -30 are left out, so
  // pauses do not pull the result down. -200 stands for silence, and LevelToLoudness leaves such a
  // block alone.
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -200.0;
  const double relative = gatedMean(lufs(absolute) - 10.0);
  return relative > 0 ? lufs(relative) : -200.0;
}

void LevelToLoudness(Pcm& pcm, double lufs, double peakLimit) {
  // Two rounds: the limiter changes the loudness a little.
  for (int round = 0; round < 3; ++round) {
    const double now = Loudness(pcm);
    if (now <= -150.0) return;
    Scale(pcm, std::pow(10.0, (lufs - now) / 20.0));
    // Most of the work ends here when the peaks fit, with the loudness just set left exact.
    // Otherwise the rounding below lowers it, and the next round measures again.
    if (Peak(pcm) <= peakLimit) return;
    // Round off the peaks above 70% of the limit towards the limit.
    const double knee = 0.7 * peakLimit, room = peakLimit - knee;
    for (float& v : pcm.samples) {
      const double a = std::fabs(v);
      if (a <= knee) continue;
      const double shaped = knee + room * std::tanh((a - knee) / room);
      v = static_cast<float>(v < 0 ? -shaped : shaped);
    }
  }
  const double peak = Peak(pcm);
  if (peak > peakLimit) Scale(pcm, peakLimit / peak);
}

void FadeIn(Pcm& pcm, double seconds) {
  const size_t n = std::min(pcm.Frames(), static_cast<size_t>(seconds * pcm.rate));
  for (size_t i = 0; i < n; ++i) {
    // The first frame gets gain 0. A fade of no frames never gets here, so there is no division by
    // zero.
    const float g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / n));
    for (int c = 0; c < pcm.channels; ++c) pcm.samples[i * pcm.channels + c] *= g;
  }
}

void FadeOut(Pcm& pcm, double seconds) {
  const size_t frames = pcm.Frames();
  const size_t n = std::min(frames, static_cast<size_t>(seconds * pcm.rate));
  for (size_t i = 0; i < n; ++i) {
    // i + 1 puts gain 0 on the very last frame: a fade of 4 frames runs 0.854, 0.5, 0.146, 0.
    const float g = static_cast<float>(0.5 + 0.5 * std::cos(M_PI * (i + 1) / n));
    const size_t f = frames - n + i;
    for (int c = 0; c < pcm.channels; ++c) pcm.samples[f * pcm.channels + c] *= g;
  }
}

void TrimSilence(Pcm& pcm, float threshold, double keep) {
  const size_t frames = pcm.Frames();
  size_t first = frames, last = 0;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < pcm.channels; ++c)
      if (std::fabs(pcm.samples[i * pcm.channels + c]) > threshold) {
        first = std::min(first, i);
        last = i;
      }
  // Nothing rose above the threshold: the block is left whole rather than emptied.
  if (first >= frames) return;
  const size_t margin = static_cast<size_t>(keep * pcm.rate);
  // The comparison guards the unsigned subtraction: a sound starting at frame 100 with a margin of
  // 441 starts at 0.
  first = first > margin ? first - margin : 0;
  last = std::min(frames - 1, last + margin);
  pcm.samples = std::vector<float>(pcm.samples.begin() + first * pcm.channels,
                                   pcm.samples.begin() + (last + 1) * pcm.channels);
}

// Only the end moves. Unlike TrimSilence, a block that is quiet throughout is cut down to `keep`
// seconds.
void TrimTail(Pcm& pcm, float threshold, double keep) {
  const size_t frames = pcm.Frames();
  size_t last = 0;
  for (size_t i = 0; i < frames * pcm.channels; ++i)
    if (std::fabs(pcm.samples[i]) > threshold) last = i / pcm.channels;
  const size_t end = std::min(frames, last + static_cast<size_t>(keep * pcm.rate));
  pcm.samples.resize(end * pcm.channels);
}

void AppendSilence(Pcm& pcm, double seconds) {
  // Seconds are cut to whole frames before multiplying by the channels, so the interleaving stays
  // aligned.
  pcm.samples.resize(pcm.samples.size() + static_cast<size_t>(seconds * pcm.rate) * pcm.channels, 0.0f);
}

// Frames are added one for one, with no rate conversion and no clipping, so the sum may pass 1. A
// mono b goes into every channel of a.
void MixInto(Pcm& a, const Pcm& b, size_t offset, double gain) {
  const size_t need = (offset + b.Frames()) * a.channels;
  if (a.samples.size() < need) a.samples.resize(need, 0.0f);
  for (size_t i = 0; i < b.Frames(); ++i)
    for (int c = 0; c < a.channels; ++c)
      a.samples[(offset + i) * a.channels + c] +=
          static_cast<float>(gain * b.samples[i * b.channels + (b.channels == 1 ? 0 : c % b.channels)]);
}

namespace {
// Complex amplitude of frequency f in a Hann-windowed frame of n samples at `at`.
std::complex<double> Probe(const Pcm& mono, size_t at, size_t n, double f) {
  std::complex<double> sum = 0;
  const double w = 2 * M_PI * f / mono.rate;
  // A rotating phasor avoids a sine per sample; it is renormalised now and then.
  std::complex<double> rot(std::cos(w), -std::sin(w)), ph(1, 0);
  for (size_t i = 0; i < n; ++i) {
    // The half-sample offset makes the window symmetric, and its samples sum to n / 2, which
    // PartialLevel relies on.
    const double win = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n);
    sum += ph * (win * mono.samples[at + i]);
    ph *= rot;
    if ((i & 255) == 255) ph /= std::abs(ph);
  }
  return sum;
}
}  // namespace

namespace {
// Refines f over [from, to): each pass measures how far each of the first
// partials' phase moves between frames a hop apart (the hop in periods grows
// as the estimate gets closer, so the phase never wraps).
double RefineFrequency(const Pcm& mono, double f, size_t from, size_t to, std::initializer_list<double> hops,
                       int partials) {
  // A partial's phase may be off by at most half a turn over a hop. For the fourth partial that
  // allows an error of a quarter of f at half a period, but only 1/32, about 53 cents, at four
  // periods. Hence the short hops come first.
  for (double hopPeriods : hops) {
    const double period = mono.rate / f;
    const size_t n = static_cast<size_t>(std::clamp(6.0 * period, 512.0, 8192.0));
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(hopPeriods * period));
    // Too short a stretch returns 0. Passing this test also keeps the unsigned subtraction for
    // `stride` above zero.
    if (from + n + hop >= to) return 0;
    double weighted = 0, weights = 0;
    for (int k = 1; k <= partials; ++k) {
      const double fk = f * k;
      if (fk > mono.rate * 0.45) break;
      // Every frame pair counts alike (unit phasors), so the result is the
      // time average of the pitch, not one weighted towards loud moments.
      std::complex<double> acc = 0;
      double strength = 0;
      int pairs = 0;
      // Long stretches are thinned out so that no partial takes more than 400 pairs.
      const size_t stride = std::max<size_t>(hop / 2 + 1, (to - from - n - hop) / 400 + 1);
      for (size_t at = from; at + n + hop < to; at += stride) {
        const auto turn = Probe(mono, at + hop, n, fk) * std::conj(Probe(mono, at, n, fk));
        if (std::abs(turn) > 0) acc += turn / std::abs(turn);
        // `turn` is the product of two amplitudes; its root brings the weight back to the scale of
        // one.
        strength += std::sqrt(std::abs(turn));
        ++pairs;
      }
      if (pairs == 0) continue;
      // Each probe starts its phasor at its own frame, so b * conj(a) turns by
      // the partial's true phase advance over the hop; the difference from
      // fk's advance is the frequency offset.
      const double expected = 2 * M_PI * fk * hop / mono.rate;
      // Takes the nearest whole number of turns. At 44,100 Hz with f 440 and a hop of 200, 1.9955
      // turns are expected; a 441 Hz tone makes exactly 2, and the 0.0045 left over times 220.5
      // gives 1 Hz.
      const double diff = std::remainder(std::arg(acc) - expected, 2 * M_PI);
      const double fTrue = fk + diff * mono.rate / (2 * M_PI * hop);
      // Dividing by k turns each partial into an estimate of the fundamental; strong partials
      // count for more.
      weighted += strength * (fTrue / k);
      weights += strength;
    }
    if (weights <= 0) return 0;
    f = weighted / weights;
  }
  return f;
}
}  // namespace

double EstimateFrequency(const Pcm& mono, double guess, size_t from, size_t to, int partials) {
  // Keeps every probe inside the samples, since the probe itself does not check.
  to = std::min(to, mono.Frames());
  // Short hops keep the phase from wrapping under a vibrato; averaging the
  // phase advance over the whole stretch gives the mean pitch, which is what
  // the ear takes as the note of a tone that wavers.
  return RefineFrequency(mono, guess, from, to, {0.5, 2.0, 4.0, 4.0}, partials);
}

// A sine of amplitude A gives a probe of about A * n / 4, half of the window's sum, because the
// other half belongs to the negative frequency. Hence the factor 4 / n.
double PartialLevel(const Pcm& mono, double frequency, size_t at, size_t n) {
  if (n == 0 || at + n > mono.Frames()) return 0;
  // The Hann window's samples sum to n / 2.
  return 4 * std::abs(Probe(mono, at, n, frequency)) / n;
}

void BoostBand(Pcm& mono, double frequency, double gain) {
  const double w0 = 2 * M_PI * frequency / mono.rate, q = 3.0;
  const double alpha = std::sin(w0) / (2 * q);
  const double a0 = 1 + alpha, a1 = -2 * std::cos(w0), a2 = 1 - alpha;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (float& v : mono.samples) {
    // The band-pass has gain 1 at its centre, so adding it back makes the level there 1 + gain:
    // 0.5 lifts it by half.
    const double y = (alpha * v - alpha * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = static_cast<float>(v + gain * y);
  }
}

void ShelveHighs(Pcm& mono, double frequency, double decibels) {
  // Shelf biquad with slope 0.5 (the cookbook form).
  const double a = std::pow(10.0, decibels / 40), w0 = 2 * M_PI * frequency / mono.rate;
  const double c = std::cos(w0), alpha = std::sin(w0) / 2 * std::sqrt((a + 1 / a) * (1 / 0.5 - 1) + 2);
  const double root = 2 * std::sqrt(a) * alpha;
  // The gain is 1 at the bottom and a * a at the top, which is why the decibels were divided by
  // 40: 4 dB gives a = 1.259 and a * a = 1.585.
  const double b0 = a * ((a + 1) + (a - 1) * c + root), b1 = -2 * a * ((a - 1) + (a + 1) * c),
               b2 = a * ((a + 1) + (a - 1) * c - root);
  const double a0 = (a + 1) - (a - 1) * c + root, a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - root;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (float& v : mono.samples) {
    const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = static_cast<float>(y);
  }
}

void SteadySpan(const Pcm& mono, size_t& from, size_t& to) {
  const size_t block = mono.rate / 20;
  std::vector<double> levels;
  for (size_t at = 0; at + block <= mono.Frames(); at += block) levels.push_back(Rms(mono, at, at + block));
  from = 0;
  to = mono.Frames();
  if (levels.empty()) return;
  const double top = *std::max_element(levels.begin(), levels.end());
  // The scans come in from both ends and stop at the first block of at least half the top level,
  // so a dip in the middle of the note does not split it.
  size_t first = 0, last = levels.size() - 1;
  while (first < last && levels[first] < 0.5 * top) ++first;
  while (last > first && levels[last] < 0.5 * top) --last;
  // Skips the attack: at 44,100 Hz a first loud block of 3 gives 3 * 2205 + 11,025 = 17,640.
  from = first * block + mono.rate / 4;
  to = (last + 1) * block;
  // A note too short to lose a quarter second keeps its attack, so the span still holds at least
  // one block.
  if (to < from + block) from = first * block;
}

// A fractional key is a detuned note: 69.5 lies 50 cents above A4, at about 452.9 Hz.
double KeyFrequency(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }
// Positive when f is sharp of the reference: 441 against 440 gives about 3.9 cents. Both must be
// above zero.
double CentsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

}  // namespace datagen::sound
