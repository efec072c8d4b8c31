#pragma once
// Exceptions of the ranking code. fullText() is what the log shows: the type, the message and,
// when there is one, the inner exception's text.
#include <exception>
#include <string>

namespace vollary {

namespace detail {
std::string describeException(const std::exception_ptr& e);
}

class RankingExceptionBase : public std::exception {
public:
    const char* what() const noexcept override { return message_.c_str(); }
    const std::exception_ptr& inner() const { return inner_; }
    std::string fullText() const {
        std::string text = std::string(typeName()) + ": " + message_;
        if (inner_) text += " ---> " + detail::describeException(inner_);
        return text;
    }
    virtual const char* typeName() const = 0;

protected:
    RankingExceptionBase() = default;
    explicit RankingExceptionBase(std::string message) : message_(std::move(message)) {}
    RankingExceptionBase(std::string message, std::exception_ptr inner)
        : message_(std::move(message)),
          inner_(std::move(inner)) {}

private:
    std::string message_;
    std::exception_ptr inner_;
};

// A reply text that is not JSON.
class BadJsonException : public RankingExceptionBase {
public:
    BadJsonException() = default;
    explicit BadJsonException(std::string message) : RankingExceptionBase(std::move(message)) {}
    BadJsonException(std::string message, std::exception_ptr inner)
        : RankingExceptionBase(std::move(message), std::move(inner)) {}
    const char* typeName() const override { return "BadJsonException"; }
};

// Reserved for connection failures; nothing raises it (HTTP failures are logged where they happen).
class WrongConnectionException : public RankingExceptionBase {
public:
    WrongConnectionException() = default;
    explicit WrongConnectionException(std::string message) : RankingExceptionBase(std::move(message)) {}
    WrongConnectionException(std::string message, std::exception_ptr inner)
        : RankingExceptionBase(std::move(message), std::move(inner)) {}
    const char* typeName() const override { return "WrongConnectionException"; }
};

// The full text of any exception: fullText() for the ranking ones, what() for the others.
std::string exceptionFullText(const std::exception& e);

}  // namespace vollary
