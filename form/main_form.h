#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal.h"
#include "core/fit.h"
#include "core/key.h"
#include "core/recalculation.h"
#include "form/catalogue.h"
#include "form/fit_form.h"
#include "form/preview_action.h"
#include "form/system_choice.h"

namespace tabtransform {

// What the main window does, without any window. A view (the Qt window, the Win32 window, a test)
// forwards every edit, click and drop to a MainForm and shows what the form hands back through
// MainFormView; it computes nothing, words no message and decides nothing of its own. All texts
// are UTF-8; paths are the system's bytes.
//
//   MainForm form(view, '.');
//   form.FieldEdited(Field::ConditionalSightingX, "3");
//   form.FieldEdited(Field::ConditionalSightingY, "4");
//     -> view.ShowDisplay(Display::ConditionalAngle, "53.13"), ... (Degrees "53", Minutes "7",
//        Seconds "48.37")
//   form.FieldEdited(Field::ConditionalSightingY, "4x")
//     -> view.ShowError("'4x' is not a valid floating point value.")
//   form.RoundingItemChosen(2)  -> view.ShowRounding("2")
//   form.ConvertClicked()       -> view.ChooseFiles(), view.ProgressStarted(2), and the form
//        returns while the run works on a thread of its own. Then, as the view runs the events
//        the run posts: the gauge moves up to view.ProgressAt(2), view.CancelDisabled() (the
//        files are being replaced), view.RunEnded(),
//        view.ShowMessage("Операция преобразования успешно выполнена для 2 фйлов"),
//        view.ProgressEnded()
//   form.CancelClicked() before the files are replaced, instead:
//        view.CancelDisabled(), ..., view.RunEnded(),
//        view.ShowMessage("Преобразование отменено, файлы не изменены"), view.ProgressEnded()

// The ten values the window shows beside the entry fields.
enum class Display : std::size_t {
    ConditionalAngle,  // the directional angle of the conditional pair, decimal degrees
    ConditionalDegrees,
    ConditionalMinutes,
    ConditionalSeconds,
    ReducedDegrees,  // the directional angle of the reduced pair
    ReducedMinutes,
    ReducedSeconds,
    RotationDegrees,
    RotationMinutes,
    RotationSeconds,
};
inline constexpr std::size_t kDisplayCount = 10;

// The places a status-bar click can reach.
enum class StatusPanel { WebPage, Mail, None };

class MainFormView {
  public:
    virtual ~MainFormView() = default;

    // A display, an entry field, the rounding field or the line naming the active key gets a new
    // text. Each is called only when the text differs from the one the form last handed over, so
    // a view may write it as it is. An entry field written this way reports the edit back as the
    // view reports any edit; the form takes that echo as it is.
    virtual void ShowDisplay(Display display, const std::string& text) = 0;
    virtual void ShowField(Field field, const std::string& text) = 0;
    virtual void ShowRounding(const std::string& text) = 0;
    virtual void ShowKey(const std::string& text) = 0;
    // While a fitted key is active, the two-point key's entry fields and the angles they give
    // (all but the rotation's row, which shows the fitted key's rotation) are shown set aside:
    // greyed, with `hint` as their tooltip. They still take typing, which makes the two-point key
    // active again. An empty hint shows them as usual again.
    virtual void ShowTwoPointKeySetAside(const std::string& hint) = 0;

    // The error box (the text ends in a full stop where it needs one) and the plain message box.
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with the answers yes and no; true for yes.
    virtual bool Confirm(const std::string& question) = 0;

    // The file dialog for raster tables and georeferencing files, several at once, titled
    // `title` (one title for a run, another for the preview); empty when the user cancels.
    virtual std::vector<std::string> ChooseFiles(const std::string& title) = 0;
    // Hands a link (a web address or a "mailto:" link) to the desktop; whether it was taken.
    virtual bool OpenLink(const std::string& link) = 0;

    // The progress window of a run, which works on a thread of its own while the window goes on
    // painting. ProgressStarted: shown with the number of paths (from hidden, its gauges start at
    // 0) and "Отмена" enabled; from then until RunEnded the main window takes no input, the
    // progress window does. ProgressAt: the files gauge moved to `position` (1 for the first
    // path); a run that goes faster than the window shows it skips positions, but the last one
    // is always shown before RunEnded. CancelDisabled: "Отмена" can no longer call the run off,
    // for it was pressed or the files are being replaced. RunEnded: the run is over, "Отмена" is
    // disabled and the main window takes input again; the run's message or error follows.
    // ProgressEnded: hidden once that message is closed. A run that fails leaves it on screen.
    virtual void ProgressStarted(std::size_t count) = 0;
    virtual void ProgressAt(std::size_t position) = 0;
    virtual void CancelDisabled() = 0;
    virtual void RunEnded() = 0;
    virtual void ProgressEnded() = 0;

    // Runs `event` on the window's thread after the events already waiting there (Qt: a queued
    // call; Win32: a message posted to the window). Called from the thread of a run; events still
    // waiting when the form is destroyed must not be run.
    virtual void Post(std::function<void()> event) = 0;

    // The preview of a run: shows the picture (plan.Svg(), or drawn with plan.Draw) and the note
    // under it; true when the user chose to convert the files shown.
    virtual bool ShowPreview(const PreviewPlan& plan, const std::string& note) = 0;

    // Closes the main window, which ends the program.
    virtual void CloseWindow() = 0;
};

class MainForm {
  public:
    // `separator` is the user's decimal separator ('.' or ','), `journal` where runs are recorded
    // so that they can be undone; the view and the journal must outlive the form. The form calls
    // nothing of the view until the first event: the view starts with "0" in every entry field,
    // display and the rounding field, and KeyText() beside the status bar.
    MainForm(MainFormView& view, char separator, Journal& journal);
    // A run still working is called off if it has not begun replacing files, and waited for.
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // The regional settings changed: later readings and displays use the new separator. Nothing
    // is shown again until the next edit.
    void SetSeparator(char separator) { separator_ = separator; }
    char Separator() const { return separator_; }

    // The language of every text the form hands over from now on; the form starts in Russian.
    // The line naming the active key is shown again in it at once (ShowKey), a fitted key's
    // summary worded anew when the key came with its parts.
    void SetLanguage(Language language);
    Language CurrentLanguage() const { return language_; }

    // Where GeoTIFFs are read and written (formats/geotiff_access.h): `geoTiffs` is asked at the
    // first run, preview or undo that meets a GeoTIFF, and gives the access or null (a program
    // that cannot reach GDAL, which then skips GeoTIFFs with the reason). Without it GeoTIFFs are
    // skipped so too. The journal is told the same, for undo.
    void SetGeoTiffs(std::function<GeoTiffAccess*()> geoTiffs);

    // An entry field's text changed (typed, pasted, or written by the form). Stores it, makes the
    // two-point key active again when the user typed it, and recalculates: the displays are
    // refreshed; a text that cannot be read shows what was computed before it and then the error.
    void FieldEdited(Field field, std::string text);
    // The rounding field's text changed.
    void RoundingEdited(std::string text);
    // An item of the rounding menu was chosen, by its index in RoundingItems().
    void RoundingItemChosen(std::size_t item);

    // "Преобразовать" (and "Преобразовать файлы…" of the menu): asks for the files, then runs.
    void ConvertClicked();
    // The conversion run over paths already chosen (files dropped on the window, or chosen in the
    // preview). An empty list does nothing. The run works on a thread of its own: this returns
    // once it has begun, and the view learns the rest from the events the run posts. Every run
    // that replaces files is recorded in the journal first.
    void ConvertFiles(const std::vector<std::string>& paths);
    // "Отмена" in the progress window: calls the run off unless it has begun replacing files. A
    // run called off changes no file, records nothing and ends in the message
    // "Преобразование отменено, файлы не изменены"; one past that point finishes as usual.
    void CancelClicked();
    // A run has begun and its end is not yet shown. Meanwhile the commands that start a run, undo
    // one or close the window do nothing.
    bool Running() const { return run_ != nullptr; }
    // "Просмотр…": asks for files, shows what a run with the active key (ActiveKey: the fitted
    // one while it holds) would do to them (PlanPreview), converts them on request. The note
    // under the picture names each path a run would skip, with the run's reason:
    //   Не показаны (их преобразование пропустит):
    //   /data/plan.txt — по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF
    void PreviewClicked();
    // "Отменить последнее преобразование": names the newest run not yet undone and its number of
    // files, undoes it when confirmed, and tells what was restored.
    void UndoClicked();
    // "Выход" and the menu's exit.
    void ExitClicked();

    // A mouse button released over the status bar at `x` pixels from its left edge.
    void StatusBarClicked(int x);
    // "Справка" menu entries.
    void WebPageClicked();
    void MailClicked();
    void AboutClicked();

    // "Применить" in the dialog of common points: the fitted key becomes the one the next
    // conversion uses, until a two-point field is typed into. Meanwhile the rotation's row shows
    // the fitted key's rotation ("—" for an affine key, which has none) and the rest of the
    // two-point key is set aside; typing into any of its fields brings back its texts, the
    // rotation's field as it was before, and recalculates. With the worked example above typed
    // (rotation 36.87) and a rigid key turning 12.5° applied:
    //   -> view.ShowKey("Ключ по общим точкам: жёсткая, N = 3, СКО = 0"),
    //      view.ShowTwoPointKeySetAside("Действует ключ по общим точкам; ввод в поле вернёт ключ
    //      по двум точкам"), view.ShowField(Field::Rotation, "12.5"), view.ShowDisplay(
    //      Display::RotationDegrees, "12"), (RotationMinutes, "30"), (RotationSeconds, "0")
    //   form.FieldEdited(Field::ConditionalStationX, "0")
    //   -> view.ShowKey("Ключ по двум точкам"), view.ShowTwoPointKeySetAside(""),
    //      view.ShowField(Field::Rotation, "36.87"), the rotation's displays "36" "52" "11.43"
    void ApplyFittedKey(const FitResult& fit, std::string summary);
    // The same with the summary's parts, which the form words in its language, now and after a
    // change of language (the set-aside fields' hint with it):
    //   ApplyFittedKey(fit, {FitModel::Similarity, 8, "0.0037"}), then SetLanguage(English)
    //     -> view.ShowKey("Key from common points: similarity, N = 8, RMS = 0.0037"),
    //        view.ShowTwoPointKeySetAside("The key from common points is in use; typing into a
    //        field brings back the two-point key")
    void ApplyFittedKey(const FitResult& fit, const FitSummary& summary);

    // "Применить" in the dialog of coordinate systems: `move` (made from `choice`) becomes part of
    // the run's key, after the active key or alone, until DropSystemMove; the preview draws it
    // too. The key's line names it:
    //   ApplySystemMove(move, {"", "EPSG:32637", "WGS 84 / UTM zone 37N", true})
    //     -> view.ShowKey("Ключ по двум точкам, затем перенос в WGS 84 / UTM zone 37N")
    //   with afterKey false -> view.ShowKey("Перенос в WGS 84 / UTM zone 37N"); a run then moves
    //   the points as the files hold them, the two-point key left out.
    void ApplySystemMove(std::shared_ptr<SystemMove> move, SystemChoice choice);
    void DropSystemMove();
    bool SystemMoveActive() const { return systemMove_ != nullptr; }

    // The state the view may read.
    const FieldTexts& Fields() const { return fields_; }
    const std::string& Rounding() const { return rounding_; }
    const TransformParameters& Parameters() const { return params_; }
    bool FittedKeyActive() const { return fitted_.has_value(); }
    Key ActiveKey() const;
    // The key a run uses: the active one, or none at all for a move between systems without it.
    Key RunKey() const;
    // Which key the next run uses, as the window names it:
    //   "Ключ по двум точкам"   "Ключ по общим точкам: подобие, N = 8, СКО = 0.0037"
    const std::string& KeyText() const { return keyShown_; }

  private:
    class ActiveRun;

    void ShowRunEnd();
    void Recalculate();
    void Show(Display display, const std::string& text);
    void ShowDisplays(const Displays& displays);
    void ShowActiveKey();
    void ApplyFitted(const FitResult& fit);
    void DropFittedKey(Field edited);
    void RunGuarded(void (MainForm::*action)());
    template <typename Action>
    void Guarded(Action&& action);

    MainFormView& view_;
    char separator_;
    Journal& journal_;
    std::function<GeoTiffAccess*()> geoTiffs_;
    // The access, asked once, when `paths` hold a GeoTIFF; null otherwise.
    GeoTiffAccess* GeoTiffsFor(const std::vector<std::string>& paths);
    FieldTexts fields_ = InitialFieldTexts();
    std::string rounding_ = "0";
    TransformParameters params_;
    Displays displays_;
    std::array<std::string, kDisplayCount> shown_;
    std::optional<AffineKey> fitted_;
    std::string fittedSummary_;
    // The rotation field's text from before the fitted key, given back when it is dropped.
    std::string twoPointRotation_;
    std::optional<FitSummary> fittedParts_;
    Language language_ = Language::Russian;
    std::shared_ptr<SystemMove> systemMove_;
    SystemChoice systemChoice_;
    std::string keyShown_;
    bool recalculating_ = false;
    // Last, so that a run still working is waited for before anything it uses goes.
    std::unique_ptr<ActiveRun> run_;
};

// The items of the rounding menu, top to bottom: the number of decimal places each puts into the
// rounding field.
//   "0" "1" "2" "3" "4" "5"
const std::vector<std::string>& RoundingItems();

// What a status-bar click at `x` reaches: the web page between 0 and 100, the mail between 102
// and 202, both bounds excluded; nothing elsewhere.
//   50 -> WebPage   150 -> Mail   0, 100, 101, 102, 202, 230 -> None
StatusPanel StatusPanelAt(int x);

// The maker's web page and e-mail address, fixed when the program is built.
const std::string& WebPage();
const std::string& MailAddress();
// The texts of the status bar's first two panels: the web page's host, and the mail address.
//   "https://example.org/tools" -> "example.org"   "example.org" -> "example.org"
std::string HostOf(std::string_view address);
// The link that opens a new mail to the maker:
//   "mailto:tt@example.org?subject=Re: Korvelin&body=   Добрый день, Admin !%0d"
std::string MailLink(Language language = Language::Russian);

// The message that ends a conversion run. It counts the files actually rewritten; when world files
// or auxiliary files were among them, it names what was moved in each rewritten file; when a
// chosen path was left as it was, or a rewritten file held no control point, it goes on to name
// them:
//   Операция преобразования успешно выполнена для 3 фйлов
//
//   Перенесено:
//   /data/A.TAB — 4 control points
//   /data/A.tfw — world file
//   /data/B.png.aux.xml — geotransform and 12 GCPs
//
//   Не преобразованы:
//   /data/plan.txt — пропущен: по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF
//
//   Не найдено ни одной строки с контрольной точкой:
//   /data/C.TAB
// In English: "Conversion completed for 3 file(s)", "Moved:", "Not converted:", "No control point
// line found in:".
std::string ClosingMessage(const RunReport& report, Language language = Language::Russian);

// The text of the error box for a failure: the message with a full stop where its last character
// comes after '.' in the character table; "Unknown error" for a failure that carries no message.
//   "'a' is not a valid floating point value" -> "'a' is not a valid floating point value."
std::string ErrorText(std::exception_ptr error);

// The message that ends a run called off with "Отмена".
//   "Преобразование отменено, файлы не изменены"
std::string CancelledMessage(Language language = Language::Russian);

// The text of "О программе".
std::string AboutText(Language language = Language::Russian);

}  // namespace tabtransform
