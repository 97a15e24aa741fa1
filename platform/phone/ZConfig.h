#pragma once

#include <cstddef>
#include <memory>

#include "QString.h"
#include "QStringList.h"

namespace phonetk {
class ZConfigLock;
}

// A configuration file of groups of KEY = value entries.
//
// Syntax, line by line (lines end in LF or CRLF; the last one may have no end):
//
//   # a comment               lines whose first non-blank is '#' or ';'
//   ; another comment
//                             blank lines
//   [GROUP]                   starts a group; blanks inside the brackets are
//                             ignored, and so is anything after the ']'
//   KEY = value               an entry of the group above it
//
//  * Blanks (spaces, tabs) around the key, around the first '=' and at the end
//    of the line are not part of the key or the value. The value runs to the
//    end of the line: there are no trailing comments, and '=' or '#' later in
//    the line belong to the value.
//  * Keys, values and group names are UTF-8. Names compare exactly, letter
//    case included.
//  * A value that begins and ends with '"' is quoted: the quotes are removed
//    and, between them, \\ \" \n \r \t and \0 stand for a backslash, a quote,
//    a line feed, a carriage return, a tab and a NUL. Everywhere else a
//    backslash is an ordinary character. writeEntry quotes a value only when
//    it must (blanks at either end, a line break or NUL inside, or quotes at
//    both ends), so every value reads back exactly as it was written.
//  * Entries above the first group header belong to the group "" (empty name).
//  * A group may appear more than once; its entries are then those of all its
//    parts. When a key appears more than once in a group the first one counts,
//    for reading and for writing.
//  * Any other line (no '=', not a header) is kept but means nothing.
//  * A UTF-8 byte order mark at the start of the file is skipped.
//
// The file is read afresh on every call, so the object never serves stale
// values. Reading never creates the file: a missing or unreadable file, one
// that is not a regular file (a FIFO, a device) and one larger than
// MaxFileBytes read as empty, every entry as its default. Reading takes time
// in proportion to the file and memory of about its size.
//
// Writing rewrites the whole file and replaces it atomically: the new content
// goes to a temporary file in the same folder, which is flushed to disk and
// renamed over the old one, and the folder is flushed too. Everything but the
// entry changed stays byte for byte: the other groups, entries, comments, blank
// lines and line ends. A changed entry keeps its place and its spacing around
// '='; a new entry goes after the last entry of its group (after the header if
// it has none), a new group at the end of the file. The file keeps its
// permission bits and, where the process may set them, its owner and group; a
// new file gets 0666 less the umask. When the path is a symbolic link, the
// file it leads to is replaced and the link stays as it is. On any error the
// old file is left untouched, the temporary file is removed and the call
// returns false; only when flushing the folder fails after the rename does
// the call return false with the new content already in place.
//
// Exceptions to the atomic replacement:
//  * A file the process may not write (mode 0444, another user's file) is
//    never replaced, even where the folder would allow it: the write fails.
//  * When no temporary file can be made beside the file (a read-only folder
//    holding a writable file), the file is rewritten in place instead. A crash
//    in the middle of that write may leave the file cut short.
//  * A write larger than MaxFileBytes fails, as it could not be read back.
// Temporary files that a killed writer left behind (".NAME.XXXXXX" beside
// the file, with no live writer holding them) are removed by the next write.
//
// Between processes: each object holds an exclusive lock (flock) on the
// folder of the file from its construction to its destruction, so a read
// and the write that depends on it happen as one step; a second process's
// constructor waits until the first object is gone. Objects of one process
// share the lock and never wait for each other. The lock is taken on the
// folder, which stays while the file is replaced; a folder that cannot be
// opened gives no lock. A quit signal ends the wait for the lock: the object
// then holds none, and QEventLoop::quitRequested() is true.
class ZConfig {
public:
    // Files larger than this read as empty and are never written.
    static constexpr size_t MaxFileBytes = 1u << 20;

    // create: whether writing may create the file when it does not exist yet.
    // Nothing is created by the constructor or by reading. Waits for the lock
    // (see above).
    explicit ZConfig(const QString& file, bool create = true);

    QString fileName() const { return path; }

    // The value of key in group; def when the file, the group or the key is
    // missing. An entry with nothing after '=' reads as an empty string.
    QString readEntry(const QString& group, const QString& key,
                      const QString& def = QString()) const;

    // Sets key in group to value and writes the file; true when the file on
    // disk holds the value. Fails (false, file untouched) for a group name
    // with ']' or a line break, for an empty key or one with '=', a line
    // break, blanks at either end or a leading '[', '#' or ';', when the file
    // is missing and creating was not allowed, and on any system error.
    bool writeEntry(const QString& group, const QString& key, const QString& value);
    bool writeEntry(const QString& group, const QString& key, const char* value);
    bool writeEntry(const QString& group, const QString& key, int value);

    // Removes every line of key in group. True when the entry is gone (or
    // never was); false when the file could not be rewritten.
    bool removeEntry(const QString& group, const QString& key);

    // The names of the groups, in file order, each once.
    QStringList groups() const;
    // The keys of a group, in file order, each once.
    QStringList keys(const QString& group) const;

private:
    QString path;
    bool create;
    std::shared_ptr<phonetk::ZConfigLock> lock;
};
