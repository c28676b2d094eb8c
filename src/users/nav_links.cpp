// ADAPTER: see nav_links.h.
#include "users/nav_links.h"

namespace navlink {

SingingTake LastTake;

}  // namespace navlink
