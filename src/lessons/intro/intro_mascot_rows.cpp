#include "lessons/intro/intro_mascot_rows.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFrameMs = 46.4399;
}  // namespace

IntroClipSpeech MeasureIntroClipSpeech(const int16_t* samples, std::size_t count, int32_t channels, int32_t rate) {
  IntroClipSpeech speech;
  if (samples == nullptr || channels < 1 || rate <= 0) return speech;
  const std::size_t frames = count / static_cast<std::size_t>(channels);
  const std::size_t perFrame = std::max<std::size_t>(1, static_cast<std::size_t>(rate * kFrameMs / 1000.0));
  std::vector<double> rms;
  for (std::size_t at = 0; at < frames; at += perFrame) {
    const std::size_t end = std::min(frames, at + perFrame);
    double sum = 0;
    for (std::size_t i = at * channels; i < end * channels; ++i) sum += double(samples[i]) * samples[i];
    rms.push_back(std::sqrt(sum / double((end - at) * channels)) / 32768.0);
  }
  if (rms.empty()) return speech;
  const double threshold = std::max(0.001, *std::max_element(rms.begin(), rms.end()) / 20);

  // Runs of heard frames, joined over short pauses.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t f = 0; f < static_cast<int32_t>(rms.size()); ++f) {
    if (rms[static_cast<std::size_t>(f)] < threshold) continue;
    if (!runs.empty() && f - runs.back().second < kIntroSpeechPauseFrames)
      runs.back().second = f + 1;
    else
      runs.push_back({f, f + 1});
  }
  while (runs.size() > 3) {
    std::size_t shortest = 1;
    for (std::size_t i = 2; i < runs.size(); ++i)
      if (runs[i].first - runs[i - 1].second < runs[shortest].first - runs[shortest - 1].second) shortest = i;
    runs[shortest - 1].second = runs[shortest].second;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(shortest));
  }
  speech.count = static_cast<int32_t>(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    speech.from[i] = runs[i].first;
    speech.to[i] = runs[i].second;
  }
  return speech;
}

namespace {
// The row of a clip's measured stretches within `span` frames of the row.
IntroMascotRow MeasuredRow(int32_t first, int32_t pose, const IntroClipSpeech& s, int32_t span) {
  IntroMascotRow row;
  row.first = first;
  row.pose = pose;
  auto cut = [span](int32_t v) { return std::clamp(v, 0, span); };
  if (s.count <= 1) {
    row.length = s.count == 1 ? cut(s.to[0]) : 0;
    return row;
  }
  // The mouth moves from the clip's first frame, so that a clip that opens
  // on a soft sound is not seen late.
  row.threeClips = true;
  row.end1 = cut(s.to[0]);
  row.start2 = cut(s.from[1]);
  row.end2 = cut(s.to[1]);
  if (s.count == 3) {
    row.start3 = cut(s.from[2]);
    row.end3 = cut(s.to[2]);
  }
  return row;
}
}  // namespace

std::vector<IntroMascotRow> BuildIntroMascotRows(int32_t first, std::span<const IntroClipStart> clips,
                                                 std::span<const IntroMascotRow> given, int32_t (*pose)(int32_t),
                                                 std::span<const IntroClipSpeech> speech) {
  // Where the rows begin: the timeline's first frame, every clip start and
  // every given row; a given row takes the place of a clip start on its
  // frame or the frame before.
  struct Start {
    int32_t frame;
    int32_t clip;                 // 0 silent
    const IntroMascotRow* given;  // or null
  };
  std::vector<Start> starts{{first, 0, nullptr}};
  for (const IntroClipStart& c : clips) starts.push_back({c.frame, c.clip > 0 ? c.clip : 0, nullptr});
  for (const IntroMascotRow& g : given) {
    auto replaced = std::find_if(starts.begin(), starts.end(),
                                 [&](const Start& s) { return s.frame == g.first || s.frame + 1 == g.first; });
    if (replaced != starts.end())
      *replaced = {g.first, 0, &g};
    else
      starts.push_back({g.first, 0, &g});
  }
  std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.frame < b.frame; });
  // One row per frame: a later start on the same frame wins.
  std::vector<Start> unique;
  for (const Start& s : starts) {
    if (!unique.empty() && unique.back().frame == s.frame)
      unique.back() = s;
    else
      unique.push_back(s);
  }

  std::vector<IntroMascotRow> rows;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    const Start& s = unique[i];
    if (s.given != nullptr) {
      rows.push_back(*s.given);
      continue;
    }
    const int32_t span = i + 1 < unique.size() ? unique[i + 1].frame - s.frame : INT32_MAX / 2;
    const bool measured = s.clip > 0 && static_cast<std::size_t>(s.clip) < speech.size();
    rows.push_back(MeasuredRow(s.frame, pose(s.frame), measured ? speech[static_cast<std::size_t>(s.clip)]
                                                                : IntroClipSpeech{},
                               span));
  }
  return rows;
}

const IntroMascotRow* IntroMascotRowAt(std::span<const IntroMascotRow> rows, int32_t frame) {
  const IntroMascotRow* found = nullptr;
  for (const IntroMascotRow& r : rows)
    if (r.first <= frame) found = &r;
  return found;
}

IntroPlace IntroMascotPlace(std::span<const IntroMascotMove> moves, int32_t frame) {
  if (moves.empty()) return {0, 0};
  IntroPlace at{moves.front().x, moves.front().y};
  for (std::size_t i = 0; i < moves.size() && moves[i].from <= frame; ++i) {
    const IntroMascotMove& m = moves[i];
    // A move that the next one starts before its end stops where it was then.
    const int32_t until = i + 1 < moves.size() ? std::min(frame, moves[i + 1].from) : frame;
    const int32_t t = until - m.from;
    if (m.frames <= 0 || t >= m.frames) {
      at = {m.x, m.y};
      continue;
    }
    const auto step = [&](int32_t a, int32_t b) {
      return a + static_cast<int32_t>(std::nearbyint(double(b - a) * t / m.frames));
    };
    at = {step(at.x, m.x), step(at.y, m.y)};
  }
  return at;
}
