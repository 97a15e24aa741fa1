/*
 * Sorts the list in place, keeping equal strings in their order, and joins it with separators
 * between neighbours.
 */
#include "QStringList.h"

#include <algorithm>

void QStringList::sort() { std::stable_sort(begin(), end()); }

QString QStringList::join(const QString& separator) const {
    QString r = QString::fromLatin1("");
    for (size_t i = 0; i < size(); ++i) {
        if (i) r += separator;
        r += (*this)[i];
    }
    return r;
}
