/*
 * Writes account dialogs to the log instead of showing them, and answers each question with no so
 * that the flow that asked can go on.
 */
#include "backend/AccountDialogs.h"

#include "engine/Log.h"

namespace backend {

void LoggingAccountDialogs::ShowMessage(const std::string& titleKey, const std::string& messageKey,
                                        const std::string&, const std::string&) {
    engine::Log::Info("[AccountService] Popup " + titleKey + ": " + messageKey);
}

// onCancel runs before this returns, so the caller must be ready for its answer during the call.
// The other handler is dropped.
void LoggingAccountDialogs::AskQuestion(const std::string& titleKey, const std::string& messageKey,
                                        const std::string&, const std::string&, const std::string&,
                                        std::function<void()>, std::function<void()> onCancel) {
    engine::Log::Info("[AccountService] Question " + titleKey + ": " + messageKey + " answered no");
    if (onCancel)
        onCancel();
}

void LoggingAccountDialogs::SendInterfaceEvent(const std::string& name) {
    engine::Log::Info("[AccountService] Interface event " + name);
}

}  // namespace backend
