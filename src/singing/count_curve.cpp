#include "singing/count_curve.h"

#include <cmath>

#include "music/abc_reader.h"
#include "music/song_events.h"
#include "core/timer.h"
#include "singing/take_cells.h"

int32_t CountCurvePointCount = 0;
double CountCurveX[kCountCurveCapacity] = {};
double CountCurveY[kCountCurveCapacity] = {};
uint8_t CountCurveBreak[kCountCurveCapacity] = {};

namespace {

constexpr int32_t kNumber = 1, kAnd = 2, kE = 3, kA = 4, kTrip = 5, kLet = 6;
const double kUnset = std::nan("");

bool IsTriplet(int32_t kind) { return kind == kTrip || kind == kLet; }

int32_t KindAt(int32_t i) { return i >= 0 && i < kCountTableSize ? CountEventTable[i].CountKind : 0; }

// The kind a triplet count takes its height from: the count before it, or,
// when that is a triplet count too, the last count before the triplet run.
int32_t KindBeforeTriplet(int32_t i) {
  int32_t p = i - 1;
  while (p > 0 && IsTriplet(KindAt(p))) --p;
  return IsTriplet(KindAt(p)) ? 0 : KindAt(p);
}

double PlainHeight(int32_t kind) {
  switch (kind) {
    case kNumber: return 30;
    case kAnd: return 0;
    case kE: case kA: return 15;
    default: return kUnset;
  }
}

// A triplet count after a count of the kind before.
double TripletHeight(int32_t kind, int32_t before) {
  static constexpr double kTripAfter[5] = {0, 25, 5, 10, 20};
  static constexpr double kLetAfter[5] = {0, 20, 10, 5, 25};
  if (before < kNumber || before > kA) return kUnset;
  return kind == kTrip ? kTripAfter[before] : kLetAfter[before];
}

// The height of count i where the line reaches it.
double HeightOf(int32_t i) {
  const int32_t kind = KindAt(i);
  return IsTriplet(kind) ? TripletHeight(kind, KindBeforeTriplet(i)) : PlainHeight(kind);
}

// The height at which the line leaves count c towards c + 1; a triplet count
// leaves at a height set by the count that follows it.
double LeavingHeight(int32_t c) {
  const int32_t kind = KindAt(c), next = KindAt(c + 1);
  if (!IsTriplet(kind)) return PlainHeight(kind);
  static constexpr double kTripBefore[5] = {0, 20, 10, 25, 5};
  static constexpr double kLetBefore[5] = {0, 25, 5, 20, 10};
  if (next >= kNumber && next <= kA) return kind == kTrip ? kTripBefore[next] : kLetBefore[next];
  return HeightOf(c);
}

// The height of count c + 1 when the view's left edge lies past c's span.
double EntryHeight(int32_t c) {
  const int32_t kind = KindAt(c + 1);
  if (kind == kTrip) {
    static constexpr double kTripEntry[5] = {0, 30, 0, 10, 20};
    const int32_t before = KindBeforeTriplet(c + 1);
    return before >= kNumber && before <= kA ? kTripEntry[before] : kUnset;
  }
  return HeightOf(c + 1);
}

// The live end after the last played count c, e ms after it was played.
double LiveEndHeight(int32_t c, bool stalled, double e) {
  const double s = e * CountCurveSlope;
  const int32_t kind = KindAt(c);
  const int32_t before = KindAt(c - 1);
  const bool afterNumberOrE = before == kNumber || before == kE;
  switch (kind) {
    case kNumber: return stalled ? 30 : 30 - s;
    case kAnd: return stalled ? 0 : s;
    case kE: return stalled ? 15 : 15 - s;
    case kA: return stalled ? 30 : 15 + s;
    case kTrip: return afterNumberOrE ? (stalled ? 0 : 10 - s) : (stalled ? 30 : 20 + s);
    case kLet: return afterNumberOrE ? (stalled ? 15 : 20 - s) : (stalled ? 15 : 10 + s);
    default: return kUnset;
  }
}

// Adds a point while the list has room. A height the count kinds leave
// undefined continues the line flat.
void AddPoint(double x, double y, uint8_t lineBreak) {
  const int32_t n = CountCurvePointCount;
  if (n >= kCountCurveCapacity) return;
  if (std::isnan(y)) y = n > 0 ? CountCurveY[n - 1] : 0;
  CountCurveX[n] = x;
  CountCurveY[n] = y;
  CountCurveBreak[n] = lineBreak;
  CountCurvePointCount = n + 1;
}

bool Played(int32_t i) { return i >= 0 && i < CountEventCount && CountEventTable[i].PlayedAt != -1; }

}  // namespace

void BuildCountCurve() {
  CountCurvePointCount = 0;
  const int32_t lastCount = CountEventCount < kCountTableSize ? CountEventCount : kCountTableSize - 1;

  // The last count played at or before the view's left edge, searched
  // from the note before the first note the view has not passed.
  int32_t i = 0;
  while (i < NoteCount && SongNotes[i].PlayedAt != -1 && SongNotes[i].PlayedAt < ScoreViewTime) ++i;
  int32_t c = i == 0 ? 0 : SongNotes[i - 1].BeatIndex;
  if (c >= 1) {
    while (c < lastCount && Played(c) && CountEventTable[c].PlayedAt <= ScoreViewTime) ++c;
    --c;
  }
  if (c < 0) c = 0;
  if (c > lastCount) c = lastCount;
  const CountEvent& first = CountEventTable[c];

  // The first point: on the line from that count to the next while the view's
  // edge lies in its gap, else at the next count's height.
  double y;
  if (first.PlayedAt + first.GapMs > ScoreViewTime && first.GapMs != 0) {
    const double t = static_cast<double>(ScoreViewTime - first.PlayedAt) / first.GapMs;
    const double h0 = LeavingHeight(c), h1 = HeightOf(c + 1);
    y = std::isnan(h0) || std::isnan(h1) ? (std::isnan(h0) ? h1 : h0) : h0 + t * (h1 - h0);
  } else {
    y = EntryHeight(c);
  }
  double x = first.ScoreX;
  if (x < ScoreScrollOrigin) x = ScoreScrollOrigin;
  AddPoint(x, y, 0);

  // A layout gap before the first count.
  if (first.HasBar) {
    AddPoint(CountCurveX[0], CountCurveY[0], 0);
    CountCurveX[0] = CountCurveX[1] - first.BarSpace;
    CountCurveBreak[0] = 1;
  }

  // The counts played since, each where it was due, with flat stretches
  // where it came late or early.
  int32_t d = c + 1;
  for (; d <= lastCount && Played(d) && CountCurvePointCount < kCountCurveCapacity; ++d) {
    const CountEvent& p = CountEventTable[d - 1];
    const CountEvent& e = CountEventTable[d];
    AddPoint(p.PlayedAt + p.ScoreX + p.GapMs, HeightOf(d), 0);
    if (e.HasBar) AddPoint(CountCurveX[CountCurvePointCount - 1] + e.BarSpace, CountCurveY[CountCurvePointCount - 1], 1);
    if (p.PlayedAt + p.GapMs != e.PlayedAt) AddPoint(e.PlayedAt + e.ScoreX, CountCurveY[CountCurvePointCount - 1], 0);
  }

  // The live end after the last played count.
  const int32_t last = d - 1;
  if (last < 0 || !Played(last)) return;
  const CountEvent& l = CountEventTable[last];
  if (l.PlayedAt >= AudioClock) return;
  const double e = AudioClock - l.PlayedAt;
  const bool stalled = l.PlayedAt + l.GapMs + 200 < AudioClock;  // the next count is overdue
  if (stalled) {
    const double h = LiveEndHeight(last, true, e);
    AddPoint(l.PlayedAt + l.ScoreX + l.GapMs, h, 0);
    AddPoint(l.ScoreX + AudioClock, h, 0);
  } else {
    AddPoint(l.ScoreX + AudioClock, LiveEndHeight(last, false, e), 0);
  }
}
