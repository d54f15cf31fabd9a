#include "params/param_form.h"

#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace kmx::params {

using engine::ParamIndex;
using engine::TableIndex;

const std::array<std::string_view, KindCount> KindItems = {
    "Freq / Hz", "Ampl / dB", "Start / ms", "T1 / ms", "T2 / ms", "T3 / ms", "T4 / ms"};
const std::array<std::string_view, SineCount> SineItems = {"1", "2"};

namespace {

constexpr const char* OffText = "#";
constexpr FieldId AmplS2{1, engine::Amplitude};
constexpr FieldId StartS1{0, engine::StartDelay};
constexpr double StartS1Ms = 5.0;

// Frequencies and amplitudes are stored as 1000 x the shown Hz and dB; times as shown.
bool Scaled(int kind) {
    return kind == engine::Frequency || kind == engine::Amplitude;
}
double ShownFactor(int kind) {
    return Scaled(kind) ? 1000.0 : 1.0;
}

// A list index from the workspace that names no item (possible only through a parameter file)
// selects the axis's default item instead of leaving the list without a choice.
int ValidIndex(std::int32_t index, int count, int fallback) {
    return index >= 0 && index < count ? index : fallback;
}

// Rounded values are written without a negative zero ("-0.1" dB rounds to "0", not "-0").
std::string FieldText(double v) {
    return FloatToDotStr(v == 0.0 ? 0.0 : v);
}

}  // namespace

std::optional<double> ReadFieldNumber(std::string_view text) {
    // Leading blanks are allowed, anything after the number is not (trailing blanks included).
    if (!text.empty() && text.back() == ' ') return std::nullopt;
    return ParseDotDouble(text);
}

double RoundToResolution(double v, double r) {
    return r * RoundHalfEven(v / r);
}

double ComputeMess1Dauer(const std::array<std::array<double, KindCount>, SineCount>& shown,
                         FieldId x, double xStart, double xStop, FieldId y, double yStart,
                         double yStop) {
    double dauer = 0;
    for (int sine = 0; sine < SineCount; ++sine) {
        double sum = 0;
        for (int kind = engine::StartDelay; kind <= engine::T4Pause; ++kind) {
            const FieldId id{sine, kind};
            if (id == x)
                sum += (xStart + xStop) / 2;
            else if (id == y)
                sum += (yStart + yStop) / 2;
            else
                sum += shown[sine][kind];
        }
        if (sum > dauer) dauer = RoundHalfEven(sum) + 1;
    }
    return dauer;
}

void ParamForm::Fill(engine::Workspace& ws, bool logFlag, Prompts& ask) {
    ws.Params.Value[ParamIndex(engine::StartDelay, 0)] = StartS1Ms;

    XNum = ValidIndex(ws.XSinusNum, SineCount, 0);
    XBox = ValidIndex(ws.XWasBinIch, KindCount, engine::Frequency);
    YNum = ValidIndex(ws.YSinusNum, SineCount, 0);
    YBox = ValidIndex(ws.YWasBinIch, KindCount, engine::Amplitude);

    for (int bit = 0; bit < 4; ++bit) {
        TBoxes[0][bit] = (ws.Params.MessWin1 >> bit) & 1;
        TBoxes[1][bit] = (ws.Params.MessWin2 >> bit) & 1;
    }

    const double xFactor = ShownFactor(ws.XWasBinIch);
    const double yFactor = ShownFactor(ws.YWasBinIch);
    StartX = FloatToDotStr(ws.XStart / xFactor);
    StepX = FloatToDotStr(ws.XStep / xFactor);
    StopX = FloatToDotStr(ws.XStop / xFactor);
    StartY = FloatToDotStr(ws.YStart / yFactor);
    StepY = FloatToDotStr(ws.YStep / yFactor);
    StopY = FloatToDotStr(ws.YStop / yFactor);
    for (int sine = 0; sine < SineCount; ++sine)
        for (int kind = 0; kind < KindCount; ++kind) {
            Fields[sine][kind] =
                FloatToDotStr(ws.Params.Value[ParamIndex(kind, sine)] / ShownFactor(kind));
            FieldEnabled[sine][kind] = true;
        }
    if (Field(AmplS2) == "95") Field(AmplS2) = OffText;

    XMarkedEdit.reset();
    YMarkedEdit.reset();
    XMarkedText.clear();
    YMarkedText.clear();
    XBoxChange(ask);

    StepLabel = logFlag ? StepCountCaption : StepCaption;
    StepIsCount = logFlag;
}

void ParamForm::XBoxChange(Prompts& ask) {
    const TextSource refusal =
        KMX_TR("params", "Paramter Start Offset von Sinus 1 kann nicht verändert werden");
    if (XParam() == StartS1) {
        ask.Message(CautionCaption, refusal);
        XBox = engine::Amplitude;
    }
    if (YParam() == StartS1) {
        ask.Message(CautionCaption, refusal);
        YBox = engine::Amplitude;
    }

    // Give the marked fields their texts back first, then mark the new ones. Restoring before
    // marking keeps a field's own text even when X and Y meet on one field or pass each other
    // (marking one field after the other would otherwise take "X" or "Y" for a field's text).
    if (YMarkedEdit) Field(*YMarkedEdit) = YMarkedText;
    if (XMarkedEdit) Field(*XMarkedEdit) = XMarkedText;

    for (int sine = 0; sine < SineCount; ++sine)
        for (int kind = 0; kind < KindCount; ++kind) FieldEnabled[sine][kind] = true;

    const FieldId x = XParam();
    const FieldId y = YParam();
    XMarkedEdit = x;
    XMarkedText = Field(x);
    YMarkedEdit = y;
    YMarkedText = Field(y);
    // When both name one field it shows "X" (and closing is refused).
    Field(y) = "Y";
    Field(x) = "X";
    FieldEnabled[x.Sine][x.Kind] = false;
    FieldEnabled[y.Sine][y.Kind] = false;
}

bool ParamForm::ValidateEntries(Prompts& ask) {
    bool valid = true;
    const auto fail = [&](const Text& text) {
        ask.Message(CautionCaption, text);
        valid = false;
    };
    // Reads a text, rounds it with `round`, writes the result back; a text that is no number
    // stays as typed. True when the rounded value lies in [min, max].
    const auto check = [](std::string& text, auto round, double min, double max) {
        const auto v = ReadFieldNumber(text);
        if (!v) return false;
        const double rounded = round(*v);
        text = FieldText(rounded);
        return std::isfinite(rounded) && min <= rounded && rounded <= max;
    };

    for (int kind = 0; kind < KindCount; ++kind)
        for (int sine = 0; sine < SineCount; ++sine) {
            const FieldId id{sine, kind};
            if (id == XParam() || id == YParam()) continue;
            if (id == AmplS2 && Field(id) == OffText) continue;
            // 95 dB typed for Sinus 2 is the off value itself, not a level to round to 94.875.
            if (id == AmplS2 && ReadFieldNumber(Field(id)) == engine::SineOffAmplitude / 1000) {
                Field(id) = OffText;
                continue;
            }
            const int t = TableIndex(kind, sine);
            const double res = engine::ParamResolution[t];
            if (!check(
                    Field(id), [res](double v) { return RoundToResolution(v, res); },
                    engine::ParamMin[t], engine::ParamMax[t]))
                fail(Text(KMX_TR("params", "Parameterwert nicht gültig:\r\n%1 (%2-%3)"))
                         .Arg(engine::ParamNames[t])
                         .Arg(FloatToDotStr(engine::ParamMin[t]))
                         .Arg(FloatToDotStr(engine::ParamMax[t])));
        }

    const auto sweep = [&](FieldId param, std::string& start, std::string& step, std::string& stop,
                           bool stepIsCount, const char* axis) {
        const int t = TableIndex(param.Kind, param.Sine);
        const double res = engine::ParamResolution[t];
        const double min = engine::ParamMin[t];
        const double max = engine::ParamMax[t];
        const auto toRes = [res](double v) { return RoundToResolution(v, res); };
        const auto toCount = [](double v) { return RoundHalfEven(v); };
        const double huge = std::numeric_limits<double>::max();
        if (!check(start, toRes, min, max))
            fail(Text(KMX_TR("params", "Start %1 ungültig!")).Arg(axis));
        // A step has no upper bound, only a positive and finite value.
        const bool stepOk =
            stepIsCount ? check(step, toCount, 0, huge) : check(step, toRes, 0, huge);
        if (!stepOk || ReadFieldNumber(step).value_or(0) <= 0)
            fail(Text(KMX_TR("params", "Step %1 ungültig!")).Arg(axis));
        if (!check(stop, toRes, min, max))
            fail(Text(KMX_TR("params", "Stop %1 ungültig!")).Arg(axis));
    };
    sweep(XParam(), StartX, StepX, StopX, StepIsCount, "X");
    sweep(YParam(), StartY, StepY, StopY, false, "Y");

    if (XParam() == YParam())
        fail(KMX_TR("params", "Der selbe Parameter kann nicht zweimal variiert werden!"));
    return valid;
}

double ParamForm::ShownValue(FieldId id) const {
    if (id == XParam()) return -1;
    if (id == YParam()) return -2;
    if (id == AmplS2 && Field(id) == OffText) return engine::SineOffAmplitude / 1000;
    return ReadFieldNumber(Field(id)).value_or(std::nan(""));
}

std::int32_t ParamForm::MessWinBits(int sine) const {
    std::int32_t bits = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (TBoxes[sine][bit]) bits |= 1 << bit;
    return bits;
}

bool ParamForm::StartXKeyPress(char& key) const {
    if (key != 13) return false;
    key = 0;
    return true;
}

void ParamForm::WriteBack(engine::Workspace& ws) const {
    if (XBox != ws.XWasBinIch)
        ws.XAchsenString = std::string(engine::ParamNames[TableIndex(XBox, XNum)]);
    if (YBox != ws.YWasBinIch)
        ws.YAchsenString = std::string(engine::ParamNames[TableIndex(YBox, YNum)]);
    ws.XSinusNum = XNum;
    ws.XWasBinIch = XBox;
    ws.YSinusNum = YNum;
    ws.YWasBinIch = YBox;

    // Shown values of every field; a swept parameter keeps its stored value untouched (no
    // division and multiplication by 1000 that could move it by a rounding step).
    std::array<std::array<double, KindCount>, SineCount> shown{};
    for (int sine = 0; sine < SineCount; ++sine)
        for (int kind = 0; kind < KindCount; ++kind) {
            const FieldId id{sine, kind};
            double& stored = ws.Params.Value[ParamIndex(kind, sine)];
            shown[sine][kind] = stored / ShownFactor(kind);
            if (id == XParam() || id == YParam()) continue;
            const double v = ShownValue(id);
            if (std::isnan(v)) continue;  // only reachable without a successful check
            shown[sine][kind] = v;
            stored = v * ShownFactor(kind);
        }

    const auto read = [](const std::string& text, double old) {
        return ReadFieldNumber(text).value_or(old);
    };
    const double xFactor = ShownFactor(XBox);
    const double yFactor = ShownFactor(YBox);
    const double xStart = read(StartX, ws.XStart / xFactor);
    const double xStep = read(StepX, ws.XStep / xFactor);
    const double xStop = read(StopX, ws.XStop / xFactor);
    const double yStart = read(StartY, ws.YStart / yFactor);
    const double yStep = read(StepY, ws.YStep / yFactor);
    const double yStop = read(StopY, ws.YStop / yFactor);

    ws.Mess1Dauer = ComputeMess1Dauer(shown, XParam(), xStart, xStop, YParam(), yStart, yStop);
    ws.Params.MessWin1 = MessWinBits(0);
    ws.Params.MessWin2 = MessWinBits(1);

    ws.XStart = xStart * xFactor;
    ws.XStep = xStep * xFactor;
    ws.XStop = xStop * xFactor;
    ws.YStart = yStart * yFactor;
    ws.YStep = yStep * yFactor;
    ws.YStop = yStop * yFactor;
}

void EditParameters(engine::Workspace& ws, ParamForm& form, ParamDialogShow& show, Prompts& ask) {
    form.Fill(ws, ws.LogStimulusBox, ask);
    show.ShowModal(form);
    form.WriteBack(ws);
}

}  // namespace kmx::params
