#pragma once

// Sets the scale of the Wayland compositor's monitor (mutter's display configuration service),
// as on a high-density screen, and waits until GDK sees it. False where there is no such
// service or the monitor does not offer the scale.
bool SetMonitorScale(int scale);
