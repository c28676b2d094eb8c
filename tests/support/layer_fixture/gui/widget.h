// A gui header reaching up into music: the layer check must name this line.
#pragma once
#include "core/screens.h"
#include "music/notes.h"
#include "widget_parts.h"
