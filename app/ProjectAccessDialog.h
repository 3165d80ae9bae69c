#pragma once

#include "storage/ProjectSharing.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Доступ к проекту": the owner of a server project sees who else may use it and how, gives
// a user read-write or read-only rights and takes them back. Every change is made on the
// server at once; what the server refuses is shown in an error box and the list stays true.
class ProjectAccessDialog : public QDialog
{
    Q_OBJECT

public:
    ProjectAccessDialog(const QString& projectUrl, const ServerAccount& account,
                        QWidget* parent = nullptr);

    QTableWidget* UsersGrid;
    QLineEdit* UserEdit;
    QCheckBox* ReadOnlyCheckBox;
    QPushButton* ShareButton;
    QPushButton* UnshareButton;

    void shareClicked();
    void unshareClicked();

private:
    void reload();
    void updateButtons();

    ProjectSharing m_sharing;
};
