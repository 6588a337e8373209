#pragma once

#include <string>
#include <string_view>

namespace ui {

// The version of the advert SDK stand-in, shown on the about screen and in the support mail.
inline constexpr const char* kAdvertSdkVersion = "3.0.0";

// What the support mail tells the team about the game and the machine it runs on.
struct SupportMailFacts {
    std::string gameTitle;
    std::string appVersion;
    std::string advertSdkVersion;
    std::string playFabId;  // empty when not logged in
    std::string deviceName;
    std::string systemLanguage;
    int screenWidth = 0;
    int screenHeight = 0;
};

// The localized parts of the mail.
struct SupportMailTexts {
    std::string subject;  // "contact_subject"
    std::string header;   // "contact_header"
    std::string footer;   // "contact_footer"
};

// Composes and opens the support mail in the system's mail program.
class SendContractMail {
  public:
    // The technical lines, each starting with "\n", ending with a blank line.
    static std::string TechnicalInformation(const SupportMailFacts& facts);
    // "mailto:" + address + "?subject=" + encoded subject and title + "&body=" + encoded header,
    // technical lines and footer, with "\r\n" line breaks and "%20" spaces.
    static std::string MailLink(std::string_view targetMail, const SupportMailTexts& texts,
                                const SupportMailFacts& facts);
    // Opens the mail for this game and machine; false when no mail program took it.
    static bool SendContact(std::string_view targetMail, std::string_view gameTitle);
};

// The support mail about this game, or, on a desktop without a mail program (or when it fails),
// the address on the clipboard with a notice. Nothing without an address.
void OpenSupportMail(const std::string& address);

}  // namespace ui
