/*
 * Turns a format row's fixed arguments into a list, keeping their order.
 */
#include "Formats.h"

QStringList Format::argumentList() const {
    QStringList list;
    for (const char* a : arguments) list.append(a);
    return list;
}
