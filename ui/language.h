#pragma once

#include <QString>
#include <optional>
#include <string>

#include "form/catalogue.h"

namespace tabtransform {

// The language the Qt window speaks. Russian is what the sources say, so Russian needs no
// translator of ours, only Qt's own (its file dialog, its message boxes); English loads the
// window's translation, built from ui/translations, and leaves Qt's dialogs in their English.
// Switching sends every widget a LanguageChange event, on which each words itself anew.
//
//   SetWindowLanguage(Language::English);
//     -> WindowLanguage() == English, QCoreApplication::translate("TMain", "Файл") == "File"
Language WindowLanguage();
void SetWindowLanguage(Language language);

// The interface languages of the user's system (QLocale::system().uiLanguages()).
std::vector<std::string> SystemUiLanguages();

// The choice of "Язык / Language", kept in the program's settings (QSettings).
class SettingsLanguageStore : public LanguageStore {
  public:
    std::optional<std::string> Read() const override;
    void Write(const std::string& code) override;
};

// A catalogue text in the window's language.
QString Worded(Phrase phrase);

}  // namespace tabtransform
