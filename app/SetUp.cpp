/*
 * Runs the install script through the shell and reduces its end to Finished, Stopped or a failure
 * text. During the wait, the status callback keeps the last non-blank error line in a local
 * string. That string explains a failure; only when it is empty does the exit status supply the
 * words.
 */
#include "SetUp.h"

#include <string_view>

#include "ChildProgram.h"
#include "QEventLoop.h"
#include "QStringList.h"
#include "StatusLine.h"

phonetk::Result<SetUp::End> SetUp::run() {
    // exec replaces the shell with the script, so the exit status and any stop belong to the
    // script itself.
    phonetk::ChildProgram script("/bin/sh", QStringList{"-c", "exec ./install.sh"});
    QString lastError;
    script.setStatusChannel(trivane::status::kFdVariable, [&lastError](const QString& line) {
        const trivane::status::Line l = trivane::status::parseLine(
            std::string_view(line.latin1(), static_cast<std::size_t>(line.length())));
        if (l.kind != trivane::status::Line::Kind::Error) return;
        // The bytes as text, the way file names show.
        const QString text = QString::fromLatin1(l.text.data(), static_cast<int>(l.text.size()))
                                 .bytesToText()
                                 .stripWhiteSpace();
        if (!text.isEmpty()) lastError = text;
    });
    const phonetk::ChildProgram::Result r = script.run();
    if (r.stopped) return End::Stopped;
    // A script that fails on its own while a quit is pending also lands here, so its failure is
    // not reported.
    if (r.succeeded() || QEventLoop::quitRequested()) return End::Finished;
    QString why = lastError;
    if (why.isEmpty()) {
        // The shell's own statuses for a script it cannot find or run.
        if (r.outcome == phonetk::ChildProgram::Outcome::Exited && r.exitCode == 127)
            why = "./install.sh is missing";
        else if (r.outcome == phonetk::ChildProgram::Outcome::Exited && r.exitCode == 126)
            why = "./install.sh cannot be run";
        else
            why = QString("./install.sh ") + phonetk::ChildProgram::describe(r);
    }
    return phonetk::Failure(why.utf8(), r.error);
}
