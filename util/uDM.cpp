#include "util/uDM.h"

#include "data/FDQuery.h"
#include "util/CachedQuery.h"

using namespace Qt::StringLiterals;

namespace Util {

TDM *DM = nullptr;

TDM::TDM(QObject *parent)
    : TDataModuleBase(parent)
{
    const QStringList lines{u"select * from LOCALIDADES"_s, u"ORDER BY ID"_s};
    qryLocalidades = new CachedQuery(FDConn, u"LOCALIDADES"_s, lines, u"ID"_s, this);
    DS_Localidades = qryLocalidades;
    qryCRUD = new FDQuery(FDConn, lines, this);
    DataModuleCreate();
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

} // namespace Util
