// What a death test sees of a process's end on Windows: the exit code itself.
#include "test_support.h"

namespace zt {

bool ExitedWithMinusOne(int status) { return status == -1; }

}  // namespace zt
