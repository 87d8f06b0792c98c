#include "form/main_form.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stop_token>
#include <thread>
#include <utility>

#include "formats/file_kind.h"
#include "run/conversion_run.h"
#include "run/path_rule.h"
#include "form/preview_action.h"
#include "form/undo_action.h"

namespace tabtransform {

namespace {

constexpr const char* kMailSubject = "Re: Korvelin";
constexpr const char* kMailName = "Admin";
// What the rotation's row shows for an affine key, which turns no single angle: the same dash
// in both languages.
constexpr const char* kNoRotation = "—";

// A failure of the desktop to open the web page; shown in the error box.
class LinkNotOpened : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Why a run skips a path (run/path_rule.h), in the window's words.
std::string SkipWords(SkipReason why, Language language) {
    switch (why) {
        case SkipReason::OtherKind:
            return std::string(Wording(Phrase::SkipOtherKind, language));
        case SkipReason::NotRegular:
            return std::string(Wording(Phrase::SkipNotRegular, language));
        case SkipReason::Leftover:
            return std::string(Wording(Phrase::SkipLeftover, language));
        case SkipReason::NoGeoreferencing:
            return std::string(Wording(Phrase::SkipNoGeoreferencing, language));
        case SkipReason::NoGeoTiffs:
            return std::string(Wording(Phrase::SkipNoGeoTiffs, language));
        case SkipReason::Missing:
        case SkipReason::None:
            break;
    }
    return std::string(Wording(Phrase::SkipMissing, language));
}

std::string WhyNotRewritten(const FileResult& file, Language language) {
    std::string why;
    switch (file.outcome) {
        case FileOutcome::Skipped:
            return Filled(Wording(Phrase::Skipped, language), {SkipWords(file.skip, language)});
        case FileOutcome::NotWritable:
            why = Wording(Phrase::NotWritable, language);
            break;
        case FileOutcome::WriteFailed:
            why = Wording(Phrase::WriteFailed, language);
            break;
        case FileOutcome::Rewritten:
            break;
    }
    if (!file.reason.empty())
        why += ": " + file.reason;
    return why;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The newline goes between lines and not after the last, so the caller decides what
        // follows the list.
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

// A conversion run working on a thread of its own. That thread reads only what the run was
// given and touches neither the form nor the view: what the window must learn (the path begun,
// that the files are being replaced, the end) it posts to the view, which runs it on the
// window's thread, in order. The end comes last, so every other event finds its run still there.
class MainForm::ActiveRun : public RunObserver {
  public:
    ActiveRun(MainForm& form, const std::vector<std::string>& paths, const Key& key,
              BeforeReplacing record, std::shared_ptr<SystemMove> move)
        : form_(form), paths_(paths), rounding_(form.rounding_), key_(key), move_(std::move(move)) {
        options_.observer = this;
        options_.systemMove = move_.get();
        options_.separator = form.separator_;
        options_.geoTiffs = form.GeoTiffsFor(paths);
        // Past this hook the run can no longer be called off.
        options_.beforeReplacing =
            [this, record = std::move(record)](const std::vector<Replacement>& files) {
                form_.view_.Post([this] { DisableCancel(); });
                record(files);
            };
    }

    // A run whose end was not shown (the form goes first) is called off and waited for; the view
    // may be half gone by then, so it is not told.
    ~ActiveRun() override { stop_.request_stop(); }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;

    void Start() {
        options_.stop = stop_.get_token();
        worker_ = std::jthread([this] {
            try {
                report_ = RunConversion(paths_, rounding_, key_, options_);
            } catch (...) {
                error_ = std::current_exception();
            }
            form_.view_.Post([&form = form_] { form.ShowRunEnd(); });
        });
    }

    // On the run's thread: one event moves the gauge at a time, to the latest path begun, so that
    // a window slower than the run is not flooded.
    void FileStarting(std::size_t index, const std::string&) override {
        position_.store(index + 1);
        if (!progressPosted_.exchange(true))
            form_.view_.Post([this] { ShowProgress(); });
    }

    // The rest on the window's thread.
    void ShowProgress() {
        const std::size_t position = position_.load();
        if (position != shown_) {
            shown_ = position;
            form_.view_.ProgressAt(position);
        }
        progressPosted_.store(false);
    }
    // "Отмена": honoured by the run until it calls the hook before replacing, even when pressed
    // before the run's thread has begun.
    void Cancel() {
        stop_.request_stop();
        DisableCancel();
    }
    void DisableCancel() {
        if (cancelDisabled_)
            return;
        cancelDisabled_ = true;
        form_.view_.CancelDisabled();
    }
    // Waits for the run's thread, whose last act is to post the end.
    void Join() { worker_.join(); }
    const RunReport& Report() const { return report_; }
    std::exception_ptr Error() const { return error_; }

  private:
    MainForm& form_;
    const std::vector<std::string> paths_;
    const std::string rounding_;
    const Key key_;
    // The run's own hold on the move between systems, which only its thread asks meanwhile.
    const std::shared_ptr<SystemMove> move_;
    RunOptions options_;
    // Written by the run's thread before it posts the end.
    RunReport report_;
    std::exception_ptr error_;
    std::atomic<std::size_t> position_{0};
    std::atomic<bool> progressPosted_{false};
    std::size_t shown_ = 0;
    bool cancelDisabled_ = false;
    std::stop_source stop_;
    std::jthread worker_;  // last: it is waited for before anything it uses goes
};

MainForm::MainForm(MainFormView& view, char separator, Journal& journal)
    : view_(view),
      separator_(separator),
      journal_(journal),
      keyShown_(Wording(Phrase::TwoPointKey, Language::Russian)) {
    shown_.fill("0");
}

MainForm::~MainForm() = default;

void MainForm::SetGeoTiffs(std::function<GeoTiffAccess*()> geoTiffs) {
    geoTiffs_ = std::move(geoTiffs);
    journal_.SetGeoTiffs([this]() -> GeoTiffAccess& {
        GeoTiffAccess* access = geoTiffs_ ? geoTiffs_() : nullptr;
        if (!access)
            throw ConversionError(SkipReasonText(SkipReason::NoGeoTiffs));
        return *access;
    });
}

GeoTiffAccess* MainForm::GeoTiffsFor(const std::vector<std::string>& paths) {
    if (!geoTiffs_)
        return nullptr;
    const bool any = std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        return KindOfPath(path) == FileKind::GeoTiff;
    });
    return any ? geoTiffs_() : nullptr;
}

template <typename Action>
void MainForm::Guarded(Action&& action) {
    // Calls may be nested: ConvertFiles has a guard of its own inside that of ConvertClicked, and
    // its error is shown once, by the inner guard.
    try {
        action();
    } catch (...) {
        view_.ShowError(ErrorText(std::current_exception()));
    }
}

void MainForm::FieldEdited(Field field, std::string text) {
    fields_[static_cast<std::size_t>(field)] = std::move(text);
    // The texts the recalculation writes itself come back here; they are stored and nothing else.
    if (recalculating_)
        return;
    if (fitted_)
        DropFittedKey(field);
    Guarded([this] { Recalculate(); });
}

void MainForm::Recalculate() {
    recalculating_ = true;
    // Clears the flag on every way out. If it stayed set after a rejected text, later edits would
    // be stored without being worked out.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{recalculating_};

    // The angle fields keep what was typed unless the recalculation computes them.
    displays_.reducedAngle = fields_[static_cast<std::size_t>(Field::ReducedAngle)];
    displays_.rotation = fields_[static_cast<std::size_t>(Field::Rotation)];
    // Whatever the recalculation got to before a rejected text is shown, then the error goes on.
    try {
        // The qualified name is needed because the member function of the same name hides the free
        // one.
        tabtransform::Recalculate(fields_, separator_, params_, displays_);
    } catch (...) {
        ShowDisplays(displays_);
        throw;
    }
    ShowDisplays(displays_);
}

void MainForm::Show(Display display, const std::string& text) {
    std::string& shown = shown_[static_cast<std::size_t>(display)];
    // Only a changed text reaches the view, so a recalculation that alters one angle does not
    // redraw the rest.
    if (shown == text)
        return;
    shown = text;
    view_.ShowDisplay(display, text);
}

void MainForm::ShowDisplays(const Displays& d) {
    // In the order the window is read: each angle field before the values it drives.
    Show(Display::ConditionalAngle, d.conditionalAngle);
    Show(Display::ConditionalDegrees, d.conditional.degrees);
    Show(Display::ConditionalMinutes, d.conditional.minutes);
    Show(Display::ConditionalSeconds, d.conditional.seconds);
    auto field = [this](Field f, const std::string& text) {
        std::string& stored = fields_[static_cast<std::size_t>(f)];
        if (stored == text)
            return;
        // Stored before the view is told. When the view reports the change back through
        // FieldEdited, the flag set in Recalculate stops a second round.
        stored = text;
        view_.ShowField(f, text);
    };
    field(Field::ReducedAngle, d.reducedAngle);
    Show(Display::ReducedDegrees, d.reduced.degrees);
    Show(Display::ReducedMinutes, d.reduced.minutes);
    Show(Display::ReducedSeconds, d.reduced.seconds);
    field(Field::Rotation, d.rotation);
    Show(Display::RotationDegrees, d.rotationShown.degrees);
    Show(Display::RotationMinutes, d.rotationShown.minutes);
    Show(Display::RotationSeconds, d.rotationShown.seconds);
}

void MainForm::RoundingEdited(std::string text) {
    // The text is neither checked nor applied here; it is passed on as it stands when a conversion
    // or preview starts.
    rounding_ = std::move(text);
}

void MainForm::RoundingItemChosen(std::size_t item) {
    const std::vector<std::string>& items = RoundingItems();
    // An index outside the list, such as a -1 turned into an unsigned number, is ignored.
    if (item >= items.size() || rounding_ == items[item])
        return;
    rounding_ = items[item];
    view_.ShowRounding(rounding_);
}

Key MainForm::ActiveKey() const {
    // The key is returned by value, so a run works on its own Key object.
    return fitted_ ? Key{*fitted_} : Key{params_};
}

Key MainForm::RunKey() const {
    // A move between systems without the key moves the points as they are.
    if (systemMove_ && !systemChoice_.afterKey)
        return Key{AffineKey{1, 0, 0, 0, 1, 0}};
    return ActiveKey();
}

void MainForm::ConvertClicked() {
    if (run_)
        return;
    Guarded([this] {
        ConvertFiles(view_.ChooseFiles(std::string(Wording(Phrase::ChooseFilesTitle, language_))));
    });
}

void MainForm::ConvertFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || run_)
        return;
    Guarded([&] {
        const Key key = RunKey();
        std::string described = DescribeKey(key, rounding_, WindowKeyWords(language_));
        if (systemMove_)
            described +=
                "; " + Filled(Wording(Phrase::CrsMoveInto, language_), {systemChoice_.targetName});
        // Every run that replaces files is recorded first, so that it can be taken back.
        auto run = std::make_unique<ActiveRun>(*this, paths, key,
                                               RecordBeforeReplacing(journal_, described),
                                               systemMove_);
        run_ = std::move(run);
        try {
            view_.ProgressStarted(paths.size());
            run_->Start();
        } catch (...) {
            run_.reset();
            view_.RunEnded();
            throw;
        }
    });
}

void MainForm::CancelClicked() {
    if (run_)
        run_->Cancel();
}

void MainForm::ShowRunEnd() {
    const std::unique_ptr<ActiveRun> run = std::move(run_);
    run->Join();
    run->ShowProgress();
    view_.RunEnded();
    Guarded([&] {
        if (run->Error())
            std::rethrow_exception(run->Error());
        const RunReport& report = run->Report();
        // A run that stopped changed no file; its failure goes to the error box.
        if (report.failure)
            throw *report.failure;
        view_.ShowMessage(report.cancelled ? CancelledMessage(language_)
                                           : ClosingMessage(report, language_));
        view_.ProgressEnded();
    });
}

void MainForm::PreviewClicked() {
    if (run_)
        return;
    Guarded([this] {
        const std::vector<std::string> paths =
            view_.ChooseFiles(std::string(Wording(Phrase::PreviewFilesTitle, language_)));
        if (paths.empty())
            return;
        PreviewPlan plan = PlanPreview(paths, rounding_, RunKey(), separator_, systemMove_.get(),
                                       GeoTiffsFor(paths));
        plan.language = language_;
        std::string note;
        if (!plan.skipped.empty()) {
            std::vector<std::string> lines;
            for (const SkippedPath& skipped : plan.skipped)
                lines.push_back(skipped.path + " — " + SkipWords(skipped.why, language_));
            note = std::string(Wording(Phrase::PreviewNotShown, language_)) + "\n" + Joined(lines);
        }
        if (view_.ShowPreview(plan, note))
            ConvertFiles(paths);
    });
}

void MainForm::UndoClicked() {
    if (run_)
        return;
    Guarded([this] {
        const UndoQuestion question = AskUndo(journal_.Runs(), language_);
        if (!question.any) {
            view_.ShowMessage(question.text);
            return;
        }
        if (!view_.Confirm(question.text))
            return;
        view_.ShowMessage(UndoResultText(journal_.UndoLatest(), language_));
    });
}

void MainForm::ExitClicked() {
    if (run_)
        return;
    view_.CloseWindow();
}

void MainForm::StatusBarClicked(int x) {
    switch (StatusPanelAt(x)) {
        case StatusPanel::WebPage:
            WebPageClicked();
            break;
        case StatusPanel::Mail:
            MailClicked();
            break;
        case StatusPanel::None:
            break;
    }
}

void MainForm::WebPageClicked() {
    Guarded([this] {
        if (!view_.OpenLink(WebPage()))
            throw LinkNotOpened(Filled(Wording(Phrase::WebPageNotOpened, language_), {WebPage()}));
    });
}

void MainForm::MailClicked() {
    if (!view_.OpenLink(MailLink(language_)))
        view_.ShowMessage(std::string(Wording(Phrase::MailNotOpened, language_)));
}

void MainForm::AboutClicked() {
    view_.ShowMessage(AboutText(language_));
}

void MainForm::ApplyFittedKey(const FitResult& fit, std::string summary) {
    fittedParts_.reset();
    fittedSummary_ = std::move(summary);
    ApplyFitted(fit);
}

void MainForm::ApplyFittedKey(const FitResult& fit, const FitSummary& summary) {
    fittedParts_ = summary;
    fittedSummary_ = FitSummaryText(summary, language_);
    ApplyFitted(fit);
}

void MainForm::SetLanguage(Language language) {
    if (language == language_)
        return;
    language_ = language;
    if (fittedParts_)
        fittedSummary_ = FitSummaryText(*fittedParts_, language_);
    ShowActiveKey();
    if (fitted_)
        view_.ShowTwoPointKeySetAside(std::string(Wording(Phrase::TwoPointKeySetAside, language_)));
}

void MainForm::ApplyFitted(const FitResult& fit) {
    if (!fitted_)
        twoPointRotation_ = fields_[static_cast<std::size_t>(Field::Rotation)];
    fitted_ = fit.key;
    ShowActiveKey();
    view_.ShowTwoPointKeySetAside(std::string(Wording(Phrase::TwoPointKeySetAside, language_)));

    // The rotation's row shows the key that the next run uses. The field's echo is no typing.
    AngleShown rotation;
    std::string field = kNoRotation;
    if (fit.rotation) {
        const double degrees = static_cast<double>(*fit.rotation);
        field = ShowAtStep(degrees, 1000, separator_);
        rotation = ShowAngle(degrees, separator_);
    } else {
        rotation.degrees = rotation.minutes = rotation.seconds = kNoRotation;
    }
    recalculating_ = true;
    std::string& stored = fields_[static_cast<std::size_t>(Field::Rotation)];
    if (stored != field) {
        stored = field;
        view_.ShowField(Field::Rotation, field);
    }
    recalculating_ = false;
    Show(Display::RotationDegrees, rotation.degrees);
    Show(Display::RotationMinutes, rotation.minutes);
    Show(Display::RotationSeconds, rotation.seconds);
}

void MainForm::DropFittedKey(Field edited) {
    fitted_.reset();
    ShowActiveKey();
    view_.ShowTwoPointKeySetAside("");
    // What the user typed into the rotation's field stands; otherwise its text from before the
    // fitted key comes back, for the recalculation reads it as a typed rotation.
    if (edited != Field::Rotation) {
        std::string& stored = fields_[static_cast<std::size_t>(Field::Rotation)];
        if (stored != twoPointRotation_) {
            stored = twoPointRotation_;
            recalculating_ = true;
            view_.ShowField(Field::Rotation, stored);
            recalculating_ = false;
        }
    }
    // The rotation's displays as the two-point key last gave them, until it is recalculated.
    Show(Display::RotationDegrees, displays_.rotationShown.degrees);
    Show(Display::RotationMinutes, displays_.rotationShown.minutes);
    Show(Display::RotationSeconds, displays_.rotationShown.seconds);
}

void MainForm::ApplySystemMove(std::shared_ptr<SystemMove> move, SystemChoice choice) {
    systemMove_ = std::move(move);
    systemChoice_ = std::move(choice);
    ShowActiveKey();
}

void MainForm::DropSystemMove() {
    systemMove_.reset();
    ShowActiveKey();
}

void MainForm::ShowActiveKey() {
    std::string text = fitted_ ? Filled(Wording(Phrase::FittedKey, language_), {fittedSummary_})
                               : std::string(Wording(Phrase::TwoPointKey, language_));
    if (systemMove_)
        text = SystemMoveText(systemChoice_, text, language_);
    if (text == keyShown_)
        return;
    keyShown_ = text;
    view_.ShowKey(text);
}

const std::vector<std::string>& RoundingItems() {
    // The position of an item equals the number it shows, from 0 to 5.
    static const std::vector<std::string> items = {"0", "1", "2", "3", "4", "5"};
    return items;
}

StatusPanel StatusPanelAt(int x) {
    // The bounds themselves belong to no panel: 1 to 99 is the web page, 103 to 201 the mail, and
    // 0, 100 to 102 and anything from 202 on give None.
    if (x > 0 && x < 100)
        return StatusPanel::WebPage;
    if (x > 102 && x < 202)
        return StatusPanel::Mail;
    return StatusPanel::None;
}

const std::string& WebPage() {
    static const std::string page = TABTRANSFORM_WEB_PAGE;
    return page;
}

const std::string& MailAddress() {
    static const std::string address = TABTRANSFORM_MAIL_ADDRESS;
    return address;
}

std::string HostOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    // A text without a scheme is returned unchanged, with its letter case.
    if (scheme == std::string_view::npos)
        return std::string(address);
    std::string_view rest = address.substr(scheme + 3);
    // The path, query and fragment go first, so that an '@' or ':' inside them is not taken for
    // the end of a user name or the start of a port.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' counts, so a user part that holds one itself is removed whole.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // A bracketed IPv6 host has colons of its own; with a ']' present nothing is cut, and a port
    // stays attached.
    if (const std::size_t colon = rest.rfind(':');
        colon != std::string_view::npos && rest.find(']') == std::string_view::npos)
        rest = rest.substr(0, colon);
    // When nothing is left as a host, the whole address is returned instead of an empty text.
    if (rest.empty())
        return std::string(address);
    std::string host(rest);
    // Only the letters A to Z are lowered, so the result does not depend on the locale.
    std::transform(host.begin(), host.end(), host.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return host;
}

std::string MailLink(Language language) {
    const std::string greeting = Filled(Wording(Phrase::MailGreeting, language), {kMailName});
    return "mailto:" + MailAddress() + "?subject=" + kMailSubject + "&body=" + greeting + "%0d";
}

std::string ClosingMessage(const RunReport& report, Language language) {
    std::string text = Filled(Wording(Phrase::ConvertedFiles, language),
                              {std::to_string(report.Converted())});

    std::vector<std::string> left, empty, moved;
    bool georeferencing = false;
    for (const FileResult& file : report.files) {
        if (file.outcome != FileOutcome::Rewritten) {
            left.push_back(file.path + " — " + WhyNotRewritten(file, language));
            continue;
        }
        const MovedItems items =
            file.moved.OfTable() ? MovedItems{.controlPoints = file.controlPoints} : file.moved;
        georeferencing = georeferencing || !items.OfTable();
        if (items.Any())
            moved.push_back(file.path + " — " + MovedPhrase(items));
        else
            empty.push_back(file.path);
    }
    // A run of tables alone is told by its count; world files and auxiliary files hold different
    // things, so a run with any of them names what was moved in each file.
    const auto part = [&](Phrase heading, const std::vector<std::string>& lines) {
        text += "\n\n" + std::string(Wording(heading, language)) + "\n" + Joined(lines);
    };
    if (georeferencing && !moved.empty())
        part(Phrase::MovedHeading, moved);
    if (!left.empty())
        part(Phrase::NotConvertedHeading, left);
    if (!empty.empty())
        part(Phrase::NoControlPointHeading, empty);
    return text;
}

std::string CancelledMessage(Language language) {
    return std::string(Wording(Phrase::Cancelled, language));
}

std::string ErrorText(std::exception_ptr error) {
    try {
        // Throwing it again is how the stored exception's type is found. The pointer must not be
        // null, which holds in Guarded because it is taken inside a catch block.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return WithFullStop(e.what());
    } catch (...) {
        return "Unknown error";
    }
}

std::string AboutText(Language language) {
    return Filled(Wording(Phrase::AboutVersion, language), {TABTRANSFORM_VERSION}) + "\n\n" +
           std::string(Wording(Phrase::AboutBody, language)) + "\n\n" + WebPage() + "\n" +
           MailAddress();
}

}  // namespace tabtransform
