#pragma once
// The parameter dialog as a form model: the texts, list choices and check boxes exactly as the
// dialog shows them, and the dialog's operations under their own names. The Qt view copies texts
// in and out and calls these; every rule lives here, so every case runs without a window.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompts.h"
#include "engine/stimulus_params.h"
#include "engine/workspace.h"

namespace kmx::params {

inline constexpr int SineCount = 2;
inline constexpr int KindCount = engine::ParamsPerSine;

// Tag = 1000 + 100 * sine + kind for the fourteen parameter fields; the sweep fields have Tag 0.
constexpr int FieldTag(int sine, int kind) {
    return 1000 + 100 * sine + kind;
}
constexpr int TagSine(int tag) {
    return (tag % 1000) / 100;
}
constexpr int TagKind(int tag) {
    return tag % 100;
}

struct FieldId {
    int Sine = 0;
    int Kind = 0;
    friend bool operator==(const FieldId&, const FieldId&) = default;
};

// The items of XBox/YBox (index = kind) and of XNum/YNum (index = sine).
extern const std::array<std::string_view, KindCount> KindItems;
extern const std::array<std::string_view, SineCount> SineItems;

// The caption of StepLabel for a step size and for a number of steps.
inline constexpr TextSource StepCaption = KMX_TR("params", "     Step");
inline constexpr TextSource StepCountCaption = KMX_TR("params", "X=Schritte/Y=Step");

// A field text read as a number: optional leading blanks, an optional sign, digits with an
// optional "." fraction and an optional exponent, and nothing after. A "," is no decimal point
// and an empty field is no number.
std::optional<double> ReadFieldNumber(std::string_view text);

// v rounded to a whole multiple of the resolution r, ties to even.
double RoundToResolution(double v, double r);

// The estimated duration of one stimulus in ms from the seven shown values of both sines (ms for
// the times) and the sweep (shown units): the larger sum of start offset and T1..T4 of a sine,
// a swept time counting as the middle of its range; Round(sum) + 1.
double ComputeMess1Dauer(const std::array<std::array<double, KindCount>, SineCount>& shown,
                         FieldId x, double xStart, double xStop, FieldId y, double yStart,
                         double yStop);

class ParamForm {
public:
    // --- What the dialog shows ---
    std::array<std::array<std::string, KindCount>, SineCount> Fields;  // [sine][kind]
    std::array<std::array<bool, KindCount>, SineCount> FieldEnabled{};
    int XBox = 0, XNum = 0, YBox = 1, YNum = 0;
    std::string StartX, StepX, StopX, StartY, StepY, StopY;
    std::array<std::array<bool, 4>, SineCount> TBoxes{};  // [sine][T1..T4]
    TextSource StepLabel = StepCaption;

    // --- Dialog-private state ---
    std::optional<FieldId> XMarkedEdit, YMarkedEdit;
    std::string XMarkedText, YMarkedText;
    bool StepIsCount = false;

    std::string& Field(FieldId id) { return Fields[id.Sine][id.Kind]; }
    const std::string& Field(FieldId id) const { return Fields[id.Sine][id.Kind]; }
    FieldId XParam() const { return {XNum, XBox}; }
    FieldId YParam() const { return {YNum, YBox}; }

    // Steps 1 to 8 of opening the dialog: the start offset of Sinus 1 forced to 5 ms in
    // ws.Params, the lists, check boxes and fields filled in shown units, "#" for Sinus 2 off,
    // the sweep marking applied (messages through `ask`) and the step caption set.
    void Fill(engine::Workspace& ws, bool logFlag, Prompts& ask);

    // The sweep selection after a change of XBox, YBox, XNum or YNum.
    void XBoxChange(Prompts& ask);

    // Rounds every field to its resolution and writes it back; one "Achtung" message per failed
    // check; true when everything is valid.
    bool ValidateEntries(Prompts& ask);

    // The close box: may close only when the entries are valid.
    bool FormCloseQuery(Prompts& ask) { return ValidateEntries(ask); }

    // Steps 10 to 16 after an accepted close: captions, sweep selection, parameters, sweep,
    // Mess1Dauer, phase flags, stored units.
    void WriteBack(engine::Workspace& ws) const;

    // A key typed in one of the twenty edits: Enter (13) is swallowed (key becomes 0) and asks
    // for a redraw of the preview (true); every other key passes unchanged.
    bool StartXKeyPress(char& key) const;

    // A click on a T check box: redraw the preview when the dialog is visible.
    bool T1S2Exit(bool dialogVisible) const { return dialogVisible; }

    // The value a field holds for the preview: -1 for the X parameter, -2 for the Y parameter,
    // 95 for "#" in the Sinus 2 amplitude, otherwise the number (NaN when it is none).
    double ShownValue(FieldId id) const;
    // The measurement-window bits of a sine from its T check boxes.
    std::int32_t MessWinBits(int sine) const;
};

// The "Show the dialog modally" step: returns once the user has closed the dialog with valid
// entries (the view asks FormCloseQuery on every close).
class ParamDialogShow {
public:
    virtual ~ParamDialogShow() = default;
    virtual void ShowModal(ParamForm& form) = 0;
};

// The parameter dialog on the workspace's stimulus and sweep, with the log flag from
// "Stimulus Log.(X)": fill, show, write back. The caller then updates the duration estimate.
void EditParameters(engine::Workspace& ws, ParamForm& form, ParamDialogShow& show, Prompts& ask);

}  // namespace kmx::params
