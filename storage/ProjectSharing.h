#pragma once

#include "storage/ServerProject.h"

#include <QList>
#include <QString>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

enum class ProjectAccess
{
    ReadOnly,  // SELECT on both tables
    ReadWrite, // SELECT, INSERT, UPDATE, DELETE on both tables, USAGE on both generators
    Partial,   // some other set, granted by other means than this program
};

struct ProjectShare
{
    QString user;
    ProjectAccess access = ProjectAccess::ReadOnly;
};

// Who may use a project on a server besides its owner, the user who created it and so owns
// its tables. Only the owner changes that; every change is committed at once. Each call makes
// its own short connection with the owner's account, so that the project's open connection
// and its pending changes are left alone. Errors are StorageError with a Russian reason.
class ProjectSharing
{
public:
    ProjectSharing(const QString& projectUrl, const ServerAccount& account);

    // The owner's name as the server knows it; raises when the project cannot be reached.
    QString owner();
    bool ownedByUser();
    void share(const QString& user, ProjectAccess access);
    // Takes every right on the project from the user; one who has none is no error.
    void unshare(const QString& user);
    // Every user but the owner with a right on the project, by name.
    QList<ProjectShare> shares();

    // The name as the server stores it: an identifier upper-cased, or refused with a reason
    // when it is no plain identifier (letters, digits, '_' and '$', starting with a letter, at
    // most 31 characters) or names everyone at once.
    static QString normalUserName(const QString& user);
    // Whether the connected user may write results: the owner, an administrator, or a user
    // granted INSERT, UPDATE and DELETE on the results table.
    static bool userMayWrite(fb::Attachment& attachment, fb::Transaction& transaction);

private:
    void checkOwner();

    QString m_url;
    ServerAccount m_account;
};

QString projectAccessText(ProjectAccess access);
