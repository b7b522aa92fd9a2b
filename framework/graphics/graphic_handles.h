// Graphic handles and the function that reloads them after a device rebuild.
#pragma once

typedef void (*GraphicsRestoreFunction)(void);

// Null installs the default restore function.
int SetGraphicsRestoreCallback(GraphicsRestoreFunction function);
