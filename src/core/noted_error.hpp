#pragma once
// A failure whose message callers match, with the reason for this occurrence beside it rather
// than in it: the binding layer raises it as the message's RuntimeError and adds the reason as
// the exception's note (PEP 678), so that `str(error)` stays the fixed text.

#include <stdexcept>
#include <string>
#include <utility>

class NotedRuntimeError : public std::runtime_error {
public:
    NotedRuntimeError(const std::string& message, std::string note)
        : std::runtime_error(message), note_(std::move(note)) {}

    const std::string& note() const noexcept { return note_; }

private:
    std::string note_;
};
