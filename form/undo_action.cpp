/*
 * Words the two ends of an undo: the question before it and the result after it. Nothing is
 * restored here; the functions only read the journal's runs and the finished report. Both answer
 * with the same phrase when there is nothing to undo.
 */
#include "form/undo_action.h"

#include <algorithm>

namespace tabtransform {

KeyWords WindowKeyWords(Language language) {
    KeyWords words;
    words.station = Wording(Phrase::KeyWordStation, language);
    words.rotation = Wording(Phrase::KeyWordRotation, language);
    words.digits = Wording(Phrase::KeyWordDigits, language);
    return words;
}

UndoQuestion AskUndo(const std::vector<JournalRun>& runs, Language language) {
    UndoQuestion question;
    // Searching from the back finds the newest run only if `runs` is ordered oldest first. With
    // runs A, B and C where C is undone, B is chosen.
    const auto latest =
        std::find_if(runs.rbegin(), runs.rend(), [](const JournalRun& run) { return !run.undone; });
    // Reached both for an empty journal and for one whose runs are all undone; `latest` must not
    // be dereferenced then.
    if (latest == runs.rend()) {
        question.text = Wording(Phrase::NothingToUndo, language);
        return question;
    }
    question.any = true;
    question.text = Filled(Wording(Phrase::UndoQuestion, language),
                           {LocalTimeText(latest->time), latest->key,
                            std::to_string(latest->files.size())});
    return question;
}

std::string UndoResultText(const UndoReport& report, Language language) {
    if (!report.found)
        return std::string(Wording(Phrase::NothingToUndo, language));
    std::size_t restored = 0;
    std::string lines;
    for (const RestoreResult& r : report.files) {
        switch (r.outcome) {
            case RestoreOutcome::Restored:
            case RestoreOutcome::AlreadyAsBefore:
                // A file already in its earlier state counts as restored: one restored, one
                // already as before and one missing give 2 of 3 and a single extra line.
                ++restored;
                break;
            case RestoreOutcome::ChangedSince:
                // The line break goes in front, so each message starts below the count and none is
                // added after the last.
                lines += "\n" + Filled(Wording(Phrase::ChangedSinceRun, language), {r.path});
                break;
            case RestoreOutcome::Missing:
                lines += "\n" + Filled(Wording(Phrase::FileGone, language), {r.path});
                break;
            case RestoreOutcome::Failed:
                lines += "\n" + Filled(Wording(Phrase::NotRestored, language), {r.path, r.reason});
                break;
        }
    }
    return Filled(Wording(Phrase::FilesRestored, language),
                  {std::to_string(restored), std::to_string(report.files.size())}) +
           lines;
}

}  // namespace tabtransform
