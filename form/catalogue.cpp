/*
 * Keeps the interface texts in Russian and English in one table fixed at compile time, and settles
 * which language to begin with. Wording finds a text by the number of its Phrase, so the table
 * must follow that enumeration entry for entry, and two compile-time checks hold it to this.
 * LayoutWording enters the same table from the other side, by the Russian text. Filled then puts
 * values into the numbered marks of a wording. At the start StartLanguage prefers the code that
 * RememberLanguage stored and falls back on the user's list of languages.
 */
#include "form/catalogue.h"

#include <array>
#include <cstring>

namespace tabtransform {

namespace {

// Where a window gives an English text less room than the Russian one needed, the English is
// the shorter wording that fits (the tests measure each one against its control).
constexpr CatalogueEntry kEntries[] = {
    {Phrase::Note,
     "При нулевых значениях приведённых координат можно ввести дирекционный угол или угол "
     "вращения",
     "With the reduced coordinates at zero, type the directional angle or the rotation angle"},
    {Phrase::ConditionalHeading, "Условные координаты точек", "Conditional coordinates"},
    {Phrase::ReducedHeading, "Приведённые коорднаты точек", "Reduced coordinates"},
    {Phrase::RotationHeading, "Вращение условных координат", "Conditional frame rotation"},
    {Phrase::StationCaption, "стояния", "station"},
    {Phrase::SightingCaption, "наведения", "sighting"},
    {Phrase::StationX, "Х1 =", "X1 ="},
    {Phrase::SightingX, "Х2 =", "X2 ="},
    {Phrase::DirectionalAngleCaption, "дирекционный угол", "directional angle"},
    {Phrase::RotationAngleCaption, "угол", "turn"},
    {Phrase::RoundingCaption, "окуругление", "rounding"},
    {Phrase::ConvertButton, "Преобразовать", "Convert"},
    {Phrase::ExitButton, "Выход", "Exit"},
    {Phrase::CancelButton, "Отмена", "Cancel"},
    {Phrase::ApplicationTitle, "Трансформирование TAB файлов", "TAB file transformation"},
    {Phrase::MainWindowTitle,
     "Трансформирование координатной привязки растра в TAB файлах  программы MapInfo",
     "Transformation of raster georeferencing in MapInfo TAB files"},
    {Phrase::ProgressTitle, "Градусник процесса", "Progress"},
    {Phrase::FileMenu, "Файл", "File"},
    {Phrase::ConvertFilesCommand, "Преобразовать файлы…", "Convert files…"},
    {Phrase::PreviewCommand, "Просмотр…", "Preview…"},
    {Phrase::UndoCommand, "Отменить последнее преобразование", "Undo the last conversion"},
    {Phrase::ExitCommand, "Выход", "Exit"},
    {Phrase::KeyMenu, "Ключ", "Key"},
    {Phrase::KeyFromCommonPointsCommand, "Ключ по общим точкам…", "Key from common points…"},
    {Phrase::HelpMenu, "Справка", "Help"},
    {Phrase::AboutCommand, "О программе", "About"},
    {Phrase::LanguageMenu, "Язык / Language", "Язык / Language"},
    {Phrase::RussianLanguage, "Русский", "Русский"},
    {Phrase::EnglishLanguage, "English", "English"},
    {Phrase::ChooseFilesTitle, "Выбор растрового изображения", "Choose raster tables"},
    {Phrase::PreviewFilesTitle, "Выбор файлов для просмотра", "Choose files to preview"},
    {Phrase::GeoreferencingFilter, "Файлы привязки растров (%1)", "Georeferencing files (%1)"},
    {Phrase::TwoPointKey, "Ключ по двум точкам", "Two-point key"},
    {Phrase::FittedKey, "Ключ %1", "Key %1"},
    {Phrase::TwoPointKeySetAside,
     "Действует ключ по общим точкам; ввод в поле вернёт ключ по двум точкам",
     "The key from common points is in use; typing into a field brings back the two-point key"},
    {Phrase::SkipOtherKind, "по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF",
     "by its name not a .TAB table, a world file, an .aux.xml file or a GeoTIFF"},
    {Phrase::SkipNotRegular, "не обычный файл", "not a regular file"},
    {Phrase::SkipLeftover, "временный файл прерванного преобразования",
     "temporary file of an interrupted conversion"},
    {Phrase::SkipNoGeoreferencing, "в GeoTIFF нет привязки: ни геотрансформации, ни GCP",
     "the GeoTIFF holds no georeferencing: neither a geotransform nor GCPs"},
    {Phrase::SkipNoGeoTiffs, "GeoTIFF эта программа не меняет: она собрана без GDAL",
     "GeoTIFF files are not moved by this program: it was built without GDAL"},
    {Phrase::SkipMissing, "файл не существует", "the file does not exist"},
    {Phrase::Skipped, "пропущен: %1", "skipped: %1"},
    {Phrase::NotWritable, "нет права на запись", "no permission to write"},
    {Phrase::WriteFailed, "не удалось записать", "could not be written"},
    {Phrase::PreviewNotShown, "Не показаны (их преобразование пропустит):",
     "Not shown (a conversion skips them):"},
    {Phrase::WebPageNotOpened, "Cannot open the web page %1", "Cannot open the web page %1"},
    {Phrase::MailNotOpened, "Auto method failed.", "Auto method failed."},
    {Phrase::MailGreeting, "   Добрый день, %1 !", "   Hello, %1!"},
    {Phrase::ConvertedFiles, "Операция преобразования успешно выполнена для %1 фйлов",
     "Conversion completed for %1 file(s)"},
    {Phrase::MovedHeading, "Перенесено:", "Moved:"},
    {Phrase::NotConvertedHeading, "Не преобразованы:", "Not converted:"},
    {Phrase::NoControlPointHeading, "Не найдено ни одной строки с контрольной точкой:",
     "No control point line found in:"},
    {Phrase::Cancelled, "Преобразование отменено, файлы не изменены",
     "Conversion cancelled, no file changed"},
    {Phrase::UnknownError, "Unknown error", "Unknown error"},
    {Phrase::AboutVersion, "Трансформирование TAB файлов, версия %1",
     "TAB file transformation, version %1"},
    {Phrase::AboutBody,
     "Переносит координатную привязку растров (таблицы MapInfo .TAB, файлы привязки и .aux.xml) "
     "из условной системы координат в приведённую: по двум точкам, по углу или по ключу из "
     "общих точек.",
     "Moves the georeferencing of raster images (MapInfo .TAB tables, world files and .aux.xml "
     "files) from the conditional coordinate system into the reduced one: by two points, by an "
     "angle or by a key from common points."},
    {Phrase::NothingToUndo, "Нет преобразований для отмены.", "No conversion to undo."},
    {Phrase::UndoQuestion, "Отменить преобразование от %1?\nКлюч: %2\nФайлов: %3",
     "Undo the conversion of %1?\nKey: %2\nFiles: %3"},
    {Phrase::ChangedSinceRun, "Изменён после преобразования, оставлен как есть: %1",
     "Changed since the conversion, left as it is: %1"},
    {Phrase::FileGone, "Файла больше нет: %1", "The file is gone: %1"},
    {Phrase::NotRestored, "Не восстановлен: %1 (%2)", "Not restored: %1 (%2)"},
    {Phrase::FilesRestored, "Восстановлено файлов: %1 из %2.", "Files restored: %1 of %2."},
    {Phrase::KeyWordStation, "станция", "station"},
    {Phrase::KeyWordRotation, "поворот", "rotation"},
    {Phrase::KeyWordDigits, "знаков", "digits"},
    {Phrase::PreviewTitle, "Просмотр", "Preview"},
    {Phrase::PreviewConvert, "Преобразовать", "Convert"},
    {Phrase::CloseButton, "Закрыть", "Close"},
    {Phrase::PictureBefore, "до", "before"},
    {Phrase::PictureAfter, "после", "after"},
    {Phrase::PictureStation, "точка стояния", "station point"},
    {Phrase::PictureSight, "точка визирования", "sighting point"},
    {Phrase::PictureUnits, "единиц карты", "map units"},
    {Phrase::FitTitle, "Ключ по общим точкам", "Key from common points"},
    {Phrase::FitNote, "Общие точки: имя, X, Y, X′, Y′ (строки из таблицы можно вставить)",
     "Common points: name, X, Y, X′, Y′ (rows of a spreadsheet can be pasted)"},
    {Phrase::FitPaste, "Вставить", "Paste"},
    {Phrase::FitRemoveRow, "Удалить строку", "Delete row"},
    {Phrase::FitLoad, "Загрузить…", "Load…"},
    {Phrase::FitSave, "Сохранить…", "Save…"},
    {Phrase::FitApply, "Применить", "Apply"},
    {Phrase::FitPointsFilter, "Общие точки", "Common points"},
    {Phrase::FitAllFilesFilter, "Все файлы", "All files"},
    {Phrase::ColumnName, "Имя", "Name"},
    {Phrase::ModelRigid, "Жёсткая (поворот и сдвиг)", "Rigid (rotation and shift)"},
    {Phrase::ModelSimilarity, "Подобие (поворот, масштаб и сдвиг)",
     "Similarity (rotation, scale and shift)"},
    {Phrase::ModelAffine, "Аффинная (шесть коэффициентов)", "Affine (six coefficients)"},
    {Phrase::ModelRigidShort, "жёсткая", "rigid"},
    {Phrase::ModelSimilarityShort, "подобие", "similarity"},
    {Phrase::ModelAffineShort, "аффинная", "affine"},
    {Phrase::FitRotationLine, "Поворот: %1 (%2)", "Rotation: %1 (%2)"},
    {Phrase::FitScaleLine, "Масштаб: %1", "Scale: %1"},
    {Phrase::FitRmsLine, "СКО: %1", "RMS: %1"},
    {Phrase::FitResidualsHeader, "Имя\tdX′\tdY′\tДлина", "Name\tdX′\tdY′\tLength"},
    {Phrase::FitRow, "Строка %1", "Row %1"},
    {Phrase::FitCellEmpty, "%1: не заполнено %2", "%1: %2 is empty"},
    {Phrase::FitCellNotNumber, "%1, %2: «%3» — не число", "%1, %2: “%3” is not a number"},
    {Phrase::FitNameTwice, "Имя «%1» дано строкам %2 и %3", "The name “%1” is given to rows %2 and %3"},
    {Phrase::FitTooFewPoints, "Для модели «%1» нужно не меньше %2 общих точек, задано %3",
     "The %1 model needs at least %2 common points, %3 given"},
    {Phrase::FitConditionalCoincide, "Все условные точки совпадают",
     "All conditional points coincide"},
    {Phrase::FitReducedCoincide, "Все приведённые точки совпадают", "All reduced points coincide"},
    {Phrase::FitCollinear,
     "Условные точки лежат на одной прямой: для аффинного ключа нужны три точки не на одной "
     "прямой",
     "The conditional points lie on one line: an affine key needs three points not on one line"},
    {Phrase::FitNoRotation, "Точки не задают поворота: любой поворот подходит им одинаково",
     "The points fix no rotation: every rotation fits them equally"},
    {Phrase::FitKeyNotFinite, "Ключ по этим точкам выходит за пределы чисел двойной точности",
     "The key from these points goes beyond double-precision numbers"},
    {Phrase::FitSummary, "по общим точкам: %1, N = %2, СКО = %3",
     "from common points: %1, N = %2, RMS = %3"},
    {Phrase::CoordinateSystemsCommand, "Системы координат…", "Coordinate systems…"},
    {Phrase::CrsTitle, "Системы координат", "Coordinate systems"},
    {Phrase::CrsSource, "Исходная система:", "Source system:"},
    {Phrase::CrsFromFiles, "из файлов", "from the files"},
    {Phrase::CrsTarget, "Целевая система:", "Target system:"},
    {Phrase::CrsFind, "Поиск по имени или коду EPSG:", "Find by name or EPSG code:"},
    {Phrase::CrsUseAsSource, "В исходную", "As source"},
    {Phrase::CrsUseAsTarget, "В целевую", "As target"},
    {Phrase::CrsAfterKey, "Сначала ключ по двум точкам", "Two-point key first"},
    {Phrase::CrsAllowBallpark, "Допускать приблизительный переход (без сдвига датума)",
     "Accept a ballpark transformation (no datum shift)"},
    {Phrase::CrsAcceptBallpark,
     "отметьте «Допускать приблизительный переход», чтобы принять его",
     "tick \"Accept a ballpark transformation\" to accept it"},
    {Phrase::CrsOperation, "Операция:", "Operation:"},
    {Phrase::CrsEachFile, "Операция выбирается по системе каждого файла",
     "The operation follows each file's own system"},
    {Phrase::CrsNoTarget, "Целевая система не выбрана", "No target system chosen"},
    {Phrase::CrsDrop, "Без переноса", "No move"},
    {Phrase::CrsMoveInto, "Перенос в %1", "Move into %1"},
    {Phrase::CrsKeyThenMove, "%1, затем перенос в %2", "%1, then into %2"},
    {Phrase::CrsNotAvailable, "Переносы между системами координат в этой сборке недоступны",
     "Moves between coordinate systems are not available in this build"},
};

// Phrase::Count has to stay the last enumerator, since its number serves as the number of texts. A
// Phrase added without its entry, or an entry without its Phrase, stops the build here; otherwise
// Wording could read past the end of the table.
static_assert(std::size(kEntries) == static_cast<std::size_t>(Phrase::Count),
              "one entry for every text");

// The count alone would let two swapped entries through. Here each entry must carry its own index:
// Note is 0 and ConditionalHeading is 1, so with the two exchanged, entry 0 would carry 1 and the
// result is false. A Phrase entered twice is caught the same way, as one of the two stands at a
// wrong index.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (static_cast<std::size_t>(kEntries[i].phrase) != i)
            return false;
    }
    return true;
}
// Being constexpr, the whole loop runs during the build and costs nothing at run time. A new
// Phrase put in the middle of the enumeration needs its entry at the same place in the table.
static_assert(InOrder(), "the entries in the order of Phrase");

// Tells whether a text could need translating at all. ASCII letters do not count, so "OK" has none
// by this test, while one Cyrillic letter, or a sign such as "…", is enough.
bool HasLetter(std::string_view text) {
    // The bytes are taken as unsigned char on purpose: where plain char is signed, a byte such as
    // 0xd0 would be negative and never reach 0x80.
    for (unsigned char c : text) {
        // A byte of a character past ASCII (Cyrillic among them) counts as one.
        if (c >= 0x80)
            return true;
    }
    return false;
}

// Changes ASCII letters only and does not depend on the locale, unlike tolower, so a language tag
// is read alike under any user settings. Other bytes come back unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The span looks at the static table itself, so it stays valid as long as the program runs, and
// the index of an entry in it is the number of its Phrase.
std::span<const CatalogueEntry> Catalogue() {
    return kEntries;
}

// The phrase is used as an index without a check, so it must be a real text and not Phrase::Count.
// The view points at a string literal and may be kept without copying. A language other than
// English gets the Russian text.
std::string_view Wording(Phrase phrase, Language language) {
    const CatalogueEntry& entry = kEntries[static_cast<std::size_t>(phrase)];
    return language == Language::English ? entry.english : entry.russian;
}

// Goes through the pattern once and does not look again at what it put in, so a file name that
// itself contains "%2" comes out as it is. Marks may stand in any order and be repeated, which
// lets each language order its sentence freely. "Files restored: %1 of %2." with "3" and "5" gives
// "Files restored: 3 of 5."
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A mark is a percent sign and one digit from 1 to 9, so "%10" is the first value followed
        // by a 0. "%0", "%%" and a percent sign at the very end are ordinary text. The length is
        // tested before the next character is read.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            // Marks count from 1 and values from 0: for "%3" this is '3' - '1' = 2, the third
            // value.
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A mark that has no value stays in the text as written, and nothing is read past the
            // end of the list.
            if (n < values.size()) {
                text += *(values.begin() + n);
                // Steps over the digit; the loop's own step then passes to what follows it.
                ++i;
                continue;
            }
        }
        // Copying byte by byte does not break Cyrillic letters, since in UTF-8 the byte of '%'
        // never occurs inside a longer character.
        text += pattern[i];
    }
    return text;
}

// Translates a text that is known only by its Russian wording. The result is either the pointer
// passed in or a string literal, so nothing has to be freed, but in the first case it lives only
// as long as the caller's text does.
const char* LayoutWording(const char* russian, Language language) {
    // Null has to be tested before HasLetter, because a string_view cannot be made from a null
    // pointer. Texts of digits and Latin letters end here without a search.
    if (russian == nullptr || language == Language::Russian || !HasLetter(russian))
        return russian;
    // The first match wins, so entries that share a Russian text need the same English one.
    // "Выход" stands in the table for both the button and the menu command, each time as "Exit".
    for (const CatalogueEntry& entry : kEntries) {
        // The texts must agree byte for byte. If a Russian wording is changed in the table, the
        // text that callers pass here has to change with it, or it is no longer found.
        if (std::strcmp(entry.russian, russian) == 0)
            return entry.english;
    }
    // A text that is not in the table is shown in Russian even when the language is English.
    return russian;
}

// Only the first language of the list counts: "de" followed by "ru" gives English. An empty list
// gives English too.
Language LanguageOfUser(const std::vector<std::string>& preferred) {
    if (preferred.empty())
        return Language::English;
    const std::string& first = preferred.front();
    // The third character must end the language part, so "ru", "RU-ru" and "ru_RU.UTF-8" are
    // Russian while a three-letter code such as "rue" is not. It is read only when the text is
    // longer than two characters.
    if (first.size() >= 2 && Lower(first[0]) == 'r' && Lower(first[1]) == 'u' &&
        (first.size() == 2 || first[2] == '-' || first[2] == '_' || first[2] == '.'))
        return Language::Russian;
    return Language::English;
}

// These codes are what gets stored, and LanguageFromCode has to know each of them. If one is
// changed on one side alone, a stored choice is no longer recognised.
std::string_view LanguageCode(Language language) {
    return language == Language::English ? "en" : "ru";
}

// Exact and case-sensitive, unlike LanguageOfUser: "RU", "ru-RU" or a code with a line break after
// it gives no language.
std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code == "ru")
        return Language::Russian;
    if (code == "en")
        return Language::English;
    return std::nullopt;
}

// A language chosen earlier outweighs the user's list: with "en" stored and "ru-RU" preferred the
// program starts in English.
Language StartLanguage(const LanguageStore& store, const std::vector<std::string>& preferred) {
    if (const std::optional<std::string> code = store.Read()) {
        // A stored code that is not known, such as "fr", is treated like no stored code at all, so
        // the list decides and a damaged setting cannot stop the start.
        if (const std::optional<Language> chosen = LanguageFromCode(*code))
            return *chosen;
    }
    return LanguageOfUser(preferred);
}

// Stores the short code and not the number of the enumerator, so the order of Language can change
// without giving an old setting another meaning.
void RememberLanguage(LanguageStore& store, Language language) {
    store.Write(std::string(LanguageCode(language)));
}

}  // namespace tabtransform
