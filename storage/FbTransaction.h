#pragma once

#include "storage/fb/Transaction.h"

#include <QObject>

class FbDatabase;

// The one transaction of the connection: started on first use; the connection commits it when
// it closes. Only a save on a server rolls it back, when that save fails.
class FbTransaction : public QObject
{
    Q_OBJECT

public:
    FbTransaction(QObject* parent, const QString& name, FbDatabase* database);

    FbDatabase* database() const { return m_database; }
    bool active() const { return m_transaction.isActive(); }
    void startTransaction();
    void ensureStarted();
    // Starts it reserving the tables for this connection's writes alone (fb::Transaction).
    void startReserving(const std::vector<std::string>& tables, int lockTimeoutSeconds);
    void commit();
    void commitRetaining();
    void rollback();
    fb::Transaction& handle() { return m_transaction; }

private:
    FbDatabase* m_database;
    fb::Transaction m_transaction;
};
