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

bool Speak(const ScratchFolder& scratch, const std::string& text, Pcm& out) {
  const std::string in = scratch.File("speech.txt"), wav = scratch.File("speech.wav");
  if (!WriteWholeFile(in, text + "\n")) return false;
  if (!RunProgram({"text2wave", "-eval", "(voice_cmu_us_slt_arctic_hts)", in, "-o", wav})) {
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
  Pcm out;
  out.rate = mono.rate;
  out.samples.assign(mono.samples.size(), 0.0f);
  const long n = static_cast<long>(mono.samples.size());
  auto at = [&](double t) {
    const long i = static_cast<long>(std::floor(t));
    if (i < 0 || i + 1 >= n) return 0.0;
    const double f = t - i;
    return (1 - f) * mono.samples[i] + f * mono.samples[i + 1];
  };
  // Grains two source periods long, laid down at the target's period. They
  // are taken only at every second period mark of the source: the speech
  // engine's pulses alternate in shape, and mixing both kinds would make the
  // result waver at half its pitch.
  for (double tout = 0; tout < n; tout += pt) {
    const double ts = std::round(tout / (2 * ps)) * 2 * ps;
    const long lo = static_cast<long>(std::ceil(tout - ps)), hi = static_cast<long>(std::floor(tout + ps));
    for (long j = std::max(0L, lo); j <= std::min(n - 1, hi); ++j) {
      const double d = j - tout;
      const double w = 0.5 + 0.5 * std::cos(M_PI * d / ps);
      out.samples[j] += static_cast<float>(w * at(ts + d));
    }
  }
  return out;
}

}  // namespace datagen::sound
