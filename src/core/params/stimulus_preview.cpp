#include "params/stimulus_preview.h"

#include <algorithm>
#include <string>

#include "common/number_text.h"

namespace kmx::params {

namespace {

constexpr int CentreY = 20;
constexpr int TopY = 5;
constexpr int BottomY = 35;
constexpr int SweptWidth = 50;
constexpr int StripRoom = 400;

void Line(display::Canvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

char SweptLetter(const ParamForm& form, FieldId id) {
    if (id == form.XParam()) return 'X';
    if (id == form.YParam()) return 'Y';
    return 0;
}

}  // namespace

std::array<double, KindCount> ReadSineEntries(const ParamForm& form, int sine) {
    std::array<double, KindCount> values{};
    for (int kind = 0; kind < KindCount; ++kind) values[kind] = form.ShownValue({sine, kind});
    return values;
}

SinePhases PhasesOf(const ParamForm& form, int sine) {
    const auto own = ReadSineEntries(form, sine);
    SinePhases phases;
    for (int i = 0; i < 5; ++i) {
        const FieldId id{sine, engine::StartDelay + i};
        phases[i].Swept = SweptLetter(form, id);
        phases[i].DurationMs = own[engine::StartDelay + i];
    }
    if (sine == 1 && !phases[0].Swept)
        phases[0].DurationMs += form.ShownValue({0, engine::StartDelay});
    return phases;
}

double PreviewScale(const SinePhases& sine1, const SinePhases& sine2) {
    const auto scaleOf = [](const SinePhases& phases) {
        double room = StripRoom;
        double length = 0;
        for (const auto& phase : phases) {
            if (phase.Swept)
                room -= SweptWidth;
            else
                length += phase.DurationMs;
        }
        return room / length;
    };
    return std::min(scaleOf(sine1), scaleOf(sine2));
}

void DrawEnvelope(display::Canvas& c, const SinePhases& phases, double scale, std::int32_t bits) {
    c.SetPenColour(display::Black);
    c.SetFillColour(display::White);
    c.FillRect(0, 0, 405, 40);

    // Per phase the pen (the start delay is never counted) and the heights at which each of its
    // lines starts and ends.
    int x = 2;
    for (int i = 0; i < 5; ++i) {
        const EnvelopePhase& phase = phases[i];
        const bool counted = i > 0 && (bits & (1 << (i - 1)));
        c.SetPenColour(counted ? display::Red : display::Black);
        const int w =
            phase.Swept ? SweptWidth : static_cast<int>(RoundToInt(phase.DurationMs * scale));
        // Each line runs from (x, from) to (x + w, to); a swept phase draws only its first and
        // last 15 pixels of each line, the broken middle carrying the axis letter.
        std::array<std::pair<int, int>, 2> lines;
        int count = 2;
        switch (i) {
            case 1:
                lines = {{{CentreY, TopY}, {CentreY, BottomY}}};
                break;
            case 2:
                lines = {{{TopY, TopY}, {BottomY, BottomY}}};
                break;
            case 3:
                lines = {{{BottomY, CentreY}, {TopY, CentreY}}};
                break;
            default:
                lines = {{{CentreY, CentreY}, {CentreY, CentreY}}};
                count = 1;
        }
        // The fall is drawn bottom line first when broken, top line first when whole.
        if (i == 3 && !phase.Swept) std::swap(lines[0], lines[1]);
        for (int k = 0; k < count; ++k) {
            const auto [from, to] = lines[k];
            if (!phase.Swept) {
                Line(c, x, from, x + w, to);
            } else {
                // The broken line climbs a third of its height in each drawn piece.
                const int at15 = from + (to - from) / 3;
                const int at35 = from + 2 * (to - from) / 3;
                Line(c, x, from, x + 15, at15);
                Line(c, x + 35, at35, x + 50, to);
            }
        }
        if (phase.Swept) {
            c.SetFillColour(display::White);
            c.SetFontColour(display::Black);
            c.TextOut(x + 22, 14, std::string(1, phase.Swept));
        }
        x += w;
    }
}

bool SinusBox1Paint(ParamForm& form, Prompts& ask, display::Canvas& box1, display::Canvas& box2) {
    if (!form.ValidateEntries(ask)) return false;
    const SinePhases sine1 = PhasesOf(form, 0);
    const SinePhases sine2 = PhasesOf(form, 1);
    const double scale = PreviewScale(sine1, sine2);
    DrawEnvelope(box1, sine1, scale, form.MessWinBits(0));
    DrawEnvelope(box2, sine2, scale, form.MessWinBits(1));
    return true;
}

}  // namespace kmx::params
