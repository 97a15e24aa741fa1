/*
 * Answers questions about one path by asking the file system once and keeping the answer.
 * Existence, type and size come from the stat that examine() caches, so a later change on disk is
 * not seen there. The access tests combine that cached existence with a fresh faccessat() on each
 * call, and the name functions work on the path text without examining the entry.
 */
#include "QFileInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include "QDir.h"

QFileInfo::QFileInfo(const QString& path) : path(path) {}

QFileInfo::QFileInfo(const QDir& dir, const QString& name) {
    if (name.startsWith("/")) {
        path = name;
        return;
    }
    path = dir.path();
    if (!path.endsWith("/")) path += "/";
    path += name;
}

void QFileInfo::examine() const {
    if (examined) return;
    // Set before the lookup, so a failed one is remembered too and not repeated.
    examined = true;
    targetOk = false;
    link = false;
    if (path.isEmpty()) return;
    const char* p = path.latin1();
    struct stat st;
    if (::lstat(p, &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        link = true;
        targetOk = ::stat(p, &target) == 0;
    } else {
        target = st;
        targetOk = true;
    }
}

bool QFileInfo::exists() const {
    examine();
    return targetOk;
}

bool QFileInfo::isFile() const {
    examine();
    return targetOk && S_ISREG(target.st_mode);
}

bool QFileInfo::isDir() const {
    examine();
    return targetOk && S_ISDIR(target.st_mode);
}

bool QFileInfo::isSymLink() const {
    examine();
    return link;
}

bool QFileInfo::isReadable() const {
    return exists() && ::faccessat(AT_FDCWD, path.latin1(), R_OK, AT_EACCESS) == 0;
}

bool QFileInfo::isWritable() const {
    return exists() && ::faccessat(AT_FDCWD, path.latin1(), W_OK, AT_EACCESS) == 0;
}

bool QFileInfo::isExecutable() const {
    return exists() && ::faccessat(AT_FDCWD, path.latin1(), X_OK, AT_EACCESS) == 0;
}

long long QFileInfo::size() const {
    examine();
    return targetOk ? static_cast<long long>(target.st_size) : 0;
}

QString QFileInfo::fileName() const {
    const int slash = path.findRev("/");
    return slash < 0 ? path : path.mid(slash + 1);
}

QString QFileInfo::dirPath(bool absPath) const {
    const QString p = absPath ? absFilePath() : path;
    const int slash = p.findRev("/");
    if (slash < 0) return absPath ? QDir::currentDirPath() : QString(".");
    // A slash at index 0 is the root: "/c.mp4" gives "/", where left(0) would leave nothing.
    // "/a/b" has its last slash at 2 and gives "/a".
    if (slash == 0) return QString("/");
    return p.left(slash);
}

QString QFileInfo::absFilePath() const {
    if (path.startsWith("/")) return QDir::cleanDirPath(path);
    return QDir::cleanDirPath(QDir::currentDirPath() + "/" + path);
}
