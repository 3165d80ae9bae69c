#pragma once

#include <QStringList>

// The statements of a dataset, each line by line: ?NAME and ?OLD_NAME in them name fields.
struct DataSetSql
{
    QStringList select;
    QStringList refresh;
    QStringList insert;
    QStringList update;
    QStringList remove;
    // For rows that other users may change meanwhile: when table is set, an update writes only
    // the changed columns of that table under the condition updateWhere (update is unused), and
    // an update or delete that meets no row raises RowChangedElsewhere.
    QString table;
    QStringList updateWhere;
};
