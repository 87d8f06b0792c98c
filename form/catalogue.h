#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabtransform {

// The languages the windows speak. Russian is the windows' first language: its texts are the
// ones the windows have always shown, word for word.
enum class Language { Russian, English };

// Every text the form owns and hands to a view, and the texts both views show of their own (the
// Win32 view takes all of its texts from here; the Qt view takes the form's and the layout's),
// in each language. UTF-8. A text with "%1", "%2", … is a pattern that Filled() completes.
//
//   Wording(Phrase::TwoPointKey, Language::Russian) -> "Ключ по двум точкам"
//   Wording(Phrase::TwoPointKey, Language::English) -> "Two-point key"
//   Filled(Wording(Phrase::FilesRestored, Language::English), {"2", "3"})
//     -> "Files restored: 2 of 3."
//   LayoutWording("окуругление", Language::English) -> "rounding"
enum class Phrase : std::size_t {
    // The main window's client area and its progress window (form/window_layout.h).
    Note,
    ConditionalHeading,
    ReducedHeading,
    RotationHeading,
    StationCaption,
    SightingCaption,
    StationX,
    SightingX,
    DirectionalAngleCaption,
    RotationAngleCaption,
    RoundingCaption,
    ConvertButton,
    ExitButton,
    CancelButton,
    // Titles.
    ApplicationTitle,
    MainWindowTitle,
    ProgressTitle,
    // The menu bar.
    FileMenu,
    ConvertFilesCommand,
    PreviewCommand,
    UndoCommand,
    ExitCommand,
    KeyMenu,
    KeyFromCommonPointsCommand,
    HelpMenu,
    AboutCommand,
    LanguageMenu,
    RussianLanguage,
    EnglishLanguage,
    // The file dialog of a run, and of the preview.
    ChooseFilesTitle,
    PreviewFilesTitle,
    GeoreferencingFilter,
    // The main form's messages.
    TwoPointKey,
    FittedKey,
    TwoPointKeySetAside,
    SkipOtherKind,
    SkipNotRegular,
    SkipLeftover,
    SkipNoGeoreferencing,
    SkipNoGeoTiffs,
    SkipMissing,
    Skipped,
    NotWritable,
    WriteFailed,
    PreviewNotShown,
    WebPageNotOpened,
    MailNotOpened,
    MailGreeting,
    ConvertedFiles,
    MovedHeading,
    NotConvertedHeading,
    NoControlPointHeading,
    Cancelled,
    UnknownError,
    AboutVersion,
    AboutBody,
    // Undo.
    NothingToUndo,
    UndoQuestion,
    ChangedSinceRun,
    FileGone,
    NotRestored,
    FilesRestored,
    KeyWordStation,
    KeyWordRotation,
    KeyWordDigits,
    // The preview and its picture.
    PreviewTitle,
    PreviewConvert,
    CloseButton,
    PictureBefore,
    PictureAfter,
    PictureStation,
    PictureSight,
    PictureUnits,
    // The dialog of common points.
    FitTitle,
    FitNote,
    FitPaste,
    FitRemoveRow,
    FitLoad,
    FitSave,
    FitApply,
    FitPointsFilter,
    FitAllFilesFilter,
    ColumnName,
    ModelRigid,
    ModelSimilarity,
    ModelAffine,
    ModelRigidShort,
    ModelSimilarityShort,
    ModelAffineShort,
    FitRotationLine,
    FitScaleLine,
    FitRmsLine,
    FitResidualsHeader,
    FitRow,
    FitCellEmpty,
    FitCellNotNumber,
    FitNameTwice,
    FitTooFewPoints,
    FitConditionalCoincide,
    FitReducedCoincide,
    FitCollinear,
    FitNoRotation,
    FitKeyNotFinite,
    FitSummary,
    // The dialog of coordinate systems.
    CoordinateSystemsCommand,
    CrsTitle,
    CrsSource,
    CrsFromFiles,
    CrsTarget,
    CrsFind,
    CrsUseAsSource,
    CrsUseAsTarget,
    CrsAfterKey,
    CrsAllowBallpark,
    CrsAcceptBallpark,
    CrsOperation,
    CrsEachFile,
    CrsNoTarget,
    CrsDrop,
    CrsMoveInto,
    CrsKeyThenMove,
    CrsNotAvailable,
    Count,
};

struct CatalogueEntry {
    Phrase phrase;
    const char* russian;
    const char* english;
};

// The whole catalogue, in the order of Phrase.
std::span<const CatalogueEntry> Catalogue();

std::string_view Wording(Phrase phrase, Language language);

// A pattern with "%1" … "%9" replaced by `values` in order; a number without a value stays.
//   Filled("Файлов: %1 из %2", {"2", "3"}) -> "Файлов: 2 из 3"
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values);

// A text of the window's layout tables, which hold the Russian texts, in `language`: the
// catalogue's text whose Russian is `russian`; a text without letters to translate ("Y1 =",
// "0", the marks) as it is. nullptr stays nullptr.
const char* LayoutWording(const char* russian, Language language);

// The language for a user whose interface languages are `preferred`, most wanted first, as
// BCP 47 tags or locale names: Russian when the first of them is Russian, English otherwise.
//   {"ru-RU", "ru"} -> Russian   {"ru_UA"} -> Russian   {"en-GB", "ru"} -> English   {} -> English
Language LanguageOfUser(const std::vector<std::string>& preferred);

// The code a chosen language is remembered by, and back: "ru", "en"; nullopt for another text.
std::string_view LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);

// Where a view remembers the user's choice of language between runs (Qt's settings on Linux,
// the registry on Windows).
class LanguageStore {
  public:
    virtual ~LanguageStore() = default;
    // The code last written; nullopt when none was.
    virtual std::optional<std::string> Read() const = 0;
    virtual void Write(const std::string& code) = 0;
};

// The language a window starts in: the one the user chose last, else the user's own.
//   nothing stored, {"ru-RU"} -> Russian   "en" stored, {"ru-RU"} -> English
//   "xx" stored, {"de-DE"} -> English
Language StartLanguage(const LanguageStore& store, const std::vector<std::string>& preferred);
// "Язык / Language": the choice is remembered for the next start.
void RememberLanguage(LanguageStore& store, Language language);

}  // namespace tabtransform
