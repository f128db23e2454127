#pragma once

#include <QString>
#include <exception>
#include <string>

namespace velmor {

// Base of every error the program throws across an await. `localizedDescription` is the text a
// view model shows; `what()` is its UTF-8 form for logs and test output.
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString localizedDescription() const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

// A task that was cancelled by its owner (the counterpart of a task-cancellation error).
class CancelledError : public Error {
public:
    QString localizedDescription() const override;
};

// The description of any caught failure: our own errors describe themselves, anything else by what().
QString localizedDescription(const std::exception& error);
QString localizedDescription(const std::exception_ptr& error);

} // namespace velmor
