/*
 * Builds the support mail and hands it to the system. OpenSupportMail is the entry: it tries
 * SendContact, which collects the facts about game and device, has MailLink compose the text and
 * opens the link. If there is no mail program or the link is not opened, the address is shared
 * with a notice instead.
 */
#include "ui/screens/SendContractMail.h"

#include "engine/platform/Device.h"
#include "engine/platform/PlatformServices.h"
#include "ui/account/AccountAccess.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

// Mail programs expect the line breaks of the mail format.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // "a\nb" becomes "a\r\nb". The input must use bare "\n", since an existing "\r\n" would
        // turn into "\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

// The leading line break separates these lines from the header, which therefore needs none at its
// end. A screen of 1920 by 1080 is written as "1920x1080".
std::string SendContractMail::TechnicalInformation(const SupportMailFacts& facts) {
    return "\nGame Title: " + facts.gameTitle + "\nVersion: " + facts.appVersion +
           "\nAATKit: " + facts.advertSdkVersion +
           "\nPlayFab ID: " + (facts.playFabId.empty() ? "Unknown" : facts.playFabId) +
           "\nDeviceName: " + facts.deviceName + "\nDevice Language: " + facts.systemLanguage +
           "\nGame Language: " + facts.systemLanguage +
           "\nScreen Dimension: " + std::to_string(facts.screenWidth) + "x" +
           std::to_string(facts.screenHeight) + "\n";
}

std::string SendContractMail::MailLink(std::string_view targetMail, const SupportMailTexts& texts,
                                       const SupportMailFacts& facts) {
    // The parts are joined before the conversion, so the translated header and footer get the same
    // line breaks as the technical lines.
    const std::string body = WithCrLf(texts.header + TechnicalInformation(facts) + texts.footer);
    // The encoding writes a space as "%20" and never as "+", which some mail programs keep.
    return engine::BuildMailLink(targetMail, texts.subject + facts.gameTitle, body);
}

bool SendContractMail::SendContact(std::string_view targetMail, std::string_view gameTitle) {
    engine::Device& device = engine::Device::Get();
    SupportMailFacts facts;
    facts.gameTitle = std::string(gameTitle);
    facts.appVersion = CHECKERS_VERSION;
    facts.advertSdkVersion = kAdvertSdkVersion;
    // Without an account service or an id the field stays empty, and the mail then says "Unknown".
    if (backend::AccountService* account = Account())
        facts.playFabId = account->GetPlayfabId().value_or("");
    facts.deviceName = device.Model();
    facts.systemLanguage = device.Language();
    facts.screenWidth = device.ScreenWidth();
    facts.screenHeight = device.ScreenHeight();
    const SupportMailTexts texts{Localized("contact_subject"), Localized("contact_header"),
                                 Localized("contact_footer")};
    return engine::PlatformServices::Get().OpenUrl(MailLink(targetMail, texts, facts));
}

void OpenSupportMail(const std::string& address) {
    if (address.empty())
        return;
    engine::PlatformServices& platform = engine::PlatformServices::Get();
    // MailLink joins subject and title directly, so the space between them has to come with the
    // title.
    const std::string title = " " + Localized(MenuControllerAbout::GameNameLocaKey);
    // The order matters: SendContact runs only when a mail program is reported, and only its
    // success skips the fallback below.
    if (platform.HasMailProgram() && SendContractMail::SendContact(address, title))
        return;
    platform.Share(address, Localized("notice_contact_copied") + "\n" + address);
}

}  // namespace ui
