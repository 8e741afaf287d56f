#pragma once

#include <QSet>
#include <QString>

class FDConnection;

// What the upgrade steps of db/upgrades added that this database has. A
// site may run a newer desk on a database not upgraded yet: each feature is
// then left out, never an SQL error. Read with one look at the system
// tables when a connection opens (FDConnection::features()).
class DatabaseFeatures
{
public:
    DatabaseFeatures() = default;
    explicit DatabaseFeatures(QSet<QString> objects) : m_objects(std::move(objects)) {}

    // The names of the database's own tables, generators, triggers,
    // procedures, functions and exceptions, and its columns as TABLE.COLUMN,
    // upper case.
    static DatabaseFeatures read(FDConnection &connection);

    bool has(const QString &object) const { return m_objects.contains(object); }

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

private:
    QSet<QString> m_objects;
};
