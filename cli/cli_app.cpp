/*
 * Carries one command line from its arguments to an exit status. Subcommands, help, version and
 * the journal commands leave early; otherwise a key is taken from fitted common points or from the
 * typed fields, the file list is expanded, and the key goes to a plot or to a conversion run.
 * During the run a Reporter receives the progress calls and holds back the result lines, which go
 * to the error stream, so that standard output is left for angles and dry-run texts.
 */
#include "cli/cli_app.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "cli/cli_options.h"
#include "cli/fit_command.h"
#include "cli/plot_command.h"
#include "cli/undo_command.h"
#include "cli/file_arguments.h"
#include "cli/system_moves.h"
#include "formats/file_kind.h"
#include "run/conversion_run.h"
#include "run/points_files.h"

#ifndef TABTRANSFORM_VERSION
#define TABTRANSFORM_VERSION "unknown"
#endif

namespace tabtransform {

namespace {

constexpr const char* kProgram = "tabtransform-cli";

// A file counted as Rewritten still reads "no control points" when it has none and nothing else in
// it was moved.
const char* OutcomeWord(const FileResult& r) {
    switch (r.outcome) {
        case FileOutcome::Rewritten:
            return r.controlPoints > 0 || r.moved.Any() ? "rewritten" : "no control points";
        case FileOutcome::Skipped:
            return "skipped";
        case FileOutcome::NotWritable:
            return "not writable";
        case FileOutcome::WriteFailed:
            return "write failed";
    }
    // Reached only by a value outside the cases above.
    return "?";
}

std::string Describe(const FileResult& r) {
    std::string line = std::string(OutcomeWord(r)) + ": " + r.path;
    if (r.outcome == FileOutcome::Rewritten && r.moved.OfTable()) {
        line += " (" + MovedPhrase({.controlPoints = r.controlPoints}) + ", " +
                std::to_string(r.lines) + " lines)";
    } else if (r.outcome == FileOutcome::Rewritten) {
        // A world file or an auxiliary file: what was moved in it.
        line += " (" + MovedPhrase(r.moved) + ")";
    } else if (!r.reason.empty()) {
        line += " (" + r.reason + ")";
    }
    return line;
}

// One line per path once the run's end is known; meanwhile, on a terminal, a bar of the paths
// begun.
class Reporter : public RunObserver {
  public:
    // Keeps a reference to the stream, which must outlive the reporter.
    Reporter(std::ostream& err, bool progress, bool dryRun)
        : err_(err), progress_(progress), dryRun_(dryRun) {}
    void Started(std::size_t count) override { count_ = count; }
    // The index counts from zero and the bar counts paths begun, so the first of 4 files shows 1/4
    // while it is still being worked on.
    void FileStarting(std::size_t index, const std::string&) override { Draw(index + 1); }
    // The lines of a long run go out in large writes.
    void FileFinished(const FileResult& result) override {
        // The bar goes before any text is written, or a result line would start on top of it.
        Clear();
        lines_ += Describe(result);
        if (dryRun_ && result.outcome == FileOutcome::Rewritten)
            lines_ += " [dry run]";
        lines_ += '\n';
        // Lines gather up to 65536 bytes before they are written; what remains below that waits
        // for Finish.
        if (lines_.size() >= 1 << 16)
            WriteLines();
    }
    // Must be called after the run: there is no destructor to write the lines still held, and a
    // short run may have written none of them yet.
    void Finish() {
        Clear();
        WriteLines();
    }

  private:
    void Draw(std::size_t done) {
        // A zero count would divide by zero below.
        if (!progress_ || count_ == 0)
            return;
        constexpr std::size_t kWidth = 30;
        // Whole-number division: 3 of 7 paths gives 90 / 7 = 12 marks and 18 spaces. It relies on
        // done not exceeding count_, since the unsigned kWidth - filled would otherwise wrap
        // round.
        const std::size_t filled = done * kWidth / count_;
        err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
             << done << '/' << count_ << std::flush;
        drawn_ = true;
    }
    void Clear() {
        // Only Draw sets drawn_, and only with progress on, so no escape codes reach the stream
        // when progress is off.
        if (drawn_)
            err_ << "\r\033[K" << std::flush;
        drawn_ = false;
    }

    void WriteLines() {
        err_ << lines_;
        lines_.clear();
    }

    std::ostream& err_;
    std::string lines_;
    bool progress_;
    bool dryRun_;
    bool drawn_ = false;
    std::size_t count_ = 0;
};

// Each row is tab-separated: a fixed name, the angle as one text, then its degrees, minutes and
// seconds.
void PrintAngles(std::ostream& out, const Displays& d) {
    auto row = [&](const char* name, const std::string& angle, const AngleShown& shown) {
        out << name << '\t' << angle << '\t' << shown.degrees << '\t' << shown.minutes << '\t'
            << shown.seconds << '\n';
    };
    row("direction-conditional", d.conditionalAngle, d.conditional);
    row("direction-reduced", d.reducedAngle, d.reduced);
    row("rotation", d.rotation, d.rotationShown);
}

}  // namespace

// Returns 2 for arguments, points or parameters that cannot be used, and 1 for a run that failed
// or was not complete; the subcommands, the journal commands and the plot return statuses of their
// own.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progress) {
    // Subcommands are recognised only as the first argument, and that word is dropped before the
    // rest is passed on. A file named fit can still be given first as ./fit.
    if (!args.empty() && args.front() == "fit")
        return RunFitCommand({args.begin() + 1, args.end()}, out, err);
    if (!args.empty() && args.front() == "crs")
        return RunCrsCommand({args.begin() + 1, args.end()}, out, err);
    CliOptions options;
    try {
        options = ParseArguments(args);
    } catch (const UsageError& e) {
        err << UsageFailure(kProgram, e.what());
        return 2;
    }
    if (options.help) {
        out << UsageText();
        return 0;
    }
    if (options.version) {
        out << kProgram << ' ' << TABTRANSFORM_VERSION << '\n';
        return 0;
    }
    // Comes before the checks for files and parameters, because neither command needs them. When
    // both are asked for, undo wins.
    if (options.undo || options.runs) {
        if (!options.files.empty()) {
            err << UsageFailure(kProgram,
                                std::string(options.undo ? "--undo" : "--runs") + " takes no FILE");
            return 2;
        }
        Journal journal;
        // Handed over as a function, so GeoTiffs() is not called at this point.
        journal.SetGeoTiffs([]() -> GeoTiffAccess& { return GeoTiffs(); });
        return options.undo ? UndoCommand(journal, err) : RunsCommand(journal, out);
    }
    if (options.files.empty() && !options.angles) {
        err << UsageFailure(kProgram, "no FILE given");
        return 2;
    }

    // Angles alone may go without files, which the check above lets through; a points file may
    // not.
    if (!options.points.empty() && options.files.empty()) {
        err << UsageFailure(kProgram, "no FILE given");
        return 2;
    }
    // Stays empty without a points file, and the key then comes from the typed parameters.
    std::optional<Key> fitted;
    if (!options.points.empty()) {
        const std::optional<FitModel> model =
            FitModelFromName(options.model.empty() ? "rigid" : options.model);
        if (!model) {
            err << UsageFailure(
                kProgram, "unknown model '" + options.model + "' (rigid, similarity or affine)");
            return 2;
        }
        try {
            const std::vector<CommonPoint> points = ReadPointsFile(options.points);
            const FitResult fit = FitKey(*model, points);
            fitted = fit.key;
            err << "key: " << FitSummary(fit, points.size()) << " (" << options.points << ")\n";
        } catch (const PointsFileError& e) {
            // The path is put in front only when the error carries a line number.
            err << kProgram << ": " << (e.Line() ? options.points + ": " : "") << e.what() << '\n';
            return 2;
        } catch (const FitError& e) {
            err << kProgram << ": " << options.points << ": " << e.what() << '\n';
            return 2;
        }
    }

    // Parameters are typed with '.', whatever the locale says.
    TransformParameters params;
    Displays displays;
    // Both typed angle texts are in place before Recalculate is given the displays.
    displays.reducedAngle = options.fields[static_cast<std::size_t>(Field::ReducedAngle)];
    displays.rotation = options.fields[static_cast<std::size_t>(Field::Rotation)];
    try {
        // Runs even when a key was fitted, so fields that cannot be used end the program in that
        // case too.
        Recalculate(options.fields, '.', params, displays);
    } catch (const ConversionError& e) {
        err << kProgram << ": " << WithFullStop(e.what()) << '\n';
        return 2;
    }
    if (options.angles)
        PrintAngles(out, displays);
    if (options.files.empty())
        return 0;
    // A fitted key takes precedence over the typed parameters.
    const Key key = fitted ? *fitted : Key{params};
#ifdef _WIN32
    // cmd.exe hands "*.TAB" to the program as it is.
    options.files = ExpandWildcards(options.files);
#endif
    // Has to precede the searches by file kind below, or raster tables and GeoTIFFs inside folders
    // would be missed.
    if (options.recursive)
        options.files = ExpandFolders(options.files);

    // A move between systems is made, and what can be refused refused, before any file is read.
    std::unique_ptr<CliSystemMove> systemMove;
    if (!options.crs.to.empty()) {
        try {
            systemMove = MakeSystemMove(options.crs);
            // The check is told whether the expanded list holds any raster table.
            const bool tables = std::any_of(options.files.begin(), options.files.end(),
                                            [](const std::string& path) {
                                                return KindOfPath(path) == FileKind::RasterTable;
                                            });
            systemMove->CheckBeforeRun(tables);
        } catch (const ConversionError& e) {
            std::string text = WithFullStop(e.what());
            if (text.back() != '.')
                text += '.';
            err << kProgram << ": " << text << " No file was changed.\n";
            return 2;
        }
    }


    // GeoTIFFs are reached through GDAL, loaded only when a run has one; a program without it
    // skips them with the reason.
    GeoTiffAccess* geoTiffs = nullptr;
    if (std::any_of(options.files.begin(), options.files.end(), [](const std::string& path) {
            return KindOfPath(path) == FileKind::GeoTiff;
        })) {
        try {
            geoTiffs = &GeoTiffs();
        } catch (const ConversionError&) {
            geoTiffs = nullptr;
        }
    }
    // A plot ends here, before the reporter, the dry run and the journal are set up, so none of
    // them applies to it.
    if (!options.plot.empty()) {
        return PlotCommand(options.plot, options.files, options.digits, key, err,
                           systemMove ? &systemMove->Move() : nullptr, geoTiffs);
    }
    // One run for both: a dry run differs only in where the new texts go.
    Reporter reporter(err, progress, options.dryRun);
    RunOptions run;
    run.observer = &reporter;
    if (options.dryRun) {
        // The new texts go to standard output while the result lines go to the error stream, so
        // the two can be redirected separately.
        run.dryRun = [&](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
    }
    // Every run that replaces files can be taken back with --undo.
    if (!options.dryRun && systemMove) {
        // Shared because the callback outlives this block: the recorder was made from *journal,
        // and the captured pointer keeps that journal alive as long as the callback.
        auto journal = std::make_shared<Journal>();
        run.beforeReplacing = [journal, record = RecordBeforeReplacing(
                                            *journal, DescribeKey(key, options.digits) + "; " +
                                                          systemMove->Describe())](
                                  const std::vector<Replacement>& files) { record(files); };
    } else if (!options.dryRun) {
        run.beforeReplacing = RecordInUserJournal(key, options.digits);
    }
    // A plain pointer into systemMove, which keeps ownership and must live until the run has
    // returned.
    if (systemMove)
        run.systemMove = &systemMove->Move();
    run.geoTiffs = geoTiffs;
    const RunReport report = RunConversion(options.files, options.digits, key, run);
    // Comes before the operations and any failure are reported, so that the bar is gone and the
    // held lines appear first.
    reporter.Finish();
    if (systemMove)
        systemMove->ReportOperations(err);
    out.flush();
    // A failure of the whole run; its closing sentence is left out of a dry run, which replaces no
    // files anyway.
    if (report.failure) {
        std::string text = WithFullStop(report.failure->what());
        if (!options.dryRun) {
            if (text.back() != '.')
                text += '.';
            text += " No file was changed.";
        }
        err << kProgram << ": " << text << '\n';
        return 1;
    }
    return report.Complete() ? 0 : 1;
}

}  // namespace tabtransform
