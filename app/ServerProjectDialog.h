#pragma once

#include "app/ServerProjectAddress.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Проект на сервере": where the project lies and whose account opens or creates it. It
// closes with Accepted only for fields that ServerProjectFields finds nothing wrong with.
class ServerProjectDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        Open,
        Create,
    };

    explicit ServerProjectDialog(QWidget* parent = nullptr);

    void setFields(const ServerProjectFields& fields, bool rememberPassword);
    ServerProjectFields fields() const;
    bool rememberPassword() const;
    Choice choice() const { return m_choice; }

    QLineEdit* ServerEdit;
    QLineEdit* PortEdit;
    QLineEdit* ProjectNameEdit;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QCheckBox* RememberPasswordCheckBox;
    QLabel* ProblemLabel;
    QPushButton* OpenButton;
    QPushButton* CreateButton;
    QPushButton* CancelButton;

private:
    void acceptIfComplete(Choice choice);
    // The first field not filled in yet, where typing goes on.
    void focusFirstEmpty();

    Choice m_choice = Choice::Open;
};
