// ADAPTER: see nav_links.h.
#include "users/nav_links.h"

namespace navlink {

SingingTake LastTake;

int32_t LastPlayedSample = 0;
int32_t PlayedSampleCount = 0;
void StopGeneralSource() {}
void PlaySampleOnGeneralSource(int32_t sampleIndex) {
  LastPlayedSample = sampleIndex;
  ++PlayedSampleCount;
}

}  // namespace navlink
