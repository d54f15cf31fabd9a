// The man pages and the programs' --help name the same commands and options, and --version
// says the package version.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/child_process.h"

namespace kmx {
namespace {

std::string OutputOf(const std::string& exe, const std::vector<std::string>& args) {
    testing::ChildProcess child(exe, args);
    std::string out = child.AllOutput();
    EXPECT_EQ(child.Wait(), 0) << exe;
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The roff as a reader sees it: "\-" a minus, font changes and line requests gone.
std::string Plain(std::string roff) {
    roff = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
    roff = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    roff = std::regex_replace(roff,
                              std::regex(R"(^\.(B|I|BI|BR|RB|IR|RI) )", std::regex::multiline), "");
    return roff;
}

// The text of the named sections (".SH NAME" up to the next ".SH").
std::string Sections(const std::string& roff, std::set<std::string> names) {
    std::string picked, line;
    bool in = false;
    std::istringstream lines(roff);
    while (std::getline(lines, line)) {
        if (line.rfind(".SH ", 0) == 0) in = names.count(line.substr(4)) != 0;
        if (in) picked += line + "\n";
    }
    return picked;
}

std::set<std::string> Options(const std::string& text) {
    std::set<std::string> found;
    const std::regex option(R"(--[a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// Second words of lines that start with "kmx ", and are no option.
std::set<std::string> Commands(const std::string& text) {
    std::set<std::string> found;
    const std::regex command(R"(^kmx ([a-z][a-z0-9]*))", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), command);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

TEST(ManPage, KmxNamesTheCommandsAndOptionsOfItsHelp) {
    const std::string help = OutputOf(KMX_CLI, {"--help"});
    const std::string man =
        Plain(Sections(ReadFile(KMX_DOC_DIR "/kmx.1.in"), {"SYNOPSIS", "COMMANDS", "OPTIONS"}));
    EXPECT_EQ(Commands(man), Commands(help));
    EXPECT_EQ(Options(man), Options(help));
    EXPECT_GE(Commands(help).size(), 8u);
    EXPECT_TRUE(Options(help).count("--timing"));
    // Every command's own help is part of kmx --help.
    for (const auto& command : Commands(help))
        for (const auto& option : Options(OutputOf(KMX_CLI, {command, "--help"})))
            EXPECT_TRUE(Options(help).count(option)) << command << ' ' << option;
}

TEST(ManPage, KmxDevsimNamesTheOptionsOfItsHelp) {
    const std::string help = OutputOf(KMX_DEVSIM_EXE, {"--help"});
    const std::string man = Plain(Sections(ReadFile(KMX_DOC_DIR "/kmx-devsim.1.in"), {"OPTIONS"}));
    EXPECT_EQ(Options(man), Options(help));
    EXPECT_GE(Options(help).size(), 20u);
}

TEST(Version, BothProgramsSayThePackageVersion) {
    EXPECT_EQ(OutputOf(KMX_CLI, {"--version"}), "kmx " KMX_PACKAGE_VERSION "\n");
    EXPECT_EQ(OutputOf(KMX_DEVSIM_EXE, {"--version"}), "kmx-devsim " KMX_PACKAGE_VERSION "\n");
}

}  // namespace
}  // namespace kmx
