// The launcher's private temporary folder ($TMPDIR, else /tmp): ffmpeg's
// report files, and the record of the temporary outputs being written. It is
// locked while its launcher lives, so the next launcher, or the next start of
// Trivane, removes the folder (and the temporary outputs it records) of one
// that was killed (LauncherFolders.h).
#pragma once

#include <string>

#include "Result.h"

namespace trivane::launcher {

class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Removes what dead launchers left, then makes and locks a new folder.
    // A Failure with a one-line reason when it cannot.
    phonetk::Result<> create();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Adds a temporary output file to the record: removed with the folder by
    // whoever finds the folder abandoned. Recorded before the file is made,
    // so no moment passes with a file that nobody would remove. False when
    // the record cannot be written.
    bool recordOutput(const std::string& tempOutput);
    // Clears the record: the temporary outputs have their final names.
    void forgetOutputs();
    // Removes the folder and everything in it (not the recorded output).
    void remove();

    // The folder new temporary folders are made in.
    static std::string base();
    // Removes the folders in base that no live launcher holds, with the
    // outputs they record. A folder without a lock is left for a minute
    // (a launcher may be creating it).
    static void removeAbandoned(const std::string& base);

private:
    std::string path_;
    int lockFd_ = -1;
};

}  // namespace trivane::launcher
