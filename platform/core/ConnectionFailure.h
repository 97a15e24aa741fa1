#pragma once

#include <string>
#include <string_view>

class QObject;

namespace phonetk {

// Says why a connection could not be made, so that a misspelt signature
// cannot go unnoticed: one line on standard error naming both ends (each
// object's class and name with its signal or member) and the reason:
//
//   connect: cannot connect ZListBox "videos" signal selected(int) to
//   ZGui "main" slot vcodeSell(int): unknown slot
//
// (on one line). In a test build (PHONETK_TEST_BUILD) the process then
// aborts, unless an ExpectedConnectionFailures guard is alive: the line goes
// to the guard instead, and the failing call just returns false.
class ConnectionFailure {
public:
    // end: "signal name(args)", "slot name(args)", "a member function" ...
    static void report(const QObject* sender, std::string_view senderEnd, const QObject* receiver,
                       std::string_view receiverEnd, std::string_view reason);

    // An object as the line names it: its class and its name in quotes
    // (ZGui "main", QObject ""), or "no object" for null.
    static std::string describe(const QObject* object);
    // One end as written for connect(), for the line: "signal name(args)"
    // for "2name(args)", "slot name(args)" for "1name(args)", the text in
    // quotes without a code, "nothing" for null.
    static std::string endName(const char* text);
};

}  // namespace phonetk
