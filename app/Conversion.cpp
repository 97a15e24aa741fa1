/*
 * Runs ./ffmpeg as a child process and turns its status lines into progress calls and one final
 * result. The constructor routes those lines to statusLine(), which keeps error text in lastError_
 * and hands progress to the callback while run() waits. Once the child has ended, run() checks
 * success first, then a quit request, then cancelled_, and only then builds a failure.
 */
#include "Conversion.h"

#include <cerrno>
#include <chrono>
#include <string_view>

#include "QEventLoop.h"
#include "StatusLine.h"

namespace {

// Read from the steady clock, so setting the system time during a run does not distort the elapsed
// time.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Conversion::Conversion(const QStringList& arguments) : converter_("./ffmpeg", arguments) {
    // The callback holds this, so the object must stay at the same address once built.
    converter_.setStatusChannel(trivane::status::kFdVariable,
                                [this](const QString& line) { statusLine(line); });
    converter_.setNullInput(true);
    allowReplacing(false);
}

void Conversion::allowReplacing(bool allowed) {
    converter_.setEnvironmentVariable(trivane::status::kReplaceOutputVariable,
                                      allowed ? "1" : nullptr);
}

void Conversion::onProgress(std::function<void(const Progress&)> callback) {
    onProgress_ = std::move(callback);
}

void Conversion::statusLine(const QString& line) {
    const trivane::status::Line l = trivane::status::parseLine(
        std::string_view(line.latin1(), static_cast<std::size_t>(line.length())));
    if (l.kind == trivane::status::Line::Kind::Error) {
        // The bytes as text, the way file names show.
        const QString text = QString::fromLatin1(l.text.data(), static_cast<int>(l.text.size()))
                                 .bytesToText()
                                 .stripWhiteSpace();
        // The latest error wins, but one that is blank after stripping leaves the earlier reason
        // in place.
        if (!text.isEmpty()) lastError_ = text;
    } else if (l.kind == trivane::status::Line::Kind::Progress && onProgress_) {
        onProgress_(Progress{l.doneMs, l.totalMs, nowMs() - startedMs_});
    }
}

phonetk::Result<Conversion::End> Conversion::run() {
    // Cleared before the start, so a second run() reports neither the previous reason nor an old
    // cancel.
    lastError_ = QString();
    cancelled_ = false;
    startedMs_ = nowMs();
    const phonetk::ChildProgram::Result r = converter_.run();
    // Tested before the stop cases: a converter that succeeds despite a late cancel() still counts
    // as Finished.
    if (r.succeeded()) return End::Finished;
    // Told to end meanwhile: stopped, nothing more is said.
    if (QEventLoop::quitRequested()) return End::Stopped;
    if (r.stopped) return cancelled_ ? End::Cancelled : End::Stopped;

    QString why = lastError_;
    if (why.isEmpty()) {
        using Outcome = phonetk::ChildProgram::Outcome;
        if (r.outcome == Outcome::NotStarted && r.error == ENOENT)
            why = "./ffmpeg is missing; run ./install.sh";
        else if (r.outcome == Outcome::NotStarted && (r.error == EACCES || r.error == ENOEXEC))
            why = "./ffmpeg is not a program that can be run; run ./install.sh";
        else
            why = QString("./ffmpeg ") + phonetk::ChildProgram::describe(r);
    }
    return phonetk::Failure(why.utf8(), r.error);
}

void Conversion::cancel() {
    cancelled_ = true;
    converter_.stop();
}
