#pragma once

#include <string>
#include <vector>

#include "form/catalogue.h"
#include "journal/journal.h"

namespace tabtransform {

// What the window's "Отменить последнее преобразование" says and decides; texts are UTF-8.

struct UndoQuestion {
    bool any = false;  // a run waits to be undone: ask `text`, undo on yes
    std::string text;  // the question naming that run, or the message that there is none
};

// The question about the newest run not yet undone, naming its time, key and number of files:
//   "Отменить преобразование от 2026-12-16 04:43:54?\n"
//   "Ключ: station 0,0 -> 1000,2000; digits 0\n"
//   "Файлов: 3"
// With no such run: any = false and "Нет преобразований для отмены."
UndoQuestion AskUndo(const std::vector<JournalRun>& runs, Language language = Language::Russian);

// The words of the key of a run started from the window.
//   "станция 100,200 -> 1100,2200; поворот 30; знаков 1"
// In English: "station", "rotation", "digits".
KeyWords WindowKeyWords(Language language = Language::Russian);

// The message after the undo: the count, then one line per file not restored.
//   "Восстановлено файлов: 2 из 3.\n"
//   "Изменён после преобразования, оставлен как есть: /data/B.TAB"
std::string UndoResultText(const UndoReport& report, Language language = Language::Russian);

}  // namespace tabtransform
