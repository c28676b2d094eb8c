// A voice sound layer that records every call with the tick it happened in,
// and tracks which voice sources are sounding.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "music/playback.h"

// Fields after voice are filled in by bind, tone and twotone calls; a stop or play leaves them at
// zero.
struct SoundCall {
  int32_t tick;
  std::string what;  // "stop", "play", "bind", "tone", "twotone"
  int32_t voice;     // 1..4 from the source name
  uint32_t buffer = 0;
  int32_t gain = 0, x = 0, row = 0;
  float position[3] = {0, 0, 0};
  double frequency = 0, frequency2 = 0;
  int32_t ms = 0, ms2 = 0, gap = 0;
};

// A span of ticks in which a voice's source was playing: [start, stop).
struct SoundingSpan {
  int32_t voice, start, stop;
  bool operator==(const SoundingSpan&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SoundingSpan& s) {
  return out << "voice " << s.voice << " [" << s.start << ", " << s.stop << ")";
}

class RecordingVoiceLayer : public VoiceSoundLayer {
 public:
  int32_t tick = 0;
  std::vector<SoundCall> calls;

  // The bases keep the three kinds of name apart: voice 2 has source 102 and tone buffer 502,
  // while sample slot 3 is buffer 1003.
  static constexpr uint32_t kSourceBase = 100, kToneBase = 500, kSampleBase = 1000;

  uint32_t VoiceSource(int32_t voice) override { return kSourceBase + voice; }
  uint32_t SampleBuffer(int32_t slot) override { return kSampleBase + slot; }
  uint32_t ToneBuffer(int32_t voice) override { return kToneBase + voice; }
  // Stopping a silent voice is still recorded as a call, but it adds no span.
  void StopSource(uint32_t source) override {
    Add("stop", source);
    const int32_t v = source - kSourceBase;
    if (playing_.count(v)) {
      spans.push_back({v, playing_[v], tick});
      playing_.erase(v);
    }
  }
  void PlaySource(uint32_t source) override {
    Add("play", source);
    const int32_t v = source - kSourceBase;
    // A repeated play keeps the first start: play at 10, play at 15 and stop at 20 give one span
    // [10, 20).
    if (!playing_.count(v)) playing_[v] = tick;
  }
  void SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent, int32_t row,
                      float position[3]) override {
    // Writes x and depth into the caller's array: xPercent -50 becomes -0.5. position[1] is left
    // as it came in and is recorded that way.
    position[0] = xPercent / 100.0f;
    static constexpr float kDepth[5] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
    position[2] = row >= 0 && row <= 4 ? kDepth[row] : 3.0f;
    SoundCall& c = Add("bind", source);
    c.buffer = buffer;
    c.gain = gainPercent;
    c.x = xPercent;
    c.row = row;
    for (int i = 0; i < 3; ++i) c.position[i] = position[i];
  }
  void SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) override {
    SoundCall& c = Add("tone", source);
    c.buffer = buffer;
    c.ms = lengthMs;
    c.frequency = frequency;
  }
  void SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                          double frequency2, int32_t gapMs, uint32_t buffer) override {
    SoundCall& c = Add("twotone", source);
    c.buffer = buffer;
    c.ms = length1Ms;
    c.ms2 = length2Ms;
    c.frequency = frequency1;
    c.frequency2 = frequency2;
    c.gap = gapMs;
  }

  // Drops spans that are still open as well, and leaves tick unchanged.
  void Reset() {
    calls.clear();
    spans.clear();
    playing_.clear();
  }

  // Finished spans, plus the ones still playing (stop = -1).
  std::vector<SoundingSpan> Spans() const {
    // Finished spans come first, in the order they were stopped; open ones follow in voice order,
    // because playing_ is a sorted map.
    std::vector<SoundingSpan> all = spans;
    for (const auto& [v, start] : playing_) all.push_back({v, start, -1});
    return all;
  }
  std::vector<SoundCall> Calls(const std::string& what) const {
    std::vector<SoundCall> out;
    for (const auto& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }

 private:
  std::vector<SoundingSpan> spans;
  // Maps a sounding voice to the tick it started in; a voice that is absent is silent.
  std::map<int32_t, int32_t> playing_;

  // The returned reference points into calls, so fill in the entry before the next Add, which may
  // move the vector's storage.
  SoundCall& Add(const char* what, uint32_t source) {
    SoundCall c;
    c.tick = tick;
    c.what = what;
    c.voice = static_cast<int32_t>(source - kSourceBase);
    calls.push_back(c);
    return calls.back();
  }
};
