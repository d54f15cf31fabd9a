#pragma once
#include <QDialog>
#include <QImage>

#include <array>

#include "gui/qt_prompts.h"
#include "params/param_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kmx::gui {

// One strip of the envelope preview: shows the picture last drawn into it.
class PreviewStrip : public QWidget {
public:
    explicit PreviewStrip(QWidget* parent);
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override;
};

// TParamForm: the view of params::ParamForm. It copies texts in and out and calls the model's
// operations; the rules are all in the model.
class ParamDialog : public QDialog, public params::ParamDialogShow {
    Q_OBJECT
public:
    explicit ParamDialog(QWidget* parent = nullptr);

    // Shows the form modally; returns once it was closed with valid entries.
    void ShowModal(params::ParamForm& form) override;

    // The dialog's form, kept from one opening to the next (each opening fills it afresh).
    params::ParamForm Model;

    // The controls, by the names the program gives them ([sine][kind], [sine][T1..T4]).
    std::array<std::array<QLineEdit*, params::KindCount>, params::SineCount> ParamEdits{};
    std::array<std::array<QCheckBox*, 4>, params::SineCount> TBoxes{};
    QComboBox* XBox = nullptr;
    QComboBox* XNum = nullptr;
    QComboBox* YBox = nullptr;
    QComboBox* YNum = nullptr;
    QLineEdit* StartX = nullptr;
    QLineEdit* StepX = nullptr;
    QLineEdit* StopX = nullptr;
    QLineEdit* StartY = nullptr;
    QLineEdit* StepY = nullptr;
    QLineEdit* StopY = nullptr;
    QLabel* StepLabel = nullptr;
    QWidget* LeftPanel = nullptr;
    QWidget* RightPanel = nullptr;
    PreviewStrip* SinusBox1 = nullptr;
    PreviewStrip* SinusBox2 = nullptr;

    // SinusBox1Paint: validates (with its messages) and, when valid, draws both strips anew.
    void RedrawPreview();

public slots:
    // The close box and Escape: closing only when the entries are valid.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* BuildSweepBlock();
    QWidget* BuildSineColumn(int sine);
    QWidget* BuildPreviewPanel();
    void SyncToWidgets();
    void ListChanged();
    void ScheduleRedraw();
    std::string* TextOf(QLineEdit* edit);

    params::ParamForm* Form = nullptr;
    QtPrompts Prompter{this};
    bool RedrawPending = false;
};

}  // namespace kmx::gui
