#include "data/DocumentNumber.h"

namespace DocumentNumber {

QString normalised(const QString &typed)
{
    QString result;
    result.reserve(typed.size());
    for (QChar c : typed)
        if (c != u'-' && c != u'.' && c != u',' && c != u'/')
            result += c;
    return result;
}

} // namespace DocumentNumber
