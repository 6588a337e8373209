/*
 * Turns a failed call into one readable text: endpoint and message, the numeric code with its
 * name, then a line for each detail field, leaving out the parts that are empty.
 */
#include "backend/PlayFabError.h"

namespace backend {

std::string PlayFabError::GenerateErrorReport() const {
    std::string report = ApiEndpoint.empty() ? ErrorMessage : ApiEndpoint + ": " + ErrorMessage;
    report += " (" + std::to_string(static_cast<int>(Error));
    if (!ErrorName.empty())
        report += " " + ErrorName;
    report += ")";
    if (ErrorDetails.is_object()) {
        for (const auto& [field, messages] : ErrorDetails.items()) {
            // Text is shown bare, other values as JSON: field Email with a one-element list gives
            // Email: ["taken"].
            report += "\n" + field + ": " +
                      (messages.is_string() ? messages.get<std::string>() : messages.dump());
        }
    }
    return report;
}

}  // namespace backend
