#pragma once

#include <functional>

namespace platform {

// The popup "ConsentDialog": may the game send analytics and ask for personalised adverts?
// `answered` gets true for "Agree", false for "Decline". Nothing is answered when the popup
// cannot be shown (logged).
void ShowConsentDialog(std::function<void(bool agreed)> answered);

}  // namespace platform
