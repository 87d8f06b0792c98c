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
constexpr const char* kTwoPointKey = "Ключ по двум точкам";

// A failure of the desktop to open the web page; shown in the error box.
class LinkNotOpened : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Why a run skips a path (run/path_rule.h), in the window's words.
std::string SkipWords(SkipReason why) {
    switch (why) {
        case SkipReason::OtherKind:
            return "по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF";
        case SkipReason::NotRegular:
            return "не обычный файл";
        case SkipReason::Leftover:
            return "временный файл прерванного преобразования";
        case SkipReason::NoGeoreferencing:
            return "в GeoTIFF нет привязки: ни геотрансформации, ни GCP";
        case SkipReason::NoGeoTiffs:
            return "GeoTIFF эта программа не меняет: она собрана без GDAL";
        case SkipReason::Missing:
        case SkipReason::None:
            break;
    }
    return "файл не существует";
}

std::string WhyNotRewritten(const FileResult& file) {
    std::string why;
    switch (file.outcome) {
        case FileOutcome::Skipped:
            return "пропущен: " + SkipWords(file.skip);
        case FileOutcome::NotWritable:
            why = "нет права на запись";
            break;
        case FileOutcome::WriteFailed:
            why = "не удалось записать";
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
              BeforeReplacing record)
        : form_(form), paths_(paths), rounding_(form.rounding_), key_(key) {
        options_.observer = this;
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
    : view_(view), separator_(separator), journal_(journal), keyShown_(kTwoPointKey) {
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
    if (fitted_) {
        fitted_.reset();
        ShowActiveKey();
    }
    Guarded([this] { Recalculate(); });
}

void MainForm::Recalculate() {
    recalculating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{recalculating_};

    // The angle fields keep what was typed unless the recalculation computes them.
    displays_.reducedAngle = fields_[static_cast<std::size_t>(Field::ReducedAngle)];
    displays_.rotation = fields_[static_cast<std::size_t>(Field::Rotation)];
    // Whatever the recalculation got to before a rejected text is shown, then the error goes on.
    try {
        tabtransform::Recalculate(fields_, separator_, params_, displays_);
    } catch (...) {
        ShowDisplays(displays_);
        throw;
    }
    ShowDisplays(displays_);
}

void MainForm::Show(Display display, const std::string& text) {
    std::string& shown = shown_[static_cast<std::size_t>(display)];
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
    rounding_ = std::move(text);
}

void MainForm::RoundingItemChosen(std::size_t item) {
    const std::vector<std::string>& items = RoundingItems();
    if (item >= items.size() || rounding_ == items[item])
        return;
    rounding_ = items[item];
    view_.ShowRounding(rounding_);
}

Key MainForm::ActiveKey() const {
    return fitted_ ? Key{*fitted_} : Key{params_};
}

void MainForm::ConvertClicked() {
    if (run_)
        return;
    Guarded([this] { ConvertFiles(view_.ChooseFiles()); });
}

void MainForm::ConvertFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || run_)
        return;
    Guarded([&] {
        const Key key = ActiveKey();
        // Every run that replaces files is recorded first, so that it can be taken back.
        auto run = std::make_unique<ActiveRun>(
            *this, paths, key,
            RecordBeforeReplacing(journal_, DescribeKey(key, rounding_, WindowKeyWords())));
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
        view_.ShowMessage(report.cancelled ? CancelledMessage() : ClosingMessage(report));
        view_.ProgressEnded();
    });
}

void MainForm::PreviewClicked() {
    if (run_)
        return;
    Guarded([this] {
        const std::vector<std::string> paths = view_.ChooseFiles();
        if (paths.empty())
            return;
        const PreviewPlan plan =
            PlanPreview(paths, rounding_, ActiveKey(), separator_, GeoTiffsFor(paths));
        std::string note;
        if (!plan.skipped.empty()) {
            std::vector<std::string> lines;
            for (const SkippedPath& skipped : plan.skipped)
                lines.push_back(skipped.path + " — " + SkipWords(skipped.why));
            note = "Не показаны (их преобразование пропустит):\n" + Joined(lines);
        }
        if (view_.ShowPreview(plan, note))
            ConvertFiles(paths);
    });
}

void MainForm::UndoClicked() {
    if (run_)
        return;
    Guarded([this] {
        const UndoQuestion question = AskUndo(journal_.Runs());
        if (!question.any) {
            view_.ShowMessage(question.text);
            return;
        }
        if (!view_.Confirm(question.text))
            return;
        view_.ShowMessage(UndoResultText(journal_.UndoLatest()));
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
            throw LinkNotOpened("Cannot open the web page " + WebPage());
    });
}

void MainForm::MailClicked() {
    if (!view_.OpenLink(MailLink()))
        view_.ShowMessage("Auto method failed.");
}

void MainForm::AboutClicked() {
    view_.ShowMessage(AboutText());
}

void MainForm::ApplyFittedKey(const AffineKey& key, std::string summary) {
    fitted_ = key;
    fittedSummary_ = std::move(summary);
    ShowActiveKey();
}

void MainForm::ShowActiveKey() {
    const std::string text = fitted_ ? "Ключ " + fittedSummary_ : kTwoPointKey;
    if (text == keyShown_)
        return;
    keyShown_ = text;
    view_.ShowKey(text);
}

const std::vector<std::string>& RoundingItems() {
    static const std::vector<std::string> items = {"0", "1", "2", "3", "4", "5"};
    return items;
}

StatusPanel StatusPanelAt(int x) {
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
    if (scheme == std::string_view::npos)
        return std::string(address);
    std::string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (const std::size_t colon = rest.rfind(':');
        colon != std::string_view::npos && rest.find(']') == std::string_view::npos)
        rest = rest.substr(0, colon);
    if (rest.empty())
        return std::string(address);
    std::string host(rest);
    std::transform(host.begin(), host.end(), host.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return host;
}

std::string MailLink() {
    const std::string greeting = std::string("   Добрый день, ") + kMailName + " !";
    return "mailto:" + MailAddress() + "?subject=" + kMailSubject + "&body=" + greeting + "%0d";
}

std::string ClosingMessage(const RunReport& report) {
    std::string text = "Операция преобразования успешно выполнена для " +
                       std::to_string(report.Converted()) + " фйлов";

    std::vector<std::string> left, empty, moved;
    bool georeferencing = false;
    for (const FileResult& file : report.files) {
        if (file.outcome != FileOutcome::Rewritten) {
            left.push_back(file.path + " — " + WhyNotRewritten(file));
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
    if (georeferencing && !moved.empty())
        text += "\n\nПеренесено:\n" + Joined(moved);
    if (!left.empty())
        text += "\n\nНе преобразованы:\n" + Joined(left);
    if (!empty.empty())
        text += "\n\nНе найдено ни одной строки с контрольной точкой:\n" + Joined(empty);
    return text;
}

std::string CancelledMessage() {
    return "Преобразование отменено, файлы не изменены";
}

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return WithFullStop(e.what());
    } catch (...) {
        return "Unknown error";
    }
}

std::string AboutText() {
    return std::string("Трансформирование TAB файлов, версия ") + TABTRANSFORM_VERSION +
           "\n\nПереносит координатную привязку растров (таблицы MapInfo .TAB, файлы привязки "
           "и .aux.xml) из условной системы координат в приведённую: по двум точкам, по углу "
           "или по ключу из общих точек.\n\n" +
           WebPage() + "\n" + MailAddress();
}

}  // namespace tabtransform
