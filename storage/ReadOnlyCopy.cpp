#include "storage/ReadOnlyCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

ReadOnlyCopy::ReadOnlyCopy() = default;

ReadOnlyCopy::~ReadOnlyCopy() = default;

bool ReadOnlyCopy::needed(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
#ifdef Q_OS_UNIX
    // access() answers for the effective user and sees read-only media (EROFS). The folder
    // does not count: a save writes the file in place.
    return ::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) != 0;
#else
    return !file.isWritable();
#endif
}

QString ReadOnlyCopy::make(const QString& path)
{
    remove();
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        m_folder.reset();
        return QString();
    }
    const QString copy = m_folder->filePath(QStringLiteral("project.fdb"));
    // The copy keeps the file's mode; the engine needs to write its own.
    if (!QFile::copy(path, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner)) {
        remove();
        return QString();
    }
    return copy;
}

void ReadOnlyCopy::remove()
{
    m_folder.reset();
}
