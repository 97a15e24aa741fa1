// Settings files of arbitrary bytes: reading must not fail, and one change
// (a write or a removal of one entry, named by the input) must read back as
// made while every other entry keeps its value.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzChecks.h"
#include "QString.h"
#include "QStringList.h"
#include "ZConfig.h"

namespace {

std::string folder;

bool writeFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

QString text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

// Whether a name read from the file is its bytes as they were: names that
// are no valid UTF-8 come back with U+FFFD and name nothing.
bool exact(const QString& name) { return name.find(char16_t(0xFFFD)) < 0; }

// Every (group, key) of the file with its value; at most a few hundred, so
// that a long input does not turn each run into a slow one.
std::vector<std::pair<std::pair<QString, QString>, QString>> entries(const ZConfig& conf) {
    std::vector<std::pair<std::pair<QString, QString>, QString>> all;
    for (const QString& g : conf.groups()) {
        for (const QString& k : conf.keys(g)) {
            if (all.size() >= 200) return all;
            if (!exact(g) || !exact(k)) continue;
            const QString v = conf.readEntry(g, k, "\x01unset");
            fuzzCheck(v != "\x01unset");  // what is listed can be read
            all.push_back({{g, k}, v});
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder in memory when there is one: writes flush to disk.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = base + "/config_fuzz.XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    folder = templ;
    std::atexit([] {
        unlink((folder + "/Trivane.cfg").c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool remove = in.ConsumeBool();
    const QString group = text(in.ConsumeRandomLengthString(16));
    const QString key = text(in.ConsumeRandomLengthString(16));
    const QString value = text(in.ConsumeRandomLengthString(32));
    const std::string content = in.ConsumeRemainingBytesAsString();

    const std::string path = folder + "/Trivane.cfg";
    fuzzCheck(writeFile(path, content));
    ZConfig conf(QString::fromLatin1(path.c_str()));
    const auto before = entries(conf);

    const bool changed = remove ? conf.removeEntry(group, key) : conf.writeEntry(group, key, value);
    if (!changed) {
        // A refused change leaves the file as it was.
        std::string now;
        FILE* f = std::fopen(path.c_str(), "rb");
        fuzzCheck(f != nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) now.append(buf, n);
        std::fclose(f);
        fuzzCheck(now == content);
        return 0;
    }
    if (remove)
        fuzzCheck(conf.readEntry(group, key, "\x01unset") == "\x01unset");
    else
        fuzzCheck(conf.readEntry(group, key) == value);
    for (const auto& e : before) {
        if (e.first.first == group && e.first.second == key) continue;
        fuzzCheck(conf.readEntry(e.first.first, e.first.second, "\x01unset") == e.second);
    }
    return 0;
}
