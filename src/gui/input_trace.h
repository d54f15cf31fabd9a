#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "engine/audio_settings_form.h"

namespace kmx::engine {
class AudioInterface;
}

namespace kmx::gui {

// The spike input drawn as an oscilloscope draws it: each pixel column from its minimum to its
// maximum, full scale at the top and bottom of the plot, the threshold as a line across that
// the mouse drags; the full-scale scale at the left edge, the time (ms before now) below.
class InputTrace final : public QWidget {
    Q_OBJECT
public:
    explicit InputTrace(QWidget* parent = nullptr);

    // Takes the newest columns from the audio system, one per pixel of the plot's width.
    void Take(engine::AudioInterface& audio);
    void SetThreshold(std::optional<double> threshold);
    // The columns drawn (min, max, ...), oldest first, right-aligned in the plot.
    const std::vector<float>& Columns() const { return MinMax; }
    // Where the plot and its scales lie (engine::TraceArea in this widget's font).
    engine::TraceLayout Layout() const;
    // Called with the threshold the line was dragged to.
    std::function<void(double)> ThresholdDragged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<float> MinMax;
    std::optional<double> Threshold;
    bool Dragging = false;
};

}  // namespace kmx::gui
