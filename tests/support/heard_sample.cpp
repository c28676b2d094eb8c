/*
 * Places the known sound by sliding its body along the recording and keeping the lag whose
 * normalised correlation is highest. The gain found at that lag scales the known samples to the
 * recording's loudness. Only a sound that matched well enough goes on to the check of its first 10
 * ms, which uses the same lag and gain.
 */
#include "support/heard_sample.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

HeardSample FindHeardSample(const std::vector<int16_t>& recording, const std::vector<int16_t>& known, std::size_t from,
                            std::size_t to, int rate) {
  HeardSample h;
  const std::size_t first = static_cast<std::size_t>(rate / 100);
  if (known.size() <= first) return h;
  // The body: the sound's last 100 ms at most (never its first 10 ms) and
  // 20 ms of the silence that must follow it.
  const std::size_t tail = static_cast<std::size_t>(rate / 50);
  // At 44,100 Hz a known sound of 10,000 samples has its body from 5,590, and one of 3,000 from
  // 441.
  const std::size_t bodyFrom = std::max(first, known.size() > std::size_t(rate / 10) ? known.size() - rate / 10 : 0);
  const std::size_t bodyEnd = known.size() + tail;
  const auto knownAt = [&](std::size_t i) -> double { return i < known.size() ? known[i] : 0.0; };
  double knownEnergy = 0;
  for (std::size_t i = bodyFrom; i < bodyEnd; ++i) knownEnergy += knownAt(i) * knownAt(i);
  if (knownEnergy <= 0) return h;
  to = std::min(to, recording.size() >= bodyEnd ? recording.size() - bodyEnd : 0);
  double best = -1;
  for (std::size_t lag = from; lag <= to; ++lag) {
    double cross = 0, energy = 0;
    for (std::size_t i = bodyFrom; i < bodyEnd; ++i) {
      const double r = recording[lag + i];
      cross += r * knownAt(i);
      energy += r * r;
    }
    if (cross <= 0 || energy <= 0) continue;
    const double match = cross / std::sqrt(knownEnergy * energy);
    if (match > best) {
      best = match;
      h.at = lag;
      // The least-squares scale: a recording at half the known loudness gives 0.5.
      h.gain = cross / knownEnergy;
    }
  }
  h.match = std::max(best, 0.0);
  h.found = best >= 0.9;
  if (!h.found) return h;
  double peak = 0;
  for (int16_t s : known) peak = std::max(peak, std::abs(static_cast<double>(s)));
  const double audible = 0.1 * peak * h.gain;
  h.firstSamples = static_cast<int>(first);
  for (std::size_t i = 0; i < first; ++i) {
    const double expected = h.gain * known[i];
    if (std::abs(expected) <= audible) continue;
    const double r = recording[h.at + i];
    const bool heard = r * expected > 0 && std::abs(r) >= 0.5 * std::abs(expected);
    // One unheard sample at index 200 makes lost 201, even if those before it were heard.
    if (!heard) h.lost = static_cast<int>(i) + 1;
  }
  return h;
}

}  // namespace testsupport
