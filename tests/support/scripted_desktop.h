/*
 * Tests queue the dialogs they expect, in order, with ExpectOpen and ExpectSave, which return the
 * fake itself so calls can be chained. Each OpenFileName or SaveFileName call takes the next step
 * and checks its kind and five dialog fields against what the program passed. FileExists answers
 * true only for paths added with WithFile.
 */
#pragma once
// A Desktop fake: file dialogs answered from a script (each checked against the dialog the
// program describes), and a set of files that exist.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>
#include <string>

#include "common/desktop.h"

namespace kmx::testing {

class ScriptedDesktop final : public Desktop {
public:
    enum class Kind { Open, Save };
    struct Step {
        Kind What;
        FileDialogSpec Dialog;
        std::optional<std::string> Answer;  // nothing is Cancel
    };

    ScriptedDesktop& ExpectOpen(FileDialogSpec dialog, std::optional<std::string> answer) {
        Script.push_back({Kind::Open, std::move(dialog), std::move(answer)});
        return *this;
    }
    ScriptedDesktop& ExpectSave(FileDialogSpec dialog, std::optional<std::string> answer) {
        Script.push_back({Kind::Save, std::move(dialog), std::move(answer)});
        return *this;
    }
    ScriptedDesktop& WithFile(std::string path) {
        Existing.insert(std::move(path));
        return *this;
    }

    // Steps still queued when the fake is destroyed fail the test, naming the title of the next
    // dialog never shown.
    ~ScriptedDesktop() override {
        EXPECT_TRUE(Script.empty()) << Script.size() << " file dialog(s) never shown, next: "
                                    << (Script.empty() ? "" : Script.front().Dialog.Title);
    }

    std::optional<std::string> OpenFileName(const FileDialogSpec& dialog) override {
        return Next(Kind::Open, dialog);
    }
    std::optional<std::string> SaveFileName(const FileDialogSpec& dialog) override {
        return Next(Kind::Save, dialog);
    }
    bool FileExists(const std::string& path) override { return Existing.count(path) != 0; }

private:
    // An empty script records a failure and answers as Cancel. On a mismatch the scripted answer
    // is still returned, because EXPECT_EQ lets the test go on.
    std::optional<std::string> Next(Kind kind, const FileDialogSpec& dialog) {
        if (Script.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << dialog.Title << " " << dialog.FileName;
            return std::nullopt;
        }
        // The step is copied before pop_front, since a reference to the front would dangle after
        // the pop.
        Step step = Script.front();
        Script.pop_front();
        EXPECT_EQ(static_cast<int>(step.What), static_cast<int>(kind)) << dialog.Title;
        EXPECT_EQ(step.Dialog.Title, dialog.Title);
        EXPECT_EQ(step.Dialog.FileName, dialog.FileName);
        EXPECT_EQ(step.Dialog.DefaultExt, dialog.DefaultExt);
        EXPECT_EQ(step.Dialog.Filter, dialog.Filter);
        EXPECT_EQ(step.Dialog.InitialDir, dialog.InitialDir);
        return step.Answer;
    }

    std::deque<Step> Script;
    std::set<std::string> Existing;
};

}  // namespace kmx::testing
