/*
 * Pins the product texts returned by the config accessors to fixed values. It also checks that the
 * generator text and the window title are composed from those same name, version and maker texts.
 */
#include "markdown/config/Config.h"

#include <gtest/gtest.h>

namespace config = markdown::config;

namespace {

// The plain values of the texts that the program stores scrambled.
TEST(ProductTextsTest, TheStoredTextsUnscrambleToTheProductsTexts) {
    EXPECT_EQ(config::productName(), "Pellora Markdown");
    EXPECT_EQ(config::productVersion(), "1.0.0");
    EXPECT_EQ(config::makerName(), "Quenby Software");
    EXPECT_EQ(config::homeUrl(), "https://www.quenby.example/pellora-markdown/");
    EXPECT_EQ(config::howToUrl(), "https://www.quenby.example/pellora-markdown/how-to.html");
}

TEST(ProductTextsTest, TheComposedTextsJoinTheirParts) {
    EXPECT_EQ(config::generatorText(), "Pellora Markdown 1.0.0");
    EXPECT_EQ(config::windowTitle(), "Pellora Markdown By Quenby Software");
}

} // namespace
