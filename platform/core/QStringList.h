#pragma once

#include <vector>

#include "QString.h"

// An ordered list of strings.
class QStringList : public std::vector<QString> {
public:
    using std::vector<QString>::vector;

    void append(const QString& s) { push_back(s); }
    int count() const { return static_cast<int>(size()); }
    // Ascending by character code (case-sensitive): "Zeta" before "alpha".
    void sort();
    QString join(const QString& separator) const;
};
