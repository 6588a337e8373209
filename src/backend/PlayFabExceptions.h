#pragma once

#include <stdexcept>
#include <string>

namespace backend {

// Broken preconditions of service operations. Nothing in the game catches them: the event
// dispatch that called the operation logs them.
struct AlreadyLoggedinException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NotLoggedinException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ActiveRequestException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NoMatchException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NotActiveException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An argument that is empty or malformed; names the parameter.
class ArgumentException : public std::invalid_argument {
  public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message + " (Parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

}  // namespace backend
