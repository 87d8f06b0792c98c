#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/catalogue.h"
#include "formats/system_move.h"

namespace tabtransform {

// One coordinate system found by name or code, as a chooser lists it.
struct FoundSystem {
    std::string code;  // "EPSG:28407"
    std::string name;  // "Pulkovo 1942 / Gauss-Kruger zone 7"
    std::string area;  // where it is meant to be used
};

// What the windows know of coordinate systems, asked of the one library that reads them (PROJ's
// database and operations). A build without that library hands the windows none at all; the
// windows then say that moves between systems are not available. Every call may throw
// ConversionError with the library's reason (a system it cannot read, a pair it cannot join).
class CoordinateSystems {
  public:
    virtual ~CoordinateSystems() = default;
    // The systems whose name holds every word of `words` (or whose code it is), at most `limit`.
    virtual std::vector<FoundSystem> Find(const std::string& words, std::size_t limit) = 0;
    // The name of the system `given` names ("EPSG:32637", a PROJ string, WKT).
    virtual std::string NameOf(const std::string& given) = 0;
    // The operation between two systems and its accuracy, in one line:
    //   "Inverse of UTM zone 37N + UTM zone 38N (accuracy 0 m)"
    virtual std::string OperationBetween(const std::string& from, const std::string& to) = 0;
    // The move of a run into `to`: from `from`, or (empty) from what each file declares. A pair
    // PROJ joins only by a ballpark transformation (no datum shift known) is refused unless
    // `allowBallpark`, and the refusal ends with `acceptBallpark`, which says how to allow it.
    virtual std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to,
                                                 bool allowBallpark,
                                                 const std::string& acceptBallpark) = 0;
};

// Coordinate systems made at the first question and kept for the rest of the program: the windows
// hand this to their dialogs, so that the module of PROJ and GDAL behind `make` is loaded only
// when the dialog first asks (and a window that never opens it loads nothing). What `make` throws
// reaches the question that made it, and the next question tries again.
//   DeferredSystems systems([] { return LoadTheModule(); });  // nothing loaded yet
//   systems.NameOf("EPSG:32637")  // loads it, then asks it: "WGS 84 / UTM zone 37N"
class DeferredSystems : public CoordinateSystems {
  public:
    using Make = std::function<std::unique_ptr<CoordinateSystems>()>;
    explicit DeferredSystems(Make make) : make_(std::move(make)) {}

    std::vector<FoundSystem> Find(const std::string& words, std::size_t limit) override {
        return Real().Find(words, limit);
    }
    std::string NameOf(const std::string& given) override { return Real().NameOf(given); }
    std::string OperationBetween(const std::string& from, const std::string& to) override {
        return Real().OperationBetween(from, to);
    }
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to,
                                         bool allowBallpark,
                                         const std::string& acceptBallpark) override {
        return Real().MakeMove(from, to, allowBallpark, acceptBallpark);
    }

  private:
    CoordinateSystems& Real() {
        if (!real_)
            real_ = make_();
        return *real_;
    }

    Make make_;
    std::unique_ptr<CoordinateSystems> real_;
};

// What "Применить" of the dialog of coordinate systems hands to the main form.
struct SystemChoice {
    std::string from;        // empty: each file's own system
    std::string to;          // as given: "EPSG:32637"
    std::string targetName;  // "WGS 84 / UTM zone 37N"
    bool afterKey = true;    // the two-point (or fitted) key first, then the move
    bool allowBallpark = false;  // a pair joined without a datum shift accepted
};

// "Ключ" → "Системы координат…", free of any window toolkit: the source system (each file's own,
// or one chosen), the target system, each chosen by code or found by the words of its name; the
// operation between a chosen source and the target and its accuracy; whether the key goes first.
//   CrsForm form(systems, Language::Russian);
//   form.Search("utm 37n") -> {{"EPSG:32637", "WGS 84 / UTM zone 37N", ...}, ...}
//   form.SetTarget("EPSG:32637")
//   form.State().operation -> "Операция выбирается по системе каждого файла"
//   form.SetSource("EPSG:32638")
//   form.State().operation -> "Inverse of UTM zone 38N + UTM zone 37N (accuracy 0 m)"
//   form.Choice() -> {"EPSG:32638", "EPSG:32637", "WGS 84 / UTM zone 37N", true, false}
//   form.SetAllowBallpark(true); form.Choice()->allowBallpark -> true
class CrsForm {
  public:
    struct FormState {
        std::string sourceName;     // the chosen source's name; empty for each file's own
        std::string targetName;     // empty until a target is read
        std::string operation;      // the operation and its accuracy, or what decides it
        std::string problem;        // why "Применить" cannot be pressed; empty when it can
        std::string searchProblem;  // why the last search found nothing, when it failed
        bool canApply = false;
    };

    CrsForm(CoordinateSystems& systems, Language language);

    // The systems whose name holds the words (or whose code they are); none for blank words, and
    // none, with the library's reason as the problem, when it fails.
    std::vector<FoundSystem> Search(const std::string& words);
    // The source: one given, or (empty) each file's own.
    void SetSource(std::string given);
    void SetTarget(std::string given);
    void SetAfterKey(bool afterKey);
    // Whether a pair PROJ joins only by a ballpark transformation is accepted (off by default).
    void SetAllowBallpark(bool allow);
    void SetLanguage(Language language);

    const FormState& State() const { return state_; }
    // The choice, once State().canApply.
    std::optional<SystemChoice> Choice() const;

  private:
    void Update();

    CoordinateSystems& systems_;
    Language language_;
    std::string source_, target_;
    bool afterKey_ = true;
    bool allowBallpark_ = false;
    std::string searchProblem_;
    FormState state_;
};

// The line naming a move between systems as the run's key, in the status bar:
//   {"", "EPSG:32637", "WGS 84 / UTM zone 37N", false}
//     -> "Перенос в WGS 84 / UTM zone 37N"
//   the same after the key, beside "Ключ по двум точкам"
//     -> "Ключ по двум точкам, затем перенос в WGS 84 / UTM zone 37N"
std::string SystemMoveText(const SystemChoice& choice, const std::string& keyText,
                           Language language);

}  // namespace tabtransform
