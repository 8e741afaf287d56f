#pragma once

#include "data/DataModuleBase.h"

class FDQuery;

// The desk's data module: the connection and every query and procedure call
// the desk makes, each under its fixed name.
class TDM : public TDataModuleBase
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // All places ordered by name; feeds the place boxes.
    FDQuery *qryLocalidades;
    FDQuery *DS_Localidades;   // the data source the place boxes show
};

// The desk's data module, created at start-up before the main window.
extern TDM *DM;
