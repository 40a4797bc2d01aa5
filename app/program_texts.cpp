#include "app/program_texts.h"

ProgramTexts programTexts;

void ProgramTexts::FreeAll() {
    for (std::wstring* text : {&foundArchiveName, &archivePath}) {
        std::wstring().swap(*text);  // releases the storage, not only the length
    }
}
