/*
 * Shows one message under one caption: either that the chosen language already runs, or which
 * language the program will speak from its next start.
 */
#include "app/language_choice.h"

namespace kmx::app {

void LanguageChosen(Prompts& prompts, Language chosen, Language running) {
    const TextSource caption = KMX_TR("app", "Sprache / Language");
    if (chosen == running) {
        prompts.Message(caption, KMX_TR("app", "Das Programm spricht schon diese Sprache."));
        return;
    }
    // Any choice other than English is announced as German.
    prompts.Message(caption, chosen == Language::English
                                 ? KMX_TR("app",
                                          "Ab dem nächsten Start des Programms spricht es "
                                          "Englisch (English).")
                                 : KMX_TR("app",
                                          "Ab dem nächsten Start des Programms spricht es "
                                          "Deutsch."));
}

}  // namespace kmx::app
