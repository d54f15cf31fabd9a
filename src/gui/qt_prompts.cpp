#include "gui/qt_prompts.h"

#include <QInputDialog>
#include <QMessageBox>

#include "gui/translation.h"

namespace kmx::gui {

namespace {
QString Q(const Text& s) {
    return Tr(s);
}

// Texts of the program break their lines with a carriage return alone (character 13); a box
// shows it, like a CR LF pair, as one line break.
QString Lines(const Text& s) {
    QString text = Q(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

void QtPrompts::Message(const Text& caption, const Text& text) {
    QMessageBox::information(Parent, Q(caption), Lines(text));
}

bool QtPrompts::YesNo(const Text& caption, const Text& text) {
    return QMessageBox::question(Parent, Q(caption), Lines(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtPrompts::Input(const Text& caption, const Text& prompt,
                                            const std::string& value) {
    bool ok = false;
    QString text = QInputDialog::getText(Parent, Q(caption), Lines(prompt), QLineEdit::Normal,
                                         QString::fromStdString(value), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

}  // namespace kmx::gui
