#pragma once

#include "platform/Processes.h"

// The first web process among the descendants of the given process, or 0.
int WebProcessOf(int ancestor);
