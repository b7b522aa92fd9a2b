// The video driver SDL is steered to when the user names none.
#pragma once

// Sets SDL's driver hint (or leaves SDL's own order) before video starts.
void ChooseDefaultVideoDriver(void);
