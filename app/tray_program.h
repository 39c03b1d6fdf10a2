#pragma once
// The program's start: the mode chosen from the command line, closing a
// running instance, and the tray program from start-up to its orderly stop.
#include <windows.h>

enum class StartMode { List, Dump, Report, Quit, Tray };

struct StartChoice {
    StartMode mode = StartMode::Tray;
    bool demo = false;  // tray program only
};

// Each switch is a case-sensitive substring anywhere in the text, tested in
// the order --list, --dump, --report, --quit; the first hit decides.
StartChoice chooseStartMode(const wchar_t* commandLine);

// Asks a running tray program to close and waits up to about 5 s for it; 0.
int quitRunningInstance();
inline constexpr int kQuitLookups = 50;
inline constexpr DWORD kQuitLookupPauseMs = 100;

// Runs the tray program; the exit code: 1 when the main window cannot be
// created, else 0 (a second instance ends at once with 0). Threads it started
// may still run when it returns.
int runTrayProgram(HINSTANCE instance, bool demo);

// The start-up steps between the main window and its timer: the display
// flags, the language, the widget's monitor choice, the hidden set and the
// device order from the settings, then the display started.
void readSettingsAndStartDisplay();

// Until WM_QUIT or an error.
void runMessageLoop();
