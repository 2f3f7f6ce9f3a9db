#pragma once

typedef struct _GdkDisplay GdkDisplay;
typedef struct _WebKitSettings WebKitSettings;

// Chooses how the toolkit and the web engine draw. Must run before the toolkit starts and
// before the engine's processes are spawned: both read the choice from the environment, and
// the engine's processes inherit it. The folder is where the system lists its GPU devices.
void ChooseRenderingPath(const char* deviceFolder = "/dev/dri");

// Whether the folder lists a GPU render node, what GL and the engine's hardware path draw
// through.
bool HasRenderNode(const char* deviceFolder);

// The settings of a web view for the path chosen, on the given display.
void ConfigureRenderingPath(WebKitSettings* settings, GdkDisplay* display);
