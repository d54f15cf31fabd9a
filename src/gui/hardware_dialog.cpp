#include "gui/hardware_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/translation.h"
#include "platform/system_device_folder.h"

namespace kmx::gui {

namespace {

QComboBox* EditableCombo(QWidget* parent, const QString& name, const QString& accessibleName) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setEditable(true);
    // A typed text is taken as it is: it is neither added to the list nor completed from it (a
    // completion would turn a typed "/dev/ttyUSB1" into "/dev/ttyUSB10").
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

}  // namespace

HardwareDialog::HardwareDialog(QWidget* parent, std::unique_ptr<engine::DeviceFolder> folder)
    : QDialog(parent), Folder(std::move(folder)) {
    if (!Folder) Folder = std::make_unique<platform::SystemDeviceFolder>();
    setObjectName(QStringLiteral("Hardware"));
    setWindowTitle(Tr(KMX_TR("HardwareDialog", "Hardware")));
    setFixedSize(ClientWidth, ClientHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    HardSel =
        EditableCombo(this, QStringLiteral("HardSel"), Tr(KMX_TR("HardwareDialog", "Hardware")));
    column->addWidget(HardSel);

    GroupBox1 = new QGroupBox(Tr(KMX_TR("HardwareDialog", "Serielle Schnittstelle")), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupRow = new QHBoxLayout(GroupBox1);
    ComSelect = EditableCombo(GroupBox1, QStringLiteral("ComSelect"), GroupBox1->title());
    groupRow->addWidget(ComSelect, 1);
    // The dialog's size is fixed and small: the button carries "…" and says what it opens in
    // its tool tip and to assistive technology.
    AudioSettingsButton = new QToolButton(GroupBox1);
    AudioSettingsButton->setObjectName(QStringLiteral("AudioSettingsButton"));
    AudioSettingsButton->setText(QStringLiteral("…"));
    AudioSettingsButton->setAccessibleName(
        Tr(KMX_TR("HardwareDialog", "Einstellungen der Audio-Schnittstelle")));
    AudioSettingsButton->setToolTip(
        Tr(KMX_TR("HardwareDialog", "Einstellungen der Audio-Schnittstelle (Port JACK)")));
    groupRow->addWidget(AudioSettingsButton);
    connect(AudioSettingsButton, &QToolButton::clicked, this,
            &HardwareDialog::AudioSettingsClicked);
    connect(ComSelect, &QComboBox::editTextChanged, this, [this](const QString& text) {
        Form.ComSelectText = text.toStdString();
        AudioSettingsButton->setEnabled(Form.AudioSettingsEnabled());
    });
    column->addWidget(GroupBox1);
    column->addStretch(1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAccessibleName(QStringLiteral("OK"));
    OKButton->setDefault(true);
    column->addWidget(OKButton, 0, Qt::AlignHCenter);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);  // OKButtonClick

    setTabOrder(HardSel, ComSelect);
    setTabOrder(ComSelect, AudioSettingsButton);
    setTabOrder(AudioSettingsButton, OKButton);
    AudioSettingsButton->setEnabled(Form.AudioSettingsEnabled());
}

HardwareDialog::~HardwareDialog() = default;

void HardwareDialog::ShowForm() {
    HardSel->clear();
    for (std::string_view item : engine::HardSelItems)
        HardSel->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    HardSel->setCurrentIndex(HardSel->findText(QString::fromStdString(Form.HardSelText)));
    HardSel->setEditText(QString::fromStdString(Form.HardSelText));

    // Filling the list changes the edit text on the way (and the form's port with it).
    const QString port = QString::fromStdString(Form.ComSelectText);
    ComSelect->clear();
    for (const auto& name : Form.ComSelect) ComSelect->addItem(QString::fromStdString(name));
    // The stable names of USB adapters are long; the list opens wide enough to show them whole.
    ComSelect->view()->setMinimumWidth(ComSelect->view()->sizeHintForColumn(0) + 8);
    ComSelect->setCurrentIndex(ComSelect->findText(port, Qt::MatchExactly));
    ComSelect->setEditText(port);
    Form.ComSelectText = port.toStdString();
    AudioSettingsButton->setEnabled(Form.AudioSettingsEnabled());
}

void HardwareDialog::TakeForm() {
    Form.HardSelText = HardSel->currentText().toStdString();
    Form.ComSelectText = ComSelect->currentText().toStdString();
}

engine::HardwareSelection HardwareDialog::ChooseHardware(std::int32_t hardwareChoice,
                                                         const std::string& comPort) {
    AudioNow = AudioFactory ? AudioFactory() : nullptr;
    Form.Fill(hardwareChoice, comPort, *Folder, AudioNow && AudioNow->ServerAnswers());
    ShowForm();
    HardSel->setFocus();
    exec();  // OK, the close box and Escape alike: the dialog has no Cancel
    TakeForm();
    // The device in software makes its own connection when the hardware test chooses it.
    AudioNow.reset();
    return {Form.ChosenHardware(), Form.ChosenPort()};
}

engine::AudioInterface& HardwareDialog::Audio() {
    if (!AudioNow && AudioFactory) AudioNow = AudioFactory();
    if (!AudioNow) AudioNow = MakeAudioInterface();
    return *AudioNow;
}

}  // namespace kmx::gui
