// Where the lower layers get the functions of higher ones they must call:
// every upward call of the framework is handed down here, at start-up.
#pragma once

void ConnectLayers(void);
