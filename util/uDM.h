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
    // (every column, with the place's name) and its invitations (with host,
    // place, hours, weekdays and entries as text), newest first; the audit,
    // newest first; the server's clock.
    FDQuery *qryTitular;
    FDQuery *qryVisitasTitular;
    FDQuery *qryConvitesTitular;
    FDQuery *qryAuditoria;

    // The audit's columns, with the invitations a retention run deleted
    // where the database counts them.
    void setAuditoriaColumns(bool convitesApagados);

    // Hosts: the list by name with the place and "ATIVO"/"INATIVO", the
    // places a host may be tied to, and the statement of each change.
    FDQuery *qryAnfitrioes;
    FDQuery *qryLocaisAnfitriao;
    FDQuery *qryGravaAnfitriao;
    // The hosts' list, with the user name where the database keeps accounts.
    void setAnfitrioesColumns(bool usuario);
};

extern UtilDataModule *DM;

} // namespace Util
