/*
 * Takes back the latest run through the journal, or lists the runs it holds. The journal does the
 * work; the code here turns its results into lines of text and an exit status.
 */
#include "cli/undo_command.h"

#include <string>

namespace tabtransform {

namespace {

std::string Describe(const RestoreResult& r) {
    switch (r.outcome) {
        case RestoreOutcome::Restored:
            return "restored: " + r.path;
        case RestoreOutcome::AlreadyAsBefore:
            return "already as before the run: " + r.path;
        case RestoreOutcome::ChangedSince:
            return "changed since the run, left as it is: " + r.path;
        case RestoreOutcome::Missing:
            return "missing, not made again: " + r.path;
        case RestoreOutcome::Failed:
            return "not restored: " + r.path + " (" + r.reason + ")";
    }
    // No case of the switch leads here; only a value outside those listed would.
    return r.path;
}

std::string FileCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

}  // namespace

int UndoCommand(Journal& journal, std::ostream& err) {
    UndoReport report;
    try {
        // Only JournalError is turned into a message; it ends the command before any file is
        // reported.
        report = journal.UndoLatest();
    } catch (const JournalError& e) {
        err << "tabtransform-cli: " << e.what() << '\n';
        return 1;
    }
    if (!report.found) {
        err << "tabtransform-cli: nothing to undo in " << journal.Folder() << '\n';
        return 1;
    }
    err << "undoing run " << report.run.number << " of " << LocalTimeText(report.run.time) << " ("
        << report.run.key << "), " << FileCount(report.run.files.size()) << '\n';
    for (const RestoreResult& r : report.files)
        err << Describe(r) << '\n';
    // The status comes from the report, not from the loop, so every file is listed first.
    return report.Complete() ? 0 : 1;
}

int RunsCommand(const Journal& journal, std::ostream& out) {
    // The heading is written even when there are no runs.
    out << "run\ttime\tfiles\tstate\tkey\n";
    for (const JournalRun& run : journal.Runs()) {
        out << run.number << '\t' << LocalTimeText(run.time) << '\t' << run.files.size() << '\t'
            << (run.undone ? "undone" : "-") << '\t' << run.key << '\n';
    }
    return 0;
}

}  // namespace tabtransform
