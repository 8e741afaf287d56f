#include "data/DatabaseFeatures.h"

#include "data/FDQuery.h"

using namespace Qt::StringLiterals;

DatabaseFeatures DatabaseFeatures::read(FDConnection &connection)
{
    FDQuery q(&connection,
              {u"SELECT RDB$RELATION_NAME AS NOME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
               u"UNION ALL SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"_s,
               u"WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s});
    q.open();
    QSet<QString> objects;
    for (int row = 0; row < q.recordCount(); ++row)
        objects.insert(q.value(row, u"NOME"_s).toString().trimmed().toUpper());
    q.close();
    return DatabaseFeatures(std::move(objects));
}

bool DatabaseFeatures::restrictions() const
{
    return has(u"RESTRICOES"_s);
}

bool DatabaseFeatures::privacy() const
{
    return has(u"AUDITORIA_PRIVACIDADE"_s) && has(u"GEN_PSEUDONIMO"_s) && has(u"GEN_AUDITORIA_PRIVACIDADE"_s)
           && has(u"AUDITORIA_PRIVACIDADE_ID"_s);
}

bool DatabaseFeatures::invitations() const
{
    return has(u"ANFITRIOES"_s) && has(u"CONVITES"_s) && has(u"CONVITES_USOS"_s) && has(u"VISITAS_CONVITE"_s)
           && has(u"ANFITRIOES_ID"_s) && has(u"CONVITES_ID"_s);
}

bool DatabaseFeatures::invitationRetention() const
{
    return invitations() && privacy() && has(u"AUDITORIA_PRIVACIDADE.CONVITES_APAGADOS"_s);
}

bool DatabaseFeatures::hostAccounts() const
{
    return invitations() && has(u"ANFITRIOES.USUARIO"_s) && has(u"ANFITRIOES.BLOQUEADO_ATE"_s);
}

bool DatabaseFeatures::nightInvitations() const
{
    return invitations() && has(u"CONVITE_NO_HORARIO"_s);
}

bool DatabaseFeatures::countedStatistics() const
{
    return has(u"ESTATISTICAS_DIAS"_s) && has(u"ESTATISTICAS_GRUPOS"_s) && has(u"ESTATISTICAS_ALTERADAS"_s)
           && has(u"ESTATISTICAS_PREPARAR"_s) && has(u"VISITAS_ESTATISTICAS"_s);
}

bool DatabaseFeatures::periodGroups() const
{
    return has(u"ESTATISTICAS_GRUPOS_PERIODO"_s);
}

bool DatabaseFeatures::nameIndex() const
{
    return has(u"NOME_TRIGRAMAS"_s);
}
