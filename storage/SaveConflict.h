#pragma once

#include "storage/StorageError.h"

#include <cstdint>
#include <vector>

// An update or delete of a shared row met no row as it was read: someone else wrote or deleted
// it in between. The save that meets it writes nothing.
class RowChangedElsewhere : public StorageError
{
public:
    explicit RowChangedElsewhere(int64_t key)
        : StorageError("row " + std::to_string(key) + " changed elsewhere"), m_key(key)
    {
    }
    int64_t key() const { return m_key; }

private:
    int64_t m_key;
};

// A save of a project on a server that found changes of this user made to what another user
// changed or deleted since: nothing was written, every change is still pending. The window
// asks whether to keep the other user's work for these results or write this user's over it.
struct ConflictingResult
{
    int64_t key = 0;
    double msrDate = 0; // OLE date
    int64_t msrNumber = 0;
    bool deleted = false; // by the other user; otherwise changed
};

class SaveConflict : public StorageError
{
public:
    SaveConflict(std::vector<ConflictingResult> results, bool description);

    const std::vector<ConflictingResult>& results() const { return m_results; }
    // The project's description was changed by this user and by another.
    bool description() const { return m_description; }

private:
    std::vector<ConflictingResult> m_results;
    bool m_description;
};
