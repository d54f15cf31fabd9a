// The size of a picture, asked with the box "Bild" before the picture is drawn.
#include <gtest/gtest.h>

#include "display/picture_size.h"
#include "support/scripted_prompts.h"

namespace kmx::display {
namespace {

using testing::ScriptedPrompts;

constexpr const char* kWidth = "Bitte X-Auflösung eingeben: ";
constexpr const char* kHeight = "Bitte Y-Auflösung eingeben: ";

// The 537 x 470 passed in is offered as the default, and accepting both defaults returns it.
TEST(PictureSize, ConfirmedDefaultsGiveTheSizeOfTheDrawingArea) {
    ScriptedPrompts prompts;
    prompts.ExpectInput("Bild", kWidth, "537", "537").ExpectInput("Bild", kHeight, "470", "470");
    EXPECT_EQ(AskPictureSize(prompts, 537, 470), (PictureSize{537, 470}));
}

TEST(PictureSize, AnAnswerThatIsNoWholeNumberOfAtLeastOneAsksAgainWithTheDefault) {
    ScriptedPrompts prompts;
    // "0", "12a" and "-3" each ask for the width again; an empty height answer asks again too.
    // Only after a valid width is the height asked.
    prompts.ExpectInput("Bild", kWidth, "0", "537")
        .ExpectInput("Bild", kWidth, "12a", "537")
        .ExpectInput("Bild", kWidth, "-3", "537")
        .ExpectInput("Bild", kWidth, "1000", "537")
        .ExpectInput("Bild", kHeight, "", "470")
        .ExpectInput("Bild", kHeight, "1000", "470");
    EXPECT_EQ(AskPictureSize(prompts, 537, 470), (PictureSize{1000, 1000}));
}

TEST(PictureSize, CancellingEitherBoxGivesNoPicture) {
    {
        ScriptedPrompts prompts;  // the height is not asked after the width was cancelled
        prompts.ExpectInput("Bild", kWidth, std::nullopt);
        EXPECT_FALSE(AskPictureSize(prompts, 537, 470));
    }
    {
        ScriptedPrompts prompts;
        // Cancelling the height also gives no size, even after a valid width.
        prompts.ExpectInput("Bild", kWidth, "800").ExpectInput("Bild", kHeight, std::nullopt);
        EXPECT_FALSE(AskPictureSize(prompts, 537, 470));
    }
}

}  // namespace
}  // namespace kmx::display
