// The 2D drawing operations: a graphic at a point, stretched or on a free
// quadrilateral, a part of a graphic (plain, mirrored or stretched), and a
// filled box, all clipped to the draw area and sent through the batch.
#pragma once

#include <cstdint>

#include "zavik/zavik.h"

