/*
 * Provides the helpers every command shares: the message language, the window's boxes written as
 * lines on standard error, a parameter file loaded over the defaults, and two argument splitters.
 * SetMessageLanguage stores the --lang option and, only when the rule gives English, installs a
 * translating function into the static slot that MessageLanguage returns. InMessageLanguage and
 * each StderrPrompts built afterwards read that slot; while it is empty, every text shows its
 * German form. ParseArgs knows only options without values, ParseValueArgs only options with
 * values, and both stop at the first unknown option with Error set.
 */
#include "cli_support.h"

#include <algorithm>
#include <iostream>

#include "files/parameter_file.h"

#ifdef KMX_CLI_TRANSLATION
#include <QTranslator>

#include "gui/translation.h"
#endif

namespace kmx::cli {

namespace {
std::optional<Language> GivenLanguage;
}  // namespace

std::function<std::string(const Text&)>& MessageLanguage() {
    static std::function<std::string(const Text&)> translate;
    return translate;
}

void SetMessageLanguage(std::optional<Language> option) {
    GivenLanguage = option;
    LanguageSources sources = LanguageSourcesFromEnvironment();
    sources.Option = option;
    // Texts carry their German form themselves, so any outcome but English leaves MessageLanguage
    // empty and needs no catalogue.
    if (ChooseLanguage(sources) != Language::English) return;
#ifdef KMX_CLI_TRANSLATION
    static QTranslator catalogue;
    // The catalogue is static, so the pointer the lambda keeps stays valid after this returns. If
    // it cannot be loaded, the messages stay German without a word.
    if (!gui::LoadProgramCatalogue(catalogue, Language::English)) return;
    // StderrPrompts copies this function when it is constructed, so a prompts object made before
    // this call keeps showing German.
    MessageLanguage() = [](const Text& text) { return gui::TrUtf8(text, &catalogue); };
#endif
}

std::optional<Language> MessageLanguageOption() {
    return GivenLanguage;
}

std::string InMessageLanguage(const Text& text) {
    return MessageLanguage() ? MessageLanguage()(text) : text.German();
}

void StderrPrompts::Message(const Text& caption, const Text& text) {
    // One message, one line: a line break inside a box text (a lone CR) becomes a blank.
    std::string line;
    // For example, "Datei\r\nfehlt" becomes "Datei fehlt": the CR adds one blank, and the LF adds
    // nothing because the line already ends in a blank. Breaks at the very start add nothing
    // either.
    for (char c : Shown(text)) {
        if (c != '\r' && c != '\n')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    std::cerr << Shown(caption) << ": " << line << '\n';
}

// The preset answers are keyed by the German question.
bool StderrPrompts::YesNo(const Text& caption, const Text& text) {
    // The lookup uses the German text, so a preset answer matches whichever language the question
    // is shown in.
    if (auto it = Answers.find(text.German()); it != Answers.end()) return it->second;
    std::cerr << Shown(caption) << ": " << Shown(text) << " (" << Shown(KMX_TR("kmx", "Nein"))
              << ")\n";
    return false;
}

std::optional<std::string> StderrPrompts::Input(const Text& caption, const Text& prompt,
                                                const std::string&) {
    std::cerr << Shown(caption) << ": " << Shown(prompt) << " ("
              << Shown(KMX_TR("kmx", "Abbrechen")) << ")\n";
    return std::nullopt;
}

bool LoadSettings(engine::Workspace& ws, const std::string& fileName, Prompts& prompts) {
    engine::ResetToDefaults(ws);
    return files::LoadParameterFile(ws, fileName, prompts) == files::LoadOutcome::Loaded;
}

ParsedArgs ParseArgs(const Args& args, std::initializer_list<std::string_view> known) {
    ParsedArgs parsed;
    for (const auto& arg : args) {
        // "--" alone (size 2) and single-dash words such as "-h" count as operands; only longer
        // words starting with "--" are options.
        if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            if (std::find(known.begin(), known.end(), arg) == known.end()) {
                parsed.Error = "unknown option " + arg;
                return parsed;
            }
            // A repeated option is kept once, because Options is a set.
            parsed.Options.insert(arg);
        } else {
            parsed.Operands.push_back(arg);
        }
    }
    return parsed;
}

ValueArgs ParseValueArgs(const Args& args, std::initializer_list<std::string_view> names) {
    ValueArgs parsed;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg.size() <= 2 || arg.rfind("--", 0) != 0) {
            parsed.Operands.push_back(arg);
            continue;
        }
        // The split is at the first '=', so the value may contain more '=' signs and may be empty
        // ("--lab=").
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            parsed.Error = "unknown option " + name;
            return parsed;
        }
        if (equals != std::string::npos) {
            parsed.Values[name] = arg.substr(equals + 1);
        } else if (k + 1 < args.size()) {
            // The next word is taken as the value even when it starts with "--". A repeated option
            // keeps its last value.
            parsed.Values[name] = args[++k];
        } else {
            parsed.Error = name + " needs a value";
            return parsed;
        }
    }
    return parsed;
}

int UsageError(const std::string& message) {
    std::cerr << "kmx: " << message << '\n';
    return ExitUsage;
}

}  // namespace kmx::cli
