/*
 * Builds the closing text of a run from its report. One pass over the files sorts each path into
 * one of three lists: left as it was, rewritten with something moved, or rewritten with nothing
 * moved. The count comes first, and the lists that apply follow as separate paragraphs.
 */
#include "ui/closing_message.h"

#include <QFile>
#include <QStringList>

namespace tabtransform {

namespace {

// A skipped file returns its phrase at once. The write failures set `why` and fall out of the
// switch, so that the system's reason can be added after a colon. A rewritten file has no phrase
// of its own; ClosingMessage does not ask for one.
QString WhyNotRewritten(const FileResult& file) {
    QString why;
    switch (file.outcome) {
        case FileOutcome::Skipped:
            switch (file.skip) {
                case SkipReason::NoTabExtension:
                    return QStringLiteral("пропущен: в имени нет .TAB");
                case SkipReason::NotRegular:
                    return QStringLiteral("пропущен: не обычный файл");
                case SkipReason::Leftover:
                    return QStringLiteral("пропущен: временный файл прерванного преобразования");
                // Both leave the inner switch and get the "does not exist" text below it.
                case SkipReason::Missing:
                case SkipReason::None:
                    break;
            }
            return QStringLiteral("пропущен: файл не существует");
        case FileOutcome::NotWritable:
            why = QStringLiteral("нет права на запись");
            break;
        case FileOutcome::WriteFailed:
            why = QStringLiteral("не удалось записать");
            break;
        case FileOutcome::Rewritten:
            break;
    }
    if (!file.reason.empty())
        why += QStringLiteral(": ") + QString::fromLocal8Bit(file.reason);
    return why;
}

}  // namespace

QString ClosingMessage(const RunReport& report) {
    QString text = QStringLiteral("Операция преобразования успешно выполнена для ") +
                   QString::number(report.Rewritten()) + QStringLiteral(" фйлов");

    QStringList left, empty, moved;
    bool georeferencing = false;
    for (const FileResult& file : report.files) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(file.path));
        if (file.outcome != FileOutcome::Rewritten) {
            left << path + QStringLiteral(" — ") + WhyNotRewritten(file);
            continue;
        }
        // For a table only the control point count is kept, taken from the file result; the other
        // members stay at their defaults.
        const MovedItems items =
            file.moved.OfTable() ? MovedItems{.controlPoints = file.controlPoints} : file.moved;
        // Once true it stays true, so one file that is not a table makes the list of moved items
        // appear for the whole run.
        georeferencing = georeferencing || !items.OfTable();
        if (items.Any())
            moved << path + QStringLiteral(" — ") + QString::fromStdString(MovedPhrase(items));
        else
            empty << path;
    }
    // A run of tables alone is told by its count; world files and auxiliary files hold different
    // things, so a run with any of them names what was moved in each file.
    if (georeferencing && !moved.isEmpty())
        text += QStringLiteral("\n\nПеренесено:\n") + moved.join(QLatin1Char('\n'));
    if (!left.isEmpty())
        text += QStringLiteral("\n\nНе преобразованы:\n") + left.join(QLatin1Char('\n'));
    if (!empty.isEmpty())
        text += QStringLiteral("\n\nНе найдено ни одной строки с контрольной точкой:\n") +
                empty.join(QLatin1Char('\n'));
    return text;
}

}  // namespace tabtransform
