/*
 * Checks the texts shown to the user in Russian and English, and how the language is chosen. The
 * catalogue table is held against the phrase enumeration and each English wording against its
 * Russian one, with two small scanners of UTF-8 text as helpers. Filling of patterns and the texts
 * of the layout tables follow. The last test runs the choice at start through a store kept in
 * memory, where a remembered code outranks the user's list of languages.
 */
#include "form/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "form/window_layout.h"

using namespace tabtransform;

namespace {

// Whether a UTF-8 text holds a Cyrillic letter (U+0400 to U+04FF: lead bytes D0 to D3).
bool HasCyrillic(std::string_view text) {
    // Looks at pairs of neighbouring bytes: "Я" is D0 AF and counts, while "′" is E2 80 B2 and
    // does not. The bound is written i + 1 < size because size - 1 would wrap around for an empty
    // text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (lead >= 0xD0 && lead <= 0xD3 && next >= 0x80 && next <= 0xBF)
            return true;
    }
    return false;
}

// The "%1" … "%9" a pattern holds, each once.
std::set<char> Placeholders(std::string_view text) {
    // A set forgets order and repetition, so a translation may move "%2" before "%1" and still
    // compare equal.
    std::set<char> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.insert(text[i + 1]);
    }
    return found;
}

// Stands in for the lasting store of the chosen language. Until something is written, Read gives
// nullopt, which means that no choice was made.
struct MemoryStore : LanguageStore {
    std::optional<std::string> code;
    std::optional<std::string> Read() const override { return code; }
    void Write(const std::string& written) override { code = written; }
};

}  // namespace

TEST(Catalogue, EveryTextHasAFinishedEnglishWording) {
    // The language menu names each language in its own words: those stay as they are.
    const std::set<Phrase> bilingual = {Phrase::LanguageMenu, Phrase::RussianLanguage};
    // An assertion, not an expectation: with a wrong size the comparison of positions below would
    // say little.
    ASSERT_EQ(Catalogue().size(), static_cast<std::size_t>(Phrase::Count));
    for (std::size_t i = 0; i < Catalogue().size(); ++i) {
        const CatalogueEntry& entry = Catalogue()[i];
        SCOPED_TRACE(entry.russian);
        // Entry i must belong to phrase i, so the table has to keep the order of the enumeration;
        // a phrase added in the middle needs its entry at the same place.
        EXPECT_EQ(static_cast<std::size_t>(entry.phrase), i);
        // Must stop the test here, since the next line builds a std::string from the pointer and
        // that is undefined for null.
        ASSERT_NE(entry.english, nullptr);
        EXPECT_NE(std::string(entry.english), "");
        if (!bilingual.contains(entry.phrase)) {
            EXPECT_FALSE(HasCyrillic(entry.english)) << entry.english;
        }
        // A pattern translated without one of its values would drop it from the message.
        EXPECT_EQ(Placeholders(entry.english), Placeholders(entry.russian)) << entry.english;
    }
}

TEST(Catalogue, WordsAndFillsInEitherLanguage) {
    EXPECT_EQ(Wording(Phrase::TwoPointKey, Language::Russian), "Ключ по двум точкам");
    EXPECT_EQ(Wording(Phrase::TwoPointKey, Language::English), "Two-point key");
    EXPECT_EQ(Filled(Wording(Phrase::FilesRestored, Language::English), {"2", "3"}),
              "Files restored: 2 of 3.");
    EXPECT_EQ(Filled("Файлов: %1 из %2", {"2", "3"}), "Файлов: 2 из 3");
    // A value is put in as it is: a path that holds "%2" is not filled again.
    EXPECT_EQ(Filled("%1 (%2)", {"/d/%2.TAB", "x"}), "/d/%2.TAB (x)");
    // A number without a value, and a lone '%', stay.
    EXPECT_EQ(Filled("%1 %3 100%", {"a"}), "a %3 100%");
}

TEST(Catalogue, EveryTextOfTheLayoutTablesHasItsEnglish) {
    EXPECT_STREQ(LayoutWording("окуругление", Language::English), "rounding");
    EXPECT_STREQ(LayoutWording("окуругление", Language::Russian), "окуругление");
    EXPECT_STREQ(LayoutWording("Y1 =", Language::English), "Y1 =");
    EXPECT_EQ(LayoutWording(nullptr, Language::English), nullptr);
    // Spans let one loop walk two tables of different lengths. Controls without a text are
    // skipped, as there is nothing to translate.
    for (const auto& table : {std::span<const LayoutControl>(kMainLayout),
                              std::span<const LayoutControl>(kProgressLayout)}) {
        for (const LayoutControl& control : table) {
            if (control.text == nullptr)
                continue;
            SCOPED_TRACE(control.name);
            EXPECT_STREQ(LayoutWording(control.text, Language::Russian), control.text);
            EXPECT_FALSE(HasCyrillic(LayoutWording(control.text, Language::English)))
                << LayoutWording(control.text, Language::English);
        }
    }
}

TEST(Catalogue, TheLanguageFollowsTheUsersFirstLanguageUnlessOneWasChosen) {
    // Only the first language of the list decides: "en-GB" before "ru" gives English. Its part
    // before '-' or '_' is compared whole and without regard to case, so "RU-ru" is Russian and
    // "rue" is not. An empty list gives English.
    const struct {
        std::vector<std::string> preferred;
        Language expected;
    } users[] = {
        {{"ru-RU", "ru"}, Language::Russian},
        {{"ru"}, Language::Russian},
        {{"ru_UA.UTF-8"}, Language::Russian},
        {{"RU-ru"}, Language::Russian},
        {{"en-GB", "ru"}, Language::English},
        {{"de-DE"}, Language::English},
        {{"rue"}, Language::English},  // Rusyn is not Russian
        {{"C"}, Language::English},
        {{}, Language::English},
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.preferred.empty() ? "none" : user.preferred.front());
        EXPECT_EQ(LanguageOfUser(user.preferred), user.expected);
        MemoryStore nothing;
        // With an empty store the start language must equal what the user's list alone gives.
        EXPECT_EQ(StartLanguage(nothing, user.preferred), user.expected);
    }

    MemoryStore store;
    RememberLanguage(store, Language::English);
    EXPECT_EQ(store.code, "en");
    EXPECT_EQ(StartLanguage(store, {"ru-RU"}), Language::English);
    RememberLanguage(store, Language::Russian);
    EXPECT_EQ(store.code, "ru");
    EXPECT_EQ(StartLanguage(store, {"de-DE"}), Language::Russian);
    // A value this program did not write counts as no choice.
    store.code = "xx";
    EXPECT_EQ(StartLanguage(store, {"de-DE"}), Language::English);
    EXPECT_EQ(StartLanguage(store, {"ru-RU"}), Language::Russian);
    EXPECT_EQ(LanguageFromCode("en"), Language::English);
    // Stored codes are matched exactly, unlike the tags of the user's list.
    EXPECT_EQ(LanguageFromCode("EN"), std::nullopt);
}
