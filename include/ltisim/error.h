// SPDX-License-Identifier: BSD-3-Clause
// The errors and warnings of the simulators.
//
// An error carries an identifier, "<function>:<kind>" (lagsim:value,
// odesim:stateSpace, zohpair:size, ltisim:interrupted, ...), and the message
// the plug-in prints, word for word; what() puts the function's name in
// front of it, as GNU Octave shows a plug-in's error:
//     try { ltisim::lagsim(...); }
//     catch (const ltisim::Error &e) { e.identifier(); e.message(); e.what(); }
//     // "lagsim:value", "argument 5 (h) must be ...", "lagsim: argument 5 (h) must be ..."
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ltisim {

class Error : public std::runtime_error {
public:
    Error(const std::string &identifier, const std::string &message)
        : std::runtime_error(identifier.substr(0, identifier.find(':')) + ": " + message),
          identifier_(identifier), message_(message)
    {}
    const std::string &identifier() const noexcept { return identifier_; }
    const std::string &message() const noexcept { return message_; }

private:
    std::string identifier_;
    std::string message_;
};

// A call that ran, but probably not as its caller meant (lagsim:nonScalar,
// lagsim:stepRounding, ...): the results are those of the call as read. Read
// as an Error is read:
//     for (const ltisim::Warning &w : r.warnings)
//         std::printf("%s: %s\n", w.identifier().c_str(), w.message().c_str());
class Warning {
public:
    Warning(std::string identifier, std::string message)
        : identifier_(std::move(identifier)), message_(std::move(message))
    {}
    const std::string &identifier() const noexcept { return identifier_; }
    const std::string &message() const noexcept { return message_; }
    bool operator==(const Warning &) const = default;

private:
    std::string identifier_;
    std::string message_;
};

}  // namespace ltisim
