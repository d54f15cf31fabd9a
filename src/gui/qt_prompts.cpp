#include "gui/qt_prompts.h"

#include <QInputDialog>
#include <QMessageBox>

namespace kmx::gui {

namespace {
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Texts of the program break their lines with a carriage return alone (character 13); a box
// shows it, like a CR LF pair, as one line break.
QString Lines(const std::string& s) {
    QString text = Q(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

void QtPrompts::Message(const std::string& caption, const std::string& text) {
    QMessageBox::information(Parent, Q(caption), Lines(text));
}

bool QtPrompts::YesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(Parent, Q(caption), Lines(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtPrompts::Input(const std::string& caption, const std::string& prompt,
                                            const std::string& value) {
    bool ok = false;
    QString text =
        QInputDialog::getText(Parent, Q(caption), Lines(prompt), QLineEdit::Normal, Q(value), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

}  // namespace kmx::gui
