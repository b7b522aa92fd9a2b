// The zvpack commands. Each takes the arguments after its name and returns
// the exit code: 0 when all went well, 1 when a file failed, 2 for wrong
// arguments (after the usage went to standard error).
#pragma once

int Usage(void);
int CreateCommand(int argc, char** argv);
int ListCommand(int argc, char** argv);
int ExtractCommand(int argc, char** argv);
int VerifyCommand(int argc, char** argv);
