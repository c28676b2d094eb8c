// A music header using the floors below it: allowed.
#pragma once
#include "gui/widget.h"
#include "platform/clock.h"
