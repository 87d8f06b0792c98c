/*
 * Keeps the window's language and the translators installed for it in variables that the functions
 * here share. SetWindowLanguage replaces both, and Worded looks its texts up in the language held
 * at the moment of the call, so a widget has to ask again after a switch. The settings store only
 * reads and writes a language code; it does not switch the window.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace tabtransform {

namespace {

Language current = Language::Russian;

// Installed while in use; the application's children, so they live as long as it does.
QTranslator* windowTranslator = nullptr;
QTranslator* toolkitTranslator = nullptr;

// The pointer is taken by reference so that it can be cleared, which makes a second call harmless.
// The translator is uninstalled before it is deleted.
void Remove(QTranslator*& translator) {
    if (translator == nullptr)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
}

// Returns a translator only when it is both loaded and installed; otherwise it is deleted and the
// result is null, so a set pointer means one in use. The application object has to exist by then.
QTranslator* Loaded(const QString& name, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

}  // namespace

Language WindowLanguage() {
    return current;
}

// The language is stored before any translator is touched: removing or installing one makes Qt
// send LanguageChange, and the widgets ask WindowLanguage() while they handle it.
void SetWindowLanguage(Language language) {
    const bool changed = language != current;
    current = language;
    Remove(windowTranslator);
    Remove(toolkitTranslator);
    if (language == Language::English) {
        windowTranslator = Loaded(QStringLiteral("tabtransform_en"), QStringLiteral(":/i18n"));
    } else {
        toolkitTranslator = Loaded(QStringLiteral("qtbase_ru"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setApplicationDisplayName(Worded(Phrase::ApplicationTitle));
    // Without a translator to install or remove the widgets still learn of the change.
    if (changed && windowTranslator == nullptr && toolkitTranslator == nullptr) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
}

std::vector<std::string> SystemUiLanguages() {
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

std::optional<std::string> SettingsLanguageStore::Read() const {
    const QSettings settings(QStringLiteral("tabtransform"), QStringLiteral("tabtransform"));
    const QVariant code = settings.value(QStringLiteral("language"));
    // A missing entry gives no value, which keeps it apart from a stored empty text.
    if (!code.isValid())
        return std::nullopt;
    return code.toString().toStdString();
}

void SettingsLanguageStore::Write(const std::string& code) {
    QSettings settings(QStringLiteral("tabtransform"), QStringLiteral("tabtransform"));
    settings.setValue(QStringLiteral("language"), QString::fromStdString(code));
}

QString Worded(Phrase phrase) {
    const std::string_view text = Wording(phrase, current);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tabtransform
