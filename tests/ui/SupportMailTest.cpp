/*
 * Checks the text and the mailto link built for a support mail. Facts supplies one fixed set of
 * values, and the tests compare the plain technical block, the fully encoded link and the handling
 * of special characters in the address.
 */
#include <gtest/gtest.h>

#include "ui/screens/SendContractMail.h"

namespace ui {
namespace {

SupportMailFacts Facts() {
    SupportMailFacts facts;
    // The leading space matters: it separates the title from "Support request:" in the subject,
    // and gives two spaces after "Game Title:" in the body.
    facts.gameTitle = " Checkers";
    facts.appVersion = "1.0.0";
    facts.advertSdkVersion = "3.0.0";
    facts.deviceName = "ThinkPad X1";
    facts.systemLanguage = "DE";
    facts.screenWidth = 540;
    facts.screenHeight = 960;
    return facts;
}

TEST(SupportMailTest, TechnicalLinesNameEveryFactAndAnUnknownPlayer) {
    EXPECT_EQ(SendContractMail::TechnicalInformation(Facts()),
              "\nGame Title:  Checkers\nVersion: 1.0.0\nAATKit: 3.0.0\nPlayFab ID: Unknown"
              "\nDeviceName: ThinkPad X1\nDevice Language: DE\nGame Language: DE"
              "\nScreen Dimension: 540x960\n");
}

TEST(SupportMailTest, LinkHasCrLfBreaksAndPercentTwentySpaces) {
    SupportMailFacts facts = Facts();
    facts.playFabId = "A1B2C3";
    // The body is the greeting, the technical block and the closing text. The greeting's two line
    // breaks and the block's leading one give three %0D%0A in a row, and the literal plus becomes
    // %2B.
    const SupportMailTexts texts{"Support request:", "Hello,\n\n", "\nThanks + bye"};
    EXPECT_EQ(SendContractMail::MailLink("help@checkers.example", texts, facts),
              "mailto:help@checkers.example?subject=Support%20request%3A%20Checkers"
              "&body=Hello%2C%0D%0A%0D%0A"
              "%0D%0AGame%20Title%3A%20%20Checkers%0D%0AVersion%3A%201.0.0"
              "%0D%0AAATKit%3A%203.0.0%0D%0APlayFab%20ID%3A%20A1B2C3"
              "%0D%0ADeviceName%3A%20ThinkPad%20X1%0D%0ADevice%20Language%3A%20DE"
              "%0D%0AGame%20Language%3A%20DE%0D%0AScreen%20Dimension%3A%20540x960%0D%0A"
              "%0D%0AThanks%20%2B%20bye");
}

TEST(SupportMailTest, AnAddressCannotAddHeadersToTheLink) {
    const std::string link =
        SendContractMail::MailLink("a@b.example?cc=x@y.example&bcc=z", SupportMailTexts{}, Facts());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The address's ?, = and & are escaped while @ stays, leaving the ? before subject as the
    // first real separator.
    EXPECT_EQ(link.rfind("mailto:a@b.example%3Fcc%3Dx@y.example%26bcc%3Dz?subject=", 0), 0u)
        << link;
}

}  // namespace
}  // namespace ui
