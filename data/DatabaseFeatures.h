#pragma once

#include <QSet>
#include <QString>

#include <optional>

class FDConnection;

// What the upgrade steps of db/upgrades added that this database has. A
// site may run a newer desk on a database not upgraded yet: each feature is
// then left out, never an SQL error. Read once when a connection opens
// (FDConnection::features()): a database that records its steps
// (PASSOS_APLICADOS, step 0047) answers from the steps recorded, one read
// of that table; an older one from the names of its objects, one look at
// the system tables. Both answer alike for the same steps: each object is
// known by the step that adds it.
class DatabaseFeatures
{
public:
    DatabaseFeatures() = default;
    // Answers from the objects' names (see read()).
    explicit DatabaseFeatures(QSet<QString> objects) : m_objects(std::move(objects)) {}
    // Answers from the numbers of the steps applied.
    static DatabaseFeatures fromSteps(QSet<int> steps);

    // The steps PASSOS_APLICADOS records where the database has it, else the
    // names of the database's own tables, generators, triggers, procedures,
    // functions and exceptions, and its columns as TABLE.COLUMN, upper case.
    static DatabaseFeatures read(FDConnection &connection);

    // Whether the database has the object (a name as read() reads them).
    // From recorded steps, the first release's objects and those a step
    // adds are known; any other name is absent.
    bool has(const QString &object) const;

    // Whether the answers come from the steps PASSOS_APLICADOS records.
    bool fromRecordedSteps() const { return m_steps.has_value(); }

    // The list of restricted documents (table RESTRICOES).
    bool restrictions() const;
    // The audit table, its key and the pseudonym numbering of the privacy work.
    bool privacy() const;
    // The name index kept by the trigger of VISITANTES (it may still be
    // being built for the visitors stored before it: see NameSearch).
    bool nameIndex() const;
    // Hosts and the invitations they announce, with the counting of each
    // entry in its visit's transaction.
    bool invitations() const;
    // The retention run's deletion of invitations long past, counted in its
    // audit row (column CONVITES_APAGADOS).
    bool invitationRetention() const;
    // The hosts' accounts for the web page (user name, password hash,
    // lockout) on ANFITRIOES.
    bool hostAccounts() const;
    // Invitations whose hours cross midnight, counted by the trigger of
    // VISITAS through CONVITE_NO_HORARIO (on a database without it, the
    // trigger would turn the morning's entries away).
    bool nightInvitations() const;
    // The days of visits counted ahead for the statistics, kept true by the
    // trigger of VISITAS and counted on demand by ESTATISTICAS_PREPARAR.
    bool countedStatistics() const;
    // The grouping of a period's visits and the stay rule in the database
    // (ESTATISTICAS_GRUPOS_PERIODO), which the days counted ahead use too.
    bool periodGroups() const;
    // E-mail: the hosts' addresses and wishes, the guests' addresses, the
    // outbox the web service sends from (AVISOS_EMAIL, which wakes it) and
    // the arrival notice written with the visit.
    bool mail() const;
    // A desk asks a host to release a visitor (LIBERACOES, whose changes
    // wake the desk and the host's page), and the visit released is tied to
    // the request by the visit's number (VISITAS.ID).
    bool releaseRequests() const;
    // A host who asks for it is told by e-mail of a request to release a
    // visitor (ANFITRIOES.AVISAR_LIBERACAO, the trigger LIBERACOES_EMAIL).
    bool releaseMail() const;
    // That e-mail names its request (AVISOS_EMAIL.ID_LIBERACAO), so that it
    // goes with the request when the visitor is anonymised.
    bool releaseMailNamesRequest() const;
    // The plate of the visitor's car: VISITAS.PLACA, found by its index and
    // written by the trigger VISITAS_PLACA from what the desk names in the
    // visit's transaction.
    bool plates() const;
    // The plate a host expects the guest's car to have (CONVITES.PLACA).
    bool invitationPlates() const;
    // The parcels the gatehouse receives and hands over (ENCOMENDAS, each
    // numbered by its trigger from GEN_ENCOMENDAS).
    bool parcels() const;
    // A host who asks for it is told by e-mail of a parcel received for
    // them, with its pickup code (ANFITRIOES.AVISAR_ENCOMENDA, the trigger
    // ENCOMENDAS_EMAIL), the e-mail naming its parcel
    // (AVISOS_EMAIL.ID_ENCOMENDA).
    bool parcelMail() const;

private:
    QSet<QString> m_objects;
    std::optional<QSet<int>> m_steps;
};
