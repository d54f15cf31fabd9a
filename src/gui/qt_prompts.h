#pragma once
#include <QPointer>
#include <QWidget>

#include "common/prompts.h"

namespace kmx::gui {

// Prompts as the user sees them: QMessageBox and QInputDialog, modal to the given window.
class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget* parent) : Parent(parent) {}
    // The texts translated into the language installed in the application.
    void Message(const Text& caption, const Text& text) override;
    bool YesNo(const Text& caption, const Text& text) override;
    std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                     const std::string& value) override;

private:
    QPointer<QWidget> Parent;
};

}  // namespace kmx::gui
