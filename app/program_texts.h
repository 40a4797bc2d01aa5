#pragma once
// The program-wide texts: set by the handlers, freed by the exit routine. What one
// action alone looks for (the game folder, the files found in it) is that action's own.
// A leaf: it includes nothing of ours, so every layer may use it.
#include <string>

struct ProgramTexts {
    std::wstring foundArchiveName;  // database.bin as found beside the program
    std::wstring archivePath;       // full path of database.bin, which the install unpacks

    void FreeAll();
};

extern ProgramTexts programTexts;
