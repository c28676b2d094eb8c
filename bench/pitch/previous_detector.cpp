/*
 * Estimates the pitch period of one sample window and reports it in samples, with a frequency
 * based on 44100 samples per second. Detect derives its thresholds from the peak, and ScanEvents
 * turns the shifted samples into four event lists. MergeEvents gives the events exact positions
 * and one common order; it must run before BuildHistogram, which reads those positions. Loud
 * windows get their candidate from CandidatePeriod, while quiet ones test only the previous
 * period. All working data lives in the caller's State, so one State can serve only one call at a
 * time.
 */
#include "pitch/previous_detector.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace previous {
namespace {
constexpr int32_t kPitchWindowSize = kWindow;
constexpr int32_t kPitchEventListCapacity = kListCapacity;
constexpr int32_t kPitchMergedCapacity = kMergedCapacity;
}  // namespace

// Smallest run of matched events that confirms a period. A long period fits into the 4096 samples
// only a few times, so it is asked for fewer repeats: 600 needs 3, 500 needs 4, 200 needs 7 and
// 100 needs 10.
static int32_t RequiredRun(int32_t period) {
  if (period > 500) return 3;
  if (period >= 338) return 4;
  if (period >= 251) return 6;
  if (period >= 174) return 7;
  return 10;
}

namespace {

int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// A full list drops further events silently. The exact position stays 0.0 until AddEvent fills it
// in.
void Append(CandidateList& list, int32_t position, int32_t value, int32_t strength) {
  // Each list holds at most one event per window position.
  if (list.Count >= kPitchEventListCapacity) return;
  list.Entries[list.Count++] = {position, value, strength, 0.0};
}

// The scan: maxima with rising crossings, minima with falling crossings.
void ScanEvents(State& st, int32_t S, int32_t F, int32_t Q, int32_t D) {
  const int32_t* w = st.Shifted;
  // Maximum tracker.
  int32_t maxState = 0;
  // M and Mp follow the open maximum, and lowM and czM are stored with it so that samples after
  // the top cannot change its crossing. lowA and lowB only ever fall during the scan, so a deep
  // low early in the window still counts for later maxima.
  int32_t a = w[0], M = w[0], Mp = 0, V = w[0], lowA = w[0], lowB = w[0], lowM = w[0];
  int32_t cz = -1, cz2 = -1, czM = -1;
  // Minimum tracker.
  int32_t minState = 0;
  int32_t b = w[0], m = w[0], mp = 0, X = w[0], highA = w[0], highB = w[0], highM = w[0];
  int32_t fz = -1, fz2 = -1, fzm = -1;

  for (int32_t i = 0; i < kPitchWindowSize; ++i) {
    const int32_t x = w[i];
    const int32_t p = i > 0 ? w[i - 1] : w[0];

    if (maxState == 0) {
      // Only a rise of more than S above the lowest sample a opens a maximum, so smaller ripples
      // produce no event.
      if (x - a > S) {
        maxState = 2;
        M = x;
        Mp = i;
        lowM = lowA;
        lowB = lowA;
        czM = cz;
        cz2 = cz;
      } else if (x < a) {
        a = x;
      }
    } else if (maxState == 2) {
      if (x < M - S) {
        // Saved because M may be overwritten with x before the crossing test below needs the
        // height of the maximum.
        const int32_t value = M;
        // F is S + 2, so the weak band is narrow: with M = 6000, S = 3998 and F = 4000, a sample
        // of 1999 closes strongly, while 2000 or 2001 closes weakly.
        if (x < M - F) {
          Append(st.Maxima, Mp, M, 4);
          M = x;
          a = x;
          maxState = 0;
        } else {
          Append(st.Maxima, Mp, M, 3);
          V = x;
          maxState = 3;
        }
        if (czM != -1 && lowM < -Q && value > Q) Append(st.Rising, czM, 0, lowM < -D && value > D ? 12 : 11);
        // A crossing after the top belongs to the next rise and is handed on. Otherwise both are
        // cleared, so one crossing is not reported for two maxima.
        if (cz2 > Mp) {
          cz = cz2;
        } else {
          cz = -1;
          cz2 = -1;
        }
        lowA = lowB;
      } else if (x > M) {
        M = x;
        Mp = i;
        lowM = lowB;
        czM = cz2;
      }
    } else {  // 3: closed weakly
      if (x >= V + S) {
        a = V;
        maxState = 0;
      } else if (x < M - F) {
        // Nothing is appended to Maxima in this state, so the last entry is still the weakly
        // closed one, and M still holds its height.
        if (st.Maxima.Count > 0) st.Maxima.Entries[st.Maxima.Count - 1].Strength = 4;
        a = x;
        maxState = 0;
      }
    }

    // Mirror image of the maximum tracker with its own state, so a maximum and a minimum can be
    // open at the same time.
    if (minState == 0) {
      if (x - b < -S) {
        minState = 6;
        m = x;
        mp = i;
        highM = highA;
        highB = highA;
        fzm = fz;
        fz2 = fz;
      } else if (x > b) {
        b = x;
      }
    } else if (minState == 6) {
      if (x > m + S) {
        const int32_t value = m;
        if (x > m + F) {
          Append(st.Minima, mp, m, 8);
          m = x;
          b = x;
          minState = 0;
        } else {
          Append(st.Minima, mp, m, 7);
          X = x;
          minState = 7;
        }
        if (fzm != -1 && highM > Q && value < -Q) Append(st.Falling, fzm, 0, highM > D && value < -D ? 16 : 15);
        if (fz2 > mp) {
          fz = fz2;
        } else {
          fz = -1;
          fz2 = -1;
        }
        highA = highB;
      } else if (x < m) {
        m = x;
        mp = i;
        highM = highB;
        fzm = fz2;
      }
    } else {  // 7: closed weakly
      if (x <= X - S) {
        b = X;
        minState = 0;
      } else if (x > m + F) {
        if (st.Minima.Count > 0) st.Minima.Entries[st.Minima.Count - 1].Strength = 8;
        b = x;
        minState = 0;
      }
    }

    // Bookkeeping with the states after the steps.
    if (maxState == 2) {
      if (x < lowB) lowB = x;
      // The event position is the first sample at or above zero. At i = 0 p equals x, so no
      // crossing can start there.
      if (p < 0 && x >= 0) cz2 = i;
    } else {
      if (x < lowA) lowA = x;
      if (p < 0 && x >= 0) cz = i;
    }
    if (minState == 6) {
      if (x > highB) highB = x;
      if (p > 0 && x <= 0) fz2 = i;
    } else {
      if (x > highA) highA = x;
      if (p > 0 && x <= 0) fz = i;
    }
  }
}

// Appends the head of a list to the merged list with its exact position.
void AddEvent(State& st, const int16_t* window, CandidateEvent& e, int32_t kind) {
  const int32_t* w = st.Shifted;
  double exact;
  if (kind >= 3) {
    int32_t n = 0;
    // A flat top or bottom is placed at its middle: position 100 followed by two equal samples
    // gives n = 2 and 101.0.
    for (int32_t j = e.Position + 1; j < kPitchWindowSize && w[j] == e.Value; ++j) ++n;
    exact = e.Position + n / 2.0;
  } else if (e.Position == 0 || w[e.Position] == 0) {
    exact = e.Position;
  } else {
    // Linear interpolation between the samples on either side of zero: -300 at 49 and 100 at 50
    // give 49 + 300 / 400 = 49.75. The offset cancels in the difference, so the raw window serves
    // there.
    exact = (e.Position - 1) + static_cast<double>(-w[e.Position - 1]) /
                                   (static_cast<double>(window[e.Position]) - window[e.Position - 1]);
  }
  // Written back through the reference into the source list, where BuildHistogram reads it.
  e.ExactPosition = exact;
  if (st.MergedCount < kPitchMergedCapacity)
    st.Merged[st.MergedCount++] = {exact, kind >= 3 ? e.Value : 0, kind, e.Strength};
  const int32_t at = RoundEven(exact);
  // The map has one entry more than the window, so index 4096 is still valid. Events rounding to
  // the same index overwrite each other.
  if (at >= 0 && at <= kPitchWindowSize) st.PitchEventMap[at] = kind;
}

void AddRisingCrossing(State& st, const int16_t* window, int32_t& head) {
  AddEvent(st, window, st.Rising.Entries[head++], 1);
}
void AddFallingCrossing(State& st, const int16_t* window, int32_t& head) {
  AddEvent(st, window, st.Falling.Entries[head++], 2);
}
void AddMaximumEvent(State& st, const int16_t* window, int32_t& head) {
  AddEvent(st, window, st.Maxima.Entries[head++], 3);
}
void AddMinimumEvent(State& st, const int16_t* window, int32_t& head) {
  AddEvent(st, window, st.Minima.Entries[head++], 4);
}

// Position order; at equal positions crossings before extrema, except that
// while only the rising list is used up a minimum goes before a falling
// crossing.
void MergeEvents(State& st, const int16_t* window) {
  st.MergedCount = 0;
  int32_t hr = 0, hf = 0, hx = 0, hn = 0;
  // Greater than any window position, so a used-up list never supplies the least one.
  constexpr int32_t kNone = 0x7fffffff;
  for (;;) {
    const int32_t pr = hr < st.Rising.Count ? st.Rising.Entries[hr].Position : kNone;
    const int32_t pf = hf < st.Falling.Count ? st.Falling.Entries[hf].Position : kNone;
    const int32_t px = hx < st.Maxima.Count ? st.Maxima.Entries[hx].Position : kNone;
    const int32_t pn = hn < st.Minima.Count ? st.Minima.Entries[hn].Position : kNone;
    int32_t least = pr;
    if (pf < least) least = pf;
    if (px < least) least = px;
    if (pn < least) least = pn;
    if (least == kNone) break;
    const bool onlyRisingUsedUp = pr == kNone && pf != kNone && px != kNone && pn != kNone;
    if (pr == least) {
      AddRisingCrossing(st, window, hr);
    } else if (pf == least && !(onlyRisingUsedUp && pn == least)) {
      AddFallingCrossing(st, window, hf);
    } else if (px == least) {
      AddMaximumEvent(st, window, hx);
    } else {
      AddMinimumEvent(st, window, hn);
    }
  }
  if (hr != st.Rising.Count || hf != st.Falling.Count || hx != st.Maxima.Count || hn != st.Minima.Count) {
    st.ReentryGuard = 0;
    std::abort();
  }
}

void BuildHistogram(State& st) {
  // Shifts the base by 5 so that the index is the distance itself. Distances 0 to 831 with a
  // spread of 4 touch bins -4 to 835, inside the array.
  int32_t* bins = st.PeriodHistogram - kHistogramLow;  // bins[-5 .. 837]
  for (int32_t& h : st.PeriodHistogram) h = 0;
  // Spreads each distance over its neighbours so that slightly uneven periods add up: 200 adds 5
  // to bin 200, 4 to 199 and 201, and 1 to 196 and 204.
  static constexpr int32_t kTriangle[9] = {1, 2, 3, 4, 5, 4, 3, 2, 1};
  for (const CandidateList* list : {&st.Maxima, &st.Minima, &st.Rising, &st.Falling}) {
    const int32_t n = list->Count;
    if (n < 2) continue;
    const CandidateEvent* e = list->Entries;
    for (int32_t j = 0; j <= n - 2; ++j) {
      int32_t k = j + 1;
      int32_t d = RoundEven(e[k].ExactPosition - e[j].ExactPosition);
      while (k < n - 1 && d < 832) {
        // Lists are in position order, so d >= 0; the check keeps the bins safe.
        if (d >= 0)
          for (int32_t t = 0; t < 9; ++t) bins[d - 4 + t] += kTriangle[t];
        ++k;
        d = RoundEven(e[k].ExactPosition - e[j].ExactPosition);
      }
    }
  }
}

int32_t CandidatePeriod(const State& st, double previousPeriod) {
  const int32_t* bins = st.PeriodHistogram - kHistogramLow;
  int32_t top[6] = {}, bin[6] = {};  // slots 1..5
  auto moveDown = [&](int32_t from, int32_t to) {
    for (int32_t s = to; s > from; --s) {
      top[s] = top[s - 1];
      bin[s] = bin[s - 1];
    }
  };
  for (int32_t i = 0; i <= 831; ++i) {
    const int32_t h = bins[i];
    int32_t slot = 0;
    if (h > top[1]) {
      // Slots stay in falling order. If slot 2 already equals slot 1, nothing moves and the new
      // height simply replaces slot 1. Equal heights never displace a slot, so shorter distances
      // win ties.
      if (top[2] < top[1]) moveDown(1, 5);
      slot = 1;
    } else if (h > top[2]) {
      if (top[3] < top[2]) moveDown(2, 5);
      slot = 2;
    } else if (h > top[3]) {
      if (top[4] < top[3]) moveDown(3, 5);
      slot = 3;
    } else if (h > top[4]) {
      moveDown(4, 5);
      slot = 4;
    } else if (h > top[5]) {
      slot = 5;
    }
    if (slot != 0) {
      top[slot] = h;
      bin[slot] = i;
    }
  }
  const int32_t previous = RoundEven(previousPeriod);
  int32_t str[4] = {};
  for (int32_t k = 1; k <= 3; ++k) {
    // Judges a candidate by the 11 bins around it rather than by its single height. Bins -5 to 836
    // can be read here, which is why the histogram extends beyond 0 to 831.
    for (int32_t j = bin[k] - 5; j <= bin[k] + 5; ++j) str[k] += bins[j];
    // A candidate within 4 samples of the previous period gets a small bonus, which steadies the
    // result between windows.
    if (previous > bin[k] - 5 && previous < bin[k] + 5) str[k] += top[k] / 16;
  }
  if (str[1] >= str[2] && str[1] >= str[3]) return bin[1];
  if (str[2] >= str[1] && str[2] >= str[3]) return bin[2];
  return bin[3];
}

bool IsWeak(int32_t strength) { return strength == 3 || strength == 7 || strength == 11 || strength == 15; }

}  // namespace

// Looks for the first later event of the same kind about one period on. With period 200, a
// crossing at 100 accepts positions between 278 and 322, an extremum between 282 and 318 and only
// with a similar value. distance is written only on a match.
static bool FindNextMatchingEvent(const State& st, int32_t index, double& distance, double period) {
  const PitchEvent* E = st.Merged;
  const PitchEvent& k = E[index];
  const double t = k.ExactPosition + period;
  const double crossingTolerance = 0.11 * period;
  const double extremumTolerance = 0.09 * period;
  const int32_t A = st.AmplitudeTolerance;
  for (int32_t i = index + 1; i < st.MergedCount; ++i) {
    const double at = E[i].ExactPosition;
    if (E[i].Kind == k.Kind && (k.Kind == 1 || k.Kind == 2)) {
      if (t - crossingTolerance < at && at < t + crossingTolerance) {
        distance = at - k.ExactPosition;
        return true;
      }
      if (at >= t + crossingTolerance) return false;
    } else if (E[i].Kind == k.Kind) {
      if (t - extremumTolerance < at && at < t + extremumTolerance && k.Value - A < E[i].Value &&
          E[i].Value < k.Value + A) {
        distance = at - k.ExactPosition;
        return true;
      }
      if (at >= t + extremumTolerance) return false;
    } else if (at >= t + extremumTolerance) {
      // An event of another kind ends the search at the narrower extremum tolerance, even when a
      // crossing is sought.
      return false;
    }
  }
  return false;
}

void Detect(State& st, const int16_t* window, double& frequency, double levelSum,
                        int32_t peak, int32_t& peakPosition, int16_t offset, double& period) {
    // Cleared again before each return, so a new early exit has to clear it too.
    st.ReentryGuard = 1;
  for (int32_t i = 0; i < 2000; ++i) st.PitchEventMap[i] = 0;

  if (peak < 4000) {
    frequency = 6;
    st.ReentryGuard = 0;
    return;
  }

  // A peak of 6000 gives F = 4000, S = 3998, Q = 1332, D = 2000 and an amplitude tolerance of
  // 4400.
  const int32_t F = (2 * peak) / 3;
  const int32_t S = F - 2;
  const int32_t Q = S / 3;
  const int32_t D = F / 2;
  st.AmplitudeTolerance = peak / 3 + 2400;

  for (int32_t i = 0; i < kPitchWindowSize; ++i) st.Shifted[i] = window[i] + offset;
  st.Maxima.Count = st.Minima.Count = st.Rising.Count = st.Falling.Count = 0;
  ScanEvents(st, S, F, Q, D);

  // 2048 is half the window, so the position becomes relative to its middle.
  peakPosition -= 2048;
  const double previousPeriod = period;

  if (levelSum <= 50000) {
    // Quiet: a pitch is kept only while this window's events still repeat
    // the previous period.
    MergeEvents(st, window);
    frequency = 3;
    if (previousPeriod > 20) {
      double total = 0, d = 0;
      int32_t matches = 0, run = 0, bestRun = 0;
      // The count is signed, so with fewer than four events the loop does not run.
      for (int32_t k = 0; k <= st.MergedCount - 4; ++k) {
        if (FindNextMatchingEvent(st, k, d, previousPeriod)) {
          total += d;
          ++matches;
          ++run;
          if (run > bestRun) bestRun = run;
        } else if (IsWeak(st.Merged[k].Strength)) {
          run = 0;
        }
      }
      if (bestRun >= 8) {
        // The mean covers all matches, not just the best run; bestRun >= 8 guarantees that matches
        // is not zero.
        period = total / matches;
        frequency = 44100.0 / period;
      }
    }
    if (frequency < 10) period = 0;
    st.ReentryGuard = 0;
    return;
  }

  if (st.Maxima.Count < 2 || st.Rising.Count < 2) {
    frequency = 5;
    st.ReentryGuard = 0;
    return;
  }

  MergeEvents(st, window);
  BuildHistogram(st);
  // An empty histogram yields 0. Both tolerances are then 0, nothing matches, and the result is
  // frequency 1.
  const int32_t L = CandidatePeriod(st, previousPeriod);

  int32_t bestRun = 0, run = 0;
  double runSum = 0, bestSum = 0, d = 0;
  for (int32_t k = 0; k < st.MergedCount; ++k) {
    if (FindNextMatchingEvent(st, k, d, L)) {
      ++run;
      runSum += d;
      // Of equally long runs the later one wins, and its sum is kept with it.
      if (run >= bestRun) {
        bestRun = run;
        bestSum = runSum;
      }
    } else if (IsWeak(st.Merged[k].Strength)) {
      // Only a miss at a weak event ends the run; a miss at a strong one leaves the count
      // standing.
      run = 0;
      runSum = 0;
    }
  }
  if (bestRun >= RequiredRun(L)) {
    // Averages the best run alone: seven distances totalling 1407 give a period of 201 and about
    // 219.4 Hz.
    period = bestSum / bestRun;
    frequency = 44100.0 / period;
  } else {
    period = 0;
    frequency = 1;
  }
  st.ReentryGuard = 0;
}

}  // namespace previous
