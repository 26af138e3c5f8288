// The catalog's tables on both back ends (see the list in catalog.h):
// opening a catalog creates them when missing, checks the version of what it
// finds, and sets aside what cannot be used.
#pragma once

#include <QString>
#include <QStringList>

#include "connection.h"

namespace catalog {

// The schema of a PostgreSQL catalog, inside the database named.
extern const QString kServerSchema;

// Opens the SQLite catalog at the connection's location (see Catalog::Open
// for what is created, refused and set aside in each mode).
// Reading, a file that holds no catalog yet (one being created, say) is
// opened as `blank`: it answers every search with nothing.
bool OpenSqliteCatalog(Connection& connection, OpenMode mode, QStringList* notices,
                       Problem& problem, bool* blank);
// Connects to a PostgreSQL catalog, creating its schema when missing and
// writing; a schema of ORN's of another version is renamed with a line in
// `notices`, a schema named like ORN's without its mark refused.
bool OpenServerCatalog(Connection& connection, OpenMode mode, QStringList* notices,
                       Problem& problem);

// After a statement failed as corrupt: whether SQLite's own check of the
// whole file confirms the damage, with its first finding in `finding`.
bool ConfirmSqliteDamage(Connection& connection, QString* finding);
// Sets the catalog file aside as damaged (its journal files with it), closing
// the connection; the text of the notice, or of why it could not be done.
bool SetAsideDamagedSqlite(Connection& connection, const QString& why, QString* text);

}  // namespace catalog
