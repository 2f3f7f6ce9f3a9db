#pragma once

#include <functional>

// Runs the default main context until the condition holds; false when the time runs out.
bool RunUntil(const std::function<bool()>& condition, double seconds = 15.0);
// Runs the default main context for the given time.
void RunFor(double seconds);
