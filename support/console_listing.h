#pragma once
// The --list and --dump modes: one scan printed to the console, or the full
// device report printed and saved to a file. The texts are English and never
// translated.
#include "devices/device_reading.h"

#include <windows.h>

#include <string>

// Runs the mode to the end; the caller ends the process afterwards.
void runConsoleListing(bool dump);

// Converts to UTF-8 and writes it with one WriteFile; the result is ignored.
void writeUtf8(HANDLE out, const std::wstring& text);

// One line of the listing; brand is the reading's brand name, "" for none.
std::wstring formatReadingLine(const DeviceReading& reading, const std::wstring& brand);

// The dump file's bytes: UTF-8 with a byte-order mark, CR LF line ends.
std::string toDumpFileBytes(const std::wstring& report);

// Writes the file; true only when it was created and every byte was written.
bool saveDumpFile(const std::wstring& path, const std::wstring& report);

// What the console is told after the report: where it was saved, or that it
// could not be.
std::wstring dumpSavedLine(const std::wstring& path, bool saved);
