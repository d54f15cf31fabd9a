/*
 * Test doubles for the Prompts and Desktop interfaces that let widget tests script dialogs without
 * showing real ones. Both classes keep a reference to the same caller-owned QStringList, so one
 * log records boxes and file dialogs from both in the order they were asked. Each call first
 * appends its entry and then pops the front of its own answer queue. Queues must therefore be
 * filled before the window asks, in the order the questions come, and the log list must outlive
 * both objects.
 */
#pragma once
// Prompts and Desktop for widget tests: every box and file dialog the window shows is written to
// one shared log ("Message|caption|text", "YesNo|caption|text", "Input|caption|prompt",
// "Open|title", "Save|title"); answers come from queues, and an empty queue cancels or says No.

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "common/desktop.h"
#include "common/prompts.h"

namespace kmx::testing {

class RecordingPrompts final : public Prompts {
public:
    explicit RecordingPrompts(QStringList& log) : Log(log) {}
    // Answers for Input, in order; a queued nullopt acts like a cancelled entry, the same as an
    // empty queue.
    std::deque<std::optional<std::string>> Entries;
    std::deque<bool> Answers;
    std::function<void()> OnBox;  // runs as each box is shown

    void Message(const Text& caption, const Text& text) override { Note("Message", caption, text); }
    bool YesNo(const Text& caption, const Text& text) override {
        Note("YesNo", caption, text);
        if (Answers.empty()) return false;
        const bool yes = Answers.front();
        Answers.pop_front();
        return yes;
    }
    std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                     const std::string&) override {
        Note("Input", caption, prompt);
        if (Entries.empty()) return std::nullopt;
        auto entry = Entries.front();
        Entries.pop_front();
        return entry;
    }

private:
    void Note(const char* kind, const Text& caption, const Text& text) {
        Log << QString::fromUtf8(kind) + QLatin1Char('|') + QString::fromStdString(caption) +
                   QLatin1Char('|') + QString::fromStdString(text);
        // The hook runs after the entry is logged, so a hook that inspects Log already sees the
        // box that triggered it; Message, YesNo and Input all call it.
        if (OnBox) OnBox();
    }
    QStringList& Log;
};

class RecordingDesktop final : public Desktop {
public:
    explicit RecordingDesktop(QStringList& log) : Log(log) {}
    std::deque<std::optional<std::string>> Answers;

    std::optional<std::string> OpenFileName(const FileDialogSpec& dialog) override {
        return Note("Open", dialog);
    }
    std::optional<std::string> SaveFileName(const FileDialogSpec& dialog) override {
        return Note("Save", dialog);
    }
    // Neither logged nor queued: this asks the real file system, so a test that needs an existing
    // path must create the file itself.
    bool FileExists(const std::string& path) override {
        return QFileInfo::exists(QString::fromStdString(path));
    }

private:
    std::optional<std::string> Note(const char* kind, const FileDialogSpec& dialog) {
        Log << QString::fromUtf8(kind) + QLatin1Char('|') + QString::fromStdString(dialog.Title);
        if (Answers.empty()) return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QStringList& Log;
};

}  // namespace kmx::testing
