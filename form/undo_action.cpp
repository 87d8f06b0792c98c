/*
 * Words the undo dialogue: first the question about which run to take back, then the report of
 * what happened to its files. A false `any` means the text is a plain notice, so the caller must
 * check it before asking for a yes or no.
 */
#include "form/undo_action.h"

#include <algorithm>

namespace tabtransform {

KeyWords WindowKeyWords() {
    KeyWords words;
    words.station = "станция";
    words.rotation = "поворот";
    words.digits = "знаков";
    return words;
}

UndoQuestion AskUndo(const std::vector<JournalRun>& runs) {
    UndoQuestion question;
    // Searching from the back makes the last entry that is not undone win, which relies on the
    // journal listing runs oldest first.
    const auto latest =
        std::find_if(runs.rbegin(), runs.rend(), [](const JournalRun& run) { return !run.undone; });
    if (latest == runs.rend()) {
        question.text = "Нет преобразований для отмены.";
        return question;
    }
    question.any = true;
    question.text = "Отменить преобразование от " + LocalTimeText(latest->time) +
                    "?\nКлюч: " + latest->key + "\nФайлов: " + std::to_string(latest->files.size());
    return question;
}

std::string UndoResultText(const UndoReport& report) {
    if (!report.found)
        return "Нет преобразований для отмены.";
    // A file that already matched its earlier state counts as restored: one Restored, one
    // AlreadyAsBefore and one Missing give "2 из 3" and a single line below.
    std::size_t restored = 0;
    std::string lines;
    for (const RestoreResult& r : report.files) {
        switch (r.outcome) {
            case RestoreOutcome::Restored:
            case RestoreOutcome::AlreadyAsBefore:
                ++restored;
                break;
            case RestoreOutcome::ChangedSince:
                lines += "\nИзменён после преобразования, оставлен как есть: " + r.path;
                break;
            case RestoreOutcome::Missing:
                lines += "\nФайла больше нет: " + r.path;
                break;
            case RestoreOutcome::Failed:
                lines += "\nНе восстановлен: " + r.path + " (" + r.reason + ")";
                break;
        }
    }
    return "Восстановлено файлов: " + std::to_string(restored) + " из " +
           std::to_string(report.files.size()) + "." + lines;
}

}  // namespace tabtransform
