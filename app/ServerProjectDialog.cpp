#include "app/ServerProjectDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ServerProjectDialog::ServerProjectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerProjectDialog"));
    setWindowTitle(QStringLiteral("Проект на сервере"));
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    ServerEdit = edit("ServerEdit");
    PortEdit = edit("PortEdit");
    PortEdit->setMaxLength(5);
    ProjectNameEdit = edit("ProjectNameEdit");
    ProjectNameEdit->setToolTip(
        QStringLiteral("Псевдоним проекта на сервере или путь к его файлу на сервере"));
    UserEdit = edit("UserEdit");
    PasswordEdit = edit("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    RememberPasswordCheckBox = new QCheckBox(QStringLiteral("Запомнить пароль"), this);
    RememberPasswordCheckBox->setObjectName(QStringLiteral("RememberPasswordCheckBox"));
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер:"), ServerEdit);
    form->addRow(QStringLiteral("Порт:"), PortEdit);
    form->addRow(QStringLiteral("Проект:"), ProjectNameEdit);
    form->addRow(QStringLiteral("Пользователь:"), UserEdit);
    form->addRow(QStringLiteral("Пароль:"), PasswordEdit);
    form->addRow(QString(), RememberPasswordCheckBox);

    auto* buttons = new QDialogButtonBox(this);
    OpenButton = buttons->addButton(QStringLiteral("Открыть"), QDialogButtonBox::AcceptRole);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setDefault(true);
    CreateButton = buttons->addButton(QStringLiteral("Создать"), QDialogButtonBox::ActionRole);
    CreateButton->setObjectName(QStringLiteral("CreateButton"));
    CancelButton = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // The buttons' own clicks decide; the box's accepted() would close without the check.
    connect(OpenButton, &QPushButton::clicked, this, [this] { acceptIfComplete(Choice::Open); });
    connect(CreateButton, &QPushButton::clicked, this,
            [this] { acceptIfComplete(Choice::Create); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);
    setFields(ServerProjectFields(), false);
    setMinimumWidth(360);
}

void ServerProjectDialog::setFields(const ServerProjectFields& fields, bool rememberPassword)
{
    ServerEdit->setText(fields.host);
    PortEdit->setText(fields.port);
    ProjectNameEdit->setText(fields.name);
    UserEdit->setText(fields.user);
    PasswordEdit->setText(fields.password);
    RememberPasswordCheckBox->setChecked(rememberPassword);
    ProblemLabel->hide();
    focusFirstEmpty();
}

ServerProjectFields ServerProjectDialog::fields() const
{
    ServerProjectFields fields;
    fields.host = ServerEdit->text();
    fields.port = PortEdit->text();
    fields.name = ProjectNameEdit->text();
    fields.user = UserEdit->text();
    fields.password = PasswordEdit->text();
    return fields;
}

bool ServerProjectDialog::rememberPassword() const
{
    return RememberPasswordCheckBox->isChecked();
}

void ServerProjectDialog::focusFirstEmpty()
{
    for (QLineEdit* e : {ServerEdit, PortEdit, ProjectNameEdit, UserEdit, PasswordEdit}) {
        if (e->text().isEmpty()) {
            e->setFocus();
            return;
        }
    }
    OpenButton->setFocus();
}

void ServerProjectDialog::acceptIfComplete(Choice choice)
{
    const ServerProjectFields::Problem problem = fields().problem();
    QLineEdit* const edits[] = {nullptr,         ServerEdit, PortEdit,
                                ProjectNameEdit, UserEdit,   PasswordEdit};
    if (QLineEdit* wrong = edits[static_cast<int>(problem.field)]) {
        ProblemLabel->setText(problem.text);
        ProblemLabel->show();
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    m_choice = choice;
    accept();
}
