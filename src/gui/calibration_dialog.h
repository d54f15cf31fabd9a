#pragma once
// TEichForm, "Eichdaten Eingabe": the calibration points typed in, deleted and seen as a curve.
// The rules are calibration::CalibrationForm's; this view binds the widgets to it.

#include <QDialog>

#include "calibration/calibration_form.h"
#include "common/prompts.h"

class QListWidget;
class QPushButton;

namespace kmx::gui {

class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(QWidget* parent, Prompts& prompts);

    // Shows the dialog modally on `table` and replaces the table by the dialog's when it closes.
    void EditCalibration(engine::CalibrationTable& table);

    // The fixed-pitch font of the list and the curve, 8 pixels high.
    static QFont ListFont();

    QPushButton* Button1 = nullptr;  // "Punkt hinzufügen"
    QPushButton* Button2 = nullptr;  // "Punkt löschen"
    QListWidget* EichListBox = nullptr;
    QWidget* EichPaint = nullptr;

    const calibration::CalibrationForm& Form() const { return Model; }

private:
    void Button1Click();
    void Button2Click();
    // The list widget made to show the model's lines and selection.
    void ShowLines();

    calibration::CalibrationForm Model;
    Prompts& Prompter;
};

}  // namespace kmx::gui
