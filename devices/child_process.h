#pragma once
// Runs a command-line program without a window and captures what it prints.
#include <string>

// The child's standard output and standard error as one byte string, in the
// order written. Reading stops when the child closes its output or once more
// than 1 MiB has arrived. When no output is waiting 30 s after the start, the
// child is ended and everything it printed is dropped. "" also when the
// program did not start.
std::string runProcessCapture(const std::wstring& commandLine);
