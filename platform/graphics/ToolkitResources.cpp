/*
 * Resolves bare resource names to regular files in one folder, which is chosen anew on each
 * lookup: the override first, then the environment variable, then the folder beside the
 * executable. setDir() and dir() share the override through one function-local static.
 */
#include "ToolkitResources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace phonetk {

namespace {

QString& overrideDir() {
    static QString dir;
    return dir;
}

QString executableDir() {
    std::string buf(4096, '\0');
    // readlink() adds no terminating null; its result is the length, to which the buffer is then
    // cut.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return QString();
    buf.resize(static_cast<size_t>(n));
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return QString();
    return QString::fromLatin1(buf.data(), static_cast<int>(slash));
}

}  // namespace

QString ToolkitResources::dir() {
    if (!overrideDir().isNull()) return overrideDir();
    const char* env = std::getenv("PHONETK_RESOURCES");
    if (env && *env) {
        // The length test keeps a lone "/" intact.
        QString d = QString::fromLatin1(env);
        while (d.length() > 1 && d.endsWith("/")) d.truncate(d.length() - 1);
        return d;
    }
    // Worked out once, on the first call that gets this far.
    static const QString beside = executableDir() + "/res";
    return beside;
}

void ToolkitResources::setDir(const QString& dir) {
    QString d = dir;
    while (d.length() > 1 && d.endsWith("/")) d.truncate(d.length() - 1);
    overrideDir() = d;
}

QString ToolkitResources::find(const QString& bareName) {
    if (bareName.isEmpty() || bareName.contains("/")) return QString();
    if (bareName == "." || bareName == "..") return QString();
    const QString path = dir() + "/" + bareName;
    struct stat st {};
    if (::stat(path.latin1(), &st) != 0 || !S_ISREG(st.st_mode)) return QString();
    return path;
}

}  // namespace phonetk
