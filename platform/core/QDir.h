#pragma once

#include "QString.h"
#include "QStringList.h"

// A directory reader: lists the entries of one directory, filtered by type,
// permissions and a wildcard name filter, and sorted.
//
// Paths are Latin-1 QStrings: names read from the file system are decoded
// byte for byte and handed back to the system as latin1(), so any name, valid
// UTF-8 or not, survives a listing unchanged.
//
// Listing rules (entryList):
//  * An entry is listed when it matches the name filter (or match-all-dirs is
//    on and it is a directory) and its type is requested: Dirs for a
//    directory, Files for a regular file. Both tests follow symbolic links: a
//    link to a directory is a directory, a dangling link is neither. FIFOs,
//    sockets, device nodes and dangling links are listed only with System.
//    A filter with no type bit at all asks for Dirs|Files.
//  * NoSymLinks drops every symbolic link.
//  * Readable, Writable, Executable keep only the entries for which the
//    process has all the access rights asked for; with none of them set no
//    access test is made.
//  * Names beginning with "." are dropped unless Hidden is given, except "."
//    and ".." themselves, which are listed whenever directories are.
//  * Drives and Modified have no meaning on this system and are ignored.
//
// Sorting (sortSpec): Name, Time (newest first) or Size (largest first), ties
// broken by name; Unsorted keeps the order in which the directory was read.
// IgnoreCase compares names without regard to letter case (ASCII and Latin-1
// letters), DirsFirst puts directories before the rest, and Reversed reverses
// the order (within each group when DirsFirst is given).
class QDir {
public:
    enum FilterSpec {
        Dirs = 0x001,
        Files = 0x002,
        Drives = 0x004,
        NoSymLinks = 0x008,
        All = 0x007,
        TypeMask = 0x00F,
        Readable = 0x010,
        Writable = 0x020,
        Executable = 0x040,
        RWEMask = 0x070,
        Modified = 0x080,
        Hidden = 0x100,
        System = 0x200,
        AccessMask = 0x3F0,
        DefaultFilter = -1
    };
    enum SortSpec {
        Name = 0x00,
        Time = 0x01,
        Size = 0x02,
        Unsorted = 0x03,
        SortByMask = 0x03,
        DirsFirst = 0x04,
        Reversed = 0x08,
        IgnoreCase = 0x10,
        DefaultSort = -1
    };

    // The current directory, ".". An empty path also stands for it, and
    // DefaultSort and DefaultFilter for Name | IgnoreCase and All.
    QDir();
    QDir(const QString& path, const QString& nameFilter = QString(),
         int sortSpec = Name | IgnoreCase, int filterSpec = All);

    void setPath(const QString& path);
    // The path as given.
    QString path() const { return dirPath; }
    // The path made absolute against the working directory and cleaned of
    // ".", ".." and repeated slashes, textually (links are not resolved).
    QString absPath() const;
    // The absolute path with every link, "." and ".." resolved; a null string
    // when the directory does not exist or cannot be resolved.
    QString canonicalPath() const;

    QString nameFilter() const { return nameFilt; }
    int filter() const { return filterSpec; }
    void setFilter(int filterSpec);
    int sorting() const { return sortSpec; }
    void setSorting(int sortSpec);
    bool matchAllDirs() const { return allDirs; }
    // Lets every directory through whatever the name filter says.
    void setMatchAllDirs(bool on);

    // True when the path names a directory (following links).
    bool exists() const;
    // True when the directory can actually be opened for listing.
    bool isReadable() const;

    // The names of the entries (no path), filtered and sorted as described
    // above. DefaultFilter and DefaultSort stand for the reader's own settings.
    // An unreadable directory gives an empty list.
    QStringList entryList(int filterSpec = DefaultFilter, int sortSpec = DefaultSort) const;

    // The working directory of the process (getcwd); a null string on failure.
    static QString currentDirPath();
    // Lexically cleaned path: "." removed, ".." applied to the component
    // before it, repeated slashes collapsed, no trailing slash except for "/".
    static QString cleanDirPath(const QString& path);
    // True when fileName matches the wildcard filter. The filter holds one or
    // more patterns separated by blanks or ';'; a pattern knows '*' (any run
    // of characters), '?' (one character) and "[...]" (one character of a set,
    // with ranges "a-z" and negation by a leading '!' or '^'). The comparison
    // is case-sensitive. A null or empty filter matches every name.
    static bool match(const QString& filter, const QString& fileName);

private:
    QString dirPath;
    QString nameFilt;
    int sortSpec;
    int filterSpec;
    bool allDirs = false;
};
