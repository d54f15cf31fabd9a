/*
 * Draws the recent audio input as one vertical min-max line per pixel column. The level scale is
 * on the left, time ticks are below, and an optional dashed threshold line can be dragged. Take
 * fills MinMax from AudioInterface::RecentInput, sized to the plot's columns. paintEvent lays out
 * the area with the engine's trace functions, and the mouse handlers test and move the threshold,
 * reporting new values only through ThresholdDragged.
 */
#include "gui/input_trace.h"

#include <QMouseEvent>
#include <QPainter>

#include "engine/audio_interface.h"
#include "gui/translation.h"

namespace kmx::gui {

InputTrace::InputTrace(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
}

engine::TraceLayout InputTrace::Layout() const {
    const QFontMetrics metrics = fontMetrics();
    int labelWidth = 0;
    // The left margin must fit the widest scale label, so the ticks are first computed for an area
    // with no margins. The area is then laid out again with the measured label width and the font
    // height.
    for (const auto& tick : engine::TraceScaleTicks(engine::TraceArea(width(), height(), 0, 0)))
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(tick.Label)));
    return engine::TraceArea(width(), height(), labelWidth, metrics.height());
}

void InputTrace::Take(engine::AudioInterface& audio) {
    const auto columns = static_cast<std::size_t>(Layout().Columns());
    // Room for two values per column. RecentInput returns how many columns it filled, and the
    // vector shrinks to twice that.
    MinMax.resize(2 * columns);
    MinMax.resize(2 * audio.RecentInput(MinMax.data(), columns));
    update();
}

void InputTrace::SetThreshold(std::optional<double> threshold) {
    // Equal optionals (both empty, or the same value) skip the repaint.
    if (threshold == Threshold) return;
    Threshold = threshold;
    update();
}

void InputTrace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const engine::TraceLayout area = Layout();
    // QRect's second corner is inclusive, hence Right - 1.
    const QRect plot(QPoint(area.Left, area.Top), QPoint(area.Right - 1, area.Bottom));
    painter.fillRect(plot, Qt::black);
    const QFontMetrics metrics = fontMetrics();

    // The scales: full scale at the left, the time below, with faint lines across the plot.
    for (const auto& tick : engine::TraceScaleTicks(area)) {
        painter.setPen(QColor(60, 60, 60));
        painter.drawLine(area.Left, tick.Pos, area.Right - 1, tick.Pos);
        painter.setPen(palette().windowText().color());
        const QString label = QString::fromStdString(tick.Label);
        painter.drawText(area.Left - 4 - metrics.horizontalAdvance(label),
                         tick.Pos - metrics.height() / 2 + metrics.ascent(), label);
    }
    const auto timeTicks = engine::TraceTimeTicks(area);
    for (std::size_t i = 0; i < timeTicks.size(); ++i) {
        const auto& tick = timeTicks[i];
        painter.setPen(palette().windowText().color());
        painter.drawLine(tick.Pos, area.Bottom, tick.Pos, area.Bottom + 4);
        // The newest tick carries the unit; a label that would leave the widget is left out.
        const QString label =
            QString::fromStdString(tick.Label) +
            (i == 0 ? QStringLiteral(" ") + Tr(engine::TraceTimeUnit) : QString());
        const int w = metrics.horizontalAdvance(label);
        // Centres the label on its tick but pulls it left so it ends at the widget's edge. With a
        // width of 300, a label 40 wide and a tick at 290: x = min(270, 260) = 260.
        const int x = std::min(tick.Pos - w / 2, width() - w);
        // A label that would reach into the scale labels on the left is skipped.
        if (x < area.Left - 4) continue;
        painter.drawText(x, area.Bottom + 6 + metrics.ascent(), label);
    }

    painter.setPen(QColor(60, 230, 60));
    const int count = static_cast<int>(MinMax.size() / 2);
    // The newest column sits at the right edge. With fewer filled columns than the plot has, the
    // left part of the plot stays black.
    const int first = area.Right - count;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        painter.drawLine(first + i, engine::TraceRowIn(area, MinMax[at + 1]), first + i,
                         engine::TraceRowIn(area, MinMax[at]));
    }
    if (Threshold) {
        painter.setPen(QPen(QColor(240, 60, 60), 1, Qt::DashLine));
        const int row = engine::TraceRowIn(area, *Threshold);
        painter.drawLine(area.Left, row, area.Right - 1, row);
    }
}

void InputTrace::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A drag starts only with the left button, only while a threshold is shown, and only when the
    // press lands on its line.
    Dragging = event->button() == Qt::LeftButton && Threshold &&
               engine::OnTraceThreshold(Layout(), *Threshold, at.x(), at.y());
}

void InputTrace::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const engine::TraceLayout area = Layout();
    if (Dragging) {
        const double value = engine::TraceThresholdAt(area, at.y());
        // The new value is only reported; the line moves when the owner passes it back through
        // SetThreshold.
        if (ThresholdDragged) ThresholdDragged(value);
        return;
    }
    // While hovering, the vertical-resize cursor shows that the threshold line can be grabbed.
    if (Threshold && engine::OnTraceThreshold(area, *Threshold, at.x(), at.y()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void InputTrace::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
}

}  // namespace kmx::gui
