#include "gui/input_trace.h"

#include <QPainter>

#include "engine/audio_interface.h"
#include "engine/audio_settings_form.h"

namespace kmx::gui {

InputTrace::InputTrace(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void InputTrace::Take(engine::AudioInterface& audio) {
    const auto columns = static_cast<std::size_t>(std::max(0, width()));
    MinMax.resize(2 * columns);
    MinMax.resize(2 * audio.RecentInput(MinMax.data(), columns));
    update();
}

void InputTrace::SetThreshold(std::optional<double> threshold) {
    if (threshold == Threshold) return;
    Threshold = threshold;
    update();
}

void InputTrace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int h = height();
    painter.setPen(QColor(70, 70, 70));
    painter.drawLine(0, engine::TraceRow(0.0, h), width(), engine::TraceRow(0.0, h));

    painter.setPen(QColor(60, 230, 60));
    const int count = static_cast<int>(MinMax.size() / 2);
    const int first = width() - count;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        painter.drawLine(first + i, engine::TraceRow(MinMax[at + 1], h), first + i,
                         engine::TraceRow(MinMax[at], h));
    }
    if (Threshold) {
        painter.setPen(QPen(QColor(240, 60, 60), 1, Qt::DashLine));
        const int row = engine::TraceRow(*Threshold, h);
        painter.drawLine(0, row, width(), row);
    }
}

}  // namespace kmx::gui
