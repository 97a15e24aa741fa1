#pragma once

#include <sys/stat.h>

#include "QString.h"

class QDir;

// Facts about one file-system entry, looked up on first use and kept: the
// entry is examined at most once per object. Paths are Latin-1 QStrings handed to the system as
// latin1().
//
// isFile(), isDir() and size() follow symbolic links; isSymLink() looks at the
// entry itself. A dangling link exists as a link only: exists() is false and it
// is neither a file nor a directory.
class QFileInfo {
public:
    QFileInfo() = default;
    QFileInfo(const QString& path);  // NOLINT: implicit, as in the classic API
    // The entry called name in dir ("dir/name"); an absolute name stands alone.
    QFileInfo(const QDir& dir, const QString& name);

    bool exists() const;
    bool isFile() const;
    bool isDir() const;
    bool isSymLink() const;
    // Access rights of the process (effective ids). Root passes the read and
    // write tests on every existing entry.
    bool isReadable() const;
    bool isWritable() const;
    bool isExecutable() const;
    // Size in bytes of the entry (of the link's target); 0 when it does not exist.
    long long size() const;

    // The path as given.
    QString filePath() const { return path; }
    // The last component of the path: "c.mp4" for "/a/b/c.mp4", "" for "/a/b/".
    QString fileName() const;
    // The path before the last component ("." when there is none); made
    // absolute and cleaned when absPath is true.
    QString dirPath(bool absPath = false) const;
    // The path made absolute against the working directory and cleaned of
    // ".", ".." and repeated slashes, textually (links are not resolved).
    QString absFilePath() const;

private:
    void examine() const;

    QString path;
    mutable struct stat target {};  // stat of the entry, following links
    mutable bool examined = false;
    mutable bool targetOk = false;
    mutable bool link = false;
};
