#include "storage/FbTransaction.h"

#include "storage/FbDatabase.h"
#include "storage/StorageError.h"

FbTransaction::FbTransaction(QObject* parent, const QString& name, FbDatabase* database)
    : QObject(parent), m_database(database)
{
    setObjectName(name);
}

void FbTransaction::startTransaction()
{
    if (!m_database->connected())
        throw StorageError("The database is not connected");
    m_transaction = fb::Transaction::startReadCommitted(m_database->attachment());
}

void FbTransaction::startReserving(const std::vector<std::string>& tables, int lockTimeoutSeconds)
{
    if (!m_database->connected())
        throw StorageError("The database is not connected");
    m_transaction =
        fb::Transaction::startReserving(m_database->attachment(), tables, lockTimeoutSeconds);
}

void FbTransaction::ensureStarted()
{
    if (!active())
        startTransaction();
}

void FbTransaction::commit()
{
    m_transaction.commit();
}

void FbTransaction::commitRetaining()
{
    m_transaction.commitRetaining();
}

void FbTransaction::rollback()
{
    m_transaction.rollback();
}
