/*
 * Composes the text for a failed connection and decides where it goes. report() joins the output
 * of describe() for both objects with end texts the caller passes in, then offers the line to
 * ExpectedConnectionFailures before it touches standard error.
 */
#include "ConnectionFailure.h"

#include <cstdio>
#include <cstdlib>

#include "ExpectedConnectionFailures.h"
#include "QObject.h"

namespace phonetk {

void ConnectionFailure::report(const QObject* sender, std::string_view senderEnd,
                               const QObject* receiver, std::string_view receiverEnd,
                               std::string_view reason) {
    std::string line = "connect: cannot connect ";
    line += describe(sender);
    line += ' ';
    line += senderEnd;
    line += " to ";
    line += describe(receiver);
    line += ' ';
    line += receiverEnd;
    line += ": ";
    line += reason;
    // Offered before the newline is added, so a guard stores the bare text; a true result also
    // skips the abort below.
    if (ExpectedConnectionFailures::take(line)) return;
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
#if defined(PHONETK_TEST_BUILD) && PHONETK_TEST_BUILD
    std::abort();
#endif
}

std::string ConnectionFailure::describe(const QObject* object) {
    if (!object) return "no object";
    std::string out = object->className();
    out += " \"";
    out += object->name();
    out += '"';
    return out;
}

std::string ConnectionFailure::endName(const char* text) {
    if (!text) return "nothing";
    // text + 1 steps over the code digit.
    if (text[0] == '1') return "slot " + QMetaObject::normalizeSignature(text + 1);
    if (text[0] == '2') return "signal " + QMetaObject::normalizeSignature(text + 1);
    return std::string("\"") + text + "\"";
}

}  // namespace phonetk
