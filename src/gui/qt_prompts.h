#pragma once
#include <QPointer>
#include <QWidget>

#include "common/prompts.h"

namespace kmx::gui {

// Prompts as the user sees them: QMessageBox and QInputDialog, modal to the given window.
class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget* parent) : Parent(parent) {}
    void Message(const std::string& caption, const std::string& text) override;
    bool YesNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override;

private:
    QPointer<QWidget> Parent;
};

}  // namespace kmx::gui
