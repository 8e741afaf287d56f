#pragma once

#include "data/DataModuleBase.h"

class CachedQuery;
class FDQuery;

namespace Util {

// The utility's data module: the same connection set-up as the desk, the
// places list on cached changes and the statement for immediate deletions.
class UtilDataModule : public TDataModuleBase
{
    Q_OBJECT
public:
    explicit UtilDataModule(QObject *parent = nullptr);
    ~UtilDataModule() override;

    CachedQuery *qryLocalidades;   // all places by code, changed locally
    CachedQuery *DS_Localidades;   // what the fields, grid and navigator show
    FDQuery *qryCRUD;              // given the deletion statement and executed

    // Restricted documents: the list by document (with the visitor's name
    // when on file), one document's restriction, and the statement of each
    // change, written at once.
    FDQuery *qryRestricoes;
    FDQuery *qryRestricao;
    FDQuery *qryGravaRestricao;

    // Privacy: one document's visitor row (every column), its visits
    // (every column, with the place's name), its invitations (with host,
    // place, hours, weekdays and entries as text) and the e-mails of those
    // invitations, newest first; the audit, newest first.
    FDQuery *qryTitular;
    FDQuery *qryVisitasTitular;
    FDQuery *qryConvitesTitular;
    FDQuery *qryAvisosTitular;
    // The document's requests to a host to be let in, newest first, where
    // the database keeps them.
    FDQuery *qryLiberacoesTitular;
    FDQuery *qryAuditoria;

    // The visits of a document, with the car's plate where the database
    // keeps plates.
    void setVisitasTitularColumns(bool placa);
    // The invitations of a document, with the guest's address where the
    // database keeps e-mail.
    void setConvitesTitularColumns(bool email);

    // The audit's columns, with the invitations a retention run deleted
    // where the database counts them.
    void setAuditoriaColumns(bool convitesApagados);

    // Hosts: the list by name with the place and "ATIVO"/"INATIVO", the
    // places a host may be tied to, and the statement of each change.
    FDQuery *qryAnfitrioes;
    FDQuery *qryLocaisAnfitriao;
    FDQuery *qryGravaAnfitriao;
    // The hosts' list, with the user name where the database keeps accounts,
    // and the address, "Sim"/"Não" for its confirmation (CONFIRMADO) and
    // for the arrival notices asked (AVISAR_CHEGADA), blank without an
    // address, where it keeps e-mail.
    void setAnfitrioesColumns(bool usuario, bool email = false);

    // A kind of e-mail (AVISOS_EMAIL.TIPO) as people read it; an unknown
    // kind as stored.
    static QString tipoAvisoTexto(const QString &tipo);
    // The same, as SQL over a column of kinds, for the lists read by SQL.
    static QString tipoAvisoSql(const QString &coluna);
};

extern UtilDataModule *DM;

} // namespace Util
