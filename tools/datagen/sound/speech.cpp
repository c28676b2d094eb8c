#include "sound/speech.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework.h"
#include "sound/names.h"

namespace datagen::sound {

bool RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The engines talk on their own; the builder's log stays readable.
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ScratchFolder::ScratchFolder() {
  std::string templ = (std::filesystem::temp_directory_path() / "sonoptra-data-XXXXXX").string();
  if (mkdtemp(templ.data()) != nullptr) path_ = templ;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string VoicePaceForm(double pace) {
  return "(set! hts_engine_params (append cmu_us_slt_arctic_hts::hts_engine_params '((\"-r\" " +
         std::to_string(pace / kVoiceLowering) + "))))";
}

Pcm LowerVoice(const Pcm& raw) { return Resample(ToMono(raw), kRate, kVoiceLowering); }

bool Speak(const ScratchFolder& scratch, const std::string& text, Pcm& out) {
  const std::string in = scratch.File("speech.txt"), wav = scratch.File("speech.wav");
  if (!WriteWholeFile(in, text + "\n")) return false;
  const std::string voice = "(begin (voice_cmu_us_slt_arctic_hts) " + VoicePaceForm(1) + ")";
  if (!RunProgram({"text2wave", "-eval", voice, in, "-o", wav})) {
    std::fprintf(stderr, "sonoptra-data: festival could not speak \"%s\" (is festvox-us-slt-hts installed?)\n",
                 text.c_str());
    return false;
  }
  Pcm raw;
  if (!ReadWavFile(wav, raw)) return false;
  out = ToMono(raw);
  return true;
}

bool Sing(const ScratchFolder& scratch, const std::string& syllable, int key, double beats, Pcm& out) {
  const std::string in = scratch.File("sing.xml"), wav = scratch.File("sing.wav");
  // festival names notes with sharps and scientific octaves (A4 = 440 Hz).
  static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  char beatText[32];
  std::snprintf(beatText, sizeof beatText, "%.2f", beats);
  const std::string note = std::string(names[key % 12]) + std::to_string(key / 12 - 1);
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE SINGING PUBLIC \"-//SINGING//DTD SINGING mark up//EN\" \"Singing.v0_1.dtd\" []>\n"
      "<SINGING BPM=\"60\">\n<PITCH NOTE=\"" + note + "\"><DURATION BEATS=\"" + beatText + "\">" + syllable +
      "</DURATION></PITCH>\n</SINGING>\n";
  if (!WriteWholeFile(in, xml)) return false;
  if (!RunProgram({"text2wave", "-mode", "singing", in, "-o", wav})) {
    std::fprintf(stderr, "sonoptra-data: festival could not sing \"%s\" on %s\n", syllable.c_str(), note.c_str());
    return false;
  }
  Pcm raw;
  if (!ReadWavFile(wav, raw)) return false;
  out = ToMono(raw);
  return true;
}

Pcm ShiftPitch(const Pcm& mono, double from, double to) {
  const double ps = mono.rate / from, pt = mono.rate / to;
  const long n = static_cast<long>(mono.samples.size());
  Pcm out;
  out.rate = mono.rate;
  out.samples.assign(mono.samples.size(), 0.0f);
  if (n < 4 * ps) return out;
  auto at = [&](double t) {
    const long i = static_cast<long>(std::floor(t));
    if (i < 0 || i + 1 >= n) return 0.0;
    const double f = t - i;
    return (1 - f) * mono.samples[i] + f * mono.samples[i + 1];
  };
  // Period marks at the same point of every cycle: the crests of the
  // fundamental alone (a band around it), each looked for a period after
  // the one before. Grains centred on them add up in phase whatever the
  // shift; grains at fixed distances would drift against the cycles and
  // thin out the fundamental wherever they fall between two pulses.
  Pcm band = mono;
  {
    const double w0 = 2 * M_PI * from / mono.rate, q = 2.0, alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha, a1 = -2 * std::cos(w0), a2 = 1 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (long i = 0; i < n; ++i) {
      const double x = mono.samples[i];
      const double y = (alpha * x - alpha * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      band.samples[i] = static_cast<float>(y);
    }
  }
  std::vector<long> marks;
  long m = 0;
  for (long i = 1; i < static_cast<long>(ps); ++i)
    if (band.samples[i] > band.samples[m]) m = i;
  while (m < n) {
    marks.push_back(m);
    const long lo = m + static_cast<long>(0.8 * ps), hi = std::min(n - 1, m + static_cast<long>(1.2 * ps));
    if (lo >= n) break;
    long next = lo;
    for (long i = lo; i <= hi; ++i)
      if (band.samples[i] > band.samples[next]) next = i;
    m = next;
  }
  // Grains two source periods long, laid down at the target's period. The
  // speech engine's pulses alternate in shape: grains of one kind alone
  // would lose the partials where the two kinds differ, and of both kinds in
  // turn would waver at half the pitch. Each grain is the mean of a pulse
  // and the next one.
  // A grain reaches no further than one period of the source or of the
  // target, whichever is shorter: raised notes keep the neighbouring pulses
  // out of each grain.
  const double half = std::min(ps, pt);
  size_t k = 0;
  for (double tout = 0; tout < n; tout += pt) {
    while (k + 1 < marks.size() && std::fabs(marks[k + 1] - tout) <= std::fabs(marks[k] - tout)) ++k;
    const double ts = static_cast<double>(marks[k]);
    const double next = k + 1 < marks.size() ? static_cast<double>(marks[k + 1] - marks[k]) : ps;
    const long lo = static_cast<long>(std::ceil(tout - half)), hi = static_cast<long>(std::floor(tout + half));
    for (long j = std::max(0L, lo); j <= std::min(n - 1, hi); ++j) {
      const double d = j - tout;
      const double w = 0.5 + 0.5 * std::cos(M_PI * d / half);
      out.samples[j] += static_cast<float>(w * 0.5 * (at(ts + d) + at(ts + next + d)));
    }
  }
  return out;
}

}  // namespace datagen::sound
