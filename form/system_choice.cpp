/*
 * Keeps the form's inputs and derives from them everything the window shows. Setters whose value
 * affects the shown names or messages store it and call Update, which asks the library again and
 * replaces the whole state. Choice then combines that state with the stored inputs, and
 * SystemMoveText words the result.
 */
#include "form/system_choice.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"

namespace tabtransform {

namespace {

constexpr std::size_t kFoundAtMost = 50;

bool Blank(const std::string& text) {
    // True for an empty string too, since all_of holds over nothing; a line break does not count
    // as blank.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

CrsForm::CrsForm(CoordinateSystems& systems, Language language)
    : systems_(systems), language_(language) {
    Update();
}

std::vector<FoundSystem> CrsForm::Search(const std::string& words) {
    // Cleared first, so an earlier failure does not outlast a blank or successful search.
    searchProblem_.clear();
    std::vector<FoundSystem> found;
    if (!Blank(words)) {
        try {
            found = systems_.Find(words, kFoundAtMost);
        } catch (const ConversionError& e) {
            // Held outside the state because Update builds a fresh one and copies this in.
            searchProblem_ = e.what();
        }
    }
    Update();
    return found;
}

void CrsForm::SetSource(std::string given) {
    // Input of spaces or tabs becomes empty, which means each file's own system; other text keeps
    // its surrounding spaces.
    source_ = Blank(given) ? std::string() : std::move(given);
    Update();
}

void CrsForm::SetTarget(std::string given) {
    target_ = Blank(given) ? std::string() : std::move(given);
    Update();
}

void CrsForm::SetAfterKey(bool afterKey) {
    // No Update is needed: the state does not depend on this flag, and Choice reads it directly.
    afterKey_ = afterKey;
}

void CrsForm::SetAllowBallpark(bool allow) {
    allowBallpark_ = allow;
}

void CrsForm::SetLanguage(Language language) {
    language_ = language;
    Update();
}

// The source is asked first, so when it cannot be read the target is not asked and its name stays
// empty. When only the pair fails, both names remain and the problem alone blocks applying.
void CrsForm::Update() {
    FormState state;
    try {
        if (!source_.empty())
            state.sourceName = systems_.NameOf(source_);
        if (target_.empty()) {
            state.problem = Wording(Phrase::CrsNoTarget, language_);
        } else {
            state.targetName = systems_.NameOf(target_);
            state.operation = source_.empty() ? std::string(Wording(Phrase::CrsEachFile, language_))
                                              : systems_.OperationBetween(source_, target_);
        }
    } catch (const ConversionError& e) {
        state.problem = e.what();
    }
    state.searchProblem = searchProblem_;
    state.canApply = state.problem.empty() && !state.targetName.empty();
    // Replaced only once complete, so nothing from the previous state lingers.
    state_ = std::move(state);
}

std::optional<SystemChoice> CrsForm::Choice() const {
    if (!state_.canApply)
        return std::nullopt;
    return SystemChoice{source_, target_, state_.targetName, afterKey_, allowBallpark_};
}

std::string SystemMoveText(const SystemChoice& choice, const std::string& keyText,
                           Language language) {
    if (!choice.afterKey)
        return Filled(Wording(Phrase::CrsMoveInto, language), {choice.targetName});
    return Filled(Wording(Phrase::CrsKeyThenMove, language), {keyText, choice.targetName});
}

}  // namespace tabtransform
