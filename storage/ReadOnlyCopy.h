#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// A local project the user may not write (a file without the right, read-only media) is read from a
// private copy: the engine attaches only a file it can write, unless the database itself is marked
// read-only, and the project's own file is never written. The copy and its folder go when this
// object goes.
class ReadOnlyCopy
{
public:
    ReadOnlyCopy();
    ~ReadOnlyCopy();
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

    // Whether this process may not write the file; asks the system, so that root, who
    // writes a file of mode 0444, is told the truth too.
    static bool needed(const QString& path);
    // Copies the file; empty when that failed, the copy's path otherwise.
    QString make(const QString& path);
    void remove();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
