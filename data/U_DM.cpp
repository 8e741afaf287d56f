#include "data/U_DM.h"

#include "data/FDQuery.h"

using namespace Qt::StringLiterals;

TDM *DM = nullptr;

TDM::TDM(QObject *parent)
    : TDataModuleBase(parent)
{
    qryLocalidades = new FDQuery(FDConn,
                                 {u"select * from LOCALIDADES"_s,
                                  u"ORDER BY LOCALIDADE"_s},
                                 this);
    DS_Localidades = qryLocalidades;

    DataModuleCreate();
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}
