// The machine report at the top of the log.
#pragma once

int WriteSystemReport(void);
