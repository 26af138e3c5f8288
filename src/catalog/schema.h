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

// Opens the SQLite catalog at the connection's location, creating it when
// missing; a file that is not a catalog, is damaged or holds another version
// is set aside with a line in `notices`.
bool OpenSqliteCatalog(Connection& connection, QStringList* notices, Problem& problem);
// Connects to a PostgreSQL catalog, creating its schema when missing; a schema
// of another version is renamed with a line in `notices`.
bool OpenServerCatalog(Connection& connection, QStringList* notices, Problem& problem);

}  // namespace catalog
