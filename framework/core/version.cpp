// The version the library was built as, for programs that compare it with
// the header they were compiled against.
#include "zavik/zavik.h"

int GetZavikVersion(void) { return ZAVIK_VERSION; }
