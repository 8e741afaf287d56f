/*
 * Decides which optional features a database offers by asking for the objects each one rests on.
 * read() chooses between two sources, the recorded step numbers or the names in the system tables,
 * and has() hides the difference by turning a name into its step. The feature methods combine
 * has() with one another, so a feature built on a second one is off whenever that one is. A name
 * these methods ask for needs a line in stepObjects, its own or its table's, or it counts as
 * absent on a database that records its steps.
 */
#include "data/DatabaseFeatures.h"

#include "data/FDQuery.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace {
struct StepObject
{
    // has() takes 0 as present without looking for it among the recorded steps.
    int step;
    QLatin1StringView name;
};

// The object names read() reads, by the step of db/upgrades that adds each
// (0: the first release's, db/schema.sql). A table's columns come with the
// table unless listed here, added by a later step. A step that adds an
// object the programs ask about adds its line here; tst_upgrade checks the
// list against databases made before each step.
constexpr StepObject stepObjects[] = {
    {0, "LOCALIDADES"_L1},
    {0, "VISITANTES"_L1},
    {0, "VISITAS"_L1},
    {0, "E_CRACHA_EM_USO"_L1},
    {0, "DATA_HORA_SERVER"_L1},
    {0, "VISITANTES_INS_UPD"_L1},
    {0, "VISITAS_INS_UPD"_L1},
    {0, "BAIXA_CRACHA"_L1},
    {1, "RESTRICOES"_L1},
    {2, "E_ACESSO_RESTRITO"_L1},
    {4, "GEN_PSEUDONIMO"_L1},
    {5, "GEN_AUDITORIA_PRIVACIDADE"_L1},
    {6, "AUDITORIA_PRIVACIDADE"_L1},
    {7, "AUDITORIA_PRIVACIDADE_ID"_L1},
    {10, "NOME_TRIGRAMAS"_L1},
    {11, "TRIGRAMAS"_L1},
    {12, "VISITANTES_NOME_TRIGRAMAS"_L1},
    {20, "GEN_ANFITRIOES"_L1},
    {21, "ANFITRIOES"_L1},
    {22, "ANFITRIOES_ID"_L1},
    {23, "GEN_CONVITES"_L1},
    {24, "CONVITES"_L1},
    {25, "CONVITES_ID"_L1},
    {28, "CONVITES_USOS"_L1},
    {30, "VISITAS_CONVITE"_L1},
    {31, "AUDITORIA_PRIVACIDADE.CONVITES_APAGADOS"_L1},
    {32, "ANFITRIOES.USUARIO"_L1},
    {32, "ANFITRIOES.SENHA"_L1},
    {32, "ANFITRIOES.TROCAR_SENHA"_L1},
    {32, "ANFITRIOES.ULTIMO_ACESSO"_L1},
    {32, "ANFITRIOES.FALHAS"_L1},
    {32, "ANFITRIOES.BLOQUEADO_ATE"_L1},
    {34, "ESTATISTICAS_DIAS"_L1},
    {35, "ESTATISTICAS_GRUPOS"_L1},
    {37, "ESTATISTICAS_ALTERADAS"_L1},
    {39, "ESTATISTICAS_PREPARAR"_L1},
    {40, "VISITAS_ESTATISTICAS"_L1},
    {42, "ESTATISTICAS_GRUPOS_PERIODO"_L1},
    {45, "CONVITE_NO_HORARIO"_L1},
    {47, "PASSOS_APLICADOS"_L1},
    {48, "ANFITRIOES.EMAIL"_L1},
    {48, "ANFITRIOES.EMAIL_CONFIRMADO"_L1},
    {48, "ANFITRIOES.AVISAR_CHEGADA"_L1},
    {49, "CONVITES.EMAIL"_L1},
    {50, "GEN_AVISOS_EMAIL"_L1},
    {51, "AVISOS_EMAIL"_L1},
    {52, "AVISOS_EMAIL_NOVO"_L1},
    {55, "CONVITES_USOS_AVISO"_L1},
    {56, "GEN_VISITAS"_L1},
    {57, "VISITAS.ID"_L1},
    {58, "VISITAS_ID"_L1},
    {59, "GEN_LIBERACOES"_L1},
    {60, "LIBERACOES"_L1},
    {61, "LIBERACOES_AVISO"_L1},
    {63, "VISITAS_LIBERACAO"_L1},
    {64, "ANFITRIOES.AVISAR_LIBERACAO"_L1},
    {65, "LIBERACOES_EMAIL"_L1},
    {67, "AVISOS_EMAIL.ID_LIBERACAO"_L1},
    {69, "VISITAS.PLACA"_L1},
    {71, "VISITAS_PLACA"_L1},
    {72, "CONVITES.PLACA"_L1},
    {73, "GEN_ENCOMENDAS"_L1},
    {74, "ENCOMENDAS"_L1},
    {75, "ENCOMENDAS_ID"_L1},
    {79, "ANFITRIOES.AVISAR_ENCOMENDA"_L1},
    {80, "AVISOS_EMAIL.ID_ENCOMENDA"_L1},
    {81, "ENCOMENDAS_EMAIL"_L1},
};

// The step that adds the object; none for a name no step adds.
std::optional<int> stepAdding(QStringView name)
{
    // The full name goes first, so that a column added later is not mistaken for part of its
    // table: ANFITRIOES.EMAIL gives 48, not the 21 of ANFITRIOES.
    for (const StepObject &o : stepObjects)
        if (o.name == name)
            return o.step;
    // An unlisted column takes its table's step. A column added by a later step therefore needs
    // its own line, or it would be reported from the table's step on. A name that begins with a
    // dot has no table part and is not split.
    if (const qsizetype dot = name.indexOf(u'.'); dot > 0) {
        const QStringView table = name.first(dot);
        for (const StepObject &o : stepObjects)
            if (o.name == table)
                return o.step;
    }
    return std::nullopt;
}
} // namespace

DatabaseFeatures DatabaseFeatures::fromSteps(QSet<int> steps)
{
    // Setting m_steps, even to an empty set, is what makes has() answer by step; m_objects stays
    // empty and is not consulted.
    DatabaseFeatures features;
    features.m_steps = std::move(steps);
    return features;
}

DatabaseFeatures DatabaseFeatures::read(FDConnection &connection)
{
    // Asked of the system table first, because selecting from PASSOS_APLICADOS where it does not
    // exist would be an SQL error. COUNT yields one row even when nothing matches, so row 0 can be
    // read.
    FDQuery q(&connection, {u"SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PASSOS_APLICADOS'"_s});
    q.open();
    const bool recorded = q.value(0, u"N"_s).toInt() > 0;
    q.close();
    if (recorded) {
        q.setSql({u"SELECT PASSO FROM PASSOS_APLICADOS"_s});
        q.open();
        // With no step recorded the set stays empty, and just the objects of step 0 are known.
        QSet<int> steps;
        for (int row = 0; row < q.recordCount(); ++row)
            steps.insert(q.value(row, u"PASSO"_s).toInt());
        q.close();
        return fromSteps(std::move(steps));
    }
    // One statement gathers the different kinds of object into a single column, named by the first
    // SELECT. COALESCE counts a null system flag as 0, so such objects are kept as the site's own.
    // Table and column names are trimmed inside the SQL, since padding before the dot would end up
    // in the middle of the text, out of reach of trimmed() below.
    q.setSql({u"SELECT RDB$RELATION_NAME AS NOME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
              u"UNION ALL SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"_s,
              u"WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s});
    q.open();
    QSet<QString> objects;
    // Firebird pads its system names with blanks; untrimmed, they would never equal the names
    // has() is asked for.
    for (int row = 0; row < q.recordCount(); ++row)
        objects.insert(q.value(row, u"NOME"_s).toString().trimmed().toUpper());
    q.close();
    return DatabaseFeatures(std::move(objects));
}

bool DatabaseFeatures::has(const QString &object) const
{
    // Both sources compare with case, so the name has to be given in upper case.
    if (!m_steps)
        return m_objects.contains(object);
    const std::optional<int> step = stepAdding(object);
    // Each step is looked up by itself; the highest number recorded proves nothing about those
    // below it. With 1 to 23 and 25 recorded, CONVITES (24) is absent. The test of step comes
    // first because an empty optional must not be dereferenced.
    return step && (*step == 0 || m_steps->contains(*step));
}

bool DatabaseFeatures::restrictions() const
{
    return has(u"RESTRICOES"_s);
}

bool DatabaseFeatures::privacy() const
{
    // These arrive with steps 4 to 7. A database that stopped at step 6 has the audit table but
    // not AUDITORIA_PRIVACIDADE_ID, and goes without the feature.
    return has(u"AUDITORIA_PRIVACIDADE"_s) && has(u"GEN_PSEUDONIMO"_s) && has(u"GEN_AUDITORIA_PRIVACIDADE"_s)
           && has(u"AUDITORIA_PRIVACIDADE_ID"_s);
}

bool DatabaseFeatures::invitations() const
{
    // The tables are complete at step 28, but VISITAS_CONVITE comes with step 30; an upgrade
    // stopped between them leaves invitations off.
    return has(u"ANFITRIOES"_s) && has(u"CONVITES"_s) && has(u"CONVITES_USOS"_s) && has(u"VISITAS_CONVITE"_s)
           && has(u"ANFITRIOES_ID"_s) && has(u"CONVITES_ID"_s);
}

bool DatabaseFeatures::invitationRetention() const
{
    return invitations() && privacy() && has(u"AUDITORIA_PRIVACIDADE.CONVITES_APAGADOS"_s);
}

bool DatabaseFeatures::hostAccounts() const
{
    // Two columns stand for the six that step 32 adds together.
    return invitations() && has(u"ANFITRIOES.USUARIO"_s) && has(u"ANFITRIOES.BLOQUEADO_ATE"_s);
}

bool DatabaseFeatures::nightInvitations() const
{
    return invitations() && has(u"CONVITE_NO_HORARIO"_s);
}

bool DatabaseFeatures::countedStatistics() const
{
    // ESTATISTICAS_DIAS exists from step 34, yet the feature waits for VISITAS_ESTATISTICAS of
    // step 40.
    return has(u"ESTATISTICAS_DIAS"_s) && has(u"ESTATISTICAS_GRUPOS"_s) && has(u"ESTATISTICAS_ALTERADAS"_s)
           && has(u"ESTATISTICAS_PREPARAR"_s) && has(u"VISITAS_ESTATISTICAS"_s);
}

bool DatabaseFeatures::periodGroups() const
{
    return has(u"ESTATISTICAS_GRUPOS_PERIODO"_s);
}

bool DatabaseFeatures::mail() const
{
    // hostAccounts() brings invitations() with it, so neither is asked for again here. The last
    // object needed is that of step 55.
    return hostAccounts() && has(u"ANFITRIOES.EMAIL"_s) && has(u"ANFITRIOES.AVISAR_CHEGADA"_s)
           && has(u"CONVITES.EMAIL"_s) && has(u"AVISOS_EMAIL"_s) && has(u"AVISOS_EMAIL_NOVO"_s)
           && has(u"CONVITES_USOS_AVISO"_s);
}

bool DatabaseFeatures::releaseRequests() const
{
    return hostAccounts() && has(u"VISITAS.ID"_s) && has(u"VISITAS_ID"_s) && has(u"LIBERACOES"_s)
           && has(u"LIBERACOES_AVISO"_s) && has(u"VISITAS_LIBERACAO"_s);
}

bool DatabaseFeatures::releaseMail() const
{
    return mail() && releaseRequests() && has(u"ANFITRIOES.AVISAR_LIBERACAO"_s) && has(u"LIBERACOES_EMAIL"_s);
}

bool DatabaseFeatures::releaseMailNamesRequest() const
{
    // Kept apart from releaseMail() because the column comes later: at step 65 or 66 releaseMail()
    // can hold while this is still false.
    return releaseMail() && has(u"AVISOS_EMAIL.ID_LIBERACAO"_s);
}

bool DatabaseFeatures::plates() const
{
    return has(u"VISITAS.PLACA"_s) && has(u"VISITAS_PLACA"_s);
}

bool DatabaseFeatures::invitationPlates() const
{
    return plates() && invitations() && has(u"CONVITES.PLACA"_s);
}

bool DatabaseFeatures::parcels() const
{
    return has(u"GEN_ENCOMENDAS"_s) && has(u"ENCOMENDAS"_s) && has(u"ENCOMENDAS_ID"_s);
}

bool DatabaseFeatures::parcelMail() const
{
    // Needs the outbox and the parcels, but not the release requests, although their steps come
    // earlier.
    return mail() && parcels() && has(u"ANFITRIOES.AVISAR_ENCOMENDA"_s) && has(u"AVISOS_EMAIL.ID_ENCOMENDA"_s)
           && has(u"ENCOMENDAS_EMAIL"_s);
}

bool DatabaseFeatures::nameIndex() const
{
    return has(u"NOME_TRIGRAMAS"_s);
}
