#pragma once
#include <QWidget>

#include <optional>
#include <vector>

namespace kmx::engine {
class AudioInterface;
}

namespace kmx::gui {

// The spike input drawn as an oscilloscope draws it: each pixel column from its minimum to its
// maximum, full scale at the top and bottom edges, the threshold as a line across.
class InputTrace final : public QWidget {
    Q_OBJECT
public:
    explicit InputTrace(QWidget* parent = nullptr);

    // Takes the newest columns from the audio system, one per pixel of the width.
    void Take(engine::AudioInterface& audio);
    void SetThreshold(std::optional<double> threshold);
    // The columns drawn (min, max, ...), oldest first, right-aligned in the widget.
    const std::vector<float>& Columns() const { return MinMax; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> MinMax;
    std::optional<double> Threshold;
};

}  // namespace kmx::gui
