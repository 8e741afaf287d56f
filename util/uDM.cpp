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

    qryRestricoes = new FDQuery(
        FDConn,
        {u"SELECT RESTRICOES.CPF, VISITANTES.NOME, RESTRICOES.MOTIVO, RESTRICOES.DATA_HORA, RESTRICOES.INCLUIDO_POR"_s,
         u"FROM RESTRICOES LEFT JOIN VISITANTES ON VISITANTES.CPF = RESTRICOES.CPF"_s,
         u"ORDER BY RESTRICOES.CPF"_s},
        this);
    DS_Restricoes = qryRestricoes;
    qryRestricao = new FDQuery(FDConn, {u"SELECT MOTIVO FROM RESTRICOES WHERE CPF = :CPF"_s}, this);
    qryGravaRestricao = new FDQuery(FDConn, {}, this);
    DataModuleCreate();
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

} // namespace Util
