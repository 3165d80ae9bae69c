#include "storage/fb/Transaction.h"

#include "storage/fb/Attachment.h"
#include "storage/fb/Status.h"

#include <cstdint>
#include <utility>

namespace fb {

Transaction::~Transaction()
{
    releaseQuietly();
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    if (this != &other) {
        releaseQuietly();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Transaction Transaction::startReadCommitted(Attachment& attachment)
{
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait,
                                        isc_tpb_rec_version, isc_tpb_read_committed};
    Status status;
    Firebird::ITransaction* handle =
        attachment.handle()->startTransaction(&status, sizeof tpb, tpb);
    status.check();
    return Transaction(handle);
}

Transaction Transaction::startReserving(Attachment& attachment,
                                        const std::vector<std::string>& tables,
                                        int lockTimeoutSeconds)
{
    std::vector<unsigned char> tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_wait,
                                      isc_tpb_rec_version, isc_tpb_read_committed};
    const auto timeout = static_cast<uint32_t>(lockTimeoutSeconds);
    tpb.insert(tpb.end(), {isc_tpb_lock_timeout, 4});
    for (int shift = 0; shift < 32; shift += 8)
        tpb.push_back(static_cast<unsigned char>(timeout >> shift));
    for (const std::string& table : tables) {
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(static_cast<unsigned char>(table.size()));
        tpb.insert(tpb.end(), table.begin(), table.end());
        tpb.push_back(isc_tpb_protected);
    }
    Status status;
    Firebird::ITransaction* handle = attachment.handle()->startTransaction(
        &status, static_cast<unsigned>(tpb.size()), tpb.data());
    status.check();
    return Transaction(handle);
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    Status status;
    m_handle->commit(&status);
    status.check();
    m_handle = nullptr;
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        return;
    Status status;
    m_handle->commitRetaining(&status);
    status.check();
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    Status status;
    m_handle->rollback(&status);
    status.check();
    m_handle = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!m_handle)
        return;
    Status status;
    m_handle->rollbackRetaining(&status);
    status.check();
}

void Transaction::abandon() noexcept
{
    if (m_handle)
        m_handle->release();
    m_handle = nullptr;
}

void Transaction::releaseQuietly() noexcept
{
    if (!m_handle)
        return;
    Status status;
    m_handle->rollback(&status);
    if (status.failed())
        m_handle->release();
    m_handle = nullptr;
}

} // namespace fb
