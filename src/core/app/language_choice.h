#pragma once
// "Hilfe -> Sprache / Language": the language chosen there is saved and takes effect at the next
// start of the program (--lang still wins over it); the box says which language that will be.

#include "common/language.h"
#include "common/prompts.h"

namespace kmx::app {

// The box after a choice, in the language the window speaks now.
void LanguageChosen(Prompts& prompts, Language chosen, Language running);

}  // namespace kmx::app
