#include "gui/qt_prompts.h"

#include <QInputDialog>
#include <QMessageBox>

namespace kmx::gui {

namespace {
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

void QtPrompts::Message(const std::string& caption, const std::string& text) {
    QMessageBox::information(Parent, Q(caption), Q(text));
}

bool QtPrompts::YesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(Parent, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::string> QtPrompts::Input(const std::string& caption, const std::string& prompt,
                                            const std::string& value) {
    bool ok = false;
    QString text =
        QInputDialog::getText(Parent, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

}  // namespace kmx::gui
