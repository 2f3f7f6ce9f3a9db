#pragma once

// Chooses how the toolkit and the web engine draw. Must run before the toolkit starts and
// before the engine's processes are spawned: both read the choice from the environment, and
// the engine's processes inherit it. The folder is where the system lists its GPU devices.
void ChooseRenderingPath(const char* deviceFolder = "/dev/dri");

// Whether the folder lists a GPU render node, what GL and the engine's hardware path draw
// through.
bool HasRenderNode(const char* deviceFolder);
