#pragma once

#include "data/DataModuleBase.h"

class FDQuery;
class StoredProc;

// The desk's data module: the connection and every query and procedure call
// the desk makes, each under its fixed name. The data sources are the
// queries themselves (each is the item model its grid or layout shows).
class TDM : public TDataModuleBase
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Opens qryLocaliza on one document (as stored). Its field
    // MOTIVO_RESTRICAO, the visitor's restriction, is there only where the
    // database keeps restrictions.
    void LocalizaVisitante(const QString &documento);

    // Whether the database keeps the plate of the visitor's car. The visit
    // queries (one visitor's, a period's, who is inside) read a PLACA column
    // either way: empty until this is asked, then the visit's own where it
    // is kept. Ask it before opening them for a report that prints it.
    bool Placas();

    // All places ordered by name; feeds the place boxes.
    FDQuery *qryLocalidades;
    FDQuery *DS_Localidades;

    FDQuery *qryLocaliza;                     // one visitor by document, with its restriction
    FDQuery *qryLocalizaPorNome;              // visitors whose name matches a pattern
    FDQuery *qryIndiceNomes;                  // whether the name index serves, and its rare pieces
    FDQuery *qryNroCrachaAberto;              // open visits holding a badge number
    FDQuery *qryCrachasEmAberto;              // every open badge with visitor and place
    FDQuery *qryVisitasDoVisitante;           // one visitor's visits in a period
    FDQuery *qryVisitasPorData;               // every visit in a period
    FDQuery *qryVisitasPorDataPorLocalidade;  // every visit in a period at one place
    // Who is inside: the open badges with everything the list prints, and
    // the open visits of a day that have no badge.
    FDQuery *qryPessoasComCracha;
    FDQuery *qryVisitasSemCracha;
    FDQuery *qryRestricao;                    // the restriction of one document
    FDQuery *qryRestritos;                    // which of some documents are restricted

    FDQuery *DS_LocalizaPorNome;
    FDQuery *DS_CrachasAbertos;
    FDQuery *DS_VisitasDoVisitante;
    FDQuery *DS_VisitasPorData;
    FDQuery *DS_VisitasPorDataPorLocalidade;

    StoredProc *SP_DataHora_Server;     // DATA_HORA_SERVER
    StoredProc *SP_INS_UDP_VISITANTES;  // VISITANTES_INS_UPD
    StoredProc *SP_GravaVisita;         // VISITAS_INS_UPD
    StoredProc *SP_BaixaCracha;         // BAIXA_CRACHA
};

// The desk's data module, created at start-up before the main window.
extern TDM *DM;
